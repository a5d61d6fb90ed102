/*
 * Checks how the device identifier is chosen, stored and replaced. A test seeds the preference
 * file and a fake key store, asks the service for an identifier, then compares the answer with
 * what both places hold. The service and the secure store keep state for the whole process, so
 * init() and cleanup() reset them around a test, and restart() drops the same state midway while
 * the stored data stays. Tests that need a load caught halfway make the fake key store hang, then
 * release it or move a fake clock.
 */
#include "local/device_identity_service.h"

#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/fake_secure_storage_backend.h"
#include "support/task_watch.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The same name serves as the key in the preference file and in the key store, while kActive is
// looked up in the preferences alone.
const QString kInstallation = QStringLiteral("offline_device_identity_v1");
const QString kActive = QStringLiteral("offline_device_identity_active_v1");
// Both samples are 40 characters long and so can never pass looksFresh(), which wants 64. B also
// mixes capitals, an underscore, a hyphen and digits, to show that these characters are accepted.
const QString kValidA = QString(40, QLatin1Char('a'));
const QString kValidB = QStringLiteral("B_b-") + QString(36, QLatin1Char('7'));

// A generated identifier is 64 lower-case hex digits. No value seeded by these tests has that
// form, so a match means the service made a new one.
bool looksFresh(const QString &id)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(id).hasMatch();
}
} // namespace

