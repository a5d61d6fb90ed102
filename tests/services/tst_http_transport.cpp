/*
 * Runs HttpTransport::send against a local fake HTTPS service and checks both what comes back and
 * how each failure is classed. Requests go through attempt(), which turns a transport exception
 * into data, so a test can compare the failure kind after QCoro::waitFor. Trust in the service's
 * certificate and the clock are process-wide settings that a test changes and cleanup() puts back.
 * A test that expects an answer must therefore name the service's CA file itself before sending.
 */
#include "services/api_service.h"
#include "services/http_transport.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"

#include <QStandardPaths>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Runs the request and answers either the response or the transport failure kind.
struct Outcome
{
    // A completed send() fills only this field, whatever its HTTP status; an
    // HttpTransportException fills the other two.
    std::optional<HttpResponse> response;
    std::optional<HttpTransportException::Kind> failure;
    QString text;
};

// The arguments are taken by value because they must live in the coroutine frame: references to
// the caller's temporaries would dangle once co_await suspends.
QCoro::Task<Outcome> attempt(QByteArray method, QUrl url, QMap<QString, QString> headers = {},
                             std::optional<QByteArray> body = std::nullopt)
{
    Outcome out;
    try {
        out.response = co_await HttpTransport::send(method, url, headers, body);
    } catch (const HttpTransportException &e) {
        out.failure = e.kind();
        out.text = QString::fromUtf8(e.what());
    }
    co_return out;
}

} // namespace

class tst_HttpTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after each test function, also when a failed check returned early, so a trusted CA or
    // fake clock can't leak into the next test.
    void cleanup()
    {
        HttpTransport::clearExtraTrustedCa();
        Clock::setInstance(nullptr);
    }

    void trustedServiceAnswersAndRecordsRequest()
    {
        FakeService service;
        QVERIFY(service.isListening());
        QVERIFY(HttpTransport::setExtraTrustedCaFile(service.caCertificatePath()));
        service.on("PATCH", "/api/things/{id}",
                   [](const RecordedRequest &, const QStringList &captures) {
                       return FakeReply::json(QVariantMap{{"id", captures.value(0)}}, 418);
                   });

        // The %2F must stay encoded on the way out. Decoded to a slash it would split "a/b" into
        // two path segments and {id} would no longer match it as one.
        QUrl url(service.baseUrl() + "/api/things/a%2Fb?x=1&y=%D8%B4");
        const Outcome out = QCoro::waitFor(
            attempt("PATCH", url, {{"Content-Type", "application/json"}, {"X-Test", "yes"}},
                    QByteArray("{\"a\":1}")));
        QVERIFY2(out.response.has_value(), qPrintable(out.text));
        // 418 is an error status, yet it arrives as a response: only transport failures become
        // exceptions.
        QCOMPARE(out.response->status, 418);
        QCOMPARE(out.response->body, QByteArray("{\"id\":\"a/b\"}"));

        const RecordedRequest r = service.lastRequest();
        QCOMPARE(r.method, QByteArray("PATCH"));
        // The recorded path keeps %2F, while the capture the handler echoed in the body is decoded
        // to "a/b".
        QCOMPARE(r.path, QString("/api/things/a%2Fb"));
        QCOMPARE(r.query.queryItemValue("x"), QString("1"));
        QCOMPARE(r.query.queryItemValue("y", QUrl::FullyDecoded), QString::fromUtf8("ش"));
        QCOMPARE(r.header("x-test"), QByteArray("yes"));
        QCOMPARE(r.jsonObject().value("a").toLongLong(), 1);
    }

    void untrustedCertificateIsRefused()
    {
        FakeService service;
        // No CA file is set here, so the handshake fails before any HTTP is sent.
        const Outcome out =
            QCoro::waitFor(attempt("GET", QUrl(service.baseUrl() + "/api/accountant/profile")));
        QVERIFY(!out.response.has_value());
        QCOMPARE(*out.failure, HttpTransportException::Kind::Tls);
        // The request never reached a handler.
        QVERIFY(service.requests().isEmpty());
    }

    void unreadableCaFileTrustsNothing()
    {
        QVERIFY(!HttpTransport::setExtraTrustedCaFile("/nonexistent/ca.pem"));
        QVERIFY(HttpTransport::extraTrustedCa().isEmpty());
    }

    void closedPortIsConnectionRefused()
    {
        const Outcome out = QCoro::waitFor(attempt(
            "GET",
            QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(FakeService::closedPort()))));
        QCOMPARE(*out.failure, HttpTransportException::Kind::ConnectionRefused);
        QVERIFY(out.text.contains("SocketException"));
    }

    // The offline column says which of two texts the user should get: true for no usable network,
    // false for a connection that was reached but failed.
    void failureKindsGiveTheUserTheirText_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << "Connection refused"
                                 << true;
        QTest::newRow("host not found")
            << QNetworkReply::HostNotFoundError << "Host not found" << true;
        // No route to the network: the socket error Qt has no own code for.
        QTest::newRow("network unreachable")
            << QNetworkReply::UnknownNetworkError << "Network unreachable" << true;
        QTest::newRow("tls") << QNetworkReply::SslHandshakeFailedError << "certificate" << false;
        QTest::newRow("closed early") << QNetworkReply::RemoteHostClosedError << "closed" << false;
    }
    void failureKindsGiveTheUserTheirText()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(QString, detail);
        QFETCH(bool, offline);
        // Only the text of what() goes on to friendlyNetworkMessage, so the kind has to be
        // recognisable from that text alone.
        const HttpTransportException e(HttpTransportException::kindOf(error), detail);
        QCOMPARE(ApiService::friendlyNetworkMessage(QString::fromUtf8(e.what())),
                 offline ? ApiService::offlineMessage() : ApiService::connectionErrorMessage());
    }

    void stalledServiceTimesOutOnTheClock()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        FakeService service;
        HttpTransport::setExtraTrustedCaFile(service.caCertificatePath());
        service.on("GET", "/api/slow", FakeReply::stalled());

        auto task = attempt("GET", QUrl(service.baseUrl() + "/api/slow"));
        // Time may move only after the service holds the request; the task has to be waiting by
        // then for the next steps to measure its timeout.
        QTRY_COMPARE(service.stalledCount(), 1);
        // One millisecond short of the limit must leave the task pending. The 20 ms of real
        // waiting lets a wrongly early timeout surface, and the last millisecond then triggers the
        // real one.
        clock.advance(HttpTransport::DefaultTimeoutMs - 1);
        QTest::qWait(20);
        QVERIFY(!task.isReady());
        clock.advance(1);
        const Outcome out = QCoro::waitFor(std::move(task));
        QCOMPARE(*out.failure, HttpTransportException::Kind::TimedOut);
        QVERIFY(out.text.contains("SocketException"));
    }
};

QTEST_GUILESS_MAIN(tst_HttpTransport)
#include "tst_http_transport.moc"
