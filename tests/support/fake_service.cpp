/*
 * Runs an HTTPS service on a free loopback port and keeps its accounts, sessions and device
 * bindings in memory. A connection passes a size guard first; Server then copies the request into
 * a RecordedRequest, refuses unreadable JSON and calls FakeService::dispatch, which records it and
 * tries the test's scripted routes before the built-in ones. The FakeReply that comes back is
 * written whole, written in pieces or left open. Sign-in handlers open a session, and its token is
 * what later requests are authenticated by. useAsApiHost points the application here, and
 * saveState and restoreState carry the state from one instance to another.
 */
#include "support/fake_service.h"

#include "support/totp.h"

#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "net/http_transport.h"
#include "platform/clock.h"
#include "utils/json_codec.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Gives the upper-case names that routes are compared with. A method outside the list becomes
// UNKNOWN, which matches no route unless one was registered under that name.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// The one time format of answers and saved state, with milliseconds so that sessionFromMap can
// read it back exactly: 10:30 at UTC+2 is written with the time 08:30:00.000Z.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Two UUIDs without their dashes give 2 x 32 = 64 hexadecimal digits. Serves both as session token
// and as two-factor challenge.
QString newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
}

// The body shared by the error answers. Without a code the key is left out altogether rather than
// sent empty.
QVariantMap failure(const QString &message, const QString &code = {})
{
    QVariantMap map{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
    if (!code.isEmpty())
        map.insert(QStringLiteral("code"), code);
    return map;
}

// The answer of a sign-out: how many sessions it ended.
FakeReply loggedOut(const QString &message, qlonglong count)
{
    return FakeReply::json(QVariantMap{
        {QStringLiteral("success"), true},
        {QStringLiteral("message"), message},
        {QStringLiteral("data"), QVariantMap{{QStringLiteral("logged_out_count"), count}}}});
}

} // namespace

// ---------------------------------------------------------------------------------------
// RecordedRequest, FakeReply

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first header of that name wins, and case does not matter. A missing header and an empty
    // one both give an empty array; hasHeader tells them apart.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QVariant RecordedRequest::json() const
{
    bool ok = false;
    QVariant v = JsonCodec::tryDecode(body, &ok);
    // Gives an invalid QVariant for a body that does not decode, so a handler can read it without
    // checking first.
    return ok ? v : QVariant();
}

QString RecordedRequest::bearerToken() const
{
    const QByteArray auth = header("authorization");
    // The scheme must be spelled exactly so, with one space: "Bearer abc" gives "abc", cut after 7
    // characters. Anything else gives an empty token, which accountForToken turns down.
    if (!auth.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(auth.mid(7));
}

FakeReply FakeReply::json(const QVariant &value, int status)
{
    FakeReply r;
    r.status = status;
    r.body = JsonCodec::encode(value);
    return r;
}

FakeReply FakeReply::raw(const QByteArray &body, int status, const QByteArray &contentType)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// Promises length bytes in the head and asks nextPiece for them one piece at a time; an empty
// piece means the end. PieceWriter cuts the connection when the pieces add up to more or less than
// length.
FakeReply FakeReply::inPieces(qint64 length, std::function<QByteArray()> nextPiece, int status,
                              const QByteArray &contentType)
{
    FakeReply r;
    r.status = status;
    r.contentType = contentType;
    r.pieceLength = length;
    r.nextPiece = std::move(nextPiece);
    return r;
}

// The request is accepted and recorded but gets no answer, for testing timeouts and cancelling.
FakeReply FakeReply::stalled()
{
    FakeReply r;
    r.stall = true;
    return r;
}

// ---------------------------------------------------------------------------------------
// Reading requests: bounded like the application's own reading of answers. A body larger
// than FakeService::kMaxBodyBytes is refused with 413 from the request's head, before the
// body is read (QHttpServer would otherwise gather all of it); a JSON body nested deeper
// than the codec takes, or no JSON at all, is refused with 400 before any route sees it.

namespace {

constexpr qint64 kMaxHeadBytes = 64 * 1024;

// The announced body length of a request head, or -1 when it names none.
qint64 contentLength(const QByteArray &head)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // The first Content-Length header decides.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            // A length that cannot be read counts as the largest possible one, so the caller
            // refuses it: "12x" or "-5" ends in a 413 instead of passing as unannounced.
            return ok && length >= 0 ? length : std::numeric_limits<qint64>::max();
        }
    }
    return -1;
}

// Writes the answer by hand, because at this point the HTTP server has not parsed a request and
// there is no responder to use.
void refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message)
{
    const QByteArray body = JsonCodec::encode(failure(message, QStringLiteral("VALIDATION_ERROR")));
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost(); // sends the answer, then closes
    // disconnectFromHost waits for the written bytes to leave, so a client that stops reading
    // could keep the socket open; after two seconds it is cut. With the socket as context the
    // timer does nothing once the socket is gone.
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
}

// Looks at what arrived on a connection before the HTTP server reads it: connected before
// the server's own handler, it sees each chunk first, and a refused connection's bytes are
// drained here so the server never parses them.
void guardRequests(QTcpSocket *socket)
{
    // State of one connection, shared by the runs of the check below. Once refused is set it stays
    // set, and the announced length is looked at once only, for the first head.
    struct Seen
    {
        bool refused = false;
        bool headChecked = false;
        qint64 received = 0;
    };
    auto seen = std::make_shared<Seen>();
    const auto check = [socket, seen] {
        if (seen->refused) {
            // Throws away what a refused client still sends, until the connection closes.
            socket->readAll();
            return;
        }
        // Counts what is waiting before the server's own handler takes it, over the whole
        // connection and not per request.
        seen->received += socket->bytesAvailable();
        if (!seen->headChecked) {
            // Peeking leaves the bytes for the server. The 4 extra bytes make room for the blank
            // line's end after a head of exactly 65536 bytes.
            const QByteArray start = socket->peek(kMaxHeadBytes + 4);
            const qsizetype end = start.indexOf("\r\n\r\n");
            // The head may still be arriving, so nothing is decided until the next chunk. From
            // 65537 bytes on without a blank line it is too large and refused below.
            if (end < 0 && start.size() <= kMaxHeadBytes)
                return;
            seen->headChecked = true;
            if (end < 0) {
                // Marked before the answer is written, so that any chunk arriving from now on is
                // drained and no second answer is sent.
                seen->refused = true;
                socket->readAll();
                refuse(socket, 431, "Request Header Fields Too Large",
                       QStringLiteral("Request head too large"));
                return;
            }
            // The head alone is enough to decide, so an oversized upload is turned away without
            // waiting for its body. A head that names no length gives -1 and passes here; the
            // running total below still bounds it.
            if (contentLength(start.left(end)) > FakeService::kMaxBodyBytes) {
                seen->refused = true;
                socket->readAll();
                refuse(socket, 413, "Payload Too Large", QStringLiteral("Request body too large"));
                return;
            }
        }
        // A body without a length (chunked) or further requests on the connection.
        if (seen->received > FakeService::kMaxBodyBytes + kMaxHeadBytes) {
            seen->refused = true;
            socket->readAll();
            refuse(socket, 413, "Payload Too Large", QStringLiteral("Request body too large"));
        }
    };
    QObject::connect(socket, &QIODevice::readyRead, socket, check);
    // Bytes that came before the connection above was made would give no signal of their own, so
    // they are looked at now.
    if (socket->bytesAvailable() > 0)
        check();
}

