/*
 * Sends HTTP/1.1 requests as coroutines, opening a fresh socket for each request and parsing the
 * answer by hand. The send coroutine wraps every hop in an Exchange, awaits it, then returns its
 * answer, throws its failure or loops on a redirect to the same origin. Inside an Exchange, socket
 * signals drive the work: writeRequest sends the prepared bytes, drain passes incoming bytes to
 * the phase machine in process, and finish records the one outcome and wakes the coroutine.
 * Silence is timed per wait inside the Exchange, while send bounds the whole call. The extra CA
 * list and the count of running calls are shared by the whole process.
 */
#include "net/http_transport.h"

#include "platform/clock.h"
#include "platform/monotonic_clock.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <atomic>
#include <coroutine>
#include <memory>
#include <utility>

namespace {

using Kind = HttpTransportException::Kind;

// An answer head larger than this is no answer of our service.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk-size line (hex size and extensions) longer than this is malformed.
constexpr qsizetype kMaxChunkLineBytes = 4 * 1024;

// A function-local static is built on first use, so the list exists even for a caller that runs
// during static initialization.
QList<QSslCertificate> &extraCa()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

// Joins a fixed head for the kind with the optional detail: TimedOut with "after 30000 ms" gives
// "SocketException: Connection timed out (after 30000 ms)". An empty detail leaves the head
// without parentheses.
std::string textForm(Kind kind, const QString &detail)
{
    QString head;
    switch (kind) {
    case Kind::ConnectionRefused:
        head = QStringLiteral("SocketException: Connection refused");
        break;
    case Kind::HostNotFound:
        head = QStringLiteral("SocketException: Failed host lookup");
        break;
    case Kind::NetworkUnreachable:
        head = QStringLiteral("SocketException: Network is unreachable");
        break;
    case Kind::TimedOut:
        // A service that does not answer in time is as good as unreachable.
        head = QStringLiteral("SocketException: Connection timed out");
        break;
    case Kind::RedirectRefused:
        // A service that sends us elsewhere is, for this call, not reachable.
        head = QStringLiteral("SocketException: Redirect to another origin refused");
        break;
    case Kind::Tls:
        head = QStringLiteral("HandshakeException");
        break;
    case Kind::TooLarge:
        head = QStringLiteral("HttpException: Answer too large");
        break;
    case Kind::Other:
        head = QStringLiteral("HttpException");
        break;
    }
    if (!detail.isEmpty())
        head += QStringLiteral(" (") + detail + QLatin1Char(')');
    return head.toStdString();
}

// Everything but https maps to 80; Exchange::start lets only http and https through, so no other
// scheme gets as far as a connection.
int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().toLower() == b.scheme().toLower() &&
           a.host().toLower() == b.host().toLower() &&
           a.port(defaultPort(a.scheme().toLower())) == b.port(defaultPort(b.scheme().toLower()));
}

