/*
 * Checks which stored enrolment records are accepted and what reading, clearing and erasing leave
 * behind. The tests start from one valid record and change a field or add a key, then either parse
 * it directly or plant it in a temporary preference file together with two entries in a fake
 * secure store. Both stores are installed process-wide before each test, because the repository
 * and the production service find them that way. Cleanup has to uninstall them before the
 * preference store is destroyed.
 */
#include "models/e2ee_client_access.h"
#include "models/sync_v2_wire.h"
#include "platform/preference_store.h"
#include "repositories/e2ee_client_enrollment_repository.h"
#include "security/secure_store.h"
#include "support/fake_secure_storage_backend.h"
#include "support/json_key_order.h"
#include "support/task_watch.h"
#include "sync/e2ee_client_access_service.h"
#include "utils/format_exception.h"
#include "utils/json_codec.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The version digit is the 4 that opens the third group. The table below swaps it for 0 and for 9,
// and both are refused.
const QString kPrincipal = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
// Sixty-four lower-case hex digits, the length of a SHA-256 hash. One more digit breaks the length
// rule, and upper case breaks the hex rule.
const QString kDevice = QString(64, QChar('a'));

// Nine keys, all of which must be present. A null is allowed for last_updated_at and error_code,
// yet removing error_code makes the record invalid.
QVariantMap validRecord()
{
    return QVariantMap{{"workspace_id", "ws-1"},
                       {"principal_id", kPrincipal},
                       {"device_id", kDevice},
                       {"status", "approved"},
                       {"updated_at", "2026-03-21T06:00:00.123Z"},
                       {"last_updated_at", QVariant()},
                       {"last_projection_revision", 7},
                       {"sync_paused", false},
                       {"error_code", QVariant()}};
}

} // namespace

// The strict record of a leftover encrypted-client enrolment and its erase at sign-in.
class tst_E2eeClientAccessService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The process-wide instance is a plain pointer to this object, so it has to be cleared before
    // this is reset.
    std::unique_ptr<PreferenceStore> m_prefs;
    // The handle to the fake key store. Tests plant and count entries through it, and read how
    // often the store was asked for a read or a removal.
    std::shared_ptr<FakeSecureStorageBackend::Control> m_keys;

    // Stores a record as the active enrolment and returns its scope. The scope is computed from
    // the valid record, because a damaged one could not be parsed to obtain it.
    QString plant(const QVariantMap &record)
    {
        const E2eeClientEnrollment e = E2eeClientEnrollment::fromJson(validRecord());
        const QString scope = e.scope();
        // Two preference entries work together: this one names the active scope, and the next
        // holds the record under a key that ends in that scope.
        m_prefs->setValue(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey, scope);
        m_prefs->setValue(SharedPreferencesE2eeClientEnrollmentRepository::kStateKeyPrefix + scope,
                          QString::fromUtf8(JsonCodec::encode(record)));
        // These two entries sit outside the preference file, so an erase has to remove them
        // separately. Tests count them afterwards.
        m_keys->entries.insert(E2eeClientSessionStore::entryKey(scope, ".pending"), "p");
        m_keys->entries.insert(E2eeClientSessionStore::entryKey(scope, ".tokens"), "t");
        return scope;
    }

