/*
 * Checks how a stored sync status is read, changed and kept. A value goes in through fromJson and
 * is judged by what toJson writes back, so reading and writing are tested together: bad values
 * fall back or are clamped instead of throwing. Changes made with copyWith follow the same limit
 * for a negative count. The last test puts statuses through the consent repository, which finds
 * its storage in the PreferenceStore instance set for the test; that pointer has to be set before
 * the repository is used and cleared before the store goes away.
 */
#include "support/json_key_order.h"
#include "models/sync_v2_status.h"
#include "platform/preference_store.h"
#include "repositories/sync_v2_consent_repository.h"
#include "utils/json_codec.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <stdexcept>

// The stored encrypted-sync status: lenient reading, normalisation and the consent store.
class tst_SyncV2Status : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsStoredFields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // An invalid variant here means that the written key must be absent or null.
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("state exact") << "state" << QVariant("paused") << QVariant("paused");
        QTest::newRow("state wrong case") << "state" << QVariant("Enabled") << QVariant("offlineOnly");
        QTest::newRow("state number") << "state" << QVariant(2) << QVariant("offlineOnly");
        QTest::newRow("count text") << "pendingCount" << QVariant("12") << QVariant(12);
        QTest::newRow("count negative") << "pendingCount" << QVariant(-3) << QVariant(0);
        // 5000000000 does not fit in 32 bits; it must stop at 2147483647 instead of wrapping round
        // to 705032704.
        QTest::newRow("count above range")
            << "failedCount" << QVariant(qlonglong(5000000000)) << QVariant(2147483647);
        // Too long even for 64 bits, yet still a number, so it stops at the same limit while x1
        // below gives 0.
        QTest::newRow("count huge text")
            << "conflictCount" << QVariant("99999999999999999999") << QVariant(2147483647);
        QTest::newRow("count unreadable") << "approvedDeviceCount" << QVariant("x1") << QVariant(0);
        QTest::newRow("progress text") << "uploadProgress" << QVariant("0.25") << QVariant(0.25);
        QTest::newRow("progress above one") << "uploadProgress" << QVariant(7) << QVariant(1.0);
        QTest::newRow("progress unreadable") << "downloadProgress" << QVariant("abc") << QVariant(0.0);
        // Order comparisons with NaN are false, so limits of 0 and 1 alone need not catch it.
        QTest::newRow("progress nan")
            << "downloadProgress" << QVariant(std::numeric_limits<double>::quiet_NaN())
            << QVariant(0.0);
        QTest::newRow("failure blank") << "failureCode" << QVariant("  ") << QVariant();
        QTest::newRow("failure trimmed") << "failureCode" << QVariant(" x ") << QVariant("x");
        QTest::newRow("kit true") << "recoveryKitConfirmed" << QVariant(true) << QVariant(true);
        QTest::newRow("kit text") << "recoveryKitConfirmed" << QVariant("true") << QVariant(false);
        // 10:30 at +04:30 is 06:00 UTC, and the written form has milliseconds and a Z.
        QTest::newRow("time with offset")
            << "retryAt" << QVariant("2026-03-21T10:30:00+04:30") << QVariant("2026-03-21T06:00:00.000Z");
        QTest::newRow("time unparsable") << "lastSuccessfulSync" << QVariant("soon") << QVariant();
    }

    void readsStoredFields()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        const SyncV2Status status = SyncV2Status::fromJson({{key, stored}});
        const QVariant written = status.toJson().value(key);
        // Reals are compared as numbers; the rest as text, so a count of 12 matches as "12" and a
        // flag as "true".
        if (!expected.isValid())
            QVERIFY2(!written.isValid() || written.isNull(), qPrintable(written.toString()));
        else if (expected.typeId() == QMetaType::Double)
            QCOMPARE(written.toDouble(), expected.toDouble());
        else
            QCOMPARE(written.toString(), expected.toString());
    }

    void copyWithClearsWin()
    {
        const SyncV2Status base = SyncV2Status::fromJson(
            {{"state", "error"}, {"failureCode", "enable_failed"}, {"retryAt", "2026-01-01T00:00:00Z"}});
        SyncV2Status::Changes c;
        c.failureCode = "x";
        // Both a new code and its clear flag are set; the result must have no code, and state,
        // which is not in the changes, stays error.
        c.clearFailure = true;
        c.clearRetryAt = true;
        c.pendingCount = -5;
        const SyncV2Status changed = base.copyWith(c);
        QVERIFY(!changed.failureCode());
        QVERIFY(!changed.retryAt());
        QCOMPARE(changed.pendingCount(), 0);
        QCOMPARE(changed.state(), SyncV2ConsentState::error);
        QCOMPARE(SyncV2Status::fromJson(changed.toJson()), changed);
        // The stored form's keys in its order.
        const QStringList keys{"version",       "state",          "lastSuccessfulSync",
                               "pendingCount",  "failedCount",    "conflictCount",
                               "uploadProgress", "downloadProgress", "approvedDeviceCount",
                               "recoveryKitConfirmed", "failureCode", "retryAt"};
        // keys() shows the record's order and written() the order in the JSON text; a map sorted
        // by name would start with approvedDeviceCount.
        QCOMPARE(changed.toJson().keys(), keys);
        QCOMPARE(JsonKeyOrder::written(changed.toJson()), keys);
    }

    void consentStoreKeysByHashedTrimmedId()
    {
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.ini"));
        PreferenceStore::setInstance(&prefs);
        SharedPreferencesSyncV2ConsentRepository repo;

        const QString key = SharedPreferencesSyncV2ConsentRepository::keyFor(" ws-1 ");
        QCOMPARE(key, SharedPreferencesSyncV2ConsentRepository::keyFor("ws-1"));
        QCOMPARE(key, QString("device_local.e2ee_sync_v2.status.") +
                          QString::fromLatin1(QCryptographicHash::hash("ws-1", QCryptographicHash::Sha256).toHex()));
        QVERIFY(!key.contains("ws-1"));

        QCOMPARE(repo.read("ws-1"), SyncV2Status());
        SyncV2Status::Changes c;
        c.state = SyncV2ConsentState::error;
        c.pendingCount = 4;
        c.failureCode = "setup_interrupted";
        const SyncV2Status status = SyncV2Status().copyWith(c);
        // Written with a blank in front and read with one behind: both trim to the same key.
        repo.write(" ws-1", status);
        QCOMPARE(repo.read("ws-1 "), status);
        QCOMPARE(JsonCodec::decodeObject(prefs.string(key).toUtf8()).value("version").toInt(), 1);

        // Well-formed JSON, but a list and not an object; it reads as the default status, as the
        // broken text below does.
        prefs.setValue(key, "[1]");
        QCOMPARE(repo.read("ws-1"), SyncV2Status());
        prefs.setValue(key, "{broken");
        QCOMPARE(repo.read("ws-1"), SyncV2Status());

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, repo.read("  "));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, repo.write("", status));
        // prefs and dir die when this function returns, so the global pointer is taken back first.
        PreferenceStore::setInstance(nullptr);
    }
};

QTEST_MAIN(tst_SyncV2Status)
#include "tst_sync_v2_status.moc"