// Puts the guard on every socket as it is handed out. The HTTP server takes its sockets from here
// and connects its own handler later, which is what gives the guard the first look.
class BoundedSslServer : public QSslServer
{
public:
    using QSslServer::QSslServer;
    // May give null when nothing is waiting; then there is nothing to guard.
    QTcpSocket *nextPendingConnection() override
    {
        QTcpSocket *socket = QSslServer::nextPendingConnection();
        if (socket)
            guardRequests(socket);
        return socket;
    }
};

// Writes a reply made in pieces: the head as QHttpServerResponder writes a whole reply, then
// the next piece only while less than kQueuedBytes wait in the socket (plain and encrypted),
// so the first bytes leave at once and the service never holds the body whole. Lives on the
// connection: a client that goes away ends it.
class PieceWriter : public QObject
{
public:
    // A limit for starting another piece, not for the total: one piece is added whenever less than
    // this waits, so up to 1 MiB plus one piece can be queued.
    static constexpr qint64 kQueuedBytes = 1024 * 1024;

    // Takes over the responder, since the answer goes on after handleRequest has returned. The
    // socket becomes the parent, so the writer and its pieces go with the connection.
    PieceWriter(QHttpServerResponder &&responder, QTcpSocket *socket, const FakeReply &reply)
        : QObject(socket), m_responder(std::move(responder)), m_socket(socket),
          m_length(reply.pieceLength), m_next(reply.nextPiece)
    {
        m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        m_responder.writeHeader("Content-Type", reply.contentType);
        m_responder.writeHeader("Content-Length", QByteArray::number(m_length));
        connect(socket, &QIODevice::bytesWritten, this, &PieceWriter::pump);
        // On a TLS socket bytes leave the plain queue when they are encrypted and wait again in
        // the encrypted one. As queued() counts both, the writer must also wake when the second
        // one drains.
        if (auto *tls = qobject_cast<QSslSocket *>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &PieceWriter::pump);
        // Starts at once; later rounds are driven by the signals above.
        pump();
    }

private:
    // What the client has not taken yet. Looking at the plain bytes alone would make a slow TLS
    // client seem quick, and the body would pile up in memory.
    qint64 queued() const
    {
        qint64 bytes = m_socket->bytesToWrite();
        if (const auto *tls = qobject_cast<const QSslSocket *>(m_socket))
            bytes += tls->encryptedBytesToWrite();
        return bytes;
    }

    // Fills the queue up to the limit and returns; the next written-bytes signal calls it again.
    // For a length of 10, pieces of 4, 4 and 2 go out whole, while 4, 4 and 4 stop at the third,
    // since 12 is more than 10, and cut the connection.
    void pump()
    {
        // Writing can raise the signals that lead here. A nested run would take the next piece
        // before the current one is accounted for and mix up their order.
        if (m_pumping || m_ended)
            return;
        m_pumping = true;
        while (!m_ended && queued() < kQueuedBytes) {
            const QByteArray piece = m_next();
            const qint64 after = m_sent + piece.size();
            if (piece.isEmpty() || after > m_length) {
                // An empty piece ends the body well only if exactly m_length bytes have gone; with
                // a length of 0 that is true at the very first call. A piece that would go past
                // the length is not sent at all.
                end(piece.isEmpty() && m_sent == m_length);
            } else if (after == m_length) {
                // The piece that completes the body goes only when no other follows: after
                // it the client holds what it takes for the whole answer.
                if (m_next().isEmpty()) {
                    m_responder.writeBody(piece);
                    m_sent = after;
                    end(true);
                } else {
                    end(false);
                }
            } else {
                m_responder.writeBody(piece);
                m_sent = after;
            }
        }
        m_pumping = false;
    }

    void end(bool whole)
    {
        m_ended = true;
        // The ordinary path ends the head with its first writeBody; an empty body never gets
        // there, so it is done here.
        if (whole && m_length == 0)
            m_responder.writeBody(QByteArray()); // the head's end
        // A body that does not match its declared length must not pass for a whole answer.
        if (!whole)
            m_socket->abort();
        m_next = nullptr; // whatever the pieces were made from goes now
        // Deleted later, not now: pump() is still running on this object and sets m_pumping after
        // this returns.
        deleteLater();
    }

    QHttpServerResponder m_responder;
    QTcpSocket *m_socket;
    qint64 m_length;
    std::function<QByteArray()> m_next;
    // Bytes handed to the responder so far, not bytes the client has received. Stays at or below
    // m_length.
    qint64 m_sent = 0;
    bool m_pumping = false;
    bool m_ended = false;
};