class tst_DeviceIdentityService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;
    // Holds the entries, counters and fault switches of the fake backend. restart() leaves it
    // alone, so the entries outlive the SecureStore instance.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keyStore;
    QString m_prefsPath;
    int m_run = 0;

    // A new process: nothing in memory, the same preference file and key store.
    void restart()
    {
        // The service and the secure store are dropped first, then the preferences are synced so
        // that the new store finds them. The assignment destroys the old store, so setInstance()
        // has to follow before anything uses the preferences.
        DeviceIdentityService::resetForTesting();
        SecureStore::resetForTesting();
        m_prefs->sync();
        m_prefs = std::make_unique<PreferenceStore>(m_prefsPath);
        PreferenceStore::setInstance(m_prefs.get());
    }

    // Gives the active account's identifier once there is one, otherwise that of the installation.
    QString deviceId() { return awaitTask(DeviceIdentityService::getDeviceId()); }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A new file per test: QSettings caches files by path within the process.
        m_prefsPath = m_dir.filePath(QStringLiteral("prefs%1.ini").arg(++m_run));
        m_prefs = std::make_unique<PreferenceStore>(m_prefsPath);
        PreferenceStore::setInstance(m_prefs.get());
        m_keyStore = FakeSecureStorageBackend::install();
        DeviceIdentityService::resetForTesting();
    }

    void cleanup()
    {
        // The fake clock is a local of its test and is already gone here. A failed check leaves a
        // test early, so the pointer is cleared in this place, which runs either way.
        Clock::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
        SecureStore::resetForTesting();
        SecureStore::setBackendFactory(nullptr);
        DeviceIdentityService::resetForTesting();
    }

    void newInstallationKeepsOneIdentifierInBothPlaces()
    {
        const QString id = deviceId();
        QVERIFY(looksFresh(id));
        // The first request writes the identifier to both places but sets no active one, since no
        // account is involved yet.
        QCOMPARE(m_prefs->string(kInstallation), id);
        QCOMPARE(m_keyStore->entries.value(kInstallation), id);
        QVERIFY(!m_prefs->contains(kActive));
        QCOMPARE(deviceId(), id);

        restart();
        QCOMPARE(deviceId(), id);
    }

    // Both copies are valid but differ, so the test shows which one has priority and that the
    // other is brought into line.
    void secureCopyWinsAndIsWrittenOverThePreference()
    {
        m_prefs->setValue(kInstallation, kValidA);
        m_keyStore->entries.insert(kInstallation, kValidB);
        QCOMPARE(deviceId(), kValidB);
        QCOMPARE(m_prefs->string(kInstallation), kValidB);
    }

    // The key store's entry is too short and contains a blank. It must neither win over the valid
    // preference nor stay in place.
    void validPreferenceCopyIsSavedToTheKeyStore()
    {
        m_prefs->setValue(kInstallation, kValidA);
        m_keyStore->entries.insert(kInstallation, QStringLiteral("too short"));
        QCOMPARE(deviceId(), kValidA);
        QCOMPARE(m_keyStore->entries.value(kInstallation), kValidA);
    }

    void invalidStoredValuesCountAsAbsent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("31 characters") << QString(31, QLatin1Char('a'));
        QTest::newRow("contains a blank") << QString(20, QLatin1Char('a')) + " " + QString(20, 'b');
        QTest::newRow("other character") << QString(40, QLatin1Char('a')) + ".";
        QTest::newRow("257 characters") << QString(257, QLatin1Char('a'));
        // A line break would end up in the device header of every request.
        QTest::newRow("trailing line break") << QString(40, QLatin1Char('a')) + "\n";
    }

    // The same bad value sits in all three places. A fresh result shows that the active entry is
    // checked too, and not only the two installation copies.
    void invalidStoredValuesCountAsAbsent()
    {
        QFETCH(QString, stored);
        m_prefs->setValue(kInstallation, stored);
        m_prefs->setValue(kActive, stored);
        m_keyStore->entries.insert(kInstallation, stored);
        const QString id = deviceId();
        QVERIFY(looksFresh(id));
        QCOMPARE(m_prefs->string(kInstallation), id);
        QCOMPARE(m_keyStore->entries.value(kInstallation), id);
    }

    void failingKeyStoreFallsBackToThePreference_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("preferenceValid");
        QTest::newRow("unavailable, preference copy") << "unavailable" << true;
        QTest::newRow("unavailable, nothing stored") << "unavailable" << false;
        QTest::newRow("probe hangs, nothing stored") << "probe hangs" << false;
        QTest::newRow("read hangs, preference copy") << "read hangs" << true;
        QTest::newRow("write fails, nothing stored") << "write fails" << false;
    }

    // Whatever fails in the key store, the caller still gets an identifier: the valid preference
    // copy if there is one, otherwise a fresh one kept in the preferences alone.
    void failingKeyStoreFallsBackToThePreference()
    {
        QFETCH(QString, failure);
        QFETCH(bool, preferenceValid);
        FakeClock clock;
        Clock::setInstance(&clock);
        if (preferenceValid)
            m_prefs->setValue(kInstallation, kValidA);
        if (failure == "unavailable") {
            m_keyStore->unavailable = true;
        } else if (failure == "probe hangs") {
            m_keyStore->hang = true;
        } else if (failure == "read hangs") {
            // Getting the instance first lets the store's probe succeed, so the hang set next
            // meets the identifier's read instead of the probe.
            QVERIFY(awaitTask(SecureStore::instance())->available());
            m_keyStore->hang = true;
        } else {
            // Here too the probe has to pass first, so that the failing write is the identifier's
            // own.
            QVERIFY(awaitTask(SecureStore::instance())->available());
            m_keyStore->writeFails = true;
        }

        auto pending = watchTask(DeviceIdentityService::getDeviceId());
        // Lets the load reach the hanging call before the clock moves. The hang is never released
        // in this test, so the load can end only by giving up on it.
        QCoreApplication::processEvents();
        clock.advance(8000);
        settle(pending);
        const QString id = pending->get();
        if (preferenceValid) {
            QCOMPARE(id, kValidA);
        } else {
            QVERIFY(looksFresh(id));
            QCOMPARE(m_prefs->string(kInstallation), id);
        }
        QVERIFY(!m_keyStore->entries.contains(kInstallation));
    }

    // The probe is done beforehand and accounts for one read and one write. Two separate loads
    // would read the identifier twice and bring the reads to 3 instead of 2.
    void concurrentCallersJoinOneLoad()
    {
        QVERIFY(awaitTask(SecureStore::instance())->available());
        m_keyStore->hang = true;
        auto first = watchTask(DeviceIdentityService::getDeviceId());
        auto second = watchTask(DeviceIdentityService::getDeviceId());
        QCoreApplication::processEvents();
        // Both calls must still be waiting here, otherwise the second would not have met a load in
        // progress.
        QVERIFY(!first->done && !second->done);
        m_keyStore->hang = false;
        m_keyStore->release();
        settle(first);
        settle(second);
        QCOMPARE(first->get(), second->get());
        QCOMPARE(m_keyStore->writes, 1 + 1); // the probe's and the identifier's
        QCOMPARE(m_keyStore->reads, 1 + 1);
    }

    // The key is a fixed prefix and the SHA-256 of the cleaned account name in hex, so the name
    // itself does not appear in the preference file.
    void accountKeyIgnoresBlanksAndLetterCase()
    {
        const QString key = DeviceIdentityService::accountKey(QStringLiteral("0700123456"));
        QCOMPARE(key,
                 QStringLiteral("offline_device_identity_account_v1_") +
                     QCryptographicHash::hash("0700123456", QCryptographicHash::Sha256).toHex());
        QCOMPARE(DeviceIdentityService::accountKey(QStringLiteral("0700123456 ")), key);
        QCOMPARE(DeviceIdentityService::accountKey(QStringLiteral("Ahmad@Shop")),
                 DeviceIdentityService::accountKey(QStringLiteral("ahmad@shop")));
        QVERIFY(DeviceIdentityService::accountKey("0700123457") != key);
    }

    // An account without an identifier of its own takes over the installation's, and asking for it
    // also makes it the active one.
    void accountIdentifierStartsFromTheInstallationsAndBecomesActive()
    {
        m_prefs->setValue(kInstallation, kValidA);
        const QString account = QStringLiteral("0700123456");
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceIdForAccount(account)), kValidA);
        QCOMPARE(m_prefs->string(DeviceIdentityService::accountKey(account)), kValidA);
        QCOMPARE(m_prefs->string(kActive), kValidA);
        QCOMPARE(deviceId(), kValidA);
    }

    // Rotation replaces the account's and the active identifier but leaves both installation
    // copies alone. The trailing blank in the second request leads to the same account key.
    void rotationSticksAcrossRestartsAndKeepsTheInstallationIdentifier()
    {
        const QString installation = deviceId();
        const QString account = QStringLiteral("0700123456");
        const QString rotated = awaitTask(DeviceIdentityService::rotateDeviceIdForAccount(account));
        QVERIFY(looksFresh(rotated));
        QVERIFY(rotated != installation);
        QCOMPARE(deviceId(), rotated);
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceIdForAccount(account + " ")), rotated);

        restart();
        QCOMPARE(deviceId(), rotated);
        QCOMPARE(m_prefs->string(kInstallation), installation);
        QCOMPARE(m_keyStore->entries.value(kInstallation), installation);
    }

    // The second account was never rotated, so it falls back to the installation's identifier and
    // makes that active. Returning to the first account brings its rotated one back, which shows
    // that identifiers are kept per account.
    void activeIdentifierFollowsTheLastSignIn()
    {
        const QString installation = deviceId();
        const QString first = QStringLiteral("0700000001");
        const QString second = QStringLiteral("0700000002");
        const QString firstId = awaitTask(DeviceIdentityService::rotateDeviceIdForAccount(first));
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceIdForAccount(second)), installation);
        QCOMPARE(deviceId(), installation);
        QCOMPARE(awaitTask(DeviceIdentityService::getDeviceIdForAccount(first)), firstId);
        QCOMPARE(deviceId(), firstId);
        restart();
        QCOMPARE(deviceId(), firstId);
    }

    // The load starts before the rotation and ends after it. It must answer with the identifier
    // active at its end, not with the installation's that it went to fetch.
    void accountChangeDuringALoadIsNotUndoneByIt()
    {
        QVERIFY(awaitTask(SecureStore::instance())->available());
        m_keyStore->hang = true;
        auto loading = watchTask(DeviceIdentityService::getDeviceId());
        const QString rotated =
            awaitTask(DeviceIdentityService::rotateDeviceIdForAccount("0700123456"));
        m_keyStore->hang = false;
        m_keyStore->release();
        settle(loading);
        QCOMPARE(loading->get(), rotated);
        QCOMPARE(deviceId(), rotated);
    }
};

QTEST_GUILESS_MAIN(tst_DeviceIdentityService)
#include "tst_device_identity_service.moc"
