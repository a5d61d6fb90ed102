// The one HTTPS transport of the REST clients: sends a request, waits for the answer on the
// UI thread's event loop and hands back status and body. Transport failures (refused,
// unreachable, TLS, time-out) are thrown as HttpTransportException, whose text form names
// the kind of failure so callers can turn it into a user message; an HTTP answer of any
// status is an answer, not an error.
//
// Every request has a time-out (30 s by default), measured on the process clock, so a
// stalled service never hangs a caller. Certificates are checked against the system's CAs;
// an extra CA is trusted only when one is named explicitly through setExtraTrustedCa*.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>

class QNetworkAccessManager;

struct HttpResponse
{
    int status = 0;
    QByteArray body;
};

class HttpTransportException : public std::exception
{
public:
    enum class Kind { ConnectionRefused, HostNotFound, NetworkUnreachable, TimedOut, Tls, Other };

    HttpTransportException(Kind kind, const QString &detail);
    // The kind of a failure as Qt reports it for a request that got no HTTP answer.
    static Kind kindOf(QNetworkReply::NetworkError error);
    Kind kind() const { return m_kind; }
    // Text form, e.g. "SocketException: Connection refused".
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    Kind m_kind;
    std::string m_text;
};

class HttpTransport
{
public:
    static constexpr int DefaultTimeoutMs = 30000;

    // Sends one request. body absent: no body. Headers are sent as given.
    static QCoro::Task<HttpResponse> send(const QByteArray &method, const QUrl &url,
                                          const QMap<QString, QString> &headers,
                                          std::optional<QByteArray> body = std::nullopt,
                                          int timeoutMs = DefaultTimeoutMs);

    // Trusts the CA certificates of a PEM file in addition to the system's. Answers false
    // (and trusts nothing new) when the file cannot be read or holds no certificate.
    static bool setExtraTrustedCaFile(const QString &path);
    static void setExtraTrustedCaCertificates(const QList<QSslCertificate> &certificates);
    static void clearExtraTrustedCa();
    static QList<QSslCertificate> extraTrustedCa();

    // The shared network access manager of the UI thread.
    static QNetworkAccessManager &manager();
};
