// A one-shot HTTP listener on 127.0.0.1 that receives the browser's OAuth redirect. It
// takes the first complete request that its filter accepts, then stops listening, so no later
// request is ever served. Requests the filter refuses (a favicon, another local program, a
// forged redirect) get 404 and the wait goes on. A browser may open idle connections first;
// they are dropped with the listener. Requests are read with a size limit; the wait has a
// time limit.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <qcoro/qcorotask.h>

#include <functional>

#include "utils/async_completion.h"

struct LoopbackRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
};

class LoopbackRedirectListener : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackRedirectListener(QObject *parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Listens on 127.0.0.1 with a port the system chooses; false when that fails.
    bool listen();
    quint16 port() const;

    // Which complete requests count; without a filter the first complete request does.
    void setFilter(std::function<bool(const LoopbackRequest &)> accepts);

    // The first accepted request. Throws TimeoutException after timeoutMs (process clock),
    // std::runtime_error when the listener is closed first.
    QCoro::Task<LoopbackRequest> waitForRequest(int timeoutMs);

    // Answers the request that was taken and closes its connection.
    void respond(int status, const QByteArray &contentType, const QByteArray &body);

    // Stops listening and drops every connection at once.
    void close();

    static constexpr int kMaxRequestBytes = 16 * 1024;

private:
    void onNewConnection();
    void onReadable(QTcpSocket *socket);
    // Aborts every connection still waiting; none answered.
    void dropConnections();

    std::function<bool(const LoopbackRequest &)> m_accepts;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QPointer<QTcpSocket> m_taken;
    AsyncCompletion<LoopbackRequest> m_request;
};
