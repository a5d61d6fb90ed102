/*
 * Drives the lock gate model without widgets, on top of the lock controller and lock service, with
 * fakes for the clock, key store, system authenticator and API server. Sign-in changes enter
 * through dependenciesChanged(), PINs and recovery through the model's tasks, and absences through
 * a lifecycle source moved by hand. Results are read from the model's view, message and signals,
 * and from the controller beneath it. The whole chain is built anew for each test and taken down
 * from the model outward, since the model is given plain pointers to the controller and the
 * lifecycle source.
 */
#include "config/app_config.h"
#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "local/device_identity_service.h"
#include "net/api_service.h"
#include "platform/application_state_source.h"
#include "platform/preference_store.h"
#include "providers/quorvel_lock_gate_model.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_service.h"
#include "support/fake_system_authenticator.h"
#include "support/task_watch.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using View = QuorvelLockGateModel::View;
using Kind = QuorvelLockGateModel::Message::Kind;
// Lets View travel through the meta-type system, which addColumn() and QFETCH use to carry table
// values.
Q_DECLARE_METATYPE(QuorvelLockGateModel::View)

namespace {

const QString kInstallation = QString(64, QLatin1Char('c'));
const QString kPin = QStringLiteral("135246");
const QString kPassword = QStringLiteral("account-pass");

// Emits a lifecycle state on demand, so a test can play an absence step by step and advance the
// fake clock between the events.
class ManualLifecycle : public ApplicationStateSource
{
public:
    void send(AppLifecycleState state) { Q_EMIT stateChanged(state); }
};

} // namespace

