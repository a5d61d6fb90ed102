// The one HTTPS transport of the REST clients: sends a request, waits for the answer on the
// calling thread's event loop and hands back status and body. Transport failures (refused,
// unreachable, TLS, time-out, a refused redirect, an oversized or cut-off answer) are thrown
// as HttpTransportException, whose text form names the kind of failure so callers can turn
// it into a user message; an HTTP answer of any status is an answer, not an error.
//
// A call reaches the service at most once: every request goes over a connection of its own
// ("Connection: close") and is never sent again, whatever happens to the connection. (Qt's
// network access manager silently resends a request whose connection drops before the
// answer, which would repeat a push, an acknowledgement or a password change.)
//
// Redirects are followed only within the same origin (scheme, host and port), so the token
// and device id never reach another server; a redirect elsewhere fails like an unreachable
// service. An answer larger than MaxAnswerBytes (or the bound a call names) is refused, from
// its Content-Length or as it streams in.
//
// Every request has time-outs that measure silence, not size (HttpTimeouts), on the process
// clock: a stalled service never hangs a caller, and an answer whose bytes keep coming is
// never cut however long it takes on a slow line. Certificates are checked against the system's CAs;
// an extra CA is trusted only when one is named explicitly through setExtraTrustedCa*.
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

struct HttpResponse
{
    int status = 0;
    QByteArray body;
};

class HttpTransportException : public std::exception
{
public:
    enum class Kind {
        ConnectionRefused,
        HostNotFound,
        NetworkUnreachable,
        TimedOut,
        Tls,
        // A redirect to another origin: treated like a service that cannot be reached.
        RedirectRefused,
        // The answer is larger than the call's bound (HttpTransport::MaxAnswerBytes unless
        // it names another).
        TooLarge,
        Other
    };

    HttpTransportException(Kind kind, const QString &detail);
    // The kind of a socket failure that left the request without an HTTP answer.
    static Kind kindOf(QAbstractSocket::SocketError error);
    Kind kind() const { return m_kind; }
    // Text form, e.g. "SocketException: Connection refused".
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    Kind m_kind;
    std::string m_text;
};

// The waits of one request. Each bound measures a silence: the connection (TLS included) must
// be up within connectMs; once the request's last byte is out, the answer's first byte must
// come within firstByteMs (a service that builds a large answer first needs longer); while
// the request goes out and the answer comes in, no gap between bytes may exceed idleMs. Only
// totalMs, a generous cap, counts the whole call (redirects included).
struct HttpTimeouts
{
    // The whole-call cap: a day's history of a busy office on a slow line fits well inside.
    static constexpr int MaxRequestMs = 2 * 60 * 60 * 1000;

    int connectMs = 30000;
    int firstByteMs = 30000;
    int idleMs = 30000;
    int totalMs = MaxRequestMs;

    // The same bound for every silence.
    static HttpTimeouts silence(int ms) { return HttpTimeouts{ms, ms, ms, MaxRequestMs}; }
};

class HttpTransport
{
public:
    // The silence bound of a call that names none.
    static constexpr int DefaultTimeoutMs = 30000;
    // The largest answer body accepted unless a call names its own bound (32 MiB).
    static constexpr qint64 MaxAnswerBytes = 32LL * 1024 * 1024;
    // Same-origin redirects followed per call.
    static constexpr int MaxRedirects = 5;

    // Sends one request. body absent: no body. Headers are sent as given; a header whose
    // name or value could break the request line (CR, LF) fails the call before anything
    // is sent. timeoutMs bounds every silence of the call (HttpTimeouts::silence).
    static QCoro::Task<HttpResponse> send(const QByteArray &method, const QUrl &url,
                                          const QMap<QString, QString> &headers,
                                          std::optional<QByteArray> body = std::nullopt,
                                          int timeoutMs = DefaultTimeoutMs,
                                          qint64 maxAnswerBytes = MaxAnswerBytes);

    // Told, as the answer comes in, its body bytes received so far and its declared length
    // (-1 when the answer names none).
    using Progress = std::function<void(qint64 received, qint64 length)>;

    // Handed each block of a successful (2xx) answer's body as it comes, in place of keeping it
    // (the response's body is then empty), so a large answer never sits whole in memory.
    // Answering false ends the call (Kind::Other). The size bound still counts every byte.
    using BodySink = std::function<bool(QByteArrayView bytes)>;

    // The same with each bound of its own, an optional report of the answer's progress and an
    // optional sink for its body.
    static QCoro::Task<HttpResponse> send(const QByteArray &method, const QUrl &url,
                                          const QMap<QString, QString> &headers,
                                          std::optional<QByteArray> body, HttpTimeouts timeouts,
                                          qint64 maxAnswerBytes = MaxAnswerBytes,
                                          Progress progress = {}, BodySink sink = {});

    // Calls of send made on any thread and not yet ended (answered, failed or timed out).
    static int callsInFlight();

    // Trusts the CA certificates of a PEM file in addition to the system's. Answers false
    // (and trusts nothing new) when the file cannot be read or holds no certificate.
    static bool setExtraTrustedCaFile(const QString &path);
    static void setExtraTrustedCaCertificates(const QList<QSslCertificate> &certificates);
    static void clearExtraTrustedCa();
    static QList<QSslCertificate> extraTrustedCa();
};
