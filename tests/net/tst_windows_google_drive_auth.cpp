// Google sign-in over the loopback redirect, end to end against the fake Google and its
// browser: the authorization request (state, PKCE), the code exchange, the browser's page,
// refusals (denied consent, bad token answers, time-out), stray and silent connections to the
// listener, credentials text and restore, and token renewal.
#include "net/windows_google_drive_auth_io.h"

#include "support/fake_google.h"
#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Stands in for the key store. It is held by shared_ptr so that the test can read the texts, or
// switch fail on, while the persister still holds it.
struct Persisted
{
    QStringList texts;
    bool fail = false;
};

// Takes both parameters by value, so the coroutine frame owns them for as long as the write lasts.
// An exception thrown here reaches whoever awaits the task, which is how a refused write is
// simulated.
QCoro::Task<void> persistInto(std::shared_ptr<Persisted> into, QString text)
{
    if (into->fail)
        throw std::runtime_error("key store refused the write");
    into->texts.append(text);
    co_return;
}

GoogleCredentialsPersister persister(const std::shared_ptr<Persisted> &into)
{
    // The lambda holds its own reference to the store, so it stays valid wherever the sign-in
    // keeps it.
    return [into](QString text) { return persistInto(into, std::move(text)); };
}

QStringList appData()
{
    return {WindowsGoogleDriveAuth::driveAppDataScope()};
}

// Needs a non-null error, because rethrowing a null exception_ptr is undefined. Any other
// exception type passes through to the caller, so an unexpected error isn't mistaken for a sign-in
// failure.
WindowsGoogleDriveAuthFailure failureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WindowsGoogleDriveAuthException &e) {
        return e.failure();
    }
}

// A stored credentials text with the given fields changed.
QString storedText(const QString &expiry = QStringLiteral("2026-03-21T07:00:00.000Z"),
                   const QString &refresh = QStringLiteral("\"refresh-x\""),
                   const QString &type = QStringLiteral("Bearer"))
{
    // The refresh token goes in without added quotes, so callers pass a piece of JSON: null, or a
    // text with its own quotes such as "\"r\"". The three-argument arg() fills all places in one
    // pass, so a value containing a percent sign is not substituted again.
    return QStringLiteral(
               "{\"accessToken\":{\"type\":\"%1\",\"data\":\"access-x\",\"expiry\":\"%2\"},"
               "\"refreshToken\":%3,\"idToken\":null,\"scopes\":[\"s\"]}")
        .arg(type, expiry, refresh);
}

// A request written by hand to the listener, and what came back before it closed. The
// listener lives on this thread: the wait runs the event loop.
QByteArray rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // May run before the connection is up; the socket buffers the bytes and sends them once
    // connected.
    socket.write(request);
    // Ends when the listener closes the connection or after five seconds. A refused connection
    // also lands in the unconnected state and yields an empty answer, so callers should check the
    // content.
    QDeadlineTimer deadline(5000);
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(10);
    return answer;
}

// The listener's port, read from the authorization address the browser was given.
quint16 redirectPort(const QUrl &opened)
{
    return QUrl(QUrlQuery(opened).queryItemValue(QStringLiteral("redirect_uri"),
                                                 QUrl::FullyDecoded))
        .port();
}

} // namespace