// Decides by the first Content-Type header and looks for "json" anywhere in it, so
// "application/json; charset=utf-8" counts. A request without the header is not checked as JSON
// and reaches the routes as it is.
bool isJsonBody(const QHttpServerRequest &request)
{
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            return value.toLower().contains("json");
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The HTTP server: hands every request to the service and writes its reply.

class FakeService::Server : public QAbstractHttpServer
{
public:
    explicit Server(FakeService *service) : m_service(service) {}

    // Entries are added and never taken out, so this is the number of requests left hanging since
    // the service began.
    int stalledCount() const { return static_cast<int>(m_stalled.size()); }

protected:
    // Every path returns true, because the service answers unknown addresses itself with a 404;
    // missingHandler therefore has nothing to do.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest recorded;
        recorded.method = methodName(request.method());
        // Kept percent-encoded, so an encoded slash inside an id does not split the segment;
        // matches() decodes the captured parts. The query is kept apart and plays no part in
        // choosing a route.
        recorded.path = request.url().path(QUrl::FullyEncoded);
        recorded.query = request.query();
        recorded.headers = request.headers();
        recorded.body = request.body();

        auto responder = makeResponder(request, socket);
        // An empty body passes even when announced as JSON, as for a POST that carries no data.
        if (isJsonBody(request) && !recorded.body.isEmpty()) {
            bool ok = false;
            JsonCodec::tryDecode(recorded.body, &ok);
            if (!ok) {
                // Answered before dispatch, so such a request does not show up among the recorded
                // ones.
                responder.write(JsonCodec::encode(failure(QStringLiteral("Malformed JSON body"),
                                                          QStringLiteral("VALIDATION_ERROR"))),
                                "application/json", QHttpServerResponder::StatusCode::BadRequest);
                return true;
            }
        }
        const FakeReply reply = m_service->dispatch(recorded);
        if (reply.stall) {
            // Keeping the responder unanswered is what holds the request open. It lives until the
            // server goes.
            m_stalled.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
            return true;
        }
        if (reply.nextPiece) {
            // No owner is named here because the constructor parents it to the socket, and it
            // deletes itself when the body is done.
            new PieceWriter(std::move(responder), socket, reply);
            return true;
        }
        responder.write(reply.body, reply.contentType,
                        static_cast<QHttpServerResponder::StatusCode>(reply.status));
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    FakeService *m_service;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_stalled;
};

// ---------------------------------------------------------------------------------------

FakeService::FakeService(QObject *parent)
    : QObject(parent), m_certs(TestCertificates::make()), m_server(std::make_unique<Server>(this))
{
    // The server is the parent, so the listener lives as long as m_server does.
    auto *listener = new BoundedSslServer(m_server.get());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certs.server);
    tls.setPrivateKey(m_certs.serverKey);
    // The service asks clients for no certificate. The application's check of this service's
    // certificate is not affected; that one relies on the CA file written below.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    listener->setSslConfiguration(tls);
    // Port 0 lets the system choose a free one, so several services can run side by side. m_port
    // is set only when listening worked.
    if (listener->listen(QHostAddress::LocalHost, 0)) {
        m_server->bind(listener);
        m_port = listener->serverPort();
    }
    // The transport takes its extra CA as a file path, so the certificate has to be on disk before
    // useAsApiHost is called.
    m_caPath = m_dir.filePath(QStringLiteral("fake-service-ca.pem"));
    QFile ca(m_caPath);
    if (ca.open(QIODevice::WriteOnly))
        ca.write(m_certs.caPem);
    // Within the built-in list the first match wins, so a route added by an earlier call here
    // takes precedence over an equal one added later.
    installBuiltInRoutes();
    installTwoFactorRoutes();
    installAccountActivityRoutes();
    installAdminRoutes();
    installNotificationRoutes();
    installSecurityRoutes();
}

FakeService::~FakeService()
{
    // Undone only by an instance that changed the settings; otherwise a second service that was
    // never made the host would take the settings away from the one in use.
    if (m_usedAsApiHost) {
        AppConfig::setApiHostForTesting(QString());
        HttpTransport::clearExtraTrustedCa();
    }
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

// Changes settings of the whole process, so one service at a time can be the host. Both are
// needed: without the CA the application would have no ground to accept this service's
// certificate.
void FakeService::useAsApiHost()
{
    AppConfig::setApiHostForTesting(baseUrl());
    HttpTransport::setExtraTrustedCaFile(m_caPath);
    m_usedAsApiHost = true;
}

// Registering the same method and pattern again replaces the handler but keeps its place. Patterns
// are compared as text, so /a/{id} and /a/{key} are two routes, and since the first match wins,
// /a/{id} registered before /a/x also receives the requests for /a/x.
void FakeService::on(const QByteArray &method, const QString &pattern, Handler handler)
{
    const QByteArray upper = method.toUpper();
    const QStringList segments = pattern.split(QLatin1Char('/'));
    for (auto it = m_routes.begin(); it != m_routes.end(); ++it) {
        if (it->method == upper && it->segments == segments) {
            it->handler = std::move(handler);
            return;
        }
    }
    m_routes.append(Route{upper, segments, std::move(handler)});
}

void FakeService::on(const QByteArray &method, const QString &pattern, const FakeReply &reply)
{
    // The reply is copied into the handler, so changing the caller's object later has no effect.
    on(method, pattern, [reply](const RecordedRequest &, const QStringList &) { return reply; });
}

// Removes the scripted routes only; the built-in answers they covered show again. Recorded
// requests stay.
void FakeService::clearRoutes()
{
    m_routes.clear();
}

// Compares with the path as recorded, which is percent-encoded and without the query, so the
// argument must be written the same way.
QList<RecordedRequest> FakeService::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

// An empty request when none has come yet, not an error.
RecordedRequest FakeService::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

int FakeService::stalledCount() const
{
    return m_server->stalledCount();
}

// Compares segment by segment, and a {name} segment takes whatever stands in its place. The
// pattern /api/accountant/sessions/{id}/logout splits into 6 parts, the first one empty;
// /api/accountant/sessions/s7/logout does too and captures "s7", while .../sessions/logout-others
// has only 5 and is turned down at once.
bool FakeService::matches(const Route &route, const QByteArray &method, const QString &path,
                          QStringList *captures)
{
    if (route.method != method)
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != route.segments.size())
        return false;
    QStringList caught;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &want = route.segments.at(i);
        if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}'))) {
            // Decoded only after splitting, so "a%2Fb" is one segment and is captured as "a/b".
            caught.append(QUrl::fromPercentEncoding(parts.at(i).toUtf8()));
        } else if (want != parts.at(i)) {
            return false;
        }
    }
    *captures = caught;
    return true;
}

// Recording comes first, so a request that ends in 401, 404 or a stall is still counted. The
// signal goes out before any handler runs, so a slot connected directly can still change the state
// this answer is made from.
FakeReply FakeService::dispatch(const RecordedRequest &request)
{
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    // As a real service does: every signed-in request is activity of its session, so the
    // computer in use never reads "23 minutes ago" right after a sync.
    const QString token = request.bearerToken();
    if (!token.isEmpty()) {
        for (auto &s : m_sessions) {
            // An ended session is left alone, so its last activity stays at the time it was in
            // use.
            if (s.active && s.token == token)
                s.lastActivity = Clock::instance().nowUtc();
        }
    }
    // Scripted routes go first so that a test can replace one built-in answer and keep the others.
    if (auto r = dispatchScripted(request))
        return *r;
    if (auto r = dispatchBuiltIn(request))
        return *r;
    return notFound();
}

