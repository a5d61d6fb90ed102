/*
 * Drives the PIN lock through its asynchronous calls and checks both the answer the caller gets
 * and the JSON record left in the fake secure store. init() puts the preference store, secure
 * store, clock and system authenticator fakes in place before it builds the service. A test then
 * usually creates the record with enable(), tries PINs with check() and reads the result back with
 * record(), or plants a record of its own with setRecord() first. Time passes only by moving the
 * fake clock, so waits of minutes are tested to the millisecond without sleeping.
 */
#include "local/device_identity_service.h"
#include "models/quorvel_lock_state.h"
#include "platform/preference_store.h"
#include "providers/quorvel_lock_service.h"
#include "security/client_password_hasher.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_system_authenticator.h"
#include "support/task_watch.h"
#include "utils/format_exception.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// init() plants this value as the installation identity, which makes the last part of the record
// key predictable.
const QString kInstallation = QString(64, QLatin1Char('a'));
const QString kAccountant = QStringLiteral("42");
// Written out by hand instead of calling keyFor(), so a changed key layout makes the tests that
// read or plant records fail. It must stay below kInstallation, because these constants are
// initialised in order of definition.
const QString kKey = QStringLiteral("quorvel_lock_v1:42:") + kInstallation;
const QString kPin = QStringLiteral("246810");
// Six digits like kPin, so it is turned down for its value and not for its format, and counts as a
// real failed try.
const QString kWrong = QStringLiteral("135790");

} // namespace