// Test functions create their own WindowsGoogleDriveAuth on the shared fake Google and fake
// browser, start a sign-in or restore as a watched task, and let the event loop carry it on.
// Time-outs and expiry follow the fixture's clock, which tests move by hand, so an hour passes
// without waiting.
class TestWindowsGoogleDriveAuth : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrefsClockFixture> m_env;
    // The browser is built on a reference to this object, so it has to be created first and
    // destroyed last of the two.
    std::unique_ptr<FakeGoogle> m_google;
    std::unique_ptr<FakeBrowser> m_browser;

    std::shared_ptr<TaskWatch<std::shared_ptr<WindowsGoogleDriveSession>>>
    startSignIn(WindowsGoogleDriveAuth &auth, const std::shared_ptr<Persisted> &into,
                const QString &secret = {})
    {
        // The two leading blanks are deliberate input: signInRunsTheWholeFlow() expects the
        // authorization request to carry the identifier without them.
        return watchTask(auth.signIn(QStringLiteral("  ") + FakeGoogle::validClientId(), secret,
                                     persister(into), appData()));
    }

    // Lets the flow run until it ends and the browser has shown its page.
    template <typename W> void finish(const W &watch)
    {
        // Two separate waits, because the end of the task doesn't tell whether the browser has
        // already read its page. Tests that check lastStatus or lastPage need the second one.
        settle(watch, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_browser->finished, 5000);
    }

    QString redirectUri() const
    {
        // Read from the query the fake Google recorded, so it means something only after the
        // browser has gone there. Tests with an idle browser take the port from the opened address
        // through redirectPort() instead.
        return m_google->lastAuthorizationQuery.queryItemValue(QStringLiteral("redirect_uri"),
                                                               QUrl::FullyDecoded);
    }