// Empty when no scripted route fits, which sends the request on to the built-in ones. A handler's
// 404 counts as an answer and stops there.
std::optional<FakeReply> FakeService::dispatchScripted(const RecordedRequest &request)
{
    QStringList captures;
    for (const auto &route : m_routes) {
        if (matches(route, request.method, request.path, &captures))
            return route.handler(request, captures);
    }
    return std::nullopt;
}

std::optional<FakeReply> FakeService::dispatchBuiltIn(const RecordedRequest &request)
{
    QStringList captures;
    for (const auto &route : m_builtIn) {
        if (matches(route, request.method, request.path, &captures))
            return route.handler(request, captures);
    }
    return std::nullopt;
}

// The answer to a missing, unknown or ended token, and also to a token of the wrong kind of
// account.
FakeReply FakeService::unauthorized()
{
    return FakeReply::json(failure(QStringLiteral("Unauthorized"), QStringLiteral("UNAUTHORIZED")),
                           401);
}

FakeReply FakeService::notFound()
{
    return FakeReply::json(failure(QStringLiteral("Not found"), QStringLiteral("NOT_FOUND")), 404);
}

// Lets the system assign a free port and gives it up at once, which leaves a number nobody listens
// on for tests of a refused connection.
quint16 FakeService::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// ---------------------------------------------------------------------------------------
// Accounts, sessions, tokens

QString FakeService::addAccountant(const QString &phone, const QString &password,
                                   const QVariantMap &record)
{
    FakeAccount a;
    // One counter serves accounts and sessions, so numbers are never shared: after account "1" the
    // next session is "s2".
    a.id = QString::number(m_nextId++);
    a.kind = QStringLiteral("accountant");
    a.login = phone;
    a.password = password;
    a.record = QVariantMap{{QStringLiteral("id"), a.id},
                           {QStringLiteral("phone_number"), phone},
                           {QStringLiteral("full_name"), QStringLiteral("Test Accountant")},
                           {QStringLiteral("status"), QStringLiteral("active")},
                           {QStringLiteral("access_level"), QStringLiteral("full")},
                           {QStringLiteral("workspace_id"), QStringLiteral("ws-") + a.id}};
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        a.record.insert(it.key(), it.value());
    m_accounts.append(a);
    return a.id;
}

void FakeService::setClientTransactions(const QString &clientId,
                                        const QVariantList &transactions)
{
    for (auto &a : m_accounts) {
        if (a.id == clientId)
            a.portalTransactions = transactions;
    }
}

// Asks the ledger first when one is attached. An empty list from it is an answer and is returned;
// only no value at all falls back to the list set by setClientTransactions.
QVariantList FakeService::portalTransactionsOf(const FakeAccount &client) const
{
    if (m_clientLedger.transactions) {
        if (auto fromLedger = m_clientLedger.transactions(client))
            return *fromLedger;
    }
    return client.portalTransactions;
}

// Merges the ledger's clients with the accounts so that each id shows once. With 7 and 9 in the
// ledger and client accounts 3 and 7, account 7 takes the ledger's totals and 9 is left over,
// which gives 9, 3, 7.
QList<FakeAccount> FakeService::consoleClients() const
{
    QList<FakeAccount> out;
    QHash<QString, FakeAccount> ledger;
    // The hash has no order of its own, so the ledger's order is kept beside it.
    QStringList ledgerOrder;
    if (m_clientLedger.clients) {
        for (const FakeAccount &c : m_clientLedger.clients()) {
            ledger.insert(c.id, c);
            ledgerOrder << c.id;
        }
    }
    for (const FakeAccount &a : m_accounts) {
        if (a.kind != QLatin1String("client"))
            continue;
        // A copy, so the ledger's totals appear in the list without being stored in the account.
        FakeAccount shown = a;
        if (const auto it = ledger.constFind(a.id); it != ledger.constEnd()) {
            // Only the totals come from the ledger; name, login and the rest stay as the account
            // has them.
            for (const char *key : {"transaction_count", "total_sent", "total_received"})
                shown.record.insert(QLatin1String(key), it->record.value(QLatin1String(key)));
            // What remains in the hash after the loop is exactly the clients without an account.
            ledger.remove(a.id);
        }
        out.append(shown);
    }
    // The ledgers' clients nobody signed in as yet come before the accounts, as older ones.
    QList<FakeAccount> fromLedger;
    for (const QString &id : std::as_const(ledgerOrder)) {
        if (ledger.contains(id))
            fromLedger.append(ledger.value(id));
    }
    return fromLedger + out;
}

QString FakeService::addClient(const QString &userName, const QString &password,
                               const QString &accountantId, const QVariantMap &record)
{
    FakeAccount a;
    a.id = QString::number(m_nextId++);
    a.kind = QStringLiteral("client");
    a.login = userName;
    a.password = password;
    // Ties the client to its accountant; /api/clients/my-accountant looks the owner up by this
    // field, not by the record's entry.
    a.accountantId = accountantId;
    a.record = QVariantMap{{QStringLiteral("id"), a.id},
                           {QStringLiteral("username"), userName},
                           {QStringLiteral("full_name"), QStringLiteral("Test Client")},
                           {QStringLiteral("accountant_id"), accountantId}};
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        a.record.insert(it.key(), it.value());
    m_accounts.append(a);
    return a.id;
}

// A fixed code makes sign-in ask for a second step without a key or a clock. It does not set
// two_factor_enabled in the record, as enableTwoFactor does.
void FakeService::setTwoFactorCode(const QString &accountId, const QString &code)
{
    for (auto &a : m_accounts) {
        if (a.id == accountId)
            a.twoFactorCode = code;
    }
}

void FakeService::enableTwoFactor(const QString &accountId, const QString &secret,
                                  const QStringList &backupCodes)
{
    if (FakeAccount *a = accountRef(accountId)) {
        a->twoFactorSecret = secret;
        // A key still waiting to be confirmed is dropped, since the given one is in force from now
        // on.
        a->pendingTwoFactorSecret.clear();
        a->backupCodes = backupCodes;
        a->record.insert(QStringLiteral("two_factor_enabled"), true);
    }
}

// Points into m_accounts, so the pointer must not be kept across an added account or restoreState.
// Null for an unknown id; account() gives a copy instead.
FakeAccount *FakeService::accountRef(const QString &accountId)
{
    for (auto &a : m_accounts) {
        if (a.id == accountId)
            return &a;
    }
    return nullptr;
}

std::optional<FakeAccount> FakeService::account(const QString &accountId) const
{
    for (const auto &a : m_accounts) {
        if (a.id == accountId)
            return a;
    }
    return std::nullopt;
}