// The lock record in the secure store: its key, the PIN rules, the back-off schedule on a
// fake clock, the settings operations and the system prompt.
class tst_QuorvelLockService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    // Shared handle on the fake store: tests read and alter the entries behind the service's back,
    // count its writes and make the store unavailable.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    // Steers the authenticator built in init(). A test that replaces m_service with another
    // authenticator can no longer reach the new one through this handle.
    std::shared_ptr<FakeSystemAuthenticator::Control> m_auth;
    std::unique_ptr<QuorvelLockService> m_service;
    // Clock holds only a raw pointer to this object, so it has to stay alive until cleanup() has
    // taken it out again.
    std::unique_ptr<FakeClock> m_clock;

    QVariantMap record() const
    {
        // A missing record gives an empty map, and toInt() on an absent field gives 0. A count of
        // 0 alone therefore does not show that a record exists.
        if (!m_keys->entries.contains(kKey))
            return {};
        return JsonCodec::decodeObject(m_keys->entries.value(kKey).toUtf8());
    }
    // Writes into the fake's map directly and not through the service, so forms that enable() does
    // not produce can be planted, such as a count stored as text.
    void setRecord(const QVariantMap &r) { m_keys->entries.insert(kKey, JsonCodec::encode(r)); }
    void enable(bool biometric = false, int timeout = 60)
    {
        awaitTask(m_service->enable(kAccountant, biometric, kPin, timeout));
    }
    QuorvelLockService::PinCheck check(const QString &pin)
    {
        return awaitTask(m_service->checkPin(kAccountant, pin));
    }
    // Runs a task that is expected to fail and returns the message of its FormatException. Other
    // exception types pass through and fail the test. A task that succeeds gives a marker text,
    // which then shows up in the failed comparison.
    template <typename T> static QString failureOf(QCoro::Task<T> task)
    {
        try {
            // QCoro tasks can be moved but not copied, so the parameter has to be handed on with
            // std::move.
            awaitTask(std::move(task));
        } catch (const FormatException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

private Q_SLOTS:
    // Points the standard paths at Qt's test locations, away from the files of the user running
    // the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        // Has to be in the store before the first service call, since the record key is built from
        // it. Inserting it directly also leaves the write counter alone, which
        // enableRefusesBadInput() relies on.
        m_keys->entries.insert(QStringLiteral("offline_device_identity_v1"), kInstallation);
        DeviceIdentityService::resetForTesting();
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        auto authenticator = std::make_unique<FakeSystemAuthenticator>();
        // The handle must be taken before the next line moves the authenticator into the service;
        // after that the local pointer is null.
        m_auth = authenticator->control();
        m_service = std::make_unique<QuorvelLockService>(std::move(authenticator));
    }

    void cleanup()
    {
        // The service goes first, while the clock and the stores it uses are still installed.
        m_service.reset();
        Clock::setInstance(nullptr);
        SecureStore::resetForTesting();
        // The global pointer is cleared before the object it points to is destroyed, so nothing
        // can reach a dead store in between.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void keyTrimsBothParts()
    {
        QCOMPARE(QuorvelLockService::keyFor(QStringLiteral(" 42 "), QStringLiteral(" abc ")),
                 QStringLiteral("quorvel_lock_v1:42:abc"));
    }

    // The record stays found when the account's active device identifier rotates.
    void recordSurvivesDeviceIdentifierRotation()
    {
        enable();
        QVERIFY(m_keys->entries.contains(kKey));
        const QString rotated =
            awaitTask(DeviceIdentityService::rotateDeviceIdForAccount(QStringLiteral("0799")));
        // Confirms that the active identifier really changed. Without this, the two checks below
        // would also pass if the rotation had done nothing.
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceId()), rotated);
        QVERIFY(awaitTask(m_service->load(kAccountant)).enabled);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::accepted);
    }

    void enableWritesAFreshRecord()
    {
        // The old record carries a used-up count and an unknown field, so a merge into it would be
        // noticed: enable() has to replace the whole record.
        setRecord({{"enabled", true}, {"failed_attempts", 7}, {"stale", 1}});
        enable(true, 300);
        const QVariantMap r = record();
        QCOMPARE(r.value("enabled"), QVariant(true));
        QCOMPARE(r.value("biometric_enabled"), QVariant(true));
        QCOMPARE(r.value("timeout_seconds").toInt(), 300);
        QCOMPARE(r.value("failed_attempts").toInt(), 0);
        // value() gives a null for an absent key as well, so contains() is needed to show that the
        // field is written with an explicit null.
        QVERIFY(r.contains("blocked_until") && r.value("blocked_until").isNull());
        QCOMPARE(r.value("requires_online_recovery"), QVariant(false));
        // The clock has not moved since init(), so this is its starting moment. The fixed stamps
        // in the other rows and tests are chosen relative to it.
        QCOMPARE(r.value("updated_at").toString(), QStringLiteral("2026-03-21T06:00:00.000Z"));
        QVERIFY(!r.contains("stale"));
        QVERIFY(ClientPasswordHasher::verify(kPin, r.value("pin_verifier").toString()));
        QVERIFY(!r.value("pin_verifier").toString().contains(kPin));
    }

    void enableRefusesBadInput_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("message");
        // The expected texts are spelled out here and not taken from the service's constants, so a
        // change of wording is noticed.
        const QString format = QStringLiteral("رمز باید دقیقاً ۶ رقم باشد.");
        const QString time = QStringLiteral("زمان قفل نامعتبر است.");
        QTest::newRow("five digits") << "12345" << 60 << format;
        QTest::newRow("seven digits") << "1234567" << 60 << format;
        QTest::newRow("a letter") << "12a456" << 60 << format;
        QTest::newRow("five persian digits") << "۱۲۳۴۵" << 60 << format;
        QTest::newRow("seven arabic-indic digits") << "١٢٣٤٥٦٧" << 60 << format;
        QTest::newRow("trailing blank") << "123456 " << 60 << format;
        // Six characters long, so a check of the length alone would let it through.
        QTest::newRow("an arabic letter") << QString::fromUtf8("۱۲۳۴۵ك") << 60 << format;
        // Looks like six symbols but is seven UTF-16 units in a QString, because the emoji takes a
        // surrogate pair.
        QTest::newRow("an emoji") << QString::fromUtf8("12345🌟") << 60 << format;
        // The mark is invisible on screen but makes the text seven characters long. It is refused
        // and not stripped.
        QTest::newRow("a right-to-left mark") << QString::fromUtf8("\u200f123456") << 60 << format;
        // Other tests store 0, 60, 300 and 900 successfully. 120 lies between two of these, so
        // timeouts are matched against fixed choices and not against a range.
        QTest::newRow("timeout 120") << "123456" << 120 << time;
    }
    void enableRefusesBadInput()
    {
        QFETCH(QString, pin);
        QFETCH(int, timeout);
        QFETCH(QString, message);
        QCOMPARE(failureOf(m_service->enable(kAccountant, false, pin, timeout)), message);
        // Validation comes before any storage access that writes: refused input must leave the
        // store exactly as it was.
        QCOMPARE(m_keys->writes, 0);
    }

    void stateReadsTheRecordStrictly_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("waits");
        QTest::newRow("no timeout") << QVariantMap{{"enabled", true}} << true << 60 << false;
        // The fraction is cut off and not rounded: 300.7 reads as 300, not 301.
        QTest::newRow("real timeout cut")
            << QVariantMap{{"enabled", true}, {"timeout_seconds", 300.7}} << true << 300 << false;
        // A stamp that cannot be parsed counts as no wait and raises no error.
        QTest::newRow("blocked_until no time")
            << QVariantMap{{"enabled", true}, {"blocked_until", "soon"}} << true << 60 << false;
        // Ten seconds after the clock's starting moment, so the wait is still running when the
        // state is loaded.
        QTest::newRow("blocked_until later")
            << QVariantMap{{"enabled", true}, {"blocked_until", "2026-03-21T06:00:10.000Z"}} << true
            << 60 << true;
        // Only a real boolean switches the lock on. With the lock off, the stored timeout of 0 is
        // not used either and the state shows the default of 60.
        QTest::newRow("enabled as text")
            << QVariantMap{{"enabled", "true"}, {"timeout_seconds", 0}} << false << 60 << false;
    }
    void stateReadsTheRecordStrictly()
    {
        QFETCH(QVariantMap, stored);
        setRecord(stored);
        QFETCH(bool, enabled);
        QFETCH(int, timeout);
        QFETCH(bool, waits);
        const QuorvelLockState state = awaitTask(m_service->load(kAccountant));
        QCOMPARE(state.enabled, enabled);
        QCOMPARE(state.timeoutSeconds, timeout);
        QCOMPARE(state.blockedUntil.has_value(), waits);
    }

    void aCountThatIsNoNumberIsAnError()
    {
        // Unlike a bad timeout or stamp, a bad count has no fallback: reading it as 0 would hand
        // back tries that were already used.
        setRecord({{"enabled", true}, {"failed_attempts", "three"}});
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(m_service->load(kAccountant)));
        m_keys->entries.insert(kKey, QStringLiteral("{not json"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(m_service->load(kAccountant)));
    }

    void checkWithoutAnEnabledRecordWritesNothing()
    {
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::noLock);
        // A record that exists but is switched off has to behave like no record at all, even with
        // a verifier in it.
        setRecord({{"enabled", false}, {"pin_verifier", "x"}});
        const int writes = m_keys->writes;
        // With no enabled lock there is nothing to hold the caller back, so verifyPin() answers
        // true even for the wrong PIN, where checkPin() would say noLock.
        QVERIFY(awaitTask(m_service->verifyPin(kAccountant, kWrong)));
        QCOMPARE(m_keys->writes, writes);
        QCOMPARE(record().value("failed_attempts"), QVariant());
    }

    // Wrong PINs 1 to 10 with the waits between them; PINs during a wait are not checked.
    void backOffSchedule()
    {
        enable();
        const struct
        {
            int failed;
            int wait; // seconds; -1: recovery required
        } steps[] = {{1, 0},  {2, 0},  {3, 0},   {4, 0},   {5, 30},
                     {6, 60}, {7, 60}, {8, 300}, {9, 300}, {10, -1}};
        // Each round makes one counted try. In round five the count reaches 5 and the wait is 30
        // s: after 29 s the right PIN is still refused and the count stays 5, and one second later
        // the wait is over, so the next wrong PIN counts as number 6.
        for (const auto &step : steps) {
            QCOMPARE(check(kWrong), QuorvelLockService::PinCheck::refused);
            const QVariantMap r = record();
            QCOMPARE(r.value("failed_attempts").toInt(), step.failed);
            if (step.wait > 0) {
                // Compared before the clock moves, since the expected end is counted from the
                // moment of the failure.
                QCOMPARE(r.value("blocked_until").toString(),
                         IsoDateTime::toUtcStamp(m_clock->nowUtc().addSecs(step.wait)));
                // Even the right PIN is refused during the wait, and nothing is counted.
                m_clock->advance((step.wait - 1) * 1000);
                QCOMPARE(check(kPin), QuorvelLockService::PinCheck::refused);
                QCOMPARE(record().value("failed_attempts").toInt(), step.failed);
                m_clock->advance(1000);
            } else if (step.wait == 0) {
                QVERIFY(record().value("blocked_until").isNull());
            } else {
                // The tenth failure sets the recovery flag in place of a timed wait, so there is
                // no end stamp that could run out.
                QCOMPARE(r.value("requires_online_recovery"), QVariant(true));
                QVERIFY(r.value("blocked_until").isNull());
            }
        }
        // Closed for good: the right PIN does not pass, however long one waits.
        m_clock->advance(3600 * 1000);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::refused);
        QCOMPARE(record().value("failed_attempts").toInt(), 10);
    }

    // A Dari keyboard types Persian digits: six of them are a PIN, and one PIN whichever of
    // the three scripts sets it or unlocks with it.
    void aPinIsTheSameInEveryDigitScript_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("typed");
        QTest::newRow("persian set, latin typed") << "۱۲۳۴۵۶" << "123456";
        QTest::newRow("latin set, persian typed") << "123456" << "۱۲۳۴۵۶";
        QTest::newRow("arabic-indic set, persian typed") << "١٢٣٤٥٦" << "۱۲۳۴۵۶";
    }
    void aPinIsTheSameInEveryDigitScript()
    {
        QFETCH(QString, set);
        QFETCH(QString, typed);
        QVERIFY(QuorvelLockService::isSixDigitPin(set));
        // The new PIN and its repetition count as equal even when they are typed in different
        // digit scripts.
        QVERIFY(QuorvelLockService::isAcceptableNewPin(set, typed));
        awaitTask(m_service->enable(kAccountant, false, set, 60));
        // The verifier is made from the Latin form of the digits, whichever script was used to set
        // the PIN. That is what lets the other scripts match it later.
        QVERIFY(ClientPasswordHasher::verify("123456", record().value("pin_verifier").toString()));
        QCOMPARE(check(typed), QuorvelLockService::PinCheck::accepted);
        QCOMPARE(check(set), QuorvelLockService::PinCheck::accepted);
        // Differs from the PIN only in its last digit, which shows that digits are converted by
        // value and not merely recognised as digits.
        QCOMPARE(check("۱۲۳۴۵۷"), QuorvelLockService::PinCheck::refused);
        awaitTask(m_service->changePin(kAccountant, typed, "۶۵۴۳۲۱"));
        QCOMPARE(check("654321"), QuorvelLockService::PinCheck::accepted);
    }

    void aCorrectPinResetsTheCount()
    {
        enable();
        const QString updatedAt = record().value("updated_at").toString();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(check(kWrong), QuorvelLockService::PinCheck::refused);
        // Moves the time so that a rewritten updated_at would differ. The final check shows that
        // unlocking leaves this field alone.
        m_clock->advance(5000);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::accepted);
        QCOMPARE(record().value("failed_attempts").toInt(), 0);
        QVERIFY(record().value("blocked_until").isNull());
        QCOMPARE(record().value("updated_at").toString(), updatedAt);
    }

    // The wait after the fifth wrong PIN lasts its own 30 s whatever happens to the wall clock:
    // 10 s into it the clock is corrected (and the application perhaps restarted); the wait
    // left is measured from there and then run down to the second.
    void waitSurvivesClockCorrections_data()
    {
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<bool>("restart");
        // The shift comes 10 s into a wait of 30 s, so 20 s are left in every row, whatever the
        // size or direction of the shift.
        QTest::addColumn<int>("leftSeconds");
        QTest::newRow("clock put back a day") << -86400 << false << 20;
        QTest::newRow("clock put forward a day") << 86400 << false << 20;
        QTest::newRow("restart, clock untouched") << 0 << true << 20;
        // The wait left was kept on the monotonic clock at the failure: no correction of the
        // wall clock, before or after a restart, lengthens or shortens it.
        QTest::newRow("clock put back 5 s, restart") << -5 << true << 20;
        QTest::newRow("clock put back a day, restart") << -86400 << true << 20;
        QTest::newRow("clock put forward a day, restart") << 86400 << true << 20;
    }
    void waitSurvivesClockCorrections()
    {
        QFETCH(int, shiftSeconds);
        QFETCH(bool, restart);
        QFETCH(int, leftSeconds);
        enable();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(check(kWrong), QuorvelLockService::PinCheck::refused);
        m_clock->advance(10000);
        // advance() above stands for time that really passes, this call for a correction of the
        // wall clock alone.
        m_clock->setNow(m_clock->nowUtc().addSecs(shiftSeconds));
        if (restart)
            m_service = std::make_unique<QuorvelLockService>(
                std::make_unique<FakeSystemAuthenticator>());

        const QuorvelLockState state = awaitTask(m_service->load(kAccountant));
        QVERIFY(state.blockedUntil);
        // The end is given in terms of the corrected clock. If the wait was due to end at 06:00:30
        // and the clock is put back a day at 06:00:10, the loaded end is 06:00:30 of the day
        // before, again 20 s ahead.
        QCOMPARE(m_clock->nowUtc().msecsTo(*state.blockedUntil), qint64(leftSeconds) * 1000);
        // One millisecond before the end the right PIN is still refused and not counted; at the
        // end itself it passes.
        m_clock->advance(qint64(leftSeconds) * 1000 - 1);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::refused);
        QCOMPARE(record().value("failed_attempts").toInt(), 5);
        m_clock->advance(1);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::accepted);
    }

    void foreignVerifiersNeverMatch_data()
    {
        QTest::addColumn<QString>("verifier");
        const QString good = ClientPasswordHasher::hash(kPin);
        QString other = good;
        // Changes only the iteration count inside the verifier and leaves the rest as it was, so
        // the refusal comes from that field alone.
        other.replace(QStringLiteral("$210000$"), QStringLiteral("$100000$"));
        QTest::newRow("other iteration count") << other;
        QTest::newRow("padded") << good + QStringLiteral("==");
        QTest::newRow("missing") << QString();
    }
    void foreignVerifiersNeverMatch()
    {
        QFETCH(QString, verifier);
        QVariantMap r{{"enabled", true}, {"failed_attempts", 0}};
        // A null string stands for the "missing" row: the field is then left out of the record
        // entirely.
        if (!verifier.isNull())
            r.insert("pin_verifier", verifier);
        setRecord(r);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::refused);
        // A verifier that cannot match is treated like a wrong PIN: it is counted and raises no
        // error.
        QCOMPARE(record().value("failed_attempts").toInt(), 1);
    }

    void resetAfterRecoveryKeepsTheChoices()
    {
        enable(true, 900);
        for (int i = 0; i < 10; ++i) {
            check(kWrong);
            // Longer than the longest wait of 300 s, so none of the ten tries falls into a wait
            // and each one is counted.
            m_clock->advance(301 * 1000);
        }
        QCOMPARE(record().value("requires_online_recovery"), QVariant(true));
        // Takes only the new PIN, since the old one can no longer unlock anything. The lock
        // choices are carried over, while the count, the wait and the recovery flag are cleared.
        awaitTask(m_service->resetAfterOnlineReauthentication(kAccountant, "112233"));
        const QuorvelLockState state = awaitTask(m_service->load(kAccountant));
        QVERIFY(state.enabled && state.biometricEnabled);
        QCOMPARE(state.timeoutSeconds, 900);
        QCOMPARE(state.failedAttempts, 0);
        QVERIFY(!state.requiresOnlineRecovery && !state.blockedUntil);
        QCOMPARE(check("112233"), QuorvelLockService::PinCheck::accepted);
        QCOMPARE(failureOf(m_service->resetAfterOnlineReauthentication(kAccountant, "1122")),
                 QuorvelLockService::kPinFormat);
    }

    void updatePreferencesOnlyTouchesAnEnabledRecord()
    {
        // The timeout is validated even though no record exists yet.
        QCOMPARE(failureOf(m_service->updatePreferences(kAccountant, true, 120)),
                 QuorvelLockService::kTimeoutInvalid);
        // Valid values without a record are dropped quietly: no error, and no record is created.
        awaitTask(m_service->updatePreferences(kAccountant, true, 300));
        QVERIFY(!m_keys->entries.contains(kKey));
        enable();
        awaitTask(m_service->updatePreferences(kAccountant, true, 0));
        const QuorvelLockState state = awaitTask(m_service->load(kAccountant));
        QVERIFY(state.biometricEnabled);
        QCOMPARE(state.timeoutSeconds, 0);
        // The old PIN still unlocks, so the update kept the verifier.
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::accepted);
    }

    void changePinChecksTheCurrentOne()
    {
        enable();
        // A wrong current PIN counts as a failed try just as it does when unlocking, so changing
        // the PIN is no way around the back-off.
        QCOMPARE(failureOf(m_service->changePin(kAccountant, kWrong, "111111")),
                 QuorvelLockService::kWrongCurrentPin);
        QCOMPARE(record().value("failed_attempts").toInt(), 1);
        QCOMPARE(failureOf(m_service->changePin(kAccountant, kPin, "11111")),
                 QuorvelLockService::kPinFormat);
        awaitTask(m_service->changePin(kAccountant, kPin, "111111"));
        QCOMPARE(record().value("failed_attempts").toInt(), 0);
        QCOMPARE(check(kPin), QuorvelLockService::PinCheck::refused);
        QCOMPARE(check("111111"), QuorvelLockService::PinCheck::accepted);
        m_keys->entries.remove(kKey);
        // With the record gone the caller is told that no lock is active, not that the PIN is
        // wrong.
        QCOMPARE(failureOf(m_service->changePin(kAccountant, kPin, "111111")),
                 QuorvelLockService::kLockNotActive);
    }

    void disableNeedsTheRightPin()
    {
        enable();
        QCOMPARE(failureOf(m_service->disable(kAccountant, kWrong)),
                 QuorvelLockService::kWrongCurrentPin);
        QVERIFY(awaitTask(m_service->load(kAccountant)).enabled);
        QCOMPARE(record().value("failed_attempts").toInt(), 1);
        awaitTask(m_service->disable(kAccountant, kPin));
        // Disabling deletes the record instead of storing it with enabled set to false.
        QVERIFY(!m_keys->entries.contains(kKey));
    }

    void systemPrompt()
    {
        QVERIFY(awaitTask(m_service->canUseBiometrics()));
        m_auth->enrolled = false;
        QVERIFY(!awaitTask(m_service->canUseBiometrics()));
        // An exception from the authenticator has to come out as a plain false, here and in
        // authenticateBiometric() at the end.
        m_auth->throws = true;
        QVERIFY(!awaitTask(m_service->canUseBiometrics()));
        m_auth->throws = false;

        // No lock, or a lock without the system prompt: never asked.
        QVERIFY(!awaitTask(m_service->authenticateBiometric(kAccountant)));
        enable(false);
        QVERIFY(!awaitTask(m_service->authenticateBiometric(kAccountant)));
        // Covers both calls above: the answer was false because the prompt was never opened, not
        // because it failed.
        QCOMPARE(m_auth->prompts, 0);

        enable(true);
        // enrolled is still false at this point and the prompt passes all the same. It is opened
        // with biometricOnly off, as checked below.
        QVERIFY(awaitTask(m_service->authenticateBiometric(kAccountant)));
        QCOMPARE(m_auth->lastReason, QuorvelLockService::kPromptReason);
        QVERIFY(!m_auth->lastOptions.biometricOnly && m_auth->lastOptions.stickyAuth);
        m_auth->passes = false;
        QVERIFY(!awaitTask(m_service->authenticateBiometric(kAccountant)));
        m_auth->throws = true;
        QVERIFY(!awaitTask(m_service->authenticateBiometric(kAccountant)));
    }

    void storeFailuresReachTheCaller()
    {
        m_keys->unavailable = true;
        SecureStore::resetForTesting();
        // The failure must not be turned into an empty state, which would look to the caller like
        // an account without a lock.
        QVERIFY_THROWS_EXCEPTION(SecureStorageUnavailable, awaitTask(m_service->load(kAccountant)));
        QVERIFY_THROWS_EXCEPTION(SecureStorageUnavailable,
                                 awaitTask(m_service->checkPin(kAccountant, kPin)));
        // Deleting from an unavailable store does nothing and does not fail.
        awaitTask(m_service->clear(kAccountant));
    }
};

// Runs on a core application without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(tst_QuorvelLockService)
#include "tst_quorvel_lock_service.moc"
