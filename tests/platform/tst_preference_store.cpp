/*
 * Checks that preferences survive on disk and that a damaged preference file is preserved before
 * it is overwritten. Each test works in its own temporary directory and lets one store go out of
 * scope before another opens the same path, so the values read back come from the file. In the
 * damage test the file check runs before a store touches the path, because the store's write
 * replaces the bytes that the copy must hold.
 */
#include "platform/preference_file_check.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_PreferenceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void survivesReopenAndKeepsKeysVerbatim()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.ini");
        {
            PreferenceStore store(path);
            store.setValue("userType", "accountant");
            store.setValue("offline_device_identity_account_v1_ab", "x");
            store.setValue("theme_preference", 2);
            store.sync();
        }
        PreferenceStore reopened(path);
        QCOMPARE(reopened.string("userType"), QString("accountant"));
        QCOMPARE(reopened.value("theme_preference").toInt(), 2);
        QVERIFY(reopened.keys().contains("offline_device_identity_account_v1_ab"));
        // Null is stricter than empty: a stored empty string could not be mistaken for a missing
        // key here.
        QVERIFY(reopened.string("missing").isNull());
        reopened.remove("userType");
        QVERIFY(!reopened.contains("userType"));
    }

    // Bytes that are no settings file: the start says so and keeps the damaged bytes in a copy
    // beside the file, which the store's next write (replacing the file) leaves alone.
    void aDamagedFileIsKeptBesideIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.ini");
        QCOMPARE(PreferenceFileCheck::keepCopyIfDamaged(path).damaged, false); // no file yet
        QByteArray damaged("[General]\nuserType=accountant\n");
        // The step 37 is odd, so the first 256 rounds yield each byte value once (11, 48, 85 and
        // so on), zero and line breaks included.
        for (int i = 0; i < 400; ++i)
            damaged.append(char((i * 37 + 11) % 256));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        const PreferenceFileCheck::Result check = PreferenceFileCheck::keepCopyIfDamaged(path);
        QVERIFY(check.damaged);
        QCOMPARE(QFileInfo(check.copyPath).absolutePath(), QFileInfo(path).absolutePath());
        {
            PreferenceStore store(path);
            store.setValue("theme_preference", 1);
            store.sync();
        }
        QFile copy(check.copyPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);

        // Written afresh, the file is sound and keeps what the store wrote.
        QCOMPARE(PreferenceFileCheck::keepCopyIfDamaged(path).damaged, false);
        QCOMPARE(PreferenceStore(path).value("theme_preference").toInt(), 1);
        // Still one copy after three checks: neither the one on the absent file nor the one on the
        // rewritten file added another.
        QCOMPARE(QDir(dir.path()).entryList({"prefs.ini.damaged-*"}).size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_PreferenceStore)
#include "tst_preference_store.moc"