// The one place where sessions begin. The returned reference points into m_sessions and holds only
// until the list changes, so callers take the token from it at once.
FakeSession &FakeService::openSession(const FakeAccount &account, const QString &deviceId,
                                      const QString &deviceName)
{
    FakeSession s;
    s.id = QStringLiteral("s") + QString::number(m_nextId++);
    s.token = newToken();
    s.accountId = account.id;
    s.deviceId = deviceId;
    s.deviceName = deviceName;
    // A real service reads the platform from the client; the app names it in its device name.
    if (deviceName.endsWith(QLatin1String(" computer")))
        s.os = deviceName.section(QLatin1Char(' '), 0, 0);
    s.createdAt = Clock::instance().nowUtc();
    // Taken from createdAt rather than read from the clock again, so a new session's two times are
    // equal.
    s.lastActivity = s.createdAt;
    s.expiresAt = s.createdAt.addDays(30);
    // Records a device once per account and only for accountants who sent an id. It depends on a
    // switch, so tests that manage the device list themselves do not find extra entries.
    if (m_recordSignInDevices && account.kind == QLatin1String("accountant") && !deviceId.isEmpty() &&
        std::none_of(m_devices.cbegin(), m_devices.cend(), [&](const FakeDevice &d) {
            return d.accountId == account.id && d.deviceId == deviceId;
        }))
        addDevice(account.id, deviceId, deviceName, false);
    m_sessions.append(s);
    return m_sessions.last();
}

// Signs an account in without a request, so a test can start from a signed-in state. Uses the
// application's own device name, so the session looks like one opened from this computer. Empty
// for an unknown account.
QString FakeService::issueToken(const QString &accountId, const QString &deviceId)
{
    const auto a = account(accountId);
    if (!a)
        return {};
    return openSession(*a, deviceId, DeviceIdentityService::deviceName()).token;
}

// A token counts as long as its session is active; ending a session needs no more than clearing
// that flag. A session whose account no longer exists gives nothing either.
std::optional<FakeAccount> FakeService::accountForToken(const QString &token) const
{
    // Requests without a bearer token arrive here with an empty string and must not match a
    // session.
    if (token.isEmpty())
        return std::nullopt;
    for (const auto &s : m_sessions) {
        if (s.active && s.token == token)
            return account(s.accountId);
    }
    return std::nullopt;
}

std::optional<FakeAccount> FakeService::authenticate(const RecordedRequest &request) const
{
    return accountForToken(request.bearerToken());
}

std::optional<FakeAccount> FakeService::authenticate(const RecordedRequest &request,
                                                     const QString &kind) const
{
    auto a = authenticate(request);
    // A client's token on an accountant's route is treated like no token, so the caller answers
    // 401.
    if (a && a->kind != kind)
        return std::nullopt;
    return a;
}

// Includes ended sessions, unlike the list the service sends to the application.
QList<FakeSession> FakeService::sessions(const QString &accountId) const
{
    QList<FakeSession> out;
    for (const auto &s : m_sessions) {
        if (s.accountId == accountId)
            out.append(s);
    }
    return out;
}

bool FakeService::isTokenActive(const QString &token) const
{
    return accountForToken(token).has_value();
}

void FakeService::setAccountStatus(const QString &accountId, const QString &status,
                                   const QString &accessLevel)
{
    for (auto &a : m_accounts) {
        if (a.id != accountId)
            continue;
        a.record.insert(QStringLiteral("status"), status);
        // An empty level means leave it as it is, which is how approveAccountant changes the
        // status alone.
        if (!accessLevel.isEmpty())
            a.record.insert(QStringLiteral("access_level"), accessLevel);
    }
}

void FakeService::approveAccountant(const QString &accountId)
{
    setAccountStatus(accountId, QStringLiteral("active"));
}

std::optional<FakeAccount> FakeService::accountantByPhone(const QString &phone) const
{
    for (const auto &a : m_accounts) {
        if (a.kind == QLatin1String("accountant") && a.login == phone)
            return a;
    }
    return std::nullopt;
}

void FakeService::bindDevice(const QString &deviceId, const QString &accountId)
{
    // Sign-ins without a device id stay unbound; otherwise they would all share one binding and
    // the second account would be refused.
    if (!deviceId.isEmpty())
        m_deviceBindings.insert(deviceId, accountId);
}

// The session as the application sees it. currentToken is the requester's own token, so the same
// session can be current in one answer and not in another.
QVariantMap FakeService::sessionJson(const FakeSession &s, const QString &currentToken) const
{
    return QVariantMap{{QStringLiteral("id"), s.id},
                       {QStringLiteral("session_token"), s.token},
                       {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("user_agent"), QStringLiteral("VandriMel desktop")},
                       {QStringLiteral("device"), s.device},
                       {QStringLiteral("browser"), s.browser},
                       {QStringLiteral("os"), s.os},
                       {QStringLiteral("country"), s.country},
                       {QStringLiteral("city"), s.city},
                       {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("last_activity"), isoUtc(s.lastActivity)},
                       {QStringLiteral("created_at"), isoUtc(s.createdAt)},
                       {QStringLiteral("expires_at"), isoUtc(s.expiresAt)},
                       {QStringLiteral("is_current"), s.token == currentToken}};
}

// ---------------------------------------------------------------------------------------
// The built-in service