private Q_SLOTS:
    // Test mode moves the standard locations to separate test folders, so a run does not touch the
    // user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The instance is set before a test builds the repository or the production service, so both
    // work on the temporary file.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->filePath("prefs.ini"));
        PreferenceStore::setInstance(m_prefs.get());
        m_keys = FakeSecureStorageBackend::install();
    }

    void cleanup()
    {
        SecureStore::resetForTesting();
        // The order matters: the shared pointer is cleared first, so it never points to a
        // destroyed store.
        PreferenceStore::setInstance(nullptr);
        m_prefs.reset();
    }

    void recordRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key is removed
        QTest::addColumn<QString>("error");  // empty: accepted

        QTest::newRow("valid") << "status" << QVariant("approved") << "";
        // A missing key and an extra key give the same message, because the set of keys is checked
        // as a whole.
        QTest::newRow("missing error_code") << "error_code" << QVariant() << "client enrollment has invalid fields.";
        QTest::newRow("tenth key") << "extra" << QVariant(1) << "client enrollment has invalid fields.";
        QTest::newRow("uuid upper case") << "principal_id" << QVariant(kPrincipal.toUpper())
                                         << "principal_id must be a UUID.";
        QTest::newRow("uuid version 0") << "principal_id"
                                        << QVariant("0f8fad5b-d9cb-069f-a165-70867728950e")
                                        << "principal_id must be a UUID.";
        QTest::newRow("uuid version 9") << "principal_id"
                                        << QVariant("0f8fad5b-d9cb-969f-a165-70867728950e")
                                        << "principal_id must be a UUID.";
        // The length is right, so this row reaches the hex rule. The next row has 65 digits and
        // fails earlier, with the message about bounds.
        QTest::newRow("device upper hex") << "device_id" << QVariant(QString(64, QChar('A')))
                                          << "device_id must be lowercase SHA-256 hex.";
        QTest::newRow("device too long") << "device_id" << QVariant(QString(65, QChar('a')))
                                         << "device_id must be a bounded string.";
        QTest::newRow("unknown status") << "status" << QVariant("active") << "Unknown client status.";
        // The offset +00:00 names the same instant, but only the form ending in Z is accepted.
        QTest::newRow("time with offset") << "updated_at" << QVariant("2026-03-21T06:00:00.123+00:00")
                                          << "updated_at must be UTC.";
        // Without milliseconds the text has 20 characters instead of 24, so the length rule
        // refuses it before it is parsed.
        QTest::newRow("time too short") << "updated_at" << QVariant("2026-03-21T06:00:00Z")
                                        << "updated_at must be a bounded string.";
        // Length and ending are right, so only the impossible month and day are left to refuse.
        QTest::newRow("time unparsable") << "updated_at" << QVariant("2026-13-45T06:00:00.123Z")
                                         << "updated_at must be a timestamp.";
        // The value is whole but stored as a real number, and the type decides.
        QTest::newRow("revision real") << "last_projection_revision" << QVariant(7.0)
                                       << "last_projection_revision must be a bounded integer.";
        // Doubles hold every whole number up to 2^53 exactly. The limit lies below that, so
        // 9007199254740992 is already too large.
        QTest::newRow("revision above 2^53") << "last_projection_revision"
                                             << QVariant(qlonglong(9007199254740992))
                                             << "last_projection_revision must be a bounded integer.";
        QTest::newRow("paused text") << "sync_paused" << QVariant("false") << "sync_paused must be a boolean.";
        QTest::newRow("workspace empty") << "workspace_id" << QVariant("") << "workspace_id must be a bounded string.";
    }

    void recordRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QVariantMap record = validRecord();
        if (value.isValid())
            record.insert(key, value);
        else
            record.remove(key);
        try {
            const E2eeClientEnrollment e = E2eeClientEnrollment::fromJson(record);
            QVERIFY2(error.isEmpty(), "accepted a broken record");
            // Writing a record and reading it back must change nothing.
            QCOMPARE(E2eeClientEnrollment::fromJson(e.toJson()).toJson(), e.toJson());
            const QStringList keys{"workspace_id", "principal_id", "device_id",
                                   "status", "updated_at", "last_updated_at",
                                   "last_projection_revision", "sync_paused", "error_code"};
            // A QVariantMap would sort its keys and put device_id first. The expected list starts
            // with workspace_id, so toJson has to keep an order of its own.
            QCOMPARE(e.toJson().keys(), keys);
            QCOMPARE(JsonKeyOrder::written(e.toJson()), keys);
            QCOMPARE(e.updatedAt(), QDateTime(QDate(2026, 3, 21), QTime(6, 0, 0, 123), Qt::UTC));
        } catch (const FormatException &e) {
            // For a row that should be accepted the expected text is empty, so an unexpected
            // refusal fails here.
            QCOMPARE(e.message(), error);
        }
    }

    void stableErrorCodeAndRevisionAreChecked()
    {
        QVariantMap record = validRecord();
        record.insert("error_code", "bad-code");
        // This refusal is expected as std::invalid_argument, unlike the rows of the table, which
        // compare the message of a FormatException.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, E2eeClientEnrollment::fromJson(record));
        record.insert("error_code", "E_1");
        QCOMPARE(*E2eeClientEnrollment::fromJson(record).errorCode(), QString("E_1"));
    }

    void canonicalTimestampTruncates()
    {
        const QVariantMap json{{"t", "2026-03-21T06:00:00.123999Z"}};
        // The digits after the milliseconds are cut off. Rounding .123999 would give .124.
        QCOMPARE(SyncV2Wire::canonicalTimestamp(SyncV2Wire::timestamp(json, "t")),
                 QString("2026-03-21T06:00:00.123Z"));
    }

    void eraseRemovesTheActiveEnrolment()
    {
        const QString scope = plant(validRecord());
        // The production service is given no store here; it finds the ones that init installed.
        awaitTask(E2eeClientAccessService::production()->eraseLocalEnrollment());
        QVERIFY(!m_prefs->contains(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey));
        QVERIFY(!m_prefs->contains(SharedPreferencesE2eeClientEnrollmentRepository::kStateKeyPrefix + scope));
        QVERIFY(m_keys->entries.isEmpty());
    }

    void damagedRecordIsRemovedWithItsScope()
    {
        QVariantMap record = validRecord();
        record.insert("tenth", 1);
        const QString scope = plant(record);
        // Reading has a side effect: a record with ten keys yields nothing, and its two preference
        // entries are removed at once.
        QVERIFY(!SharedPreferencesE2eeClientEnrollmentRepository().readActive());
        QVERIFY(!m_prefs->contains(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey));
        QVERIFY(!m_prefs->contains(SharedPreferencesE2eeClientEnrollmentRepository::kStateKeyPrefix + scope));
        // Its secure entries are only erased with a readable record.
        awaitTask(E2eeClientAccessService::production()->eraseLocalEnrollment());
        // The active scope is already gone when the erase runs, so both planted entries stay.
        QCOMPARE(m_keys->entries.size(), 2);
    }

    void scopeOfAnotherShapeIsLeftAlone_data()
    {
        // One value is a digit short, the other has the right length but the wrong case. Neither
        // has the form of a scope.
        QTest::addColumn<QString>("scope");
        QTest::newRow("63 digits") << QString(63, QChar('a'));
        QTest::newRow("upper case") << QString(64, QChar('A'));
    }

    void scopeOfAnotherShapeIsLeftAlone()
    {
        QFETCH(QString, scope);
        m_prefs->setValue(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey, scope);
        awaitTask(E2eeClientAccessService::production()->eraseLocalEnrollment());
        QCOMPARE(m_prefs->string(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey), scope);
        // The erase gives up before it touches the secure store, so neither a read nor a removal
        // is counted.
        QCOMPARE(m_keys->reads + m_keys->removes, 0);
    }

    void scopeWithoutRecordIsRemoved()
    {
        // This scope has the right form but no record behind it. Such a pointer is removed, unlike
        // the misshapen ones above.
        m_prefs->setValue(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey,
                          QString(64, QChar('b')));
        QVERIFY(!SharedPreferencesE2eeClientEnrollmentRepository().readActive());
        QVERIFY(!m_prefs->contains(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey));
    }

    void clearingAnotherEnrolmentKeepsTheActiveScope()
    {
        const QString scope = plant(validRecord());
        QVariantMap other = validRecord();
        // Another workspace is enough to give the record another scope, so clearing it must not
        // remove the pointer to the planted one.
        other.insert("workspace_id", "ws-2");
        SharedPreferencesE2eeClientEnrollmentRepository().clear(E2eeClientEnrollment::fromJson(other));
        QCOMPARE(m_prefs->string(SharedPreferencesE2eeClientEnrollmentRepository::kActiveScopeKey), scope);
    }
};

QTEST_MAIN(tst_E2eeClientAccessService)
#include "tst_e2ee_client_access_service.moc"