private Q_SLOTS:
    void init()
    {
        // The clock and preferences come first, so they are in place before the fakes and the
        // sign-in under test.
        m_env = std::make_unique<PrefsClockFixture>();
        m_google = std::make_unique<FakeGoogle>();
        m_google->install();
        m_browser = std::make_unique<FakeBrowser>(*m_google);
    }
    void cleanup()
    {
        // Tears down in reverse order of init(), the browser before the Google it refers to.
        m_browser.reset();
        m_google.reset();
        m_env.reset();
    }

    // Follows one successful sign-in and checks that its stages agree: the challenge with the
    // verifier, the redirect address in both requests, and the issued token with both the stored
    // text and the session.
    void signInRunsTheWholeFlow()
    {
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        finish(watch);
        const auto session = watch->get();

        // The authorization address: https, Google's path, the parameters in order.
        QCOMPARE(m_browser->opened.size(), 1);
        QCOMPARE(m_browser->opened.at(0).scheme(), QStringLiteral("https"));
        QCOMPARE(m_browser->opened.at(0).path(), QStringLiteral("/o/oauth2/v2/auth"));
        const QUrlQuery q = m_google->lastAuthorizationQuery;
        QStringList keys;
        for (const auto &item : q.queryItems())
            keys.append(item.first);
        // Comparing the full list fixes the order and also shows that no extra parameter is sent.
        QCOMPARE(keys,
                 (QStringList{"client_id", "response_type", "redirect_uri", "scope", "state",
                              "code_challenge", "code_challenge_method", "access_type", "prompt"}));
        QCOMPARE(q.queryItemValue("client_id", QUrl::FullyDecoded), FakeGoogle::validClientId());
        // The anchors \A and \z allow nothing around the address, so it has no path and no
        // trailing slash. Just the port is free, since it differs from run to run.
        QVERIFY(QRegularExpression(QStringLiteral("\\Ahttp://127\\.0\\.0\\.1:\\d+\\z"))
                    .match(redirectUri())
                    .hasMatch());
        QCOMPARE(q.queryItemValue("scope", QUrl::FullyDecoded),
                 QStringLiteral("https://www.googleapis.com/auth/drive.appdata"));
        QCOMPARE(q.queryItemValue("state").size(), 16);
        // A SHA-256 digest has 32 bytes, or 256 bits. At six bits a character, unpadded base64url
        // needs 43 characters.
        QCOMPARE(q.queryItemValue("code_challenge").size(), 43);
        // Google hands out a refresh token for offline access, and asking for consent again makes
        // it do so for a user who has agreed before. Without one the sign-in fails, as the "no
        // refresh token" row shows.
        QCOMPARE(q.queryItemValue("access_type"), QStringLiteral("offline"));
        QCOMPARE(q.queryItemValue("prompt"), QStringLiteral("consent"));

        // The exchange: fields in order, the verifier that matches the challenge, no secret.
        QCOMPARE(m_google->tokenRequests.size(), 1);
        const QUrlQuery form = m_google->tokenRequests.at(0);
        keys.clear();
        for (const auto &item : form.queryItems())
            keys.append(item.first);
        // client_secret is missing from this list because startSignIn() was called without a
        // secret.
        QCOMPARE(keys,
                 (QStringList{"client_id", "code", "code_verifier", "grant_type", "redirect_uri"}));
        const QString verifier = form.queryItemValue("code_verifier", QUrl::FullyDecoded);
        QCOMPARE(verifier.size(), 48);
        // Recomputes the challenge from the verifier that was sent. A mismatch would mean the two
        // requests used different verifiers, and a real server would refuse the code.
        QCOMPARE(WindowsGoogleDriveAuth::codeChallenge(verifier),
                 q.queryItemValue("code_challenge"));
        // OAuth requires the exchange to repeat the redirect address exactly as in the
        // authorization request.
        QCOMPARE(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirectUri());

        // The browser's page, and the credentials handed to the persister.
        QCOMPARE(m_browser->lastStatus, 200);
        QVERIFY(m_browser->lastPage.contains("You may close this window and return to VandriMel."));
        QVERIFY(m_browser->lastPage.startsWith("<!DOCTYPE html>\n"));
        QCOMPARE(into->texts.size(), 1);
        const auto stored = GoogleCredentialsText::parse(into->texts.at(0));
        QVERIFY(stored.refreshToken.startsWith(QLatin1String("refresh-")));
        QCOMPARE(stored.accessToken, m_google->currentAccessToken());
        // Checks the raw text as well as the parsed fields, because parsing alone wouldn't notice
        // a changed key order.
        QVERIFY(into->texts.at(0).startsWith(
            QLatin1String("{\"accessToken\":{\"type\":\"Bearer\",\"data\":")));
        QCOMPARE(session->client()->credentials().accessToken, m_google->currentAccessToken());
    }

    void withSecretTheExchangeSendsItTrimmed()
    {
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into, QStringLiteral(" s3cret "));
        finish(watch);
        watch->get();
        const QUrlQuery form = m_google->tokenRequests.at(0);
        // A secret adds its field directly after client_id, at index 1, instead of appending it at
        // the end. The blanks around s3cret are removed before sending.
        QCOMPARE(form.queryItems().at(1).first, QStringLiteral("client_secret"));
        QCOMPARE(form.queryItemValue("client_secret"), QStringLiteral("s3cret"));
    }

    void refusedRedirectsEndTheFlow_data()
    {
        QTest::addColumn<int>("consent");
        QTest::addColumn<int>("expected");
        // A refusal by the user has its own failure value, so callers can tell it from a broken
        // redirect, which is reported as failed.
        QTest::newRow("consent denied")
            << int(FakeGoogle::Consent::deny) << int(WindowsGoogleDriveAuthFailure::consentDenied);
        QTest::newRow("no code") << int(FakeGoogle::Consent::noCode)
                                 << int(WindowsGoogleDriveAuthFailure::failed);
    }
    void refusedRedirectsEndTheFlow()
    {
        QFETCH(int, consent);
        QFETCH(int, expected);
        m_google->consent = FakeGoogle::Consent(consent);
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        finish(watch);
        QVERIFY(watch->error);
        QCOMPARE(int(failureOf(watch->error)), expected);
        // The person in the browser must see the failure too, so the listener answers the redirect
        // with an error page before it closes.
        QCOMPARE(m_browser->lastStatus, 500);
        QVERIFY(m_browser->lastPage.contains(
            "Authorization could not be completed. Return to VandriMel and try again."));
        QVERIFY(into->texts.isEmpty());
        QVERIFY(m_google->tokenRequests.isEmpty()); // no code was exchanged

        // The listener is gone: nothing answers on its port any more.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, QUrl(redirectUri()).port());
        // A refused connection and a time-out both give false here; what matters is that no
        // connection comes about.
        QVERIFY(!probe.waitForConnected(2000));
    }

    // Browsers keep spare connections open without sending anything; one of them open when
    // the redirect arrives must be dropped quietly, not bring the sign-in down.
    void silentConnectionBesideTheRedirect()
    {
        // An idle browser records the address it was given but doesn't follow it, which leaves the
        // listener waiting while the silent connection is made.
        m_browser->idle = true;
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        QTRY_COMPARE(m_browser->opened.size(), 1);
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, redirectPort(m_browser->opened.at(0)));
        QVERIFY(silent.waitForConnected(5000));
        QTest::qWait(50); // the listener takes the connection in

        m_browser->idle = false;
        // Opens the recorded address a second time, now for real, which sends the redirect while
        // the silent socket is still connected.
        m_browser->openExternal(m_browser->opened.at(0));
        finish(watch);
        QVERIFY(watch->get());
        QCOMPARE(m_browser->lastStatus, 200);
        // Polls, because the local socket learns of the close only through the event loop.
        QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
    }

    void strayRequestsGet404AndTheWaitGoesOn_data()
    {
        // STATE is a placeholder for the real state of the running sign-in. Rows that carry it are
        // wrong in one other respect, the path or the method, so they show that knowing the state
        // isn't enough.
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("other path, right state, forged code")
            << QByteArray("GET /callback?state=STATE&code=forged HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::newRow("forged state")
            << QByteArray("GET /?state=forged-state-value&code=forged HTTP/1.1\r\n\r\n");
        QTest::newRow("state missing") << QByteArray("GET /?code=forged HTTP/1.1\r\n\r\n");
        QTest::newRow("POST, right state")
            << QByteArray("POST /?state=STATE&code=forged HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    }
    void strayRequestsGet404AndTheWaitGoesOn()
    {
        QFETCH(QByteArray, request);
        m_browser->idle = true;
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        // The wait is measured on the fixture's clock, which this test doesn't advance, so it
        // can't run out while the stray request is handled.
        auth.setRedirectTimeoutMs(60000);
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        QTRY_COMPARE(m_browser->opened.size(), 1);
        const QUrlQuery sent(m_browser->opened.at(0));
        const quint16 port = redirectPort(m_browser->opened.at(0));
        // The state is known only after the browser was given the address, so it is filled in
        // here. The replacement is case-sensitive and leaves the parameter name "state" alone;
        // rows without the placeholder stay as they are.
        request.replace("STATE", sent.queryItemValue(QStringLiteral("state")).toLatin1());

        const QByteArray answer = rawExchange(port, request);
        QVERIFY2(answer.startsWith("HTTP/1.1 404 "), answer.constData());
        // Gives a sign-in that wrongly reacted to the stray request a turn to finish, so that the
        // next check would catch it.
        QCoreApplication::processEvents();
        QVERIFY(!watch->done);
        QVERIFY(m_google->tokenRequests.isEmpty()); // the forged code went nowhere

        // The real redirect still ends the sign-in, with its own code.
        m_browser->idle = false;
        m_browser->openExternal(m_browser->opened.at(0));
        finish(watch);
        QVERIFY(watch->get());
        QCOMPARE(m_browser->lastStatus, 200);
        QCOMPARE(m_google->tokenRequests.size(), 1);
        QVERIFY(m_google->tokenRequests.at(0).queryItemValue("code") != QLatin1String("forged"));
    }

    void badTokenAnswersFail_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<int>("status");
        // A complete, acceptable answer. The rows copy it and spoil one thing at a time, so a
        // failure points to that one field.
        const QVariantMap good{{"access_token", "a"},
                               {"token_type", "Bearer"},
                               {"expires_in", 3600},
                               {"refresh_token", "r"}};
        QVariantMap lower = good;
        // The token type is compared with its exact case: "bearer" is refused where "Bearer"
        // passes.
        lower["token_type"] = "bearer";
        QVariantMap noRefresh = good;
        noRefresh.remove("refresh_token");
        QVariantMap emptyAccess = good;
        emptyAccess["access_token"] = "";
        QVariantMap textExpiry = good;
        // The lifetime must be a JSON number; the same digits as text are refused, not converted.
        textExpiry["expires_in"] = "3600";
        QVariantMap numericId = good;
        numericId["id_token"] = 5;
        QTest::newRow("lower-case bearer") << lower << 200;
        QTest::newRow("no refresh token") << noRefresh << 200;
        QTest::newRow("empty access token") << emptyAccess << 200;
        QTest::newRow("expiry as text") << textExpiry << 200;
        QTest::newRow("id token not a text") << numericId << 200;
        // The body is the good one, so the status alone must make the exchange fail.
        QTest::newRow("status 400") << good << 400;
    }
    void badTokenAnswersFail()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(int, status);
        m_google->tokenAnswer = answer;
        m_google->tokenStatus = status;
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        finish(watch);
        QCOMPARE(failureOf(watch->error), WindowsGoogleDriveAuthFailure::failed);
        QCOMPARE(m_browser->lastStatus, 500);
        // Nothing may be stored from a rejected answer, not even when it held usable tokens, as in
        // the status 400 row.
        QVERIFY(into->texts.isEmpty());
    }

    void exchangeDerivesExpiryScopesAndIdToken_data()
    {
        QTest::addColumn<QVariant>("expiresIn");
        QTest::addColumn<QVariant>("scope");
        QTest::addColumn<qint64>("expectedSeconds");
        QTest::addColumn<QStringList>("expectedScopes");
        // The expiry is set 20 seconds early: 3600 - 20 = 3580. The scope text is split at runs of
        // white space, so "a  b\tc" gives three names.
        QTest::newRow("3600") << QVariant(3600) << QVariant("a  b\tc") << qint64(3580)
                              << QStringList{"a", "b", "c"};
        // 15 - 20 would be -5, which is raised to 0, so the token counts as expiring now. With no
        // scope in the answer, the requested scopes are taken.
        QTest::newRow("15 never before now")
            << QVariant(15) << QVariant() << qint64(0)
            << QStringList{WindowsGoogleDriveAuth::driveAppDataScope()};
        // The fraction is cut before the margin comes off: 100.9 becomes 100, and 100 - 20 = 80. A
        // scope of blanks is treated like a missing one.
        QTest::newRow("real truncated, blank scope")
            << QVariant(100.9) << QVariant("  ") << qint64(80)
            << QStringList{WindowsGoogleDriveAuth::driveAppDataScope()};
    }
    void exchangeDerivesExpiryScopesAndIdToken()
    {
        QFETCH(QVariant, expiresIn);
        QFETCH(QVariant, scope);
        QFETCH(qint64, expectedSeconds);
        QFETCH(QStringList, expectedScopes);
        QVariantMap answer{{"access_token", "a"},
                           {"token_type", "Bearer"},
                           {"expires_in", expiresIn},
                           {"refresh_token", "r"},
                           {"id_token", "id-1"}};
        // An invalid QVariant marks a row whose answer has no scope key at all, which is a
        // different case from a blank scope.
        if (scope.isValid())
            answer.insert("scope", scope);
        m_google->tokenAnswer = answer;
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch = startSignIn(auth, into);
        finish(watch);
        const auto c = watch->get()->client()->credentials();
        // The exact comparison relies on the fixture's clock standing still between the exchange
        // and this line.
        QCOMPARE(c.expiry, m_env->clock().nowUtc().addSecs(expectedSeconds));
        QCOMPARE(c.scopes, expectedScopes);
        QCOMPARE(c.idToken, std::optional<QString>(QStringLiteral("id-1")));
    }

    // Runs its cases in sequence on one auth object, which also shows that a failed sign-in
    // doesn't block the next. The opened addresses add up across the cases, so their order matters
    // for the counts below.
    void signInFailsOnConfigurationPersisterAndTimeOut()
    {
        auto into = std::make_shared<Persisted>();
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());

        // A malformed client identifier stops everything before a browser opens.
        auto bad = watchTask(auth.signIn(QStringLiteral("123.apps.GoogleUserContent.com"), {},
                                         persister(into), appData()));
        settle(bad);
        QCOMPARE(failureOf(bad->error), WindowsGoogleDriveAuthFailure::configuration);
        try {
            std::rethrow_exception(bad->error);
        } catch (const WindowsGoogleDriveAuthException &e) {
            // The exception text names the bare failure, while windowsGoogleDriveAuthFailureText()
            // puts the type name in front. Both are fixed texts here.
            QCOMPARE(e.toString(),
                     QStringLiteral("WindowsGoogleDriveAuthException: configuration"));
            QCOMPARE(windowsGoogleDriveAuthFailureText(e.failure()),
                     QStringLiteral("WindowsGoogleDriveAuthFailure.configuration"));
        }
        QVERIFY(m_browser->opened.isEmpty());

        // The first credentials must be stored, or the sign-in fails.
        into->fail = true;
        auto refused = startSignIn(auth, into);
        finish(refused);
        QCOMPARE(failureOf(refused->error), WindowsGoogleDriveAuthFailure::failed);

        // A browser that never comes back ends the sign-in after the wait, also with one of
        // its spare connections still open and silent.
        into->fail = false;
        m_browser->idle = true;
        auth.setRedirectTimeoutMs(60000);
        auto waiting = startSignIn(auth, into);
        // The second address overall: the malformed identifier opened none, the refused write
        // opened one.
        QTRY_COMPARE(m_browser->opened.size(), 2);
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, redirectPort(m_browser->opened.at(1)));
        QVERIFY(silent.waitForConnected(5000));
        // 59 seconds of a 60-second wait must leave the sign-in running. The short real wait lets
        // a timer that fires too early show itself. The next step makes it 61 seconds and ends it.
        m_env->clock().advance(59000);
        QTest::qWait(50);
        QVERIFY(!waiting->done);
        m_env->clock().advance(2000);
        settle(waiting);
        QCOMPARE(failureOf(waiting->error), WindowsGoogleDriveAuthFailure::failed);
        // Ending by time-out has to drop accepted connections as well as stop listening.
        QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
    }

    void clientIdCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << FakeGoogle::validClientId() << true;
        // Surrounding white space is trimmed before the check, matching the padded identifier that
        // startSignIn() passes.
        QTest::newRow("surrounding blanks") << " " + FakeGoogle::validClientId() + "\n" << true;
        // The suffix is matched with its exact case, though host names usually ignore case. The
        // part before it must be non-empty and free of dots, as the next rows show.
        QTest::newRow("upper-case suffix") << "123-abc.apps.googleusercontent.COM" << false;
        QTest::newRow("dot in name") << "123.abc.apps.googleusercontent.com" << false;
        QTest::newRow("suffix only") << ".apps.googleusercontent.com" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("trailing text") << FakeGoogle::validClientId() + "x" << false;
    }
    void clientIdCheck()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(WindowsGoogleDriveAuth::isValidGoogleDesktopClientId(id), valid);
    }

    void restoreRefusesUnusableCredentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << "nonsense";
        QTest::newRow("array") << "[1]";
        // Without a zone the same text would mean a different instant on each machine, so it is
        // refused instead of being read as local time.
        QTest::newRow("expiry without zone") << storedText("2026-03-21T07:00:00.000");
        QTest::newRow("no refresh token") << storedText("2026-03-21T07:00:00.000Z", "null");
        QTest::newRow("empty refresh token") << storedText("2026-03-21T07:00:00.000Z", "\"\"");
        QTest::newRow("type not Bearer") << storedText("2026-03-21T07:00:00.000Z", "\"r\"", "Mac");
        // Written out by hand because storedText() always includes scopes.
        QTest::newRow("scopes missing")
            << "{\"accessToken\":{\"type\":\"Bearer\",\"data\":\"a\","
               "\"expiry\":\"2026-03-21T07:00:00Z\"},\"refreshToken\":\"r\"}";
    }
    void restoreRefusesUnusableCredentials()
    {
        QFETCH(QString, text);
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto watch =
            watchTask(auth.restore(FakeGoogle::validClientId(), {}, persister(into), text));
        settle(watch);
        QCOMPARE(failureOf(watch->error), WindowsGoogleDriveAuthFailure::invalidStoredCredentials);
        // Unusable text is found by parsing alone, before Google is contacted.
        QVERIFY(m_google->server().requests().isEmpty());
    }

    void restoredSessionRenewsAnExpiredTokenAndPersistsIt()
    {
        // Sign in for real, then rebuild a session from what was stored.
        WindowsGoogleDriveAuth auth(m_google->config(), m_browser.get());
        auto into = std::make_shared<Persisted>();
        auto signIn = startSignIn(auth, into);
        finish(signIn);
        // Closes the first session so that the requests below can come only from the restored one.
        signIn->get()->close();

        auto restored = std::make_shared<Persisted>();
        auto session = awaitTask(
            auth.restore(FakeGoogle::validClientId(), {}, persister(restored), into->texts.at(0)));
        QCOMPARE(restored->texts, into->texts); // written back at once, unchanged
        // The single token request is the code exchange of the sign-in above.
        QVERIFY(m_google->server().requestsTo("/token").size() == 1); // no request by restore

        // Past the expiry the next request renews first and sends the new token.
        m_env->clock().advance(3600 * 1000);
        const QUrl files(m_google->server().baseUrl() + "/drive/v3/files");
        const HttpResponse answer =
            awaitTask(session->client()->send("GET", files, {}, std::nullopt, 10000));
        QCOMPARE(answer.status, 200);
        QCOMPARE(m_google->refreshCount(), 1);
        const QUrlQuery refresh = m_google->tokenRequests.last();
        QCOMPARE(refresh.queryItemValue("refresh_token", QUrl::FullyDecoded),
                 GoogleCredentialsText::parse(into->texts.at(0)).refreshToken);
        QCOMPARE(m_google->driveRequests().last().bearerToken(), m_google->currentAccessToken());
        // The first text was written by restore, the second comes from the renewal. It is polled
        // for, since the write may finish after the answer has been returned.
        QTRY_COMPARE(restored->texts.size(), 2);
        const auto renewed = GoogleCredentialsText::parse(restored->texts.last());
        QCOMPARE(renewed.accessToken, m_google->currentAccessToken());
        // The renewal replaces the access token and keeps the refresh token, so the stored text
        // remains usable for the next renewal.
        QCOMPARE(renewed.refreshToken,
                 GoogleCredentialsText::parse(into->texts.at(0)).refreshToken);

        // A refresh token Google refuses is reported as such.
        m_google->refuseRefresh = true;
        // Another hour makes the renewed token expire too; otherwise the request would go out with
        // it and never ask for a renewal.
        m_env->clock().advance(3600 * 1000);
        auto refused = watchTask(session->client()->send("GET", files, {}, std::nullopt, 10000));
        settle(refused);
        try {
            std::rethrow_exception(refused->error);
        } catch (const GoogleTokenRefreshException &e) {
            // grantRefused() separates a refresh token Google no longer accepts from other renewal
            // errors.
            QVERIFY(e.grantRefused());
        }
        // Closing the session ends its client.
        session->close();
        auto closed = watchTask(session->client()->send("GET", files, {}, std::nullopt, 10000));
        settle(closed);
        // A send on a closed session must end with an error, not stay pending, so settle() returns
        // and the error is set.
        QVERIFY(closed->error);
    }

    void credentialsTextRoundTrips()
    {
        GoogleAccessCredentials c;
        c.accessToken = "a";
        // The 250 milliseconds check that the fraction survives the round trip: it is written as
        // .250Z and compares equal after parsing.
        c.expiry = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 250), Qt::UTC);
        c.refreshToken = "r";
        c.scopes = {"s1", "s2"};
        const QString text = GoogleCredentialsText::serialize(c);
        // Stored texts must stay readable, so key order, spacing and the null for an unset idToken
        // are fixed character by character. Parsing turns that null back into an empty optional.
        QCOMPARE(text,
                 QStringLiteral("{\"accessToken\":{\"type\":\"Bearer\",\"data\":\"a\",\"expiry\":"
                                "\"2026-05-01T10:00:00.250Z\"},\"refreshToken\":\"r\","
                                "\"idToken\":null,\"scopes\":[\"s1\",\"s2\"]}"));
        const auto back = GoogleCredentialsText::parse(text);
        QCOMPARE(back.expiry, c.expiry);
        QCOMPARE(back.scopes, c.scopes);
        QVERIFY(!back.idToken);
    }
};

// No window system is needed, as the browser is a fake, but the sockets and coroutines depend on
// the event loop this sets up.
QTEST_GUILESS_MAIN(TestWindowsGoogleDriveAuth)
#include "tst_windows_google_drive_auth.moc"
