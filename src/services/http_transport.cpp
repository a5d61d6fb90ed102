/*
 * Sends a request through the shared access manager and resumes when the reply finishes, by itself
 * or because the clock's timer aborted it. The extra CA list is process-wide state that send()
 * reads on each call, so a change counts from the next request on. A reply with an HTTP status
 * becomes a response; otherwise kindOf() sorts the Qt error and textForm() words it for the
 * exception.
 */
#include "services/http_transport.h"

#include "platform/clock.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <qcoro/qcoronetworkreply.h>

namespace {

QList<QSslCertificate> &extraCa()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

// Puts the detail in brackets after the fixed head, so a time-out of 30000 ms reads
// "SocketException: Connection timed out (after 30000 ms)". An empty detail leaves the head alone.
std::string textForm(HttpTransportException::Kind kind, const QString &detail)
{
    using Kind = HttpTransportException::Kind;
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
    case Kind::Tls:
        head = QStringLiteral("HandshakeException");
        break;
    case Kind::Other:
        head = QStringLiteral("HttpException");
        break;
    }
    if (!detail.isEmpty())
        head += QStringLiteral(" (") + detail + QLatin1Char(')');
    return head.toStdString();
}

} // namespace

HttpTransportException::HttpTransportException(Kind kind, const QString &detail)
    : m_kind(kind), m_text(textForm(kind, detail))
{
}

// A code without a case of its own becomes Other, and that includes the cancellation which abort()
// reports.
HttpTransportException::Kind HttpTransportException::kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return Kind::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return Kind::HostNotFound;
    case QNetworkReply::TimeoutError:
        return Kind::TimedOut;
    // Qt gives socket errors it has no code of its own for, "Network unreachable" among
    // them, as UnknownNetworkError.
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Kind::NetworkUnreachable;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::Tls;
    default:
        return Kind::Other;
    }
}

QNetworkAccessManager &HttpTransport::manager()
{
    // The QPointer turns null when the manager is destroyed, so the next call makes a new one
    // instead of returning a dangling reference.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager();
        // Redirects are followed as long as they do not lead from https to http.
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *nam;
}

bool HttpTransport::setExtraTrustedCaFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Parsing comes before any change of state, so a file without a certificate leaves the current
    // list in force.
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    setExtraTrustedCaCertificates(certificates);
    return true;
}

void HttpTransport::setExtraTrustedCaCertificates(const QList<QSslCertificate> &certificates)
{
    extraCa() = certificates;
    // Connections opened under the old trust must not be reused under the new one.
    manager().clearConnectionCache();
}

void HttpTransport::clearExtraTrustedCa()
{
    // Going through the setter with an empty list also drops the connections made under the extra
    // CA.
    setExtraTrustedCaCertificates({});
}

QList<QSslCertificate> HttpTransport::extraTrustedCa()
{
    return extraCa();
}

QCoro::Task<HttpResponse> HttpTransport::send(const QByteArray &method, const QUrl &url,
                                              const QMap<QString, QString> &headers,
                                              std::optional<QByteArray> body, int timeoutMs)
{
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // This is a copy of the default configuration, so the added CAs apply to this request alone
    // and not to other users of Qt's default.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!extraCa().isEmpty()) {
        tls.addCaCertificates(extraCa());
        request.setSslConfiguration(tls);
    }

    QNetworkReply *reply = body ? manager().sendCustomRequest(request, method, *body)
                                : manager().sendCustomRequest(request, method);

    bool timedOut = false;
    QPointer<QNetworkReply> guard(reply);
    // The flag is set before abort(), because abort() can emit finished() at once and the code
    // after the wait reads it. A timer that fires after the reply has finished or been deleted
    // changes nothing.
    auto timer = Clock::instance().schedule(timeoutMs, [&timedOut, guard] {
        if (guard && guard->isRunning()) {
            timedOut = true;
            guard->abort();
        }
    });

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    timer.reset();

    // The coroutine may have been resumed from the reply's own finished() signal, so the reply is
    // released with deleteLater() and not deleted on the spot. The owner covers the throws below
    // as well as the normal return.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    // Tested before the status, because a reply aborted while its body was still arriving can
    // already carry a 200 and would pass as a complete answer.
    if (timedOut)
        throw HttpTransportException(HttpTransportException::Kind::TimedOut,
                                     QStringLiteral("after %1 ms").arg(timeoutMs));
    // An answer such as 404 sets reply->error() too, but its status is valid, so it is returned
    // and not thrown.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all: the request never reached the service.
        throw HttpTransportException(HttpTransportException::kindOf(reply->error()),
                                     reply->errorString());
    }
    co_return HttpResponse{status.toInt(), reply->readAll()};
}