void FakeService::installBuiltInRoutes()
{
    auto add = [this](const QByteArray &method, const QString &pattern, Handler h) {
        // Unlike on(), this neither replaces an equal route nor changes the method's case, so
        // methods must be given in upper case.
        m_builtIn.append(Route{method, pattern.split(QLatin1Char('/')), std::move(h)});
    };
    const QString ok = QStringLiteral("success");

    add("POST", QStringLiteral("/api/auth/accountant/login"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const QVariantMap body = r.jsonObject();
            const QString phone = body.value(QStringLiteral("phone_number")).toString();
            const QString password = body.value(QStringLiteral("password")).toString();
            for (const auto &a : m_accounts) {
                if (a.kind != QLatin1String("accountant") || a.login != phone ||
                    a.password != password)
                    continue;
                // Looked at only after the password was right, so a wrong password gets 401
                // whatever device it comes from.
                const QString deviceId = body.value(QStringLiteral("device_id")).toString();
                const QString boundTo = m_deviceBindings.value(deviceId);
                // With a device bound to account 1, account 1 passes here and account 2 gets 409.
                // A device seen for the first time has no binding and is bound to this account
                // below.
                if (!boundTo.isEmpty() && boundTo != a.id) {
                    return FakeReply::json(
                        failure(QStringLiteral("This device is bound to another workspace"),
                                QStringLiteral("DEVICE_BOUND_TO_ANOTHER_WORKSPACE")),
                        409);
                }
                bindDevice(deviceId, a.id);
                // Either kind of two-factor setup leads to a second step. No session exists yet:
                // the answer carries a challenge that verify-2fa turns into one.
                if (!a.twoFactorCode.isEmpty() || !a.twoFactorSecret.isEmpty()) {
                    const QString challenge = newToken();
                    m_pendingTwoFactor.insert(challenge, a.id);
                    return FakeReply::json(QVariantMap{
                        {ok, true},
                        {QStringLiteral("requires_2fa"), true},
                        {QStringLiteral("user_id"), a.id},
                        {QStringLiteral("user_type"), QStringLiteral("accountant")},
                        {QStringLiteral("two_fa_token"), challenge},
                        {QStringLiteral("message"), QStringLiteral("Two-factor code required")}});
                }
                const FakeSession &s =
                    openSession(a, body.value(QStringLiteral("device_id")).toString(),
                                body.value(QStringLiteral("device_name")).toString());
                return FakeReply::json(
                    QVariantMap{{ok, true},
                                {QStringLiteral("message"), QStringLiteral("Login successful")},
                                {QStringLiteral("data"),
                                 QVariantMap{{QStringLiteral("token"), s.token},
                                             {QStringLiteral("accountant"), a.record}}}});
            }
            return FakeReply::json(failure(QStringLiteral("Invalid phone number or password"),
                                           QStringLiteral("INVALID_CREDENTIALS")),
                                   401);
        });

    add("POST", QStringLiteral("/api/auth/accountant/verify-2fa"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const QVariantMap body = r.jsonObject();
            const QString challenge = body.value(QStringLiteral("two_fa_token")).toString();
            // An unknown challenge gives an empty id and so a null account, which fails the check
            // below like a wrong code.
            const QString accountId = m_pendingTwoFactor.value(challenge);
            FakeAccount *a = accountRef(accountId);
            const QString given = body.value(QStringLiteral("token")).toString();
            // The scripted fixed code, a code of the enabled key, or an unused backup code
            // (spent by this sign-in).
            const bool byFixedCode = a && !a->twoFactorCode.isEmpty() && a->twoFactorCode == given;
            const bool byKey = a && !a->twoFactorSecret.isEmpty() &&
                               Totp::verify(a->twoFactorSecret, given, Clock::instance().nowUtc());
            const bool byBackup = a && !a->twoFactorSecret.isEmpty() &&
                                  a->backupCodes.contains(given.trimmed());
            // The named user must also be the one the challenge was issued to. One answer covers
            // every cause, so the reply does not tell which part was wrong.
            if (!a || a->id != body.value(QStringLiteral("user_id")).toString() ||
                !(byFixedCode || byKey || byBackup)) {
                return FakeReply::json(failure(QStringLiteral("Invalid verification code"),
                                               QStringLiteral("INVALID_2FA_CODE")),
                                       400);
            }
            // Removed only on success: after a wrong code the same challenge can be tried again,
            // after a right one it cannot be used twice.
            m_pendingTwoFactor.remove(challenge);
            // A code that also passed as the fixed code or as a code of the key does not use up a
            // backup code.
            if (byBackup && !byFixedCode && !byKey)
                a->backupCodes.removeAll(given.trimmed());
            const FakeSession &s =
                openSession(*a, body.value(QStringLiteral("device_id")).toString(),
                            body.value(QStringLiteral("device_name")).toString());
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("token"), s.token},
                                                     {QStringLiteral("accountant"), a->record}}}});
        });

    add("POST", QStringLiteral("/api/auth/accountant/register"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const QVariantMap body = r.jsonObject();
            static const QStringList required{
                QStringLiteral("full_name"), QStringLiteral("father_name"),
                QStringLiteral("national_id"), QStringLiteral("shop_name"),
                QStringLiteral("address"),     QStringLiteral("phone_number"),
                QStringLiteral("province"),    QStringLiteral("password")};
            for (const QString &key : required) {
                // Blank text counts as missing. The first missing field in the list's order is the
                // one named in the answer.
                if (body.value(key).toString().trimmed().isEmpty()) {
                    return FakeReply::json(
                        failure(QStringLiteral("Missing field: ") + key,
                                QStringLiteral("VALIDATION_ERROR")),
                        400);
                }
            }
            const QString phone = body.value(QStringLiteral("phone_number")).toString();
            if (accountantByPhone(phone)) {
                return FakeReply::json(failure(QStringLiteral("Phone number already registered"),
                                               QStringLiteral("PHONE_ALREADY_REGISTERED")),
                                       409);
            }
            QVariantMap record;
            for (const QString &key : required) {
                // The record is sent back in answers, so the password is kept out of it and goes
                // to the account only.
                if (key != QLatin1String("password"))
                    record.insert(key, body.value(key));
            }
            // New accounts wait for the service's staff to approve them.
            record.insert(QStringLiteral("status"), QStringLiteral("pending"));
            // The status set above replaces the default "active" of addAccountant, while the
            // access level and workspace id keep their defaults.
            const QString id = addAccountant(
                phone, body.value(QStringLiteral("password")).toString(), record);
            // A pending account gets a token as well, so the application can ask for its profile
            // and see when the status changes.
            const FakeSession &s = openSession(*account(id), {}, {});
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("message"),
                 QStringLiteral("Registration successful. Your account awaits approval.")},
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("token"), s.token},
                                                     {QStringLiteral("accountant"),
                                                      account(id)->record}}}});
        });

    add("POST", QStringLiteral("/api/auth/client/login"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const QVariantMap body = r.jsonObject();
            const QString userName = body.value(QStringLiteral("username")).toString();
            const QString password = body.value(QStringLiteral("password")).toString();
            // Client sign-ins pass no device id or name, so no device is recorded and the session
            // keeps its default system.
            const auto signedIn = [&](const FakeAccount &a) {
                const FakeSession &s = openSession(a, {}, {});
                return FakeReply::json(QVariantMap{
                    {ok, true},
                    {QStringLiteral("data"), QVariantMap{{QStringLiteral("token"), s.token},
                                                         {QStringLiteral("client"), a.record}}}});
            };
            for (const auto &a : m_accounts) {
                // An account without a password comes from the ledger and must not be opened here
                // by sending an empty one.
                if (a.kind == QLatin1String("client") && a.login == userName &&
                    !a.password.isEmpty() && a.password == password)
                    return signedIn(a);
            }
            // A client an accountant created and synced: its account (without a password of
            // its own) follows the ledger's row. One whose password the service set (a reset)
            // signs in above only.
            if (m_clientLedger.signIn) {
                if (auto client = m_clientLedger.signIn(userName, password)) {
                    FakeAccount *known = accountRef(client->id);
                    // The first sign-in of a ledger client makes an account of it. Without one the
                    // new token would lead nowhere, since accountForToken finds the account by id.
                    if (!known) {
                        m_accounts.append(*client);
                        return signedIn(m_accounts.last());
                    }
                    // Later sign-ins take login and record from the ledger again, so a change made
                    // there shows. An id that belongs to an accountant, or to a client with a
                    // password of its own, is left alone and ends in 401.
                    if (known->kind == QLatin1String("client") && known->password.isEmpty()) {
                        known->login = client->login;
                        known->record = client->record;
                        return signedIn(*known);
                    }
                }
            }
            return FakeReply::json(failure(QStringLiteral("Invalid username or password"),
                                           QStringLiteral("INVALID_CREDENTIALS")),
                                   401);
        });

    add("POST", QStringLiteral("/api/auth/accountant/logout"),
        [this](const RecordedRequest &r, const QStringList &) {
            const QString token = r.bearerToken();
            for (auto &s : m_sessions) {
                // Matches active sessions only, so signing out twice with the same token gives 401
                // the second time.
                if (s.active && s.token == token) {
                    s.active = false;
                    return loggedOut(QStringLiteral("Logged out"), 1);
                }
            }
            return unauthorized();
        });

    add("GET", QStringLiteral("/api/accountant/profile"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("accountant"), a->record}}}});
        });

    // The client portal: the signed-in client's dashboard and own transactions (its
    // transaction notifications are served with the other notifications).
    add("GET", QStringLiteral("/api/dashboard/client"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("client"));
            if (!a)
                return unauthorized();
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("data"),
                 QVariantMap{{QStringLiteral("client"), a->record},
                             {QStringLiteral("recent_transactions"),
                              portalTransactionsOf(*a)}}}});
        });
    add("GET", QStringLiteral("/api/transactions/client/my-transactions"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("client"));
            if (!a)
                return unauthorized();
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("data"),
                 QVariantMap{{QStringLiteral("transactions"), portalTransactionsOf(*a)}}}});
        });
    add("GET", QStringLiteral("/api/clients/my-accountant"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("client"));
            if (!a)
                return unauthorized();
            // Found by the account's own field. A client whose accountant is not in the service
            // gets 404, not an empty record.
            const auto owner = account(a->accountantId);
            if (!owner)
                return notFound();
            return FakeReply::json(
                QVariantMap{{ok, true}, {QStringLiteral("data"), owner->record}});
        });

    add("GET", QStringLiteral("/api/accountant/sessions"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            QVariantList list;
            for (const auto &s : m_sessions) {
                if (s.accountId == a->id && s.active)
                    list.append(sessionJson(s, r.bearerToken()));
            }
            return FakeReply::json(QVariantMap{
                {ok, true},
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("sessions"), list}}}});
        });

    // The total counts ended sessions too, while the device and browser tallies count active ones.
    // With three sessions of which one has ended, the total is 3, active is 2 and each tally adds
    // up to 2.
    add("GET", QStringLiteral("/api/accountant/sessions/stats"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            qlonglong total = 0;
            qlonglong active = 0;
            QVariantMap devices;
            QVariantMap browsers;
            for (const auto &s : m_sessions) {
                if (s.accountId != a->id)
                    continue;
                ++total;
                if (!s.active)
                    continue;
                ++active;
                // A device not yet in the map reads as 0, so its first session makes it 1.
                devices.insert(s.device, devices.value(s.device).toLongLong() + 1);
                browsers.insert(s.browser, browsers.value(s.browser).toLongLong() + 1);
            }
            return FakeReply::json(
                QVariantMap{{ok, true},
                            {QStringLiteral("data"),
                             QVariantMap{{QStringLiteral("stats"),
                                          QVariantMap{{QStringLiteral("total_sessions"), total},
                                                      {QStringLiteral("active_sessions"), active},
                                                      {QStringLiteral("devices"), devices},
                                                      {QStringLiteral("browsers"), browsers}}}}}});
        });

    add("POST", QStringLiteral("/api/accountant/sessions/{id}/logout"),
        [this](const RecordedRequest &r, const QStringList &captures) {
            const auto a = authenticate(r);
            if (!a)
                return unauthorized();
            for (auto &s : m_sessions) {
                // The account is compared as well, so another account's session id gives 404 just
                // as an unknown one does.
                if (s.id == captures.value(0) && s.accountId == a->id && s.active) {
                    s.active = false;
                    return loggedOut(QStringLiteral("Session ended"), 1);
                }
            }
            return notFound();
        });

    add("POST", QStringLiteral("/api/accountant/sessions/logout-others"),
        [this](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r);
            if (!a)
                return unauthorized();
            qlonglong count = 0;
            for (auto &s : m_sessions) {
                // Spares the session the request came with. With no other session open the answer
                // is still a success, with a count of 0.
                if (s.accountId == a->id && s.active && s.token != r.bearerToken()) {
                    s.active = false;
                    ++count;
                }
            }
            return loggedOut(QStringLiteral("Other sessions ended"), count);
        });

    // The app lock's online recovery: the signed-in accountant confirms the account password
    // (and the two-factor code where the account has one) before a new PIN is set locally.
    add("POST", QStringLiteral("/api/accountant/app-lock/reauth"),
        [this, ok](const RecordedRequest &r, const QStringList &) {
            const auto a = authenticate(r, QStringLiteral("accountant"));
            if (!a)
                return unauthorized();
            const QVariantMap body = r.jsonObject();
            // Checked before the code, so a request with both wrong reports the password. The
            // status is 401 as for a missing session; the INVALID_PASSWORD code tells the two
            // apart.
            if (body.value(QStringLiteral("password")).toString() != a->password) {
                return FakeReply::json(failure(QStringLiteral("Incorrect account password"),
                                               QStringLiteral("INVALID_PASSWORD")),
                                       401);
            }
            if (!a->twoFactorCode.isEmpty() &&
                body.value(QStringLiteral("two_factor_token")).toString() != a->twoFactorCode) {
                return FakeReply::json(failure(QStringLiteral("Invalid two-factor code"),
                                               QStringLiteral("INVALID_2FA_CODE")),
                                       400);
            }
            return FakeReply::json(QVariantMap{
                {ok, true}, {QStringLiteral("message"), QStringLiteral("Identity confirmed")}});
        });
}

