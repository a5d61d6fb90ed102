/*
 * Listens on a loopback port until one complete HTTP request head has arrived, then stops
 * listening and keeps that request's socket for the answer. onNewConnection() gives each socket a
 * buffer, onReadable() fills and parses it, and m_request carries the result to waitForRequest().
 * The order for a caller is listen(), port(), waitForRequest() and then respond(), which writes to
 * the socket held in m_taken.
 */
#include "services/loopback_redirect_listener.h"

#include "platform/clock.h"
#include "utils/timeout.h"

#include <QTimer>
#include <QUrl>

#include <stdexcept>

LoopbackRedirectListener::LoopbackRedirectListener(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this,
            &LoopbackRedirectListener::onNewConnection);
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    close();
}

bool LoopbackRedirectListener::listen()
{
    // Port 0 lets the system choose a free port, which port() reports afterwards. Binding to the
    // IPv4 loopback address keeps other machines from connecting.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackRedirectListener::port() const
{
    return m_server.serverPort();
}

void LoopbackRedirectListener::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Connections can still be queued when the request has already been taken; they are
        // dropped unread.
        if (m_request.isDone()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // As the parent, the listener destroys a socket that is still open when it goes away
        // itself.
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The taken socket is left alone here, because m_taken still points to it and
            // respond() uses it.
            if (socket != m_taken) {
                m_buffers.remove(socket);
                socket->deleteLater();
            }
        });
    }
}

void LoopbackRedirectListener::onReadable(QTcpSocket *socket)
{
    if (m_request.isDone() || !m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A head may arrive in several pieces, so the buffer grows with each readyRead until the blank
    // line shows up. Above kMaxRequestBytes without one, the connection is dropped.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > kMaxRequestBytes) {
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // head is a copy of its own, since buffer refers into m_buffers and becomes invalid once the
    // entry is removed.
    const QByteArray head = buffer.left(end);
    // "GET /cb?code=a HTTP/1.1" splits into the three parts expected. Any other shape ends this
    // connection only, and the listener goes on waiting.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/")) {
        m_buffers.remove(socket);
        socket->abort();
        socket->deleteLater();
        return;
    }
    const QUrl target(QString::fromLatin1(requestLine.at(1)), QUrl::StrictMode);
    LoopbackRequest request;
    request.method = requestLine.at(0);
    request.path = target.path();
    request.query = QUrlQuery(target);
    m_taken = socket;
    m_buffers.remove(socket);
    // Only this request counts: nothing else is accepted from here on.
    m_server.close();
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_buffers.clear();
    // Completed last, so that m_taken is already in place when the waiting flow goes on to
    // respond().
    m_request.setValue(request);
}

QCoro::Task<LoopbackRequest> LoopbackRedirectListener::waitForRequest(int timeoutMs)
{
    // The timer gets a copy of the completion and not this, so its callback does not reach into
    // the listener. It relies on copies sharing one result.
    AsyncCompletion<LoopbackRequest> request = m_request;
    auto timer = Clock::instance().schedule(timeoutMs, [request]() mutable {
        request.setError(std::make_exception_ptr(
            TimeoutException(QStringLiteral("No answer from the browser in time"))));
    });
    co_return co_await request;
}

void LoopbackRedirectListener::respond(int status, const QByteArray &contentType,
                                       const QByteArray &body)
{
    // Nothing happens before a request has been taken, nor on a second call, as m_taken is cleared
    // below.
    if (!m_taken)
        return;
    const QByteArray reason = status == 200 ? "OK" : "Internal Server Error";
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    answer += "Content-Type: " + contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    answer += body;
    QTcpSocket *socket = m_taken;
    m_taken = nullptr;
    // The answer must outlive this listener, which the flow closes right away.
    socket->disconnect(this);
    // Without a parent the socket no longer dies with the listener. From here its own disconnected
    // signal deletes it, or the ten-second timer if that comes first.
    socket->setParent(nullptr);
    socket->write(answer);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(10000, socket, &QObject::deleteLater); // a peer that never reads
    socket->disconnectFromHost();                             // sends what is buffered, then closes
}

void LoopbackRedirectListener::close()
{
    m_server.close();
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_buffers.clear();
    // Gives a pending waitForRequest() an error to end on, so that it is not left suspended after
    // the server has closed.
    m_request.setError(
        std::make_exception_ptr(std::runtime_error("The redirect listener was closed")));
}
