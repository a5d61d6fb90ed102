/*
 * Accepts loopback connections, gathers each one's bytes until a whole request has arrived,
 * records it and gives the socket to the installed handler, which decides how the exchange ends.
 * The gathered bytes and the handled mark are dynamic properties of the socket, so connections
 * share no parsing state. The factory methods only build handlers; the one from streamEndlessly
 * captures the server and must not outlive it.
 */
#include "support/raw_http_server.h"

#include <QPointer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

RawHttpServer::RawHttpServer(bool tls) : m_tls(tls), m_certs(TestCertificates::make())
{
    // Port 0 lets the system pick a free port, which baseUrl reads back through serverPort.
    listen(QHostAddress::LocalHost, 0);
}

QString RawHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort());
}

void RawHttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (m_tls) {
        socket->setLocalCertificate(m_certs.server);
        socket->setPrivateKey(m_certs.serverKey);
        socket->startServerEncryption();
    }
}

void RawHttpServer::readFrom(QSslSocket *socket)
{
    // One readyRead may bring only part of a request, so the bytes so far are kept on the socket
    // and the head is searched again each time.
    QByteArray buffer = socket->property("rawRequest").toByteArray() + socket->readAll();
    socket->setProperty("rawRequest", buffer);
    if (socket->property("handled").toBool())
        return;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    qint64 length = 0;
    for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with headEnd 50 and a length of 10, the request is
    // whole at 64 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    // Marked before the handler runs, so later bytes on this connection never start it a second
    // time.
    socket->setProperty("handled", true);
    m_requests.append(buffer.left(headEnd + 4 + length));
    if (m_handler)
        m_handler(socket, m_requests.last());
}

RawHttpServer::Handler RawHttpServer::closeAfterRequest()
{
    return [](QSslSocket *socket, const QByteArray &) { socket->disconnectFromHost(); };
}

RawHttpServer::Handler RawHttpServer::resetAfterRequest()
{
    return [](QSslSocket *socket, const QByteArray &) {
#ifdef Q_OS_UNIX
        // No lingering: the close sends a reset, not an orderly end.
        const struct linger noLinger
        {
            1, 0
        };
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger);
#endif
        socket->abort();
    };
}

RawHttpServer::Handler RawHttpServer::respond(const QByteArray &rawAnswer)
{
    return [rawAnswer](QSslSocket *socket, const QByteArray &) {
        socket->write(rawAnswer);
        socket->disconnectFromHost();
    };
}

RawHttpServer::Handler RawHttpServer::streamEndlessly(bool chunked)
{
    return [this, chunked](QSslSocket *socket, const QByteArray &) {
        socket->write(chunked ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"
                              : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n");
        const QByteArray block(256 * 1024, ' ');
        QByteArray framed = block;
        if (chunked)
            framed = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
        QPointer<QSslSocket> guard(socket);
        // Refills up to 1 MiB of unsent data, so memory stays bounded when the client reads
        // slowly. From empty buffers, four unchunked blocks of 256 KiB reach the limit.
        auto more = [this, guard, framed] {
            // Both buffers count: an encrypting socket hands its bytes on at once.
            while (guard && guard->state() == QAbstractSocket::ConnectedState &&
                   guard->bytesToWrite() + guard->encryptedBytesToWrite() < 1024 * 1024) {
                guard->write(framed);
                m_streamed += framed.size();
            }
        };
        connect(socket, &QIODevice::bytesWritten, socket, more);
        // The first fill has to be started by hand; after it, bytesWritten keeps the stream going.
        more();
    };
}
