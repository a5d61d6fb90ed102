#include "platform/preference_store.h"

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
        QVERIFY(reopened.string("missing").isNull());
        reopened.remove("userType");
        QVERIFY(!reopened.contains("userType"));
    }
};

QTEST_GUILESS_MAIN(tst_PreferenceStore)
#include "tst_preference_store.moc"