// The gate's behaviour without widgets: which view it shows for each sign-in, the unlock and
// wait messages, the online recovery against the test service, and the automatic system
// prompt.
class tst_QuorvelLockGateModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    // The fakes themselves are handed over to the code under test. These shared control handles
    // stay with the test, which uses them to cause failures and to read counters.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::shared_ptr<FakeSystemAuthenticator::Control> m_auth;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QuorvelLockController> m_controller;
    std::unique_ptr<ManualLifecycle> m_lifecycle;
    std::unique_ptr<QuorvelLockGateModel> m_model;
    QString m_accountant;

    std::optional<AccountantProfile> profile(bool twoFactor = false) const
    {
        return AccountantProfile::fromJson({{"id", m_accountant}, {"two_factor_enabled", twoFactor}});
    }
    // Binding reads the lock record asynchronously, so this waits until the controller is ready; a
    // PIN or view check made right after it sees the loaded state.
    void signInAccountant(const std::optional<AccountantProfile> &p)
    {
        m_model->dependenciesChanged(true, QStringLiteral("accountant"), p);
        QTRY_VERIFY(m_controller->isReady());
    }
    // Writes the lock through the service, without telling the controller. The tests therefore
    // call it before signing in, so that the bind finds the record.
    void enableLock(bool biometric = false, int timeout = 60)
    {
        awaitTask(m_controller->service().enable(m_accountant, biometric, kPin, timeout));
    }
    void unlockPin(const QString &pin) { awaitTask(m_model->unlockPin(pin)); }
    // With no message set, this gives a placeholder of kind text reading "none", so that kind and
    // text can be compared without unwrapping. Tests that expect no message ask the model itself.
    QuorvelLockGateModel::Message message() const
    {
        return m_model->message().value_or(QuorvelLockGateModel::Message{Kind::text, 0, "none"});
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The order matters: the stores, clock and API host are in place before the controller and
    // model that work through them are created.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        m_keys->entries.insert(QStringLiteral("offline_device_identity_v1"), kInstallation);
        DeviceIdentityService::resetForTesting();
        ApiService::resetForTesting();
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_service = std::make_unique<FakeService>();
        m_service->useAsApiHost();
        m_accountant = m_service->addAccountant("0700111222", kPassword);
        // Recovery calls the API on behalf of this accountant, so a token issued by the fake
        // service is stored beforehand.
        awaitTask(ApiService::setToken(m_service->issueToken(m_accountant)));
        auto authenticator = std::make_unique<FakeSystemAuthenticator>();
        // The handle has to be taken before the move below, which leaves the local pointer empty.
        m_auth = authenticator->control();
        m_controller = std::make_unique<QuorvelLockController>(
            std::make_unique<QuorvelLockService>(std::move(authenticator)));
        m_lifecycle = std::make_unique<ManualLifecycle>();
        m_model = std::make_unique<QuorvelLockGateModel>(m_controller.get(), m_lifecycle.get());
    }

    void cleanup()
    {
        // Users go before what they use: first the model, then its controller, then the fake
        // service. The preference store is released last, once the global pointer to it has been
        // cleared.
        m_model.reset();
        m_controller.reset();
        m_service.reset();
        AppConfig::setApiHostForTesting(QString());
        ApiService::resetForTesting();
        Clock::setInstance(nullptr);
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    // The lock is enabled for the same accountant id in each row, so the client and admin rows
    // show that the user type decides whether the gate applies, even if the id matches. The last
    // row gives the id under the other key and must find the same lock.
    void viewFollowsTheSignIn_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("userType");
        QTest::addColumn<QString>("idKey");
        QTest::addColumn<View>("expected");
        QTest::newRow("nobody") << false << ""
                                << "id" << View::content;
        QTest::newRow("client") << true << "client"
                                << "id" << View::content;
        QTest::newRow("admin") << true << "admin"
                               << "id" << View::content;
        QTest::newRow("accountant") << true << "accountant"
                                    << "id" << View::lockSurface;
        QTest::newRow("accountant_id only") << true << "accountant"
                                            << "accountant_id" << View::lockSurface;
    }
    void viewFollowsTheSignIn()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, userType);
        QFETCH(QString, idKey);
        QFETCH(View, expected);
        enableLock();
        // The view is recorded at each change because the loading view may be gone again by the
        // time the final view is compared.
        QList<View> seen;
        connect(m_model.get(), &QuorvelLockGateModel::changed, this,
                [&] { seen.append(m_model->view()); });
        m_model->dependenciesChanged(
            loggedIn, userType.isEmpty() ? std::nullopt : std::optional<QString>(userType),
            AccountantProfile::fromJson({{idKey, m_accountant}}));
        QTRY_COMPARE(m_model->view(), expected);
        // Only an accountant's lock ever shows the branded loading view.
        QCOMPARE(seen.contains(View::loading), expected == View::lockSurface);
    }

    void aChangedProfileOfTheSameAccountantDoesNotReload()
    {
        enableLock();
        signInAccountant(profile());
        // The bind is complete, so this count is a baseline: loading the lock again for the
        // changed profile would raise it. The new two-factor flag must still reach the model.
        const int reads = m_keys->reads;
        std::optional<AccountantProfile> changed = profile(true);
        changed->fullName = "Renamed";
        m_model->dependenciesChanged(true, QStringLiteral("accountant"), changed);
        QCOMPARE(m_keys->reads, reads);
        QVERIFY(m_model->twoFactorEnabled());
        QCOMPARE(m_model->view(), View::lockSurface);
    }

    void signingOutShowsThePagesAtOnce()
    {
        enableLock();
        signInAccountant(profile());
        m_model->dependenciesChanged(false, std::nullopt, std::nullopt);
        // Compared directly rather than with QTRY: the view has to change within the call, without
        // waiting for the event loop.
        QCOMPARE(m_model->view(), View::content);
    }

    void aShortPinNeverReachesTheLock()
    {
        enableLock();
        signInAccountant(profile());
        QSignalSpy focus(m_model.get(), &QuorvelLockGateModel::focusPinRequested);
        unlockPin("12345");
        QCOMPARE(message().kind, Kind::pinMustBeSixDigits);
        QCOMPARE(focus.count(), 1);
        // The failure count is asked from the lock service: a five-digit entry must not use up one
        // of the limited attempts.
        QCOMPARE(awaitTask(m_controller->service().load(m_accountant)).failedAttempts, 0);
        m_model->pinChanged();
        QVERIFY(!m_model->message());
    }

    // A running wait is rounded up to whole seconds: 29999 ms shows 30, 19500 ms shows 20 and 1 ms
    // shows 1, so it does not read 0 before it has ended. At 0 ms the block is over and the text
    // turns to the wrong PIN.
    void waitMessageRoundsUp_data()
    {
        QTest::addColumn<int>("remainingMs");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("seconds");
        QTest::newRow("fresh 30 s") << 30000 << int(Kind::waitSeconds) << 30;
        QTest::newRow("29.999 s") << 29999 << int(Kind::waitSeconds) << 30;
        QTest::newRow("20 s") << 20000 << int(Kind::waitSeconds) << 20;
        QTest::newRow("19.5 s") << 19500 << int(Kind::waitSeconds) << 20;
        QTest::newRow("last millisecond") << 1 << int(Kind::waitSeconds) << 1;
        QTest::newRow("over") << 0 << int(Kind::incorrectPin) << 0;
    }
    void waitMessageRoundsUp()
    {
        QFETCH(int, remainingMs);
        QFETCH(int, kind);
        QFETCH(int, seconds);
        const QDateTime now = m_clock->nowUtc();
        QuorvelLockState state;
        state.enabled = true;
        state.blockedUntil = now.addMSecs(remainingMs);
        const auto m = QuorvelLockGateModel::lockMessage(state, now);
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(m.seconds, seconds);
        // blockedUntil is still set from the row above, so this shows that the need for recovery
        // wins over a running wait.
        state.requiresOnlineRecovery = true;
        QCOMPARE(QuorvelLockGateModel::lockMessage(state, now).kind,
                 Kind::lockRequiresOnlineRecovery);
    }

    void wrongPinsShowTheWaitsThenRecovery()
    {
        enableLock();
        signInAccountant(profile());
        // The first four failures give the plain refusal; the fifth, below, starts a wait of 30
        // seconds.
        for (int i = 0; i < 4; ++i) {
            unlockPin("000000");
            QCOMPARE(message().kind, Kind::incorrectPin);
        }
        unlockPin("000000");
        QCOMPARE(message().kind, Kind::waitSeconds);
        QCOMPARE(message().seconds, 30);
        // Ten seconds into the wait even the right PIN is refused, with 30 - 10 = 20 seconds left.
        // The count stays at 5, so an entry during a wait is not counted as a failure.
        m_clock->advance(10000);
        unlockPin(kPin);
        QCOMPARE(message().kind, Kind::waitSeconds);
        QCOMPARE(message().seconds, 20);
        QCOMPARE(m_controller->state().failedAttempts, 5);
        QVERIFY(m_controller->isLocked());
        // Five minutes pass before each entry to get beyond the wait then running, so that
        // attempts 6 to 10 are really checked. After the tenth the lock asks for online recovery.
        for (int i = 6; i <= 10; ++i) {
            m_clock->advance(300000);
            unlockPin("000000");
        }
        QCOMPARE(message().kind, Kind::lockRequiresOnlineRecovery);
        // The language is named explicitly, so the rendered text does not depend on the system
        // locale.
        const auto english = AppLocalizations::lookup(QStringLiteral("en"));
        QCOMPARE(message().render(CoreLocalizations(*english)),
                 QStringLiteral("The lock is disabled after unsuccessful attempts. Online "
                                "recovery is required."));
    }

    void recoveryAgainstTheService()
    {
        // The timeout differs from the helper's default of 60, so the check near the end can tell
        // a kept timeout from one set back to 60.
        enableLock(false, 300);
        signInAccountant(profile());
        for (int i = 0; i < 10; ++i) {
            m_clock->advance(300000);
            unlockPin("000000");
        }
        QSignalSpy focusPassword(m_model.get(), &QuorvelLockGateModel::focusPasswordRequested);
        // Without arguments forgotPin() opens the recovery form and drops the lock message. The
        // request for focus may follow a turn of the event loop later, hence the QTRY.
        awaitTask(m_model->forgotPin());
        QVERIFY(m_model->recovering());
        QVERIFY(!m_model->message());
        QTRY_COMPARE(focusPassword.count(), 1);

        // A repetition that differs sends nothing.
        m_service->clearRequests();
        // The arguments are the password, the two-factor code, the new PIN and its repetition. The
        // two PINs are compared before any request goes out, which the log emptied just above
        // proves.
        awaitTask(m_model->forgotPin(kPassword, {}, "111111", "111112"));
        QCOMPARE(message().kind, Kind::pinMismatch);
        QVERIFY(m_service->requestsTo("/api/accountant/app-lock/reauth").isEmpty());

        // A wrong password: the service's own message, the lock stays.
        awaitTask(m_model->forgotPin("wrong", {}, "111111", "111111"));
        QCOMPARE(message().kind, Kind::text);
        QCOMPARE(message().text, QStringLiteral("Incorrect account password"));
        QVERIFY(m_controller->isLocked());
        QVERIFY(!m_model->busy());

        QSignalSpy cleared(m_model.get(), &QuorvelLockGateModel::clearRecoveryFieldsRequested);
        // An accepted recovery opens the lock at once, leaves the form and asks for its fields to
        // be emptied a single time.
        awaitTask(m_model->forgotPin(kPassword, {}, "111111", "111111"));
        QVERIFY(!m_controller->isLocked());
        QVERIFY(!m_model->recovering());
        QCOMPARE(cleared.count(), 1);
        // The attempt with the wrong password also reached this address, so the last request is
        // the one to look at.
        const QVariantMap sent =
            m_service->requestsTo("/api/accountant/app-lock/reauth").last().jsonObject();
        QCOMPARE(sent.value("password").toString(), kPassword);
        // The earlier timeout stays; the new PIN opens the next lock.
        QCOMPARE(m_controller->state().timeoutSeconds, 300);
        m_controller->lockNow();
        unlockPin("111111");
        QVERIFY(!m_controller->isLocked());
    }

    void recoveryWithTwoFactor()
    {
        // The service now demands a code for this account, and the profile passed at sign-in tells
        // the model so.
        m_service->setTwoFactorCode(m_accountant, "654321");
        enableLock();
        signInAccountant(profile(true));
        awaitTask(m_model->forgotPin());
        awaitTask(m_model->forgotPin(kPassword, " 000000 ", "222222", "222222"));
        QCOMPARE(message().text, QStringLiteral("Invalid two-factor code"));
        // The code is entered with spaces around it, but the request must carry it trimmed, as the
        // comparison below checks.
        awaitTask(m_model->forgotPin(kPassword, " 654321 ", "222222", "222222"));
        QVERIFY(!m_controller->isLocked());
        QCOMPARE(m_service->requestsTo("/api/accountant/app-lock/reauth")
                     .last()
                     .jsonObject()
                     .value("two_factor_token")
                     .toString(),
                 QStringLiteral("654321"));
    }

    // The key store refusing the new PIN after an accepted recovery: the card says why and
    // its controls work again.
    void failedResetShowsTheError()
    {
        enableLock();
        signInAccountant(profile());
        awaitTask(m_model->forgotPin());
        // Set after the lock was enabled, since enabling has to write the record itself. The
        // service accepts the password, and the failure comes afterwards, when the new PIN is
        // stored; the form stays open for another try.
        m_keys->writeFails = true;
        awaitTask(m_model->forgotPin(kPassword, {}, "333333", "333333"));
        QVERIFY(!m_model->busy());
        QVERIFY(m_model->recovering());
        QCOMPARE(message().kind, Kind::text);
        QVERIFY(!message().text.isEmpty());
        QCOMPARE(m_model->view(), View::lockSurface);
    }

    void failedLoadShowsTheLockSurfaceWithTheReason()
    {
        enableLock();
        // The record is written while the key store still works. Then the store is made
        // unavailable and SecureStore reset, so that the bind runs into the failure.
        m_keys->unavailable = true;
        SecureStore::resetForTesting();
        m_model->dependenciesChanged(true, QStringLiteral("accountant"), profile());
        QTRY_COMPARE(m_model->view(), View::lockSurface);
        QCOMPARE(message().kind, Kind::text);
        QVERIFY(message().text.contains("not available"));
        QVERIFY(!m_model->busy());
    }

    void automaticSystemPromptOncePerLock()
    {
        enableLock(true);
        // The first prompt is made to fail, so the lock stays closed and a repeated prompt for the
        // same lock would show in the counter.
        m_auth->passes = false;
        signInAccountant(profile());
        QTRY_COMPARE(m_auth->prompts, 1);
        QTRY_VERIFY(!m_model->busy());
        QCOMPARE(message().kind, Kind::biometricFailed);
        m_model->dependenciesChanged(true, QStringLiteral("accountant"), profile());
        // A prompt that must not come cannot be waited for, so the event loop gets a short time in
        // which a wrong second one would be counted.
        QTest::qWait(20);
        QCOMPARE(m_auth->prompts, 1);

        unlockPin(kPin);
        QVERIFY(!m_controller->isLocked());
        m_auth->passes = true;
        // Locking again after an unlock starts a new lock, which is entitled to its own automatic
        // prompt; this one passes and opens it.
        m_controller->lockNow();
        QTRY_COMPARE(m_auth->prompts, 2);
        QTRY_VERIFY(!m_controller->isLocked());
    }

    void absenceThroughTheLifecycleLocks()
    {
        enableLock(false, 60);
        signInAccountant(profile());
        unlockPin(kPin);
        QCOMPARE(m_model->view(), View::content);
        // The absence counts from the first event away from the foreground: 30 s + 30 s reaches
        // the timeout of 60 s. If "hidden" or "detached" started the time anew, at most 30 s would
        // count and the pages would stay open.
        m_lifecycle->send(AppLifecycleState::inactive);
        m_clock->advance(30000);
        m_lifecycle->send(AppLifecycleState::hidden);
        m_clock->advance(30000);
        m_lifecycle->send(AppLifecycleState::detached);
        m_lifecycle->send(AppLifecycleState::resumed);
        QCOMPARE(m_model->view(), View::lockSurface);
    }

    void backFromRecoveryEmptiesTheFields()
    {
        enableLock();
        signInAccountant(profile());
        awaitTask(m_model->forgotPin());
        QSignalSpy cleared(m_model.get(), &QuorvelLockGateModel::clearRecoveryFieldsRequested);
        QSignalSpy focusPin(m_model.get(), &QuorvelLockGateModel::focusPinRequested);
        // The fields are emptied within the call, while the focus returns to the PIN field
        // possibly a little later, so the two signals are checked differently.
        m_model->cancelRecovery();
        QVERIFY(!m_model->recovering());
        QCOMPARE(cleared.count(), 1);
        QTRY_COMPARE(focusPin.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_QuorvelLockGateModel)
#include "tst_quorvel_lock_gate_model.moc"
