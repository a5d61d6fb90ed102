/*
 * Runs AuthProvider against an in-memory service, a temporary preference file and a fake key
 * store, covering start-up restore, accountant and client sign-in, two-factor checks, registration
 * and sign-out. Hooks write what the provider asks of its neighbours into one event list, so tests
 * can compare the order of those steps. The provider and its helpers use process-wide instances,
 * which init() replaces and cleanup() puts back around each test. Most tests wait for the start-up
 * restore before they act, since it changes the same state as a sign-in.
 */
#include "config/app_config.h"
#include "local/device_identity_service.h"
#include "models/e2ee_client_access.h"
#include "net/api_service.h"
#include "platform/preference_store.h"
#include "providers/auth_provider.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/task_watch.h"
#include "sync/sync_v2_high_assurance.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Needed for the data table of restore(), which has the expected destination as a column.
Q_DECLARE_METATYPE(HomeDestination)

namespace {

const QString kPhone = QStringLiteral("0799123456");
const QString kPassword = QStringLiteral("s3cret-pass");
// The key under which the provider keeps the token in secure storage; tests plant a token here and
// look here to see whether it survived.
const QString kTokenKey = QStringLiteral("auth_token_v1");

// Every message the process logs while a test runs, to prove no secret reaches a log.
QStringList g_logged;
// A message handler is a plain function without captures, which is why the lines go into a list at
// file level.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}

} // namespace

// The sign-in state holder against the in-memory service, with its neighbours recorded
// through the hooks.
class tst_AuthProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Registered as the process-wide preference store while a test runs, so that registration has
    // to be taken back before this object is destroyed.
    std::unique_ptr<PreferenceStore> m_prefs;
    // The entries of the fake key store, shared with the installed backend, so tests can plant
    // secrets, read them and make the store unavailable.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeService> m_service;
    // One list for all hooks, and in one test for incoming requests too, so that a comparison
    // checks the order across them.
    QStringList m_events;
    QString m_scope;

    // Each hook only notes its name, and erase-lock also the account id, so "erase-lock:" plus the
    // id shows whose lock was to be erased. The hooks hold this object's address and the events
    // they add stay until a test clears them.
    AuthProvider::Hooks recordingHooks()
    {
        AuthProvider::Hooks hooks;
        hooks.syncAuthenticated = [this] { m_events.append("sync-authenticated"); };
        hooks.syncLoggedOut = [this] { m_events.append("sync-logged-out"); };
        hooks.eraseAppLock = [this](QString id) -> QCoro::Task<void> {
            m_events.append("erase-lock:" + id);
            co_return;
        };
        hooks.clearSessionSecrets = [this] { m_events.append("clear-secrets"); };
        return hooks;
    }

    // Waits for the restore to end, so that it can't overlap the sign-in a test makes next. With
    // nothing stored it calls no hook, and tests can compare the events without clearing them
    // first.
    std::unique_ptr<AuthProvider> restoredAuth()
    {
        auto auth = std::make_unique<AuthProvider>(recordingHooks());
        awaitTask(auth->whenInitialized());
        return auth;
    }

    // Lays out a sign-in as a former run would have left it: the token in the key store, the user
    // type in the preferences, and the profile as JSON under a key named after the user type. An
    // invalid record leaves the profile out, which makes the restore fetch it.
    void storeSignIn(const QString &userType, const QString &token, const QVariant &record)
    {
        m_keys->entries.insert(kTokenKey, token);
        m_prefs->setValue("userType", userType);
        if (record.isValid())
            m_prefs->setValue(userType, QString::fromUtf8(JsonCodec::encode(record)));
    }

    // Leaves an approved enrolment of an earlier client: the active scope and its state in the
    // preferences, two session secrets in the key store. The scope comes from the enrolment itself
    // and is part of the key names, so it is kept for enrollmentLeft().
    void plantEnrollment()
    {
        const E2eeClientEnrollment e(
            "ws-old", "0f8fad5b-d9cb-469f-a165-70867728950e", QString(64, QChar('d')),
            E2eeClientEnrollmentStatus::approved, QDateTime::currentDateTimeUtc(), std::nullopt,
            3, false, std::nullopt);
        m_scope = e.scope();
        m_prefs->setValue("e2ee_sync_v2.client.active_scope", m_scope);
        m_prefs->setValue("e2ee_sync_v2.client.state." + m_scope,
                          QString::fromUtf8(JsonCodec::encode(e.toJson().toVariant())));
        m_keys->entries.insert("e2ee_sync_v2.client.session." + m_scope + ".pending", "p");
        m_keys->entries.insert("e2ee_sync_v2.client.session." + m_scope + ".tokens", "t");
    }

    // True while the active scope or either secret remains, so its negation means that all three
    // are gone. Call plantEnrollment() first, as the key names need its scope.
    bool enrollmentLeft() const
    {
        return m_prefs->contains("e2ee_sync_v2.client.active_scope") ||
               m_keys->entries.contains("e2ee_sync_v2.client.session." + m_scope + ".pending") ||
               m_keys->entries.contains("e2ee_sync_v2.client.session." + m_scope + ".tokens");
    }

    // Checks memory, key store and preferences together, since a leftover in one of them could
    // bring the account back at the next start. A failed check returns from this helper alone: the
    // test is marked as failed, but the caller runs on.
    void expectSignedOutEverywhere(const AuthProvider &auth)
    {
        QVERIFY(!auth.isLoggedIn());
        QVERIFY(!auth.token());
        QVERIFY(!auth.profile());
        QVERIFY(!auth.accountant());
        QVERIFY(!auth.client());
        QVERIFY(!auth.clientAccountantInfo());
        QVERIFY(!auth.userType());
        QVERIFY(!m_keys->entries.contains(kTokenKey));
        for (const char *key : {"token", "userType", "accountant", "client"})
            QVERIFY2(!m_prefs->contains(key), key);
    }

