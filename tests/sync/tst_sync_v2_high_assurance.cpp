/*
 * Exercises the exchange of a six-digit code for a short-lived token, from the code check and
 * request headers to the answer rules and the stored session. Each client is built on a local test
 * service and shares one session object, so a test can see what a success stored or a failure left
 * alone. failureOf turns a failed exchange into a value to inspect. The fake clock has to be
 * installed before a client starts, since time limits and expiry are measured on it.
 */
#include "config/app_config.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "sync/sync_v2_high_assurance.h"
#include "utils/async_completion.h"
#include "utils/json_codec.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTest>

#include <stdexcept>

// Needed so that the enum can be a column of the answers table. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SyncV2HighAssuranceErrorCode)

namespace {

using Code = SyncV2HighAssuranceErrorCode;
const QString kPath = QStringLiteral("/api/auth/e2ee-step-up");
// Forty characters is the shortest token accepted; the table below shows that 39 are refused.
const QString kToken = QString(40, QChar('t'));

// Both parameters are variants, so a row can pass a value of the wrong type, such as the real
// number 30.0. The three keys are the full set, and a fourth makes the answer invalid.
QVariantMap successAnswer(const QVariant &token = kToken, const QVariant &lifetime = 300)
{
    return QVariantMap{{"success", true},
                       {"e2ee_high_assurance_token", token},
                       {"expires_in_seconds", lifetime}};
}

} // namespace