// Other 3xx codes, such as 300 and 304, are not followed; send returns them to the caller as
// ordinary answers.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header name is an HTTP token; a value holds no line break or NUL.
bool isSafeHeader(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The range test drops control characters, space and DEL, and also every byte of a
        // non-ASCII name, since its UTF-8 bytes are 128 or more.
        if (u <= 32 || u >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == '/' ||
            c == ';' || c == '<' || c == '>' || c == '=' || c == '?' || c == '@' || c == '[' ||
            c == ']' || c == '\\' || c == '"' || c == '{' || c == '}')
            return false;
    }
    for (const char c : value) {
        // A line break inside a value would end the header early and let the rest be read as
        // further headers or as the body.
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

// What one exchange yields. The status stays 0 until a final head is read, and the body stays
// empty when its bytes went to a sink.
struct Answer
{
    int status = 0;
    QByteArray location;
    QByteArray body;
};

// One request over one connection of its own. Sends the request once, reads one answer and
// never retries: a connection that drops before the answer is complete fails the exchange.
class Exchange : public QObject
{
public:
    Exchange(QByteArray method, QUrl url, const QMap<QString, QString> &headers,
             const std::optional<QByteArray> &body, qint64 maxAnswerBytes,
             const HttpTimeouts &timeouts, HttpTransport::Progress progress,
             HttpTransport::BodySink sink)
        : m_method(std::move(method)), m_url(std::move(url)), m_maxAnswerBytes(maxAnswerBytes),
          m_timeouts(timeouts), m_progress(std::move(progress)), m_sink(std::move(sink))
    {
        // The request is built before connecting. A forbidden header cannot fail the exchange from
        // here, so buildRequest only sets m_unsafeHeader and writeRequest turns that into a
        // failure.
        m_request = buildRequest(headers, body);
    }

    ~Exchange() override
    {
        if (m_socket) {
            // Disconnected first, because abort emits signals that would otherwise call into an
            // object already being destroyed.
            m_socket->disconnect(this);
            m_socket->abort();
            m_socket->deleteLater();
        }
    }

    void start()
    {
        if (m_done)
            return;
        const QString scheme = m_url.scheme().toLower();
        if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
            m_url.host().isEmpty()) {
            // Failing here happens before anyone awaits; m_done is then already set, so the
            // co_await does not suspend and send sees the failure at once.
            fail(Kind::Other, QStringLiteral("Unsupported URL"));
            return;
        }
        // This bound covers name lookup, TCP connect and TLS handshake together: nothing refreshes
        // the activity time before writeRequest starts the next wait.
        watch(Wait::Connect, m_timeouts.connectMs);
        m_socket = new QSslSocket();
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) { onError(e); });
        QObject::connect(m_socket, &QIODevice::readyRead, this, [this] { drain(); });
        QObject::connect(m_socket, &QAbstractSocket::disconnected, this, [this] { onClosed(); });
        QObject::connect(m_socket, &QIODevice::bytesWritten, this, [this] { onWritten(); });
        QObject::connect(m_socket, &QSslSocket::encryptedBytesWritten, this,
                         [this] { onWritten(); });
        const auto port = static_cast<quint16>(m_url.port(defaultPort(scheme)));
        if (scheme == QLatin1String("https")) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            // Adds to the default CA certificates rather than replacing them, so ordinary public
            // servers stay reachable.
            if (!extraCa().isEmpty())
                tls.addCaCertificates(extraCa());
            // Only HTTP/1.1 is offered in the TLS negotiation, because readHead understands
            // nothing but HTTP/1.x text.
            tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
            m_socket->setSslConfiguration(tls);
            // For https the request waits for encrypted, not connected, so none of it leaves
            // before the handshake has succeeded.
            QObject::connect(m_socket, &QSslSocket::encrypted, this, [this] { writeRequest(); });
            m_socket->connectToHostEncrypted(m_url.host(), port);
        } else {
            QObject::connect(m_socket, &QAbstractSocket::connected, this,
                             [this] { writeRequest(); });
            m_socket->connectToHost(m_url.host(), port);
        }
    }

    void timeOut(int ms) { fail(Kind::TimedOut, QStringLiteral("after %1 ms").arg(ms)); }
    void tooLarge() { fail(Kind::TooLarge, QStringLiteral("over %1 bytes").arg(m_maxAnswerBytes)); }

    bool isDone() const { return m_done; }
    const Answer &answer() const { return m_answer; }
    const std::optional<HttpTransportException> &failure() const { return m_failure; }

    // Suspends until finish resumes the waiter, or not at all when the exchange is already done.
    // There is one slot for the handle, so only one coroutine may await an exchange; it reads
    // failure() and answer() afterwards.
    auto operator co_await() noexcept
    {
        struct Awaiter
        {
            Exchange *exchange;
            bool await_ready() const noexcept { return exchange->m_done; }
            void await_suspend(std::coroutine_handle<> h) noexcept { exchange->m_waiter = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    // What the exchange waits for, each under its own bound.
    enum class Wait { Connect, Sending, FirstByte, Receiving };

    // Starts timing a new wait.
    void watch(Wait wait, int boundMs)
    {
        m_wait = wait;
        m_boundMs = boundMs;
        m_lastActivityMs = MonotonicClock::nowMs();
        // A check already pending may fall due only after the longer bound of the wait before
        // (a first byte's 120 s): the new wait is checked on its own bound.
        m_watch = Clock::instance().schedule(boundMs, [this] { checkSilence(); });
    }

    // Bytes moved: the silence starts again. Cheap, as it runs for every block of bytes.
    void touch() { m_lastActivityMs = MonotonicClock::nowMs(); }

    // Bytes only move m_lastActivityMs and do not reschedule the timer, so a check that comes due
    // may find recent activity and must wait for the rest. With a bound of 30000 ms and the last
    // byte at 12000 ms, the check at 30000 sees 18000 ms of quiet and runs again 12000 ms later.
    void checkSilence()
    {
        if (m_done)
            return;
        const qint64 quiet = MonotonicClock::nowMs() - m_lastActivityMs;
        if (quiet >= m_boundMs) {
            fail(Kind::TimedOut, silenceText());
            return;
        }
        // The running handle must outlive its own callback.
        m_spentWatch = std::move(m_watch);
        m_watch = Clock::instance().schedule(static_cast<int>(m_boundMs - quiet),
                                             [this] { checkSilence(); });
    }

    // Connect and FirstByte name what never came. Sending and Receiving share the last text, as
    // there the bytes had begun to move and then stopped.
    QString silenceText() const
    {
        switch (m_wait) {
        case Wait::Connect:
            return QStringLiteral("no connection within %1 ms").arg(m_boundMs);
        case Wait::FirstByte:
            return QStringLiteral("no answer within %1 ms").arg(m_boundMs);
        case Wait::Sending:
        case Wait::Receiving:
            break;
        }
        return QStringLiteral("no byte for %1 ms").arg(m_boundMs);
    }

    void onWritten()
    {
        // An answer may start before the upload ends; the wait is then Receiving already, and late
        // write signals must not set it back to FirstByte.
        if (m_done || !m_sent || m_wait != Wait::Sending)
            return;
        // Under TLS the plain buffer empties as soon as its bytes are encrypted, while the
        // ciphertext may still be queued. Both must be empty, or the first-byte bound would start
        // in the middle of a large upload.
        if (m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0)
            watch(Wait::FirstByte, m_timeouts.firstByteMs);
        else
            touch();
    }

    // Silent until a head has been accepted, so an answer that ends with its head reports nothing.
    // The callback may see the same count twice, since finish reports once more on success.
    void reportProgress()
    {
        if (!m_progress || m_phase == Phase::Head)
            return;
        // Only in FixedBody is m_expected the length of the whole body; for the other forms the
        // total is unknown and passed as -1.
        m_progress(m_bodySize, m_phase == Phase::FixedBody ? m_expected : -1);
    }

    // Head leads to FixedBody, ChunkSize or UntilClose. A chunked body cycles through ChunkSize,
    // ChunkData and ChunkDataEnd until a chunk of size 0 moves it to Trailers.
    enum class Phase { Head, FixedBody, ChunkSize, ChunkData, ChunkDataEnd, Trailers, UntilClose };

    QByteArray buildRequest(const QMap<QString, QString> &headers,
                            const std::optional<QByteArray> &body)
    {
        QByteArray target =
            m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
        // QUrl returns an IPv6 host without its brackets. With them restored, ::1 on port 8443
        // becomes "[::1]:8443", where the port can be told from the address.
        if (host.contains(':'))
            host = '[' + host + ']';
        const QString scheme = m_url.scheme().toLower();
        const int port = m_url.port(defaultPort(scheme));
        if (port != defaultPort(scheme))
            host += ':' + QByteArray::number(port);

        QByteArray out = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
            const QByteArray name = it.key().toUtf8();
            const QByteArray value = it.value().toUtf8();
            if (!isSafeHeader(name, value)) {
                m_unsafeHeader = true;
                return {};
            }
            // Framing and connection handling are this transport's own.
            const QByteArray lower = name.toLower();
            // The caller's versions are dropped without an error. The length is derived from the
            // body in hand, so it still fits when send drops the body on a redirect but passes the
            // same headers again.
            if (lower == "host" || lower == "content-length" || lower == "connection" ||
                lower == "transfer-encoding")
                continue;
            out += name + ": " + value + "\r\n";
        }
        if (body)
            out += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
        else if (m_method == "POST" || m_method == "PUT" || m_method == "PATCH")
            out += "Content-Length: 0\r\n";
        // Bodies are read as sent; nothing here inflates a compressed one.
        if (!headers.contains(QStringLiteral("Accept-Encoding")))
            out += "Accept-Encoding: identity\r\n";
        // Each exchange has its own connection, so the server is told to close it after the
        // answer.
        out += "Connection: close\r\n\r\n";
        if (body)
            out += *body;
        return out;
    }

    void writeRequest()
    {
        if (m_done || m_sent)
            return;
        if (m_unsafeHeader) {
            fail(Kind::Other, QStringLiteral("Header not allowed"));
            return;
        }
        // Set before write, because onWritten ignores every signal that comes while m_sent is
        // false.
        m_sent = true;
        watch(Wait::Sending, m_timeouts.idleMs);
        m_socket->write(m_request);
        m_request.clear();
    }

    void onError(QAbstractSocket::SocketError error)
    {
        if (m_done)
            return;
        // The server closing is not a failure in itself: it is the normal end of a body without a
        // declared length, so onClosed decides by the phase.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            onClosed();
            return;
        }
        fail(HttpTransportException::kindOf(error), m_socket->errorString());
    }

    void onClosed()
    {
        if (m_done)
            return;
        // The last bytes may still sit in the socket's buffer. Reading them first can complete the
        // answer, which the next check of m_done then sees.
        drain();
        if (m_done)
            return;
        if (m_phase == Phase::UntilClose) {
            succeed();
            return;
        }
        fail(Kind::Other, m_receivedAny
                              ? QStringLiteral("Connection closed before the answer was complete")
                              : QStringLiteral("Connection closed without an answer"));
    }

    void drain()
    {
        if (m_done || !m_socket)
            return;
        const QByteArray bytes = m_socket->readAll();
        if (bytes.isEmpty())
            return;
        m_receivedAny = true;
        // The first byte ends whichever wait was running, Sending included, and from here on the
        // idle bound applies between blocks.
        if (m_wait != Wait::Receiving)
            watch(Wait::Receiving, m_timeouts.idleMs);
        else
            touch();
        // In these phases m_in is empty, since process moved its remainder out when the body
        // began, so bytes can bypass it without getting out of order.
        if (m_phase == Phase::FixedBody || m_phase == Phase::UntilClose) {
            // The common case: take the bytes straight into the body.
            if (!takeBody(bytes))
                return;
            reportProgress();
            if (m_phase == Phase::FixedBody && m_bodySize == m_expected)
                succeed();
            return;
        }
        m_in += bytes;
        process();
        if (!m_done)
            reportProgress();
    }

    // Takes plain body bytes, not chunk framing; false means the exchange has failed and the
    // caller must stop. With 10 bytes declared, 8 taken and 5 arriving, only the first 2 are kept.
    bool takeBody(const QByteArray &bytes)
    {
        if (m_bodySize + bytes.size() > m_maxAnswerBytes) {
            tooLarge();
            return false;
        }
        if (m_phase == Phase::FixedBody && m_bodySize + bytes.size() > m_expected) {
            // Bytes past the declared length: take the answer as declared.
            return keep(QByteArrayView(bytes).first(m_expected - m_bodySize));
        }
        return keep(bytes);
    }

    // Body bytes of the answer: kept in it, or handed to the call's sink as they come.
    bool keep(QByteArrayView bytes)
    {
        // Counted whether the bytes are stored or sunk, because the size limit, the progress and
        // the end of a fixed body all rest on this number, not on the stored body.
        m_bodySize += bytes.size();
        if (!m_sinking) {
            m_answer.body += bytes;
            return true;
        }
        if (!m_sink(bytes)) {
            fail(Kind::Other, QStringLiteral("The answer could not be kept"));
            return false;
        }
        return true;
    }

    // Works through m_in as far as it goes.
    void process()
    {
        // Each pass consumes one element from the front of m_in. Returning while not done means
        // more bytes are needed; the phase and the remainder wait there for the next drain.
        while (!m_done) {
            switch (m_phase) {
            case Phase::Head:
                // After an interim answer readHead returns true with the phase still Head, so the
                // loop goes on to read the next head.
                if (!readHead())
                    return;
                break;
            case Phase::FixedBody:
            case Phase::UntilClose: {
                const QByteArray rest = std::exchange(m_in, {});
                if (!rest.isEmpty() && !takeBody(rest))
                    return;
                if (m_phase == Phase::FixedBody && m_bodySize == m_expected)
                    succeed();
                return;
            }
            case Phase::ChunkSize: {
                const qsizetype end = m_in.indexOf("\r\n");
                if (end < 0) {
                    if (m_in.size() > kMaxChunkLineBytes)
                        fail(Kind::Other, QStringLiteral("Malformed chunked answer"));
                    return;
                }
                QByteArray line = m_in.left(end);
                m_in.remove(0, end + 2);
                // Chunk extensions are cut off and ignored: "1a;name=x" leaves "1a", which is 26
                // bytes in hex.
                if (const qsizetype semi = line.indexOf(';'); semi >= 0)
                    line.truncate(semi);
                line = line.trimmed();
                bool ok = false;
                const qint64 size = line.toLongLong(&ok, 16);
                if (!ok || size < 0 || line.isEmpty()) {
                    fail(Kind::Other, QStringLiteral("Malformed chunked answer"));
                    return;
                }
                if (m_bodySize + size > m_maxAnswerBytes) {
                    tooLarge();
                    return;
                }
                // During a chunked body this holds what is left of the current chunk, not a total.
                m_expected = size;
                m_phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
                break;
            }
            case Phase::ChunkData: {
                // Chunk data is passed on as it arrives, without waiting for the whole chunk: if
                // 10 bytes of a 26-byte chunk are here, they are kept and 16 remain expected.
                const qsizetype take = qMin<qint64>(m_expected, m_in.size());
                if (!keep(QByteArrayView(m_in).first(take)))
                    return;
                m_in.remove(0, take);
                m_expected -= take;
                if (m_expected > 0)
                    return;
                m_phase = Phase::ChunkDataEnd;
                break;
            }
            case Phase::ChunkDataEnd:
                // The line break after a chunk may be split between two reads, so nothing is
                // judged until both bytes are here.
                if (m_in.size() < 2)
                    return;
                if (!m_in.startsWith("\r\n")) {
                    fail(Kind::Other, QStringLiteral("Malformed chunked answer"));
                    return;
                }
                m_in.remove(0, 2);
                m_phase = Phase::ChunkSize;
                break;
            case Phase::Trailers: {
                const qsizetype end = m_in.indexOf("\r\n");
                if (end < 0) {
                    if (m_in.size() > kMaxHeadBytes)
                        fail(Kind::Other, QStringLiteral("Malformed chunked answer"));
                    return;
                }
                // Trailer fields are discarded. An empty line ends the answer, and it comes first
                // when there are no trailers.
                const bool last = end == 0;
                m_in.remove(0, end + 2);
                if (last) {
                    succeed();
                    return;
                }
                break;
            }
            }
        }
    }

    // Reads the status line and headers once they are complete; false while they are not
    // (or when the exchange failed).
    bool readHead()
    {
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHeadBytes)
                fail(Kind::Other, QStringLiteral("Answer head too large"));
            return false;
        }
        // The check above sees only an unfinished head; this one catches an oversized head that
        // arrived complete.
        if (end > kMaxHeadBytes) {
            fail(Kind::Other, QStringLiteral("Answer head too large"));
            return false;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        // What remains in m_in is the start of the body or, after an interim answer, the next
        // head.
        m_in.remove(0, end + 4);

        const QByteArray statusLine = lines.first().trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        bool ok = false;
        const int status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
        if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
            fail(Kind::Other, QStringLiteral("Malformed answer"));
            return false;
        }
        if (status < 200) {
            // An interim answer (100 Continue); the real one follows.
            return true;
        }

        std::optional<qint64> contentLength;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                const qint64 length = value.toLongLong(&ok);
                // A repeated Content-Length is accepted only if it agrees with the first, because
                // two different values leave the end of the body unclear.
                if (!ok || length < 0 || (contentLength && *contentLength != length)) {
                    fail(Kind::Other, QStringLiteral("Malformed answer"));
                    return false;
                }
                contentLength = length;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            } else if (name == "location") {
                m_answer.location = value;
            }
        }
        m_answer.status = status;
        // Only a successful answer goes to a sink: a refusal's body is read by the caller.
        m_sinking = m_sink && status >= 200 && status < 300;

        // These answers carry no body whatever their headers say; waiting for a declared length
        // would hang until a timeout or the server's close.
        if (m_method == "HEAD" || status == 204 || status == 304) {
            succeed();
            return false;
        }
        // Chunked framing is tested first and so wins over a Content-Length sent with it.
        if (chunked) {
            m_phase = Phase::ChunkSize;
        } else if (contentLength) {
            // Refused on the declared length alone, before any body byte is taken and before
            // memory is reserved for it.
            if (*contentLength > m_maxAnswerBytes) {
                tooLarge();
                return false;
            }
            m_expected = *contentLength;
            if (!m_sinking)
                m_answer.body.reserve(*contentLength);
            m_phase = Phase::FixedBody;
            if (m_expected == 0) {
                succeed();
                return false;
            }
        } else {
            m_phase = Phase::UntilClose;
        }
        return true;
    }

    void succeed() { finish(std::nullopt); }

    void fail(Kind kind, const QString &detail)
    {
        if (m_done)
            return;
        finish(HttpTransportException(kind, detail));
    }

    // The single way out of an exchange: the first outcome stands and later calls do nothing.
    void finish(std::optional<HttpTransportException> failure)
    {
        if (m_done)
            return;
        // Set before the abort below, whose signals come back to onClosed and must find the
        // exchange done.
        m_done = true;
        m_failure = std::move(failure);
        m_in.clear();
        if (!m_failure)
            reportProgress();
        if (m_socket)
            m_socket->abort();
        // Resumed from the event loop, never from inside a socket signal, so the socket is
        // not deleted under its own emission.
        if (m_waiter) {
            // Taken out of the slot so it can be resumed only once. The queued call has this
            // exchange as its context, so Qt drops it if the exchange is destroyed first.
            const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
            QMetaObject::invokeMethod(
                this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    QByteArray m_method;
    QUrl m_url;
    qint64 m_maxAnswerBytes = HttpTransport::MaxAnswerBytes;
    HttpTimeouts m_timeouts;
    HttpTransport::Progress m_progress;
    HttpTransport::BodySink m_sink;
    bool m_sinking = false;
    // Body bytes taken so far, kept or sunk.
    qint64 m_bodySize = 0;
    Wait m_wait = Wait::Connect;
    int m_boundMs = 0;
    qint64 m_lastActivityMs = 0;
    std::unique_ptr<Clock::Handle> m_watch;
    std::unique_ptr<Clock::Handle> m_spentWatch;
    QByteArray m_request;
    bool m_unsafeHeader = false;
    // Created without a parent in start, so the destructor has to dispose of it.
    QSslSocket *m_socket = nullptr;
    bool m_sent = false;
    bool m_receivedAny = false;
    bool m_done = false;
    Phase m_phase = Phase::Head;
    QByteArray m_in;
    // The declared body length in FixedBody, but the bytes still to come of the current chunk in
    // ChunkData.
    qint64 m_expected = 0;
    Answer m_answer;
    std::optional<HttpTransportException> m_failure;
    std::coroutine_handle<> m_waiter;
};

} // namespace

HttpTransportException::HttpTransportException(Kind kind, const QString &detail)
    : m_kind(kind), m_text(textForm(kind, detail))
{
}

// Errors without a case of their own become Other. The remote host closing never gets here from an
// exchange, as onError handles it first.
HttpTransportException::Kind HttpTransportException::kindOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Kind::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return Kind::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return Kind::TimedOut;
    // "Network unreachable" and a lost interface come as the socket's network error.
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return Kind::NetworkUnreachable;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return Kind::Tls;
    default:
        return Kind::Other;
    }
}

