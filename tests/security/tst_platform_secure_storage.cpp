// Runs the production key-store backend against a real Secret Service. The wrapper
// tests/support/run_with_keyring.sh gives it a private session bus and an unlocked,
// throw-away gnome-keyring in a temporary home; without that the test skips, so it can
// never reach a developer's own keyring.
#include "security/platform_secure_storage_backend.h"
#include "security/secure_store.h"
#include "support/task_watch.h"

#include <QStandardPaths>
#include <QTest>

class tst_PlatformSecureStorage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QByteArray skip = qgetenv("VANDRIMEL_KEYRING_SKIP");
        if (!skip.isEmpty())
            QSKIP(skip.constData());
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
            !qEnvironmentVariableIsSet("VANDRIMEL_KEYRING_SESSION")) {
            QSKIP("not inside the private keyring session of run_with_keyring.sh");
        }
    }

    void backendWritesReadsAndDeletesASecret()
    {
        PlatformSecureStorageBackend backend(QStringLiteral("VandriMelTest"));
        QVERIFY(awaitTask(backend.probeAvailable()));

        const QString key = QStringLiteral("test_secret");
        const QString secret = QStringLiteral("s3cr3t رمز");
        QCOMPARE(awaitTask(backend.read(key)), std::optional<QString>{});
        awaitTask(backend.write(key, secret));
        QCOMPARE(awaitTask(backend.read(key)), std::optional<QString>(secret));
        awaitTask(backend.write(key, QStringLiteral("replaced")));
        QCOMPARE(awaitTask(backend.read(key)), std::optional<QString>(u"replaced"_qs));
        awaitTask(backend.remove(key));
        QCOMPARE(awaitTask(backend.read(key)), std::optional<QString>{});
        // Deleting what is not there is not an error.
        awaitTask(backend.remove(key));
    }

    void storeOverTheKeyStoreIsAvailable()
    {
        SecureStore::resetForTesting();
        SecureStore::setBackendFactory(nullptr);
        SecureStore *store = awaitTask(SecureStore::instance());
        QVERIFY(store->available());
        awaitTask(store->write(QStringLiteral("token"), QStringLiteral("abc")));
        QCOMPARE(awaitTask(store->read(QStringLiteral("token"))),
                 std::optional<QString>(u"abc"_qs));
        awaitTask(store->remove(QStringLiteral("token")));
        QCOMPARE(awaitTask(store->read(QStringLiteral("token"))), std::optional<QString>{});
        // The probe cleaned up after itself.
        PlatformSecureStorageBackend backend;
        QCOMPARE(awaitTask(backend.read(QStringLiteral("_ss_probe"))), std::optional<QString>{});
    }
};

QTEST_GUILESS_MAIN(tst_PlatformSecureStorage)
#include "tst_platform_secure_storage.moc"