// The step-up exchange against the test service, every limit on the fake clock.
class tst_SyncV2HighAssurance : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeService> m_service;
    // A plain member that lives as long as the test object, so init has to clear what an earlier
    // test stored.
    SyncV2HighAssuranceSession m_session;
    QMap<QString, QString> m_headers;

    // Builds a client on the test service. Without a provider of its own it reads m_headers at the
    // moment of the request, not when the client is made.
    std::unique_ptr<SyncV2StepUpApi> api(SyncV2StepUpApi::HeaderProvider headers = {})
    {
        if (!headers) {
            headers = [this]() -> QCoro::Task<QMap<QString, QString>> {
                const QMap<QString, QString> copy = m_headers;
                co_return copy;
            };
        }
        return std::make_unique<SyncV2StepUpApi>(std::make_unique<QNetworkAccessManager>(),
                                                 QUrl(m_service->baseUrl() + "/api"), m_session,
                                                 std::move(headers));
    }

    // Runs a step-up to its end, moving the fake clock as asked once it is waiting.
    std::optional<SyncV2HighAssuranceException> failureOf(SyncV2StepUpApi &client,
                                                          const QString &code,
                                                          qint64 advanceMs = 0)
    {
        auto watch = watchTask(client.stepUp(code));
        if (advanceMs > 0) {
            // This is a real wait. It gives the client time to start its limit on the fake clock;
            // moving the clock earlier would let no limit run out.
            QTest::qWait(200);
            m_clock->advance(advanceMs);
        }
        settle(watch);
        try {
            // Taking the result throws the stored failure again. Other exception types are not
            // caught here and fail the test.
            watch->get();
        } catch (const SyncV2HighAssuranceException &e) {
            return e;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        // Installed before any client exists, so that each limit and expiry is measured on the
        // fake clock.
        Clock::setInstance(m_clock.get());
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_session.clear();
        // More headers than the request may carry. The device id is there to show that it is not
        // passed on.
        m_headers = {{"Content-Type", "application/json"},
                     {"X-Accountant-Device-Id", "device-1"},
                     {"Authorization", "Bearer sign-in-token"}};
    }

    void cleanup()
    {
        // The service goes first and the clock last, and the shared clock pointer is cleared
        // before its object is destroyed.
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void successStoresTheTokenAndSendsOnlyTheBearer()
    {
        // Thirty seconds is the shortest lifetime an answer may give; 29 is refused in the table
        // below.
        m_service->on("POST", kPath, FakeReply::json(successAnswer(kToken, 30)));
        auto client = api();
        const QDateTime expiry = awaitTask(client->stepUp("123456"));
        client->close();

        const RecordedRequest r = m_service->lastRequest();
        QCOMPARE(r.path, kPath);
        QCOMPARE(r.header("authorization"), QByteArray("Bearer sign-in-token"));
        QVERIFY(!r.hasHeader("x-accountant-device-id"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // The client sets its own content type with a charset and does not copy the plain one from
        // m_headers.
        QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(r.jsonObject(), QVariantMap({{"token", "123456"}}));

        // The fake clock moves only when told to, so the expiry can be compared exactly.
        QCOMPARE(expiry, m_clock->nowUtc().addSecs(30));
        QVERIFY(m_session.isCurrent());
        QCOMPARE(m_session.highAssuranceTokenForTesting(), kToken);
        // Treated as expired ten seconds early.
        m_clock->advance(19000);
        QVERIFY(m_session.isCurrent());
        // After 19 of the 30 seconds, 11 are left and the token still counts. This step leaves
        // exactly 10, which is already too few.
        m_clock->advance(1000);
        QVERIFY(!m_session.isCurrent());
        QVERIFY(!m_session.expiresAt());
    }

    void refusedCodesSendNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("five") << "12345";
        QTest::newRow("seven") << "1234567";
        QTest::newRow("blank inside") << "123 456";
        // In many regular expressions a closing $ also matches before a final line break, so a
        // check written that way would let this code through.
        QTest::newRow("final line break") << "123456\n";
        // These are digits in Unicode terms, so a test such as QChar::isDigit would accept them.
        // Only 0 to 9 are allowed.
        QTest::newRow("persian digits") << QString::fromUtf8("۱۲۳۴۵۶");
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤٥٦");
    }

    void refusedCodesSendNothing()
    {
        QFETCH(QString, code);
        auto client = api();
        const auto e = failureOf(*client, code);
        QVERIFY(e);
        QCOMPARE(e->code(), Code::invalidCode);
        QVERIFY(!e->status());
        QVERIFY(!e->retryable());
        // The code is checked before anything is sent, which is also why the failure carries no
        // HTTP status.
        QVERIFY(m_service->requests().isEmpty());
    }

    void answers_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<SyncV2HighAssuranceErrorCode>("code");
        QTest::addColumn<int>("reportedStatus"); // 0: none
        QTest::addColumn<bool>("retryable");

        QVariantMap fourKeys = successAnswer();
        fourKeys.insert("extra", 1);
        const QByteArray json = "application/json";
        // The body is a readable JSON object that breaks a field rule, and such failures report no
        // status. Bodies that cannot be read as an object report theirs, as the last two rows
        // show.
        QTest::newRow("fourth key") << QVariant(fourKeys) << 200 << json << Code::invalidResponse << 0 << false;
        QTest::newRow("lifetime 29") << QVariant(successAnswer(kToken, 29)) << 200 << json
                                     << Code::invalidResponse << 0 << false;
        QTest::newRow("lifetime 601") << QVariant(successAnswer(kToken, 601)) << 200 << json
                                      << Code::invalidResponse << 0 << false;
        // The value 30 is in range, so only its being written as a real number makes the answer
        // invalid.
        QTest::newRow("lifetime 30.0") << QVariant(successAnswer(kToken, 30.0)) << 200 << json
                                       << Code::invalidResponse << 0 << false;
        QTest::newRow("token 39") << QVariant(successAnswer(QString(39, QChar('t')))) << 200 << json
                                  << Code::invalidResponse << 0 << false;
        // With 41 characters the length is fine, so the blank alone is the reason to refuse.
        QTest::newRow("token with blank")
            << QVariant(successAnswer(QString(20, QChar('t')) + " " + QString(20, QChar('t'))))
            << 200 << json << Code::invalidResponse << 0 << false;
        // A refusal counts as retryable for 503 and 429, where a later attempt may succeed, but
        // not for 401.
        QTest::newRow("503") << QVariant(QVariantMap{{"success", false}}) << 503 << json
                             << Code::rejected << 503 << true;
        QTest::newRow("429") << QVariant(QVariantMap{{"success", false}}) << 429 << json
                             << Code::rejected << 429 << true;
        QTest::newRow("401") << QVariant(QVariantMap{{"success", false}}) << 401 << json
                             << Code::rejected << 401 << false;
        // The HTTP status alone does not mean success. The body refuses, so the result is a
        // rejection that reports 200.
        QTest::newRow("200 without success") << QVariant(QVariantMap{{"success", false}}) << 200
                                             << json << Code::rejected << 200 << false;
        // The content type outweighs the error status: a page that is not JSON is an invalid
        // answer, not a rejection, and is not retryable.
        QTest::newRow("html error page") << QVariant(QVariantMap{{"success", false}}) << 502
                                         << QByteArray("text/html") << Code::invalidResponse << 502
                                         << false;
        QTest::newRow("json array") << QVariant(QVariantList{1}) << 200 << json
                                    << Code::invalidResponse << 200 << false;
    }

    void answers()
    {
        QFETCH(QVariant, body);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(SyncV2HighAssuranceErrorCode, code);
        QFETCH(int, reportedStatus);
        QFETCH(bool, retryable);
        // An earlier token is stored first, so the last line can show that the failed exchange
        // neither replaced nor cleared it.
        m_session.store(60, QString(50, QChar('p')));
        m_service->on("POST", kPath, FakeReply::raw(JsonCodec::encode(body), status, contentType));
        auto client = api();
        const auto e = failureOf(*client, "123456");
        QVERIFY(e);
        QCOMPARE(e->code(), code);
        QCOMPARE(e->status().value_or(0), reportedStatus);
        QCOMPARE(e->retryable(), retryable);
        // A failed step-up leaves the session as it was.
        QCOMPARE(m_session.highAssuranceTokenForTesting(), QString(50, QChar('p')));
    }

    void plusJsonContentTypeIsRead()
    {
        // Types ending in +json count as JSON, and a charset parameter after them does no harm.
        m_service->on("POST", kPath,
                      FakeReply::raw(JsonCodec::encode(successAnswer()), 200,
                                     "application/vnd.step+json; charset=utf-8"));
        auto client = api();
        awaitTask(client->stepUp("123456"));
        QVERIFY(m_session.isCurrent());
    }

    void oversizedAnswerIsRefused()
    {
        QVariantMap big = successAnswer();
        big.insert("padding", QString(70000, QChar('x')));
        m_service->on("POST", kPath, FakeReply::json(big));
        auto client = api();
        const auto e = failureOf(*client, "123456");
        QVERIFY(e);
        QCOMPARE(e->code(), Code::invalidResponse);
        // The padding is also a fourth key, which alone would give the same code but no status.
        // The reported 200 shows that the size was refused before the fields were looked at.
        QCOMPARE(e->status().value_or(0), 200);
    }

    void headerProblems_data()
    {
        QTest::addColumn<QVariant>("authorization"); // invalid: no such header
        QTest::newRow("none") << QVariant();
        QTest::newRow("not bearer") << QVariant("Basic abc");
        QTest::newRow("bearer with blank") << QVariant("Bearer a b");
        QTest::newRow("empty bearer") << QVariant("Bearer ");
    }

    void headerProblems()
    {
        QFETCH(QVariant, authorization);
        // Map keys are case-sensitive, so the usual entry has to go first. Otherwise the good
        // bearer would remain beside the lower-case one.
        m_headers.remove("Authorization");
        if (authorization.isValid())
            m_headers.insert("authorization", authorization.toString());
        auto client = api();
        const auto e = failureOf(*client, "123456");
        QVERIFY(e);
        // Without a usable bearer the step-up ends before a request is made, so the service has
        // nothing recorded.
        QCOMPARE(e->code(), Code::required);
        QVERIFY(m_service->requests().isEmpty());
    }

    void timeLimits()
    {
        // Headers that never come.
        AsyncCompletion<QMap<QString, QString>> never;
        // The completion is never fulfilled. The coroutine takes its own copy because captures
        // live in the lambda object, not in the coroutine's frame.
        auto client = api([never]() -> QCoro::Task<QMap<QString, QString>> {
            const auto copy = never;
            co_return co_await copy;
        });
        // The limit covers fetching the headers too, so the client times out although no request
        // was sent.
        auto e = failureOf(*client, "123456", SyncV2StepUpApi::kTimeLimitMs);
        QVERIFY(e);
        QCOMPARE(e->code(), Code::timeout);
        QVERIFY(e->retryable());
        QVERIFY(m_service->requests().isEmpty());

        // A service that never answers.
        m_service->on("POST", kPath, FakeReply::stalled());
        auto second = api();
        e = failureOf(*second, "123456", SyncV2StepUpApi::kTimeLimitMs);
        QVERIFY(e);
        QCOMPARE(e->code(), Code::timeout);
        // The request was made but no answer came back, so there is no status to report.
        QVERIFY(!e->status());
        QVERIFY(e->retryable());
    }

    void unreachableServiceIsANetworkFailure()
    {
        // Built by hand because api() would point to the running test service. Here the port is
        // closed, so the connection itself fails.
        auto client = std::make_unique<SyncV2StepUpApi>(
            std::make_unique<QNetworkAccessManager>(),
            QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(FakeService::closedPort())),
            m_session, [this]() -> QCoro::Task<QMap<QString, QString>> {
                const auto copy = m_headers;
                co_return copy;
            });
        const auto e = failureOf(*client, "123456");
        QVERIFY(e);
        QCOMPARE(e->code(), Code::networkFailure);
        QVERIFY(e->retryable());
        // The text names only the type and the code, with no address or token in it.
        QCOMPARE(e->toString(), QString("SyncV2HighAssuranceException(networkFailure)"));
    }

    void sessionStoreRules()
    {
        // These two calls sit on the limits: the longest lifetime with the shortest token, then
        // the shortest lifetime with the longest token. The second replaces the first.
        m_session.store(600, QString(40, QChar('a')));
        m_session.store(1, QString(4096, QChar('b')));
        QCOMPARE(m_session.highAssuranceTokenForTesting(), QString(4096, QChar('b')));
        // Each pair breaks one rule: a token of 39 or 4097 characters, a line break in a token of
        // 40, and a lifetime of 0 or 601. The token stored before must survive each refusal.
        for (const auto &[lifetime, token] :
             {std::pair<qint64, QString>{60, QString(39, QChar('c'))},
              {60, QString(4097, QChar('c'))},
              {60, QString(39, QChar('c')) + "\n"},
              {0, QString(40, QChar('c'))},
              {601, QString(40, QChar('c'))}}) {
            QVERIFY_THROWS_EXCEPTION(SyncV2HighAssuranceException, m_session.store(lifetime, token));
            QCOMPARE(m_session.highAssuranceTokenForTesting(), QString(4096, QChar('b')));
        }
        m_session.clear();
        QVERIFY(!m_session.isCurrent());
        QVERIFY(!m_session.expiresAt());
    }

    void transportConfiguration()
    {
        // Only the constructor and the endpoint are used, so the header provider can stay empty.
        // The URL is returned as a copy because the client ends with the lambda.
        const auto make = [this](const QString &url) {
            SyncV2StepUpApi client(std::make_unique<QNetworkAccessManager>(), QUrl(url), m_session,
                                   {});
            return client.endpoint();
        };
        // The slash at the end of the base is not doubled when the path is added.
        QCOMPARE(make("https://h.example/api/"), QUrl("https://h.example/api/auth/e2ee-step-up"));
        // In turn these have a foreign scheme, no host, user details, a query and a fragment. The
        // constructor refuses each one before any request can be made.
        for (const char *bad : {"ftp://h.example/api", "/api", "https://u:p@h.example/api",
                                "https://h.example/api?x=1", "https://h.example/api#f"})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, make(bad));
        AppConfig::setApiHostForTesting("http://127.0.0.1:1");
        // The host has to be set before this call, since the production client is built from the
        // configuration. With this host it refuses to be built at all.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SyncV2StepUpApi::production());
    }
};

QTEST_MAIN(tst_SyncV2HighAssurance)
#include "tst_sync_v2_high_assurance.moc"
