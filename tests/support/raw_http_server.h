// A bare HTTP server for transport tests: it reads each request whole (head and
// Content-Length body), counts it, and then does exactly what the test asks with the
// connection, including what a well-behaved server never does: drop it after reading the
// request, reset it, or stream an answer without end. TLS with a throw-away CA by default,
// plain TCP on request.
#pragma once

#include "support/test_certificates.h"

#include <QByteArray>
#include <QList>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

#include <functional>

class RawHttpServer : public QTcpServer
{
public:
    // What to do with a connection once its request has been read.
    using Handler = std::function<void(QSslSocket *socket, const QByteArray &request)>;

    explicit RawHttpServer(bool tls = true);

    // "https://127.0.0.1:<port>" (or "http://" without TLS).
    QString baseUrl() const;
    const TestCertificates &certificates() const { return m_certs; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Requests read so far (head and body as received).
    const QList<QByteArray> &requests() const { return m_requests; }
    int arrivals() const { return static_cast<int>(m_requests.size()); }
    // Answer bytes written by streamEndlessly so far.
    qint64 streamedBytes() const { return m_streamed; }

    // Handlers.
    static Handler closeAfterRequest();
    static Handler resetAfterRequest();
    static Handler respond(const QByteArray &rawAnswer);
    // Writes head, then body bytes for as long as the client reads them. chunked: the body
    // goes out in chunked framing, otherwise until the connection closes.
    Handler streamEndlessly(bool chunked);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QSslSocket *socket);

    bool m_tls;
    TestCertificates m_certs;
    Handler m_handler;
    QList<QByteArray> m_requests;
    qint64 m_streamed = 0;
};
