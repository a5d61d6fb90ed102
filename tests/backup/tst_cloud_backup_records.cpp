// Backup records and the offline queue: JSON form, the merge with a Drive listing, the
// per-workspace keys with the migration from the older shared key, and working off the queue.
#include "backup/cloud_backup_records.h"

#include "backup/backup_exceptions.h"
#include "net/google_drive_client.h"
#include "support/prefs_clock_fixture.h"
#include "support/task_watch.h"
#include "utils/json_codec.h"

#include <QtTest>

namespace {

CloudBackupMetadata record(const QString &driveId, const QString &ws,
                           const QString &name = QStringLiteral("vandrimel_backup_x.vbk"))
{
    CloudBackupMetadata m;
    m.filename = name;
    m.localFilename = QStringLiteral("local_backup_1.db");
    m.timestamp = QDateTime(QDate(2026, 3, 21), QTime(9, 5, 3, 7), Qt::LocalTime);
    m.fileSize = 1234;
    m.description = QStringLiteral("Manual backup");
    m.encryptionKeyId = QStringLiteral("recovery-password");
    m.deviceId = QStringLiteral("device-1");
    m.dataHash = QStringLiteral("ab12");
    m.googleDriveFileId = driveId;
    m.workspaceId = ws;
    return m;
}

// ws is optional because a missing workspace and an empty one are different inputs; the queue test
// uses both.
PendingBackup pending(const std::optional<QString> &ws, const QString &description)
{
    return PendingBackup{QDateTime(QDate(2026, 3, 21), QTime(8, 0), Qt::LocalTime), false,
                         description, ws};
}

// A coroutine, so the exception reaches whoever awaits the task. made must outlive that task, and
// a failed backup leaves no entry in it.
QCoro::Task<void> makeBackup(QStringList *made, QString description, bool fail)
{
    if (fail)
        throw BackupOperationException(QStringLiteral("Backup failed: upload"));
    made->append(description);
    co_return;
}

} // namespace

class TestCloudBackupRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrefsClockFixture> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<PrefsClockFixture>(); }
    void cleanup() { m_env.reset(); }

    // The text is compared byte for byte, so a changed key order, number form or time format fails
    // here even if the result would still be read back correctly.
    void metadataJsonKeepsKeyOrderAndTypes()
    {
        CloudBackupMetadata m = record("d1", "ws-1");
        // An absent value is written as null; its key is not left out.
        m.deviceId.reset();
        QCOMPARE(
            m.toJson(),
            QByteArray("{\"filename\":\"vandrimel_backup_x.vbk\",\"localFilename\":"
                       "\"local_backup_1.db\",\"timestamp\":\"2026-03-21T09:05:03.007\","
                       "\"fileSize\":1234,\"description\":\"Manual backup\",\"encryptionKeyId\":"
                       "\"recovery-password\",\"isAutomatic\":false,\"deviceId\":null,"
                       "\"dataHash\":\"ab12\",\"googleDriveFileId\":\"d1\",\"workspaceId\":"
                       "\"ws-1\"}"));
        const auto back = CloudBackupMetadata::fromJson(JsonCodec::decodeObject(m.toJson()));
        QCOMPARE(back, m);
        // A time written without a zone suffix is read as local time, so the round trip neither
        // shifts it nor turns it into UTC.
        QCOMPARE(back.timestamp.timeSpec(), Qt::LocalTime);

        CloudBackupMetadata utc = m;
        // UTC times carry a Z, and the milliseconds are written even when they are zero.
        utc.timestamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QVERIFY(utc.toJson().contains("\"timestamp\":\"2026-01-02T03:04:05.000Z\""));

        // Microseconds that are not zero survive a read and a write, in both kinds of record.
        QVariantMap read = JsonCodec::decodeObject(m.toJson());
        // QDateTime holds milliseconds only, so the last three digits, 456, would be lost if a
        // record kept nothing but the QDateTime.
        read.insert("timestamp", "2026-01-02T03:04:05.123456Z");
        QVERIFY(CloudBackupMetadata::fromJson(read).toJson().contains(
            "\"timestamp\":\"2026-01-02T03:04:05.123456Z\""));
        // With microseconds of 000 after the milliseconds the short form is written: .123000
        // becomes .123.
        read.insert("timestamp", "2026-01-02T03:04:05.123000Z");
        QVERIFY(CloudBackupMetadata::fromJson(read).toJson().contains(
            "\"timestamp\":\"2026-01-02T03:04:05.123Z\""));
        // Here the milliseconds are zero and only the last microsecond digit is set, so all six
        // digits must still be written. The missing Z stays missing.
        const QVariantMap pending{{"timestamp", "2026-01-02T03:04:05.000001"}, {"isAutomatic", true}};
        QVERIFY(PendingBackup::fromJson(pending).toJson().contains(
            "\"timestamp\":\"2026-01-02T03:04:05.000001\""));
    }

    // An absent key takes a default, but a key that is present with the wrong type is refused, so
    // damaged data is not mistaken for an empty record.
    void metadataReadDefaultsAndRefusesWrongTypes()
    {
        const auto empty = CloudBackupMetadata::fromJson({});
        QCOMPARE(empty.filename, QString());
        QCOMPARE(empty.fileSize, 0);
        QVERIFY(!empty.googleDriveFileId);
        // A record without a time gets the current one from the fixture's clock, in local time;
        // the comparison needs that clock to stand still.
        QCOMPARE(empty.timestamp, m_env->clock().nowUtc().toLocalTime());
        // No value is converted to fit: the text "12" is not a size, 1 is not a boolean, and a
        // time that cannot be read does not fall back to now.
        for (const char *bad : {"{\"fileSize\":\"12\"}", "{\"isAutomatic\":1}", "{\"filename\":5}",
                                "{\"timestamp\":\"yesterday\"}", "{\"dataHash\":[]}"}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     CloudBackupMetadata::fromJson(JsonCodec::decodeObject(bad)));
        }
        const auto queued =
            PendingBackup::fromJson(JsonCodec::decodeObject("{\"description\":\"x\"}"));
        QCOMPARE(queued.isAutomatic, false);
        QVERIFY(!queued.workspaceId);
        QCOMPARE(pending("ws", "d").toJson(),
                 QByteArray("{\"timestamp\":\"2026-03-21T08:00:00.000\",\"isAutomatic\":false,"
                            "\"description\":\"d\",\"workspaceId\":\"ws\"}"));
    }

    void listedFilesBecomeRecordsAndMergeWithSaved()
    {
        DriveFileRecord automatic;
        automatic.id = "d1";
        automatic.name = "vandrimel_backup_new.vbk";
        // The listing gives sizes as text: "2048" becomes 2048, whereas the "12x" of the second
        // file is not a number and ends as 0.
        automatic.size = "2048";
        automatic.createdTime = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
        automatic.description = "Automatic backup";
        // A file with no name, time or description; the record made from it must still have usable
        // names.
        DriveFileRecord bare;
        bare.id = "d9";
        bare.size = "12x";
        const auto a = CloudBackupRecords::fromDriveFile(automatic);
        QCOMPARE(a.localFilename, QStringLiteral("local_vandrimel_backup_new.vbk"));
        QCOMPARE(a.fileSize, 2048);
        QVERIFY(a.isAutomatic);
        // The listing says nothing about the encryption key, so the field stays empty until a
        // saved record fills it in the merge below.
        QCOMPARE(a.encryptionKeyId, QString());
        const auto b = CloudBackupRecords::fromDriveFile(bare);
        QCOMPARE(b.filename, QStringLiteral("unknown"));
        QCOMPARE(b.localFilename, QStringLiteral("local_backup"));
        QCOMPARE(b.fileSize, 0);
        QVERIFY(!b.isAutomatic);

        // Two saved records share d1 to show which one counts, and one names a file that the
        // listing lacks.
        const QList<CloudBackupMetadata> saved{record("d1", "ws-old"), record("d1", "ws-1"),
                                               record("gone", "ws-1")};
        // The listing decides which records exist: "gone" is dropped, and d9 is kept though it was
        // never saved. For d1 the result mixes both sources, matched by the Drive file id.
        const auto merged = CloudBackupMetadata::merge({a, b}, saved);
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.at(0).filename, a.filename); // the listing's name, size, time
        QCOMPARE(merged.at(0).fileSize, 2048);
        QCOMPARE(merged.at(0).timestamp, a.timestamp);
        QCOMPARE(merged.at(0).dataHash, std::optional<QString>("ab12"));    // this device's hash
        QCOMPARE(merged.at(0).workspaceId, std::optional<QString>("ws-1")); // the last saved wins
        // Empty in the listing's record, so the saved value has to survive the merge; without it
        // the link to the recovery password would be lost.
        QCOMPARE(merged.at(0).encryptionKeyId, QStringLiteral("recovery-password"));
        // With no saved record to draw on, the listing's record passes through unchanged.
        QCOMPARE(merged.at(1), b);
    }

    void recordsLivePerWorkspaceAndMigrateFromTheSharedKey()
    {
        PreferenceStore &prefs = m_env->prefs();
        // The shared list holds records of two workspaces with a bare 7 between them; the number
        // is skipped and does not spoil the records around it.
        prefs.setValue(CloudBackupRecords::legacyMetadataKey(),
                       QString::fromUtf8("[" + record("a", "ws-1").toJson() + ",7," +
                                         record("b", "ws-2").toJson() + "]"));
        CloudBackupRecords records;
        const QString key1 = CloudBackupRecords::metadataKeyForWorkspace("ws-1");
        // The key is pinned as a literal, because records already stored under it would no longer
        // be found if it were built differently.
        QCOMPARE(key1, QStringLiteral("cloud_backup_metadata_v2_d3MtMQ"));
        QCOMPARE(records.readBackupMetadata("ws-1").size(), 1);
        QVERIFY(prefs.contains(key1)); // copied on the first read
        QVERIFY(prefs.contains(CloudBackupRecords::legacyMetadataKey())); // never removed
        // ws-2 is read after ws-1 has migrated, and still finds its record because the shared key
        // was left in place.
        QCOMPARE(records.readBackupMetadata("ws-2").at(0).googleDriveFileId,
                 std::optional<QString>("b"));
        QVERIFY(records.readBackupMetadata("ws-3").isEmpty());
        // A workspace with nothing to migrate gets no key of its own; reading alone leaves no
        // empty entry behind.
        QVERIFY(!prefs.contains(CloudBackupRecords::metadataKeyForWorkspace("ws-3")));

        // A save replaces the record with the same Drive file identifier.
        records.loadBackupMetadata("ws-1");
        // Has the same Drive id "a" as the migrated record, so it takes that record's place at
        // index 0, while "c" is added: two records, not three.
        CloudBackupMetadata newer = record("a", "ws-1", "renamed.vbk");
        records.saveCloudBackupMetadata(newer);
        records.saveCloudBackupMetadata(record("c", "ws-1"));
        // A new instance has no list in memory, so what it returns was read from the preferences.
        CloudBackupRecords again;
        const auto saved = again.readBackupMetadata("ws-1");
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0).filename, QStringLiteral("renamed.vbk"));

        // An empty workspace id is refused just like a missing one, since either would leave the
        // record without a key to live under.
        CloudBackupMetadata orphan = record("z", "");
        QVERIFY_THROWS_EXCEPTION(BackupOperationException, records.saveCloudBackupMetadata(orphan));
        orphan.workspaceId.reset();
        // Caught by hand because the message itself is checked, which the macro above does not do.
        try {
            records.saveCloudBackupMetadata(orphan);
            QFAIL("saved without a workspace");
        } catch (const BackupOperationException &e) {
            QCOMPARE(e.toString(),
                     QStringLiteral("BackupOperationException: Backup workspace is missing."));
        }

        // A damaged value under the workspace's own key fails the read; a damaged shared key
        // is ignored.
        prefs.setValue(key1, QStringLiteral("{broken"));
        // Throwing keeps damage distinct from a workspace that has no backups; an empty list would
        // look the same for both.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, records.readBackupMetadata("ws-1"));
        prefs.setValue(CloudBackupRecords::legacyMetadataKey(), QStringLiteral("{broken"));
        // ws-4 has no key of its own, so its read does reach the damaged shared list and gets
        // nothing from it.
        QVERIFY(records.readBackupMetadata("ws-4").isEmpty());
    }

    // One entry of the wrong type is enough to give up the whole queue, and its key is removed
    // too, so the next load does not meet the same damage.
    void damagedQueueIsDiscardedNotFatal()
    {
        m_env->prefs().setValue(CloudBackupRecords::offlineQueueKey(),
                                QStringLiteral("[{\"isAutomatic\":\"yes\"}]"));
        CloudBackupRecords records;
        // Must be registered before the load. It also acts as a check, since QtTest fails the test
        // if the expected warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Discarding an unreadable offline backup queue"));
        records.loadOfflineQueue();
        QVERIFY(records.offlineQueue.isEmpty());
        QVERIFY(!m_env->prefs().contains(CloudBackupRecords::offlineQueueKey()));

        // A sound queue loads and survives a save.
        records.offlineQueue = {pending("ws-1", "a"), pending(std::nullopt, "b")};
        records.saveOfflineQueue();
        // Loads through a second instance, so the comparison covers the stored form, including the
        // entry whose workspace is missing.
        CloudBackupRecords reloaded;
        reloaded.loadOfflineQueue();
        QCOMPARE(reloaded.offlineQueue, records.offlineQueue);
    }

    void queueIsWorkedOffForTheCurrentWorkspace()
    {
        // The current workspace is taken from the id in this stored accountant, so only entries of
        // ws-1 are due.
        m_env->prefs().setValue(QStringLiteral("accountant"), QStringLiteral("{\"id\":\"ws-1\"}"));
        CloudBackupRecords records;
        // Covers each case once around the two due entries: another workspace, none, and an empty
        // one. The two without a usable workspace are removed, as no later run could claim them.
        records.offlineQueue = {pending("ws-2", "other"), pending(std::nullopt, "orphan"),
                                pending("ws-1", "first"), pending(QString(), "blank"),
                                pending("ws-1", "second")};
        QStringList made;
        bool failNext = false;
        // Captures failNext by reference, so the same maker can be made to fail later by changing
        // the variable.
        auto maker = [&](const PendingBackup &p) {
            return makeBackup(&made, p.description.value_or(QString()), failNext);
        };
        awaitTask(records.processOfflineQueue([] { return true; }, maker));
        QCOMPARE(made, (QStringList{"first", "second"}));
        QCOMPARE(records.offlineQueue.size(), 1); // other workspaces stay queued
        QCOMPARE(records.offlineQueue.at(0).description, std::optional<QString>("other"));
        // The stored queue must match the one in memory, or finished backups would be made again
        // after a restart.
        CloudBackupRecords stored;
        stored.loadOfflineQueue();
        QCOMPARE(stored.offlineQueue, records.offlineQueue);

        // A failing entry goes back to the front and stops the run.
        records.offlineQueue = {pending("ws-2", "other"), pending("ws-1", "third"),
                                pending("ws-1", "fourth")};
        // "third" is taken out, fails and is put back in front of "other"; "fourth" is never
        // tried. All three entries remain, so the next run starts with the one that failed.
        failNext = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A queued backup failed"));
        awaitTask(records.processOfflineQueue([] { return true; }, maker));
        QCOMPARE(records.offlineQueue.at(0).description, std::optional<QString>("third"));
        QCOMPARE(records.offlineQueue.size(), 3);

        // Nothing happens while Drive is not connected.
        failNext = false;
        // The maker would succeed now, so an unchanged count of three shows that the connection
        // check alone held the run back.
        awaitTask(records.processOfflineQueue([] { return false; }, maker));
        QCOMPARE(records.offlineQueue.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCloudBackupRecords)
#include "tst_cloud_backup_records.moc"