// ---------------------------------------------------------------------------------------
// State across runs

namespace {

// Must name the same keys as accountFromMap: a key present on one side only is lost without an
// error when the state is restored.
QVariantMap accountToMap(const FakeAccount &a)
{
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("kind"), a.kind},
            {QStringLiteral("login"), a.login},
            {QStringLiteral("password"), a.password},
            {QStringLiteral("record"), a.record},
            {QStringLiteral("accountant_id"), a.accountantId},
            {QStringLiteral("two_factor_code"), a.twoFactorCode},
            {QStringLiteral("two_factor_secret"), a.twoFactorSecret},
            {QStringLiteral("pending_two_factor_secret"), a.pendingTwoFactorSecret},
            {QStringLiteral("backup_codes"), a.backupCodes}};
}

FakeAccount accountFromMap(const QVariantMap &m)
{
    FakeAccount a;
    a.id = m.value(QStringLiteral("id")).toString();
    a.kind = m.value(QStringLiteral("kind")).toString();
    a.login = m.value(QStringLiteral("login")).toString();
    a.password = m.value(QStringLiteral("password")).toString();
    a.record = m.value(QStringLiteral("record")).toMap();
    a.accountantId = m.value(QStringLiteral("accountant_id")).toString();
    a.twoFactorCode = m.value(QStringLiteral("two_factor_code")).toString();
    a.twoFactorSecret = m.value(QStringLiteral("two_factor_secret")).toString();
    a.pendingTwoFactorSecret = m.value(QStringLiteral("pending_two_factor_secret")).toString();
    a.backupCodes = m.value(QStringLiteral("backup_codes")).toStringList();
    return a;
}

