#include "local/device_identity_service.h"
#include "platform/preference_store.h"
#include "providers/quorvel_lock_controller.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/fake_system_authenticator.h"
#include "support/task_watch.h"
#include "utils/json_codec.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kInstallation = QString(64, QLatin1Char('b'));
const QString kAccountant = QStringLiteral("7");
const QString kKey = QStringLiteral("quorvel_lock_v1:7:") + kInstallation;
const QString kPin = QStringLiteral("424242");

} // namespace

// The process-wide lock state: binding, the away-time rule on a fake clock, unlocking, and
// the lock holding closed when its record fails to load or disappears.
class tst_QuorvelLockController : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QuorvelLockController> m_controller;

    std::unique_ptr<QuorvelLockController> makeController()
    {
        return std::make_unique<QuorvelLockController>(
            std::make_unique<QuorvelLockService>(std::make_unique<FakeSystemAuthenticator>()));
    }
    void enableLock(int timeout = 60)
    {
        awaitTask(m_controller->service().enable(kAccountant, false, kPin, timeout));
    }
    void bind() { awaitTask(m_controller->initializeFor(kAccountant)); }
    // Enabled, bound and unlocked: the application in use.
    void unlockedInUse(int timeout)
    {
        enableLock(timeout);
        bind();
        QVERIFY(awaitTask(m_controller->unlockWithPin(kPin)));
        QVERIFY(!m_controller->isLocked());
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
        m_keys->entries.insert(QStringLiteral("offline_device_identity_v1"), kInstallation);
        DeviceIdentityService::resetForTesting();
        m_clock = std::make_unique<FakeClock>();
        Clock::setInstance(m_clock.get());
        m_controller = makeController();
    }

    void cleanup()
    {
        m_controller.reset();
        Clock::setInstance(nullptr);
        SecureStore::resetForTesting();
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void bindingNobodyIsReadyAndOpen()
    {
        QSignalSpy spy(m_controller.get(), &QuorvelLockController::changed);
        awaitTask(m_controller->initializeFor(std::nullopt));
        QVERIFY(m_controller->isReady());
        QVERIFY(!m_controller->isLocked());
        QVERIFY(!m_controller->accountantId());
        QCOMPARE(spy.count(), 1);
        awaitTask(m_controller->initializeFor(QString()));
        QVERIFY(!m_controller->accountantId());
    }

    void bindingAnAccountantWithALockStartsLocked()
    {
        enableLock();
        m_keys->hang = true;
        auto watch = watchTask(m_controller->initializeFor(kAccountant));
        // Until the record is read: not ready, and locked.
        QVERIFY(!m_controller->isReady());
        QVERIFY(m_controller->isLocked());
        m_keys->hang = false;
        m_keys->release();
        settle(watch);
        QVERIFY(m_controller->isReady());
        QVERIFY(m_controller->showsLock());

        // The same accountant again reads nothing.
        const int reads = m_keys->reads;
        bind();
        QCOMPARE(m_keys->reads, reads);
    }

    void bindingWithoutALockOpens()
    {
        bind();
        QVERIFY(m_controller->isReady());
        QVERIFY(!m_controller->isLocked());
        QVERIFY(!m_controller->showsLock());
    }

    // The lock survives a restart of the application: a new process finds the same record.
    void lockSurvivesARestart()
    {
        enableLock();
        const auto entries = m_keys->entries;
        m_controller.reset();
        SecureStore::resetForTesting();
        DeviceIdentityService::resetForTesting();
        m_keys = FakeSecureStorageBackend::install();
        m_keys->entries = entries;
        m_controller = makeController();
        bind();
        QVERIFY(m_controller->showsLock());
        QVERIFY(awaitTask(m_controller->unlockWithPin(kPin)));
    }

    void awayTime_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("awayMs");
        QTest::addColumn<bool>("locks");
        QTest::newRow("60: 59 s away") << true << 60 << 59999 << false;
        QTest::newRow("60: 60 s away") << true << 60 << 60000 << true;
        QTest::newRow("300: 299 s away") << true << 300 << 299000 << false;
        QTest::newRow("900: 900 s away") << true << 900 << 900000 << true;
        QTest::newRow("0: a blink away") << true << 0 << 0 << true;
        QTest::newRow("off: an hour away") << false << 60 << 3600000 << false;
    }
    void awayTime()
    {
        QFETCH(bool, enabled);
        QFETCH(int, timeout);
        QFETCH(int, awayMs);
        QFETCH(bool, locks);
        if (enabled) {
            unlockedInUse(timeout);
        } else {
            bind();
        }
        m_controller->onPaused();
        m_clock->advance(awayMs / 2);
        m_controller->onPaused(); // a later event of the same absence keeps the first time
        m_clock->advance(awayMs - awayMs / 2);
        m_controller->onResumed();
        QCOMPARE(m_controller->isLocked(), locks);
        QVERIFY(!m_controller->backgroundedAt());
    }

    // Time away is the time that passed, not the difference of two wall-clock readings: a
    // clock put back during the absence does not keep the application open, one put forward
    // does not lock it early.
    void awayTimeIgnoresClockCorrections_data()
    {
        QTest::addColumn<int>("awayMs");
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<bool>("locks");
        QTest::newRow("61 s away, clock put back an hour") << 61000 << -3600 << true;
        QTest::newRow("5 s away, clock put forward an hour") << 5000 << 3600 << false;
    }
    void awayTimeIgnoresClockCorrections()
    {
        QFETCH(int, awayMs);
        QFETCH(int, shiftSeconds);
        QFETCH(bool, locks);
        unlockedInUse(60);
        m_controller->onPaused();
        m_clock->setNow(m_clock->nowUtc().addSecs(shiftSeconds));
        m_clock->advance(awayMs);
        m_controller->onResumed();
        QCOMPARE(m_controller->isLocked(), locks);
    }

    // An absence while the lock was off does not count once it is switched on.
    void absenceBeforeEnablingDoesNotCount()
    {
        bind();
        m_controller->onPaused();
        m_clock->advance(600000);
        m_controller->onResumed();
        enableLock(60);
        awaitTask(m_controller->refresh());
        QVERIFY(!m_controller->isLocked());
        m_controller->onPaused();
        m_clock->advance(5000);
        m_controller->onResumed();
        QVERIFY(!m_controller->isLocked());
    }

    void pinUnlockAndRefusal()
    {
        enableLock();
        bind();
        QVERIFY(!awaitTask(m_controller->unlockWithPin("000000")));
        QVERIFY(m_controller->isLocked());
        QCOMPARE(m_controller->state().failedAttempts, 1);
        QVERIFY(awaitTask(m_controller->unlockWithPin(kPin)));
        QVERIFY(!m_controller->isLocked());
        QCOMPARE(m_controller->state().failedAttempts, 0);
        QVERIFY(m_controller->state().enabled);
    }

    void lockNowAndRefresh()
    {
        bind();
        m_controller->lockNow();
        QVERIFY(!m_controller->isLocked()); // no lock, nothing to close
        enableLock();
        awaitTask(m_controller->refresh());
        QVERIFY(!m_controller->isLocked()); // switching it on does not lock by itself
        m_controller->lockNow();
        QVERIFY(m_controller->showsLock());
        awaitTask(m_controller->service().clear(kAccountant));
        awaitTask(m_controller->refresh());
        QVERIFY(!m_controller->isLocked());
    }

    // A record that vanishes under an active lock (deleted from the key store, or looked up
    // under another key) never lets a PIN through.
    void vanishedRecordKeepsTheLockClosed()
    {
        enableLock();
        bind();
        m_keys->entries.remove(kKey);
        QVERIFY(!awaitTask(m_controller->unlockWithPin("999999")));
        QVERIFY(m_controller->showsLock());
        QVERIFY(m_controller->state().requiresOnlineRecovery);
        QVERIFY(!awaitTask(m_controller->unlockWithBiometric()));
        QVERIFY(m_controller->isLocked());
    }

    // A lock state that cannot be read leaves the controller ready and closed, with the
    // reason; once the store answers again, a PIN check reads it first.
    void failedLoadHoldsClosed()
    {
        enableLock();
        m_keys->unavailable = true;
        SecureStore::resetForTesting();
        bind();
        QVERIFY(m_controller->isReady());
        QVERIFY(m_controller->showsLock());
        QVERIFY(m_controller->loadError());
        QVERIFY(m_controller->loadError()->contains("not available"));
        QVERIFY_THROWS_EXCEPTION(SecureStorageUnavailable,
                                 awaitTask(m_controller->unlockWithPin(kPin)));
        QVERIFY(m_controller->isLocked());

        m_keys->unavailable = false;
        SecureStore::resetForTesting();
        QVERIFY(!awaitTask(m_controller->unlockWithPin("000000")));
        QVERIFY(!m_controller->loadError());
        QVERIFY(m_controller->isLocked());
        QVERIFY(awaitTask(m_controller->unlockWithPin(kPin)));
        QVERIFY(!m_controller->isLocked());
    }

    // A bind that finishes after a newer one does not overwrite it.
    void staleLoadIsDropped()
    {
        enableLock();
        m_keys->hang = true;
        auto first = watchTask(m_controller->initializeFor(kAccountant));
        m_keys->hang = false;
        awaitTask(m_controller->initializeFor(std::nullopt));
        m_keys->release();
        settle(first);
        QVERIFY(!m_controller->accountantId());
        QVERIFY(!m_controller->isLocked());
    }
};

QTEST_GUILESS_MAIN(tst_QuorvelLockController)
#include "tst_quorvel_lock_controller.moc"
