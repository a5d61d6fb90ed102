/*
 * Collects the bytes of each local connection in m_buffers until the blank line that ends a
 * request head, parses the request line and offers the result to the filter. The first accepted
 * request completes m_request, which waitForRequest awaits, and its socket stays in m_taken until
 * respond answers it. A socket has an entry in m_buffers just while its request is undecided, so
 * dropConnections never touches the taken one. m_request is not renewed, so one object serves one
 * redirect: set the filter, listen, read the port, wait, then respond.
 */
#include "net/loopback_redirect_listener.h"

#include "platform/clock.h"
#include "utils/timeout.h"

#include <QTimer>
#include <QUrl>

#include <stdexcept>
#include <utility>

LoopbackRedirectListener::LoopbackRedirectListener(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this,
            &LoopbackRedirectListener::onNewConnection);
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    // Must run while m_buffers and m_request still exist; it also ends a pending wait with an
    // error instead of leaving it hanging.
    close();
}

bool LoopbackRedirectListener::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Holds the chosen port only while the server listens; taking a request closes the server and this
// returns 0, so build the redirect address before that.
quint16 LoopbackRedirectListener::port() const
{
    return m_server.serverPort();
}

void LoopbackRedirectListener::setFilter(std::function<bool(const LoopbackRequest &)> accepts)
{
    m_accepts = std::move(accepts);
}

void LoopbackRedirectListener::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A timed-out wait also completes m_request while the server may still be listening, so
        // late connections end up here.
        if (m_request.isDone()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The taken socket must survive a browser that hangs up early, because respond still
            // uses it.
            if (socket != m_taken) {
                m_buffers.remove(socket);
                socket->deleteLater();
            }
        });
    }
}

namespace {

// Writes the answer and closes the connection once it is sent. The socket may outlive the
// listener (the flow closes it right after answering), so it owns itself from here on.
void sendAndClose(QObject *listener, QTcpSocket *socket, int status, const QByteArray &contentType,
                  const QByteArray &body)
{
    const QByteArray reason = status == 200   ? QByteArray("OK")
                              : status == 404 ? QByteArray("Not Found")
                                              : QByteArray("Internal Server Error");
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    answer += "Content-Type: " + contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    answer += body;
    // Cuts the listener's handlers first, so its disconnected handler cannot also act on a socket
    // that now manages its own deletion.
    socket->disconnect(listener);
    socket->setParent(nullptr);
    socket->write(answer);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Also frees a socket whose peer left before the answer, since disconnected will not fire for
    // it again. With the socket as context, the timer does nothing once the socket is gone.
    QTimer::singleShot(10000, socket, &QObject::deleteLater); // a peer that never reads
    socket->disconnectFromHost(); // sends what is buffered, then closes
}

} // namespace

void LoopbackRedirectListener::onReadable(QTcpSocket *socket)
{
    // Without the contains check, operator[] below would create a new entry for a socket already
    // decided.
    if (m_request.isDone() || !m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // Exactly 16384 bytes without a blank line keep waiting; one more drops the connection
        // unanswered.
        if (buffer.size() > kMaxRequestBytes) {
            m_buffers.remove(socket);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray head = buffer.left(end);
    const qsizetype lineEnd = head.indexOf("\r\n"); // none: a request without headers
    // "GET /cb?code=a HTTP/1.1" splits into three parts, giving path "/cb" and query code=a. split
    // keeps empty parts, so a doubled space makes four and the connection is dropped.
    const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/")) {
        m_buffers.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
    const QUrl target(QString::fromLatin1(requestLine.at(1)), QUrl::StrictMode);
    LoopbackRequest request;
    request.method = requestLine.at(0);
    request.path = target.path();
    request.query = QUrlQuery(target);
    // The buffer reference is invalid from here on; the parsed values are copies.
    m_buffers.remove(socket);
    if (m_accepts && !m_accepts(request)) {
        // Not the redirect: the real one may still come.
        sendAndClose(this, socket, 404, "text/plain; charset=utf-8", "Not Found\n");
        return;
    }
    m_taken = socket;
    // Only this request counts: nothing else is accepted from here on.
    m_server.close();
    dropConnections();
    // Comes last because completing it may resume the waiter, which needs m_taken already set.
    m_request.setValue(request);
}

void LoopbackRedirectListener::dropConnections()
{
    // Aborting a socket emits disconnected() at once, whose handler edits m_buffers: work on a
    // copy taken out of the member, with the handlers cut first.
    const QHash<QTcpSocket *, QByteArray> open = std::exchange(m_buffers, {});
    for (auto it = open.keyBegin(); it != open.keyEnd(); ++it) {
        QTcpSocket *socket = *it;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QCoro::Task<LoopbackRequest> LoopbackRedirectListener::waitForRequest(int timeoutMs)
{
    // Copies share one completion, so a time-out here ends the whole listener, not just this wait.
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
    if (!m_taken)
        return;
    QTcpSocket *socket = m_taken;
    // Cleared before sending, so a second respond does nothing.
    m_taken = nullptr;
    sendAndClose(this, socket, status, contentType, body);
}

void LoopbackRedirectListener::close()
{
    m_server.close();
    dropConnections();
    m_request.setError(
        std::make_exception_ptr(std::runtime_error("The redirect listener was closed")));
}