QVariantMap sessionToMap(const FakeSession &s)
{
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("token"), s.token},
            {QStringLiteral("account_id"), s.accountId},
            {QStringLiteral("device_id"), s.deviceId},
            {QStringLiteral("device_name"), s.deviceName},
            {QStringLiteral("device"), s.device},
            {QStringLiteral("browser"), s.browser},
            {QStringLiteral("os"), s.os},
            {QStringLiteral("country"), s.country},
            {QStringLiteral("city"), s.city},
            {QStringLiteral("created_at"), isoUtc(s.createdAt)},
            {QStringLiteral("last_activity"), isoUtc(s.lastActivity)},
            {QStringLiteral("expires_at"), isoUtc(s.expiresAt)},
            {QStringLiteral("active"), s.active}};
}

FakeSession sessionFromMap(const QVariantMap &m)
{
    // Reads the format isoUtc writes. A missing or unreadable time gives an invalid QDateTime.
    const auto time = [&m](const char *key) {
        return QDateTime::fromString(m.value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
    };
    FakeSession s;
    s.id = m.value(QStringLiteral("id")).toString();
    s.token = m.value(QStringLiteral("token")).toString();
    s.accountId = m.value(QStringLiteral("account_id")).toString();
    s.deviceId = m.value(QStringLiteral("device_id")).toString();
    s.deviceName = m.value(QStringLiteral("device_name")).toString();
    // The second argument is the value the new session starts with, so a map without the key keeps
    // the default instead of an empty text.
    s.device = m.value(QStringLiteral("device"), s.device).toString();
    s.browser = m.value(QStringLiteral("browser"), s.browser).toString();
    s.os = m.value(QStringLiteral("os"), s.os).toString();
    s.country = m.value(QStringLiteral("country"), s.country).toString();
    s.city = m.value(QStringLiteral("city"), s.city).toString();
    s.createdAt = time("created_at");
    s.lastActivity = time("last_activity");
    s.expiresAt = time("expires_at");
    s.active = m.value(QStringLiteral("active")).toBool();
    return s;
}

} // namespace

// Takes in what must survive a restart: accounts, sessions, device bindings, registered parts and
// the id counter. Routes, recorded requests and open two-factor challenges are not included.
QVariantMap FakeService::saveState() const
{
    QVariantList accounts;
    for (const auto &a : m_accounts)
        accounts.append(accountToMap(a));
    QVariantList sessions;
    for (const auto &s : m_sessions)
        sessions.append(sessionToMap(s));
    QVariantMap parts;
    for (const auto &part : m_stateParts)
        parts.insert(part.name, part.save());
    QVariantMap bindings;
    for (auto it = m_deviceBindings.cbegin(); it != m_deviceBindings.cend(); ++it)
        bindings.insert(it.key(), it.value());
    return {{QStringLiteral("next_id"), m_nextId},
            {QStringLiteral("device_bindings"), bindings},
            {QStringLiteral("accounts"), accounts},
            {QStringLiteral("sessions"), sessions},
            {QStringLiteral("parts"), parts}};
}

// Replaces the state instead of adding to it. Challenges still open are dropped, so a sign-in
// waiting for its code has to start again.
void FakeService::restoreState(const QVariantMap &state)
{
    m_accounts.clear();
    m_sessions.clear();
    m_pendingTwoFactor.clear();
    m_deviceBindings.clear();
    const QVariantMap bindings = state.value(QStringLiteral("device_bindings")).toMap();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        m_deviceBindings.insert(it.key(), it.value().toString());
    for (const QVariant &a : state.value(QStringLiteral("accounts")).toList())
        m_accounts.append(accountFromMap(a.toMap()));
    for (const QVariant &s : state.value(QStringLiteral("sessions")).toList())
        m_sessions.append(sessionFromMap(s.toMap()));
    // Keeps new ids clear of the restored ones. A state without the entry reads as 0 and is raised
    // to 1, the lowest id used.
    m_nextId = std::max(1, state.value(QStringLiteral("next_id")).toInt());
    const QVariantMap parts = state.value(QStringLiteral("parts")).toMap();
    // Comes last, when accounts and sessions are back, so a part can look them up. A part the
    // state does not mention keeps what it has.
    for (const auto &part : m_stateParts) {
        if (parts.contains(part.name))
            part.restore(parts.value(part.name));
    }
}

// Lets the other groups of routes save their own data under a name. The name must be unique, since
// saveState stores the parts in one map, and a part must be added before restoreState to receive
// its data.
void FakeService::addStatePart(const QString &name, std::function<QVariant()> save,
                               std::function<void(const QVariant &)> restore)
{
    m_stateParts.append(StatePart{name, std::move(save), std::move(restore)});
}