// Replaces the extra certificates with those in a PEM file. If the file cannot be opened or holds
// no certificate, it returns false and the earlier set stays in force.
bool HttpTransport::setExtraTrustedCaFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    setExtraTrustedCaCertificates(certificates);
    return true;
}

void HttpTransport::setExtraTrustedCaCertificates(const QList<QSslCertificate> &certificates)
{
    // Each request opens its own connection, so a new trust applies from the next one.
    extraCa() = certificates;
}

void HttpTransport::clearExtraTrustedCa()
{
    setExtraTrustedCaCertificates({});
}

QList<QSslCertificate> HttpTransport::extraTrustedCa()
{
    return extraCa();
}

namespace {
std::atomic<int> g_callsInFlight{0};

// Counts one call of send from its start to its end, however it ends.
struct InFlight
{
    InFlight() { ++g_callsInFlight; }
    ~InFlight() { --g_callsInFlight; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};
} // namespace

int HttpTransport::callsInFlight()
{
    return g_callsInFlight.load();
}

// Not a coroutine itself: it returns the other overload's task, so the call is counted once there.
QCoro::Task<HttpResponse> HttpTransport::send(const QByteArray &method, const QUrl &url,
                                              const QMap<QString, QString> &headers,
                                              std::optional<QByteArray> body, int timeoutMs,
                                              qint64 maxAnswerBytes)
{
    return send(method, url, headers, std::move(body), HttpTimeouts::silence(timeoutMs),
                maxAnswerBytes);
}

QCoro::Task<HttpResponse> HttpTransport::send(const QByteArray &method, const QUrl &url,
                                              const QMap<QString, QString> &headers,
                                              std::optional<QByteArray> body,
                                              HttpTimeouts timeouts, qint64 maxAnswerBytes,
                                              Progress progress, BodySink sink)
{
    // Lives in the coroutine frame, so the call counts through every suspension and is released on
    // return, on a throw or when the frame is destroyed.
    const InFlight counted;
    // Copies: the caller's arguments need not outlive the first suspension.
    QByteArray verb = method;
    QUrl target = url;
    const QMap<QString, QString> sentHeaders = headers;

    // The one bound on the whole call, redirects included; the silences are each exchange's.
    const int timeoutMs = timeouts.totalMs;
    // Becomes null when an exchange is destroyed between two hops, so the timer below never calls
    // a dead one.
    QPointer<Exchange> current;
    bool timedOut = false;
    // Captures locals of this frame by reference; it is declared after them and so destroyed
    // before them.
    const auto timer = Clock::instance().schedule(timeoutMs, [&current, &timedOut, timeoutMs] {
        timedOut = true;
        if (current)
            current->timeOut(timeoutMs);
    });

    for (int redirects = 0;; ++redirects) {
        // The bound can pass after an exchange has finished but before this coroutine resumes.
        // timeOut then has no effect on it, and only this flag stops the next hop.
        if (timedOut)
            throw HttpTransportException(Kind::TimedOut,
                                         QStringLiteral("after %1 ms").arg(timeoutMs));
        // Every hop gets its own exchange and connection with a copy of the body. The sink is
        // passed each time, yet receives nothing from a redirect, as only a 2xx answer goes to it.
        const auto exchange = std::make_unique<Exchange>(verb, target, sentHeaders, body, maxAnswerBytes,
                                                       timeouts, progress, sink);
        current = exchange.get();
        exchange->start();
        co_await *exchange;
        if (exchange->failure())
            throw *exchange->failure();

        const Answer &answer = exchange->answer();
        // A redirect status without a Location leaves nothing to follow and is returned as it is.
        if (!isRedirect(answer.status) || answer.location.isEmpty())
            co_return HttpResponse{answer.status, answer.body};

        const QUrl next = target.resolved(QUrl::fromEncoded(answer.location));
        // The same headers are sent on each hop, credentials included, so they must not follow a
        // redirect to another host, port or scheme.
        if (!next.isValid() || !sameOrigin(target, next))
            throw HttpTransportException(Kind::RedirectRefused, QString());
        // redirects counts those already followed, so MaxRedirects of them are allowed and the
        // next one throws.
        if (redirects >= MaxRedirects)
            throw HttpTransportException(Kind::Other, QStringLiteral("Too many redirects"));
        // A 303 turns any method into GET; 301 and 302 do so for all but GET and HEAD. For 307 and
        // 308 the method and body are sent again unchanged.
        if (answer.status == 303 ||
            ((answer.status == 301 || answer.status == 302) && verb != "GET" && verb != "HEAD")) {
            verb = "GET";
            body.reset();
        }
        target = next;
    }
}