private Q_SLOTS:
    // Redirects the standard locations to test folders, so that code using them does not touch the
    // user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The preferences and the fake key store are put in place before the services are reset and
    // the provider is made, so what a test builds meets these and not the real ones. The temporary
    // folder is new for each test, which gives every test an empty store.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        // This session is a process-wide object, so one that a former test stored would otherwise
        // still count as current.
        SyncV2HighAssuranceSession::instance().clear();
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_events.clear();
    }

    void cleanup()
    {
        // Done here and not only in the test that installs the handler, because a failed check
        // leaves that test early while cleanup() still runs.
        qInstallMessageHandler(nullptr);
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        SecureStore::resetForTesting();
        // The instance pointer is cleared before the store is destroyed below, so it does not
        // point to a dead object between tests.
        PreferenceStore::setInstance(nullptr);
        Clock::setInstance(nullptr);
        m_prefs.reset();
    }

    // --- Start-up restore ----------------------------------------------------------------

    void restore_data()
    {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("status");   // of the service's record
        QTest::addColumn<bool>("storeRecord"); // a stored profile, else fetched
        QTest::addColumn<bool>("withId");
        QTest::addColumn<HomeDestination>("home");
        QTest::addColumn<int>("syncAuthenticated");

        // The blanks and the capital letter are part of the case: the status has to be trimmed and
        // lowered to "active" before it can lead to the dashboard.
        QTest::newRow("active accountant") << "accountant" << " Active " << true << true
                                           << HomeDestination::accountantDashboard << 1;
        // Restored as the sign-in screen would route them: not to the dashboard.
        QTest::newRow("pending accountant") << "accountant" << "pending" << true << true
                                            << HomeDestination::pendingApproval << 1;
        QTest::newRow("restricted accountant") << "accountant" << "restricted" << true << true
                                               << HomeDestination::pendingApproval << 1;
        QTest::newRow("record without id") << "accountant" << "active" << true << false
                                           << HomeDestination::signIn << 0;
        QTest::newRow("no record: fetched") << "accountant" << "active" << false << true
                                            << HomeDestination::accountantDashboard << 1;
        // A client is restored to its own home without starting the sync that an accountant gets,
        // hence the 0.
        QTest::newRow("client") << "client" << "" << true << true << HomeDestination::clientHome
                                << 0;
        QTest::newRow("unknown user type") << "admin" << "active" << true << true
                                           << HomeDestination::signIn << 0;
    }

    void restore()
    {
        QFETCH(QString, userType);
        QFETCH(QString, status);
        QFETCH(bool, storeRecord);
        QFETCH(bool, withId);
        QFETCH(HomeDestination, home);
        QFETCH(int, syncAuthenticated);

        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        m_service->setAccountStatus(accountant, status.trimmed().toLower());
        const bool client = userType == QLatin1String("client");
        const QString account =
            client ? m_service->addClient("VM001234567890", kPassword, accountant) : accountant;
        QVariantMap record = m_service->account(account)->record;
        // The stored copy gets the raw status, such as " Active ", while the service's record has
        // the cleaned one, so the checks below show that the restore normalizes what it reads from
        // the preferences.
        if (!client)
            record.insert("status", status);
        // Both identifiers go, so the profile names no account. The restore then ends at the
        // sign-in screen although the token is valid.
        if (!withId) {
            record.remove("id");
            record.remove("workspace_id");
        }
        const QString token = m_service->issueToken(account);
        storeSignIn(userType, token, storeRecord ? QVariant(record) : QVariant());

        // Built by hand and not through restoredAuth(), because the loading state before the
        // restore has to be seen first.
        auto auth = std::make_unique<AuthProvider>(recordingHooks());
        QVERIFY(!auth->isInitialized());
        QVERIFY(!auth->isLoggedIn());
        QCOMPARE(auth->homeDestination(), HomeDestination::loading);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        awaitTask(auth->whenInitialized());

        QVERIFY(auth->isInitialized());
        QCOMPARE(auth->homeDestination(), home);
        QCOMPARE(m_events.count("sync-authenticated"), syncAuthenticated);
        QVERIFY(changed.count() >= 1);
        // Whatever the outcome, the stored token stays for the next start.
        QCOMPARE(m_keys->entries.value(kTokenKey), token);
        if (home == HomeDestination::accountantDashboard ||
            home == HomeDestination::pendingApproval) {
            QCOMPARE(auth->profile()->value("status").toString(), status.trimmed().toLower());
            // The record the readers use says what the held profile says.
            QVERIFY(auth->accountant());
            QCOMPARE(auth->accountant()->id, accountant);
            QCOMPARE(auth->accountant()->status, status.trimmed().toLower());
            // Read again from the preferences: a record stored with " Active " now says "active",
            // so the restore writes the cleaned profile back.
            const auto stored = AuthProvider::readStoredProfile(*m_prefs, "accountant");
            QVERIFY(stored);
            QCOMPARE(stored->value("status").toString(), status.trimmed().toLower());
            // A stored profile is used without asking the service; the profile is requested once,
            // and only when none was stored.
            QCOMPARE(m_service->requestsTo("/api/accountant/profile").size(),
                     storeRecord ? 0 : 1);
        }
        if (home == HomeDestination::signIn || client)
            QVERIFY(!auth->accountant());
        QCOMPARE(auth->client().has_value(), client);
        if (client) {
            // The client's record and the accountant's business, each read from what was kept
            // or fetched.
            QCOMPARE(auth->client()->id, PortalId::of(account));
            QCOMPARE(auth->client()->fullName, QString("Test Client"));
            QVERIFY(auth->clientAccountantInfo());
            QCOMPARE(auth->clientAccountantInfo()->phoneNumber, kPhone);
            QCOMPARE(auth->clientAccountantInfo()->fullName, QString("Test Accountant"));
        }
    }

    void restoreGivesUpOnASilentServiceAfterFiveSeconds()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        storeSignIn("accountant", m_service->issueToken(accountant), QVariant());
        m_service->on("GET", "/api/accountant/profile", FakeReply::stalled());

        AuthProvider auth(recordingHooks());
        // The request has to be with the service before the clock moves, so that the time limit is
        // already running. At 4999 ms the holder still waits, and one more millisecond ends the
        // restore.
        QTRY_COMPARE(m_service->stalledCount(), 1);
        clock.advance(4999);
        QCoreApplication::processEvents();
        QVERIFY(!auth.isInitialized());
        QCOMPARE(auth.homeDestination(), HomeDestination::loading);
        clock.advance(1);
        QTRY_VERIFY(auth.isInitialized());
        QCOMPARE(auth.homeDestination(), HomeDestination::signIn);
        QVERIFY(m_events.isEmpty());
        // Giving up is not a sign-out: the token stays, so a later start can try again, and no
        // hook was called.
        QVERIFY(m_keys->entries.contains(kTokenKey));
    }

    void restoreWithAFailingKeyStoreEndsSignedOut()
    {
        // With the key store unavailable no token can be read. The restore still has to finish, as
        // otherwise the loading screen would stay up for good.
        m_keys->unavailable = true;
        SecureStore::resetForTesting();
        auto auth = restoredAuth();
        QVERIFY(auth->isInitialized());
        QCOMPARE(auth->homeDestination(), HomeDestination::signIn);
    }

    void readStoredProfile_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("present");
        // An invalid QVariant means that the key is not written at all. Of the stored texts only a
        // JSON object counts as a profile; blank text, an array and broken JSON all read as none.
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("blank") << QVariant("   ") << false;
        QTest::newRow("array") << QVariant("[1,2]") << false;
        QTest::newRow("invalid") << QVariant("{\"id\":") << false;
        QTest::newRow("object") << QVariant("{\"id\":\"7\"}") << true;
    }

    void readStoredProfile()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, present);
        if (stored.isValid())
            m_prefs->setValue("accountant", stored);
        QCOMPARE(AuthProvider::readStoredProfile(*m_prefs, "accountant").has_value(), present);
    }

    // --- Accountant sign-in, two-factor, device conflict, registration -----------------------

    void accountantSignInStoresEverythingAndErasesTheEnrolment()
    {
        // Status and access level are given in an untidy form, to be held as "active" and "full".
        // The last check of this test finds " Active " still in the service's record, so the
        // cleaning happens on this side only.
        const QString id =
            m_service->addAccountant(kPhone, kPassword, {{"status", " Active "}, {"access_level", "FULL"}});
        plantEnrollment();
        auto auth = restoredAuth();
        // Makes the session current, so that isCurrent() turning false after the sign-in shows
        // that the session was cleared and not merely absent from the start.
        SyncV2HighAssuranceSession::instance().store(60, QString(40, QChar('a')));
        QSignalSpy changed(auth.get(), &AuthProvider::changed);

        // Persian digits are sent as ASCII.
        const LoginResult result = awaitTask(auth->accountantLogin("۰۷۹۹۱۲۳۴۵۶", kPassword));
        QVERIFY(result.success);
        QVERIFY(!result.requires2FA);
        QCOMPARE(result.userType, QString("accountant"));
        QCOMPARE(result.message, QString::fromUtf8("ورود موفقیت آمیز"));
        QCOMPARE(m_service->lastRequest().jsonObject().value("phone_number").toString(), kPhone);

        QVERIFY(auth->isLoggedIn());
        QCOMPARE(auth->homeDestination(), HomeDestination::accountantDashboard);
        QCOMPARE(auth->profile()->value("status").toString(), QString("active"));
        QCOMPARE(auth->profile()->value("access_level").toString(), QString("full"));
        QCOMPARE(m_prefs->string("userType"), QString("accountant"));
        QCOMPARE(AuthProvider::readStoredProfile(*m_prefs, "accountant")->value("status").toString(),
                 QString("active"));
        QVERIFY(m_service->isTokenActive(m_keys->entries.value(kTokenKey)));
        QCOMPARE(*auth->token(), m_keys->entries.value(kTokenKey));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!enrollmentLeft());
        QVERIFY(!SyncV2HighAssuranceSession::instance().isCurrent());
        // Secrets of the former account are cleared before the sync starts for the new one; the
        // other order could let the sync meet them.
        QCOMPARE(m_events, QStringList({"clear-secrets", "sync-authenticated"}));
        QCOMPARE(m_service->account(id)->record.value("status").toString(), QString(" Active "));
    }

    void twoFactorChallengeThenVerification()
    {
        const QString id = m_service->addAccountant(kPhone, kPassword);
        m_service->setTwoFactorCode(id, "123456");
        auto auth = restoredAuth();
        QSignalSpy changed(auth.get(), &AuthProvider::changed);

        // The service asks for a code, so this step reports success without signing anyone in.
        // Callers have to look at requires2FA as well as success and pass userId and twoFaToken on
        // to the verification.
        const LoginResult challenge = awaitTask(auth->accountantLogin(kPhone, kPassword));
        QVERIFY(challenge.success);
        QVERIFY(challenge.requires2FA);
        QCOMPARE(challenge.userId, id);
        QCOMPARE(challenge.userType, QString("accountant"));
        QVERIFY(challenge.twoFaToken && !challenge.twoFaToken->isEmpty());
        // The challenge changes nothing.
        QVERIFY(!auth->isLoggedIn());
        QCOMPARE(changed.count(), 0);

        // A wrong code sets the error message but sends no change signal, and the same challenge
        // token can be used for the next try below, whose success clears the message.
        const LoginResult wrong =
            awaitTask(auth->verifyAccountant2FA(id, "000000", *challenge.twoFaToken));
        QVERIFY(!wrong.success);
        QCOMPARE(wrong.message, QString("Invalid verification code"));
        QCOMPARE(wrong.code, QString("INVALID_2FA_CODE"));
        QCOMPARE(auth->errorMessage(), QString("Invalid verification code"));
        QCOMPARE(changed.count(), 0);

        const LoginResult done =
            awaitTask(auth->verifyAccountant2FA(id, "123456", *challenge.twoFaToken));
        QVERIFY(done.success);
        QVERIFY(auth->isLoggedIn());
        QVERIFY(!auth->errorMessage());
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_service->isTokenActive(*auth->token()));
        QCOMPARE(m_events.count("sync-authenticated"), 1);
    }

    void challengeDefaults()
    {
        // The reply names neither a user type nor a message, so both values checked below are the
        // provider's own defaults.
        m_service->on("POST", "/api/auth/accountant/login",
                      FakeReply::json(QVariantMap{{"success", true},
                                                  {"requires_2fa", true},
                                                  {"user_id", "9"},
                                                  {"two_fa_token", "challenge"}}));
        auto auth = restoredAuth();
        const LoginResult r = awaitTask(auth->accountantLogin(kPhone, kPassword));
        QVERIFY(r.requires2FA);
        QCOMPARE(r.userType, QString("accountant"));
        QCOMPARE(r.message,
                 QString::fromUtf8("لطفا کد احراز هویت دو مرحله\u200Cای را وارد کنید"));
    }

    void deviceConflictIsRetriedOnceWithANewIdentifier()
    {
        const QString other = m_service->addAccountant("0799000000", "x");
        const QString mine = m_service->addAccountant(kPhone, kPassword);
        const QString installation = awaitTask(DeviceIdentityService::getDeviceId());
        // The identifier of this installation is tied to another account, which makes the service
        // refuse the first attempt with a conflict.
        m_service->bindDevice(installation, other);
        auto auth = restoredAuth();

        const LoginResult r = awaitTask(auth->accountantLogin(kPhone, kPassword));
        QVERIFY(r.success);
        const auto sent = m_service->requestsTo("/api/auth/accountant/login");
        QCOMPARE(sent.size(), 2);
        const QString first = sent.at(0).jsonObject().value("device_id").toString();
        const QString second = sent.at(1).jsonObject().value("device_id").toString();
        QCOMPARE(first, installation);
        QVERIFY(second != first);
        // The new identifier is kept in three places: bound to this account at the service, stored
        // under the key for the phone number, and used as the device id from now on. Without that
        // the next sign-in would meet the same conflict.
        QCOMPARE(m_service->deviceBinding(second), mine);
        QCOMPARE(m_prefs->string(DeviceIdentityService::accountKey(kPhone)), second);
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceId()), second);
    }

    void deviceConflictIsNeverRetriedTwice()
    {
        // This reply repeats for each attempt, so a count of two requests shows that the retry is
        // not itself retried and that the second conflict is what the caller gets.
        m_service->on("POST", "/api/auth/accountant/login",
                      FakeReply::json(QVariantMap{{"success", false},
                                                  {"message", "Device conflict"},
                                                  {"code", "DEVICE_IDENTITY_CONFLICT"}},
                                      409));
        auto auth = restoredAuth();
        const LoginResult r = awaitTask(auth->accountantLogin(kPhone, kPassword));
        QVERIFY(!r.success);
        QCOMPARE(r.code, QString("DEVICE_IDENTITY_CONFLICT"));
        QCOMPARE(m_service->requestsTo("/api/auth/accountant/login").size(), 2);
        QVERIFY(!auth->isLoggedIn());
    }

    void registrationSignsInAPendingAccountant()
    {
        auto auth = restoredAuth();
        const QVariantMap form{{"full_name", "Ahmad"},      {"father_name", "Karim"},
                               {"national_id", "123"},      {"shop_name", "Sarai"},
                               {"address", "Kabul"},        {"phone_number", "۰۷۰۰۱۱۱۲۲۲"},
                               {"province", "کابل"},        {"password", kPassword}};
        // The phone number is typed in Persian digits, yet the account is found below under
        // 0700111222, so it was converted before it was sent.
        QVERIFY(awaitTask(auth->accountantRegister(form)));
        QVERIFY(auth->isLoggedIn());
        QCOMPARE(auth->profile()->value("status").toString(), QString("pending"));
        QCOMPARE(auth->homeDestination(), HomeDestination::pendingApproval);
        const auto account = m_service->accountantByPhone("0700111222");
        QVERIFY(account);
        QCOMPARE(account->record.value("status").toString(), QString("pending"));

        // A second registration of the number is refused with the service's message.
        QVERIFY(!awaitTask(auth->accountantRegister(form)));
        QCOMPARE(auth->errorMessage(), QString("Phone number already registered"));
        QVERIFY(auth->isLoggedIn());

        // Approved by the service, the next sign-in reaches the dashboard.
        m_service->approveAccountant(account->id);
        // The approval happens at the service only, and the held profile does not learn of it by
        // itself; the new sign-in brings the new status.
        QVERIFY(awaitTask(auth->accountantLogin("0700111222", kPassword)).success);
        QCOMPARE(auth->homeDestination(), HomeDestination::accountantDashboard);
    }

    // A holder closed while its request is on the wire (its window went): the answer that
    // lands afterwards completes no sign-in and touches nothing of the gone holder.
    void answerAfterTheHolderWentChangesNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("accountant sign-in") << "accountant";
        QTest::newRow("client sign-in") << "client";
        QTest::newRow("registration") << "register";
    }
    void answerAfterTheHolderWentChangesNothing()
    {
        QFETCH(QString, call);
        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        m_service->addClient("VM001234567890", kPassword, accountant);
        auto auth = restoredAuth();
        const int before = m_service->requests().size();
        // The three calls return different types, a LoginResult or a bool, so each is wrapped into
        // the same two questions. The lambdas copy the watch pointer, which keeps the watch alive
        // after its branch ends.
        std::function<bool()> settled;
        std::function<bool()> signedIn;
        if (call == "accountant") {
            auto run = watchTask(auth->accountantLogin(kPhone, kPassword));
            settled = [run] { return run->done; };
            signedIn = [run] { return run->get().success; };
        } else if (call == "client") {
            auto run = watchTask(auth->clientLogin("VM001234567890", kPassword));
            settled = [run] { return run->done; };
            signedIn = [run] { return run->get(); };
        } else {
            const QVariantMap form{{"full_name", "Ahmad"}, {"father_name", "Karim"},
                                   {"national_id", "123"}, {"shop_name", "Sarai"},
                                   {"address", "Kabul"},   {"phone_number", "0700111222"},
                                   {"province", "کابل"},   {"password", kPassword}};
            auto run = watchTask(auth->accountantRegister(form));
            settled = [run] { return run->done; };
            signedIn = [run] { return run->get(); };
        }
        // Confirms that the call is still waiting, as the provider is to be destroyed in the
        // middle of it.
        QVERIFY(!settled());
        auth.reset();
        QTRY_VERIFY(settled());
        // The request did reach the service, so the missing sign-in comes from the dropped answer
        // and not from a call that was given up before it was sent.
        QVERIFY(m_service->requests().size() > before);
        QVERIFY(!signedIn());
    }

    void signInFailures_data()
    {
        QTest::addColumn<QVariant>("reply"); // invalid: the service is unreachable
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariant>("code");

        QTest::newRow("refused with code")
            << QVariant(QVariantMap{{"success", false}, {"message", "Nope"}, {"code", "DEVICE_LIMIT_REACHED"}})
            << 403 << "Nope" << QVariant("DEVICE_LIMIT_REACHED");
        // A code that is not text is treated as no code, so 42 is lost, and with no message in the
        // reply the provider uses its own words.
        QTest::newRow("numeric code dropped")
            << QVariant(QVariantMap{{"success", false}, {"code", 42}}) << 400
            << QString::fromUtf8("ورود ناموفق بود") << QVariant();
        QTest::newRow("message no text: own words")
            << QVariant(QVariantMap{{"success", false}, {"message", 7}, {"code", "LOCKED"}}) << 400
            << QString::fromUtf8("ورود ناموفق بود") << QVariant("LOCKED");
        // Only a real boolean counts as success: the text "true" is a refusal even with status
        // 200, and its message is shown.
        QTest::newRow("success as text is a refusal")
            << QVariant(QVariantMap{{"success", "true"}, {"message", "Later"}}) << 200 << "Later" << QVariant();
        // The REST client itself refuses a success without a token as a broken answer, which
        // is no connection failure.
        QTest::newRow("success without token")
            << QVariant(QVariantMap{{"success", true}, {"data", QVariantMap{}}}) << 200
            << QString::fromUtf8("خطای ارتباط با سرور") << QVariant();
        // A challenge has to carry its user id as text. The number 5 makes the reply a broken
        // answer, so no code is asked for.
        QTest::newRow("challenge with numeric user id")
            << QVariant(QVariantMap{{"success", true}, {"requires_2fa", true}, {"user_id", 5},
                                    {"two_fa_token", "t"}})
            << 200 << QString::fromUtf8("خطای ارتباط با سرور") << QVariant();
        // A token alone is not enough: the accountant record lacks its workspace, so the sign-in
        // fails and the token is not taken over.
        QTest::newRow("record without workspace")
            << QVariant(QVariantMap{{"success", true},
                                    {"data", QVariantMap{{"token", "tok-x"},
                                                         {"accountant", QVariantMap{{"status", "active"}}}}}})
            << 200 << QString::fromUtf8("خطای ارتباط با سرور") << QVariant();
        QTest::newRow("unreachable")
            << QVariant() << 0 << ServiceReply::offlineMessage() << QVariant();
    }

    void signInFailures()
    {
        QFETCH(QVariant, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QVariant, code);

        // Signed in first: a failed step leaves that sign-in whole.
        m_service->addAccountant("0799000000", "x");
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->accountantLogin("0799000000", "x")).success);
        // Kept for a comparison after the failure. The events are emptied next, so that any hook
        // found later was called by the failed attempt.
        const auto before = auth->profile();
        m_events.clear();
        // An invalid reply is the unreachable case: the host is pointed at a port with no
        // listener, so the connection itself fails and the status column is not used.
        if (reply.isValid())
            m_service->on("POST", "/api/auth/accountant/login", FakeReply::json(reply, status));
        else
            AppConfig::setApiHostForTesting(
                QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));
        QSignalSpy changed(auth.get(), &AuthProvider::changed);

        const LoginResult r = awaitTask(auth->accountantLogin(kPhone, kPassword));
        QVERIFY(!r.success);
        QCOMPARE(r.message, message);
        QCOMPARE(auth->errorMessage(), message);
        QCOMPARE(r.code.has_value(), code.isValid());
        if (code.isValid())
            QCOMPARE(*r.code, code.toString());
        QCOMPARE(changed.count(), 0);
        QVERIFY(auth->isLoggedIn());
        QCOMPARE(auth->profile(), before);
        QVERIFY(m_events.isEmpty());
    }

    void verificationFailureWithoutTextCode()
    {
        // The verification has its own default message, different from the one for sign-in, and
        // drops a numeric code in the same way.
        m_service->on("POST", "/api/auth/accountant/verify-2fa",
                      FakeReply::json(QVariantMap{{"success", false}, {"code", 42}}, 400));
        auto auth = restoredAuth();
        const LoginResult r = awaitTask(auth->verifyAccountant2FA("1", "123456", "c"));
        QVERIFY(!r.success);
        QVERIFY(!r.code);
        QCOMPARE(r.message, QString::fromUtf8("کد تأیید نامعتبر است"));
    }

    // --- Client sign-in ------------------------------------------------------------------

    void clientSignIn()
    {
        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        const QString client = m_service->addClient("VM001234567890", "pw", accountant);
        plantEnrollment();
        auto auth = restoredAuth();
        QSignalSpy changed(auth.get(), &AuthProvider::changed);

        QVERIFY(!awaitTask(auth->clientLogin("VM001234567890", "wrong")));
        QCOMPARE(auth->errorMessage(), QString("Invalid username or password"));
        QCOMPARE(auth->errorCode(), QString("INVALID_CREDENTIALS"));
        QVERIFY(enrollmentLeft()); // a failed sign-in erases nothing

        // The name is trimmed and put in capitals before it is sent, so "  vm001234567890 "
        // reaches the service as "VM001234567890".
        QVERIFY(awaitTask(auth->clientLogin("  vm001234567890 ", "pw")));
        // The accountant's details are fetched as the last step of the sign-in, so the phone
        // number checked below is there as soon as the call ends.
        QCOMPARE(m_service->lastRequest().path, QString("/api/clients/my-accountant"));
        QCOMPARE(m_service->requestsTo("/api/auth/client/login").last().jsonObject().value("username"),
                 QVariant("VM001234567890"));
        QCOMPARE(auth->homeDestination(), HomeDestination::clientHome);
        QVERIFY(!auth->accountant());
        QCOMPARE(auth->client()->id, PortalId::of(client));
        QCOMPARE(auth->clientAccountantInfo()->phoneNumber, kPhone);
        QCOMPARE(m_prefs->string("userType"), QString("client"));
        QVERIFY(AuthProvider::readStoredProfile(*m_prefs, "client"));
        QVERIFY(!enrollmentLeft());
        // A client does not take part in the accountant's sync, so signing in as one stops the
        // sync instead of starting it.
        QVERIFY(m_events.contains("sync-logged-out"));
        QVERIFY(!m_events.contains("sync-authenticated"));
        QVERIFY(changed.count() >= 1);
    }

    // --- Sign-out --------------------------------------------------------------------------

    void accountantSignOutRunsInOrder()
    {
        const QString id = m_service->addAccountant(kPhone, kPassword);
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        // Copied now, because the provider no longer has it after the sign-out and the service is
        // asked about it below.
        const QString token = *auth->token();
        SyncV2HighAssuranceSession::instance().store(60, QString(40, QChar('a')));
        m_events.clear();
        // Connected after the sign-in, so only requests of the sign-out are noted among the hook
        // events.
        connect(m_service.get(), &FakeService::requestReceived, this,
                [this](const RecordedRequest &r) { m_events.append("request:" + r.path); });

        awaitTask(auth->logout());

        // The service is told first, while the token still exists to identify the session; the
        // local clearing follows. The account id for the lock has to be taken before the profile
        // is dropped, since the lock is erased last.
        QCOMPARE(m_events, QStringList({"request:/api/auth/accountant/logout", "clear-secrets",
                                        "sync-logged-out", "erase-lock:" + id}));
        QVERIFY(!m_service->isTokenActive(token));
        expectSignedOutEverywhere(*auth);
        QVERIFY(!SyncV2HighAssuranceSession::instance().isCurrent());
        QCOMPARE(auth->homeDestination(), HomeDestination::signIn);
    }

    void signOutWhileUnreachableStillCleansUp_data()
    {
        QTest::addColumn<bool>("refusedByService");
        QTest::newRow("unreachable") << false;
        QTest::newRow("service refuses") << true;
    }

    void signOutWhileUnreachableStillCleansUp()
    {
        QFETCH(bool, refusedByService);
        const QString id = m_service->addAccountant(kPhone, kPassword);
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        // The sign-out removes the records of both user types, not only the one that was signed
        // in.
        m_prefs->setValue("client", "{}"); // a stray record of an earlier client
        m_events.clear();
        if (refusedByService)
            m_service->on("POST", "/api/auth/accountant/logout", FakeReply::json(QVariantMap{}, 500));
        else
            AppConfig::setApiHostForTesting(
                QStringLiteral("https://127.0.0.1:%1").arg(FakeService::closedPort()));

        awaitTask(auth->enhancedLogout());
        expectSignedOutEverywhere(*auth);
        // The same three local steps in the same order as after a good answer: neither a dead
        // connection nor a status of 500 may keep the account on the device.
        QCOMPARE(m_events, QStringList({"clear-secrets", "sync-logged-out", "erase-lock:" + id}));
    }

    void clientSignOutLeavesAppLockAlone()
    {
        const QString accountant = m_service->addAccountant(kPhone, kPassword);
        m_service->addClient("VM001234567890", "pw", accountant);
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->clientLogin("VM001234567890", "pw")));
        m_events.clear();
        // Only an accountant's sign-out erases an app lock, so the events are searched for the
        // start of that entry, whatever id would follow it.
        awaitTask(auth->logout());
        // A client's session is ended through the accountant endpoint as well.
        QCOMPARE(m_service->requestsTo("/api/auth/accountant/logout").size(), 1);
        expectSignedOutEverywhere(*auth);
        for (const QString &e : m_events)
            QVERIFY2(!e.startsWith("erase-lock"), qPrintable(e));
    }

    // --- Two-factor secrets in memory --------------------------------------------------------

    void secretsAreForgottenWhenTheAccountChanges()
    {
        m_service->addAccountant(kPhone, kPassword);
        m_service->addAccountant("0799000000", "x");
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        m_events.clear();
        // The same account again keeps what it holds.
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        // A repeated sign-in to the same account is not a change of account, so its two-factor
        // secrets in memory survive; clearing follows the account, not each sign-in.
        QCOMPARE(m_events.count("clear-secrets"), 0);
        // Another account does not inherit it.
        QVERIFY(awaitTask(auth->accountantLogin("0799000000", "x")).success);
        QCOMPARE(m_events.count("clear-secrets"), 1);
    }

    // --- No secret in any log ---------------------------------------------------------------

    void noSecretIsLogged()
    {
        const QString id = m_service->addAccountant(kPhone, kPassword);
        m_service->setTwoFactorCode(id, "654321");
        // A second valid token of the same account, which the provider is not given; it is
        // searched for in the log like the others.
        const QString otherToken = m_service->issueToken(id, "other-device");
        g_logged.clear();
        // Installed before the provider is built, so messages from the restore are recorded too.
        qInstallMessageHandler(recordMessage);
        // Everything the application may log; the test service's own request log is not
        // the application's.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.httpserver*=false"));

        auto auth = restoredAuth();
        const LoginResult challenge = awaitTask(auth->accountantLogin(kPhone, kPassword));
        // A wrong code first, so that the log lines of a failed verification are searched as well
        // as those of the good one.
        awaitTask(auth->verifyAccountant2FA(id, "111111", *challenge.twoFaToken));
        QVERIFY(awaitTask(auth->verifyAccountant2FA(id, "654321", *challenge.twoFaToken)).success);
        const QString token = *auth->token();
        // A reply that is not JSON sends the sign-out through its error handling, where a message
        // could quote the request or its token.
        m_service->on("POST", "/api/auth/accountant/logout", FakeReply::raw("<html>", 502));
        awaitTask(auth->logout());

        QLoggingCategory::setFilterRules(QString());
        // Removed before the lines are walked through, so that nothing is added to the list during
        // the loop.
        qInstallMessageHandler(nullptr);
        for (const QString &secret :
             {kPassword, token, otherToken, *challenge.twoFaToken, QString("654321")}) {
            for (const QString &line : std::as_const(g_logged))
                QVERIFY2(!line.contains(secret), qPrintable("logged a secret: " + line));
        }
    }

    void updateAccountantUserDataMergesAndStores()
    {
        m_service->addAccountant(kPhone, kPassword);
        auto auth = restoredAuth();
        auth->updateAccountantUserData({{"x", 1}}); // nobody signed in: nothing
        QVERIFY(!auth->profile());
        QVERIFY(!auth->accountant());
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        // Only the given keys change: the name and the scale are replaced, while the status stays
        // "active". One call gives one signal, and the typed record is brought in line with the
        // map.
        auth->updateAccountantUserData({{"toman_receipt_scale", 1000000}, {"full_name", "New"}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth->profile()->value("full_name").toString(), QString("New"));
        QCOMPARE(auth->accountant()->fullName, QString("New"));
        QCOMPARE(auth->accountant()->receiptScale(), 1000000);
        auth->updateAccountantUserData({{"toman_receipt_scale", 1000}});
        QCOMPARE(auth->accountant()->receiptScale(), 1000);
        QCOMPARE(auth->profile()->value("status").toString(), QString("active"));
        // The stored copy follows as well: after 1000000 and then 1000 the preferences say 1000,
        // so the next start restores the latest value.
        QCOMPARE(AuthProvider::readStoredProfile(*m_prefs, "accountant")
                     ->value("toman_receipt_scale")
                     .toLongLong(),
                 1000);
    }

    // Switching two-step sign-in off changes the held profile only: nothing stored, nobody told.
    void forgetTwoFactorInMemoryOnly()
    {
        m_service->addAccountant(kPhone, kPassword);
        auto auth = restoredAuth();
        QVERIFY(awaitTask(auth->accountantLogin(kPhone, kPassword)).success);
        // Sets the value in memory and in the preferences, so the two can differ after the next
        // step: false in the held profile, still true in the stored one.
        auth->updateAccountantUserData({{"two_factor_enabled", true}});
        QVERIFY(auth->accountant()->isTwoFactorOn());
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        auth->forgetTwoFactorInMemory();
        QCOMPARE(auth->profile()->value("two_factor_enabled"), QVariant(false));
        QVERIFY(!auth->accountant()->isTwoFactorOn());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(AuthProvider::readStoredProfile(*m_prefs, "accountant")->value("two_factor_enabled"),
                 QVariant(true));
    }
};

QTEST_MAIN(tst_AuthProvider)
#include "tst_auth_provider.moc"
