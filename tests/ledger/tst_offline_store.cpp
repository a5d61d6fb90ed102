/*
 * Checks how the causes of failed offline writes become coded errors, and how the store finds,
 * opens and refreshes the workspace of the signed-in accountant. The error tests build exceptions
 * by hand and read back code, message and cause, without opening a database. The workspace tests
 * drive OfflineStore through process-wide instances, with the "accountant" preference acting as
 * the sign-in state. init installs new instances before a test and cleanup detaches them, so a
 * sign-in or device identity does not leak into the next one.
 */
#include "ledger/offline_store.h"
#include "ledger/offline_write_exception.h"
#include "local/device_identity_service.h"
#include "local/encrypted_db_exception.h"
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"
#include "local/workspace_identity.h"
#include "platform/preference_store.h"
#include "security/secure_store.h"
#include "support/fake_clock.h"
#include "support/test_database.h"
#include "utils/iso_date_time.h"

#include <QFile>

#include <QTest>

#include <stdexcept>

class tst_OfflineStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fixture;
    // Declared after m_fixture, so it is destroyed first even if cleanup never ran; its ini file
    // lies inside the fixture's directory.
    std::unique_ptr<PreferenceStore> m_prefs;

private Q_SLOTS:
    // Qt Test calls this before every test function, and once per row for data-driven ones, so
    // rows share no state either.
    void init()
    {
        m_fixture = std::make_unique<TestDatabase>();
        m_prefs = std::make_unique<PreferenceStore>(m_fixture->dirs().root() + "/prefs.ini");
        PreferenceStore::setInstance(m_prefs.get());
        // Reset once the new preferences are in place, and again in cleanup, so that an identity
        // from an earlier test is not carried over.
        DeviceIdentityService::resetForTesting();
    }
    void cleanup()
    {
        DeviceIdentityService::resetForTesting();
        // The instance is a raw pointer into m_prefs, so it has to be detached before m_prefs is
        // destroyed. The clock goes too, because one test installs its own.
        PreferenceStore::setInstance(nullptr);
        Clock::setInstance(nullptr);
        m_prefs.reset();
        m_fixture.reset();
    }

    // Qt Test pairs this with causesAreClassified through the _data suffix. kind picks the
    // exception type, sqlCode and message feed the types that use them, and code is the expected
    // outcome.
    void causesAreClassified_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sqlCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // The order matters: causesAreClassified switches on the bare numbers 0 to 4, and Other
        // lands in its default branch. A new kind needs a matching case there.
        enum { Secure, Encrypted, Workspace, Sql, Open, Other };
        QTest::newRow("secure store unavailable") << int(Secure) << 0 << ""
                                                  << "offline_secure_storage_unavailable";
        QTest::newRow("encrypted db") << int(Encrypted) << 0 << ""
                                      << "offline_secure_storage_unavailable";
        QTest::newRow("no workspace") << int(Workspace) << 0 << ""
                                      << "offline_workspace_unavailable";
        QTest::newRow("disk full") << int(Sql) << 13 << "database or disk is full"
                                   << "offline_storage_full";
        // An extended SQLite code keeps the primary code in its low 8 bits: 13 | (3 << 8) is 781,
        // and 781 & 0xff is 13 again. The message is no help here, so the number must decide.
        QTest::newRow("extended code with 13 low bits") << int(Sql) << (13 | (3 << 8)) << "x"
                                                        << "offline_storage_full";
        QTest::newRow("corrupt") << int(Sql) << 11 << "whatever"
                                 << "offline_schema_repair_required";
        QTest::newRow("schema changed") << int(Sql) << 17 << ""
                                        << "offline_schema_repair_required";
        QTest::newRow("not a database") << int(Sql) << 26 << ""
                                        << "offline_schema_repair_required";
        // Code 1 is SQLite's general error and says little by itself, so for these rows the
        // message text has to reveal the schema problem.
        QTest::newRow("no such table with colon") << int(Sql) << 1 << "no such table: client"
                                                  << "offline_schema_repair_required";
        QTest::newRow("codeless syntax error") << int(Sql) << -1 << "near x: syntax error"
                                               << "offline_schema_repair_required";
        // The colon is part of the match. SQLite writes "no such table: name", and the bare phrase
        // falls through to the general write failure.
        QTest::newRow("codeless no such table without colon") << int(Sql) << -1 << "no such table"
                                                              << "offline_client_write_failed";
        QTest::newRow("no such column, any case") << int(Sql) << 1 << "No Such Column: x"
                                                  << "offline_schema_repair_required";
        QTest::newRow("foreign key mismatch") << int(Sql) << 1 << "foreign key mismatch - x"
                                              << "offline_schema_repair_required";
        QTest::newRow("damaged page reported as a logic error")
            << int(Sql) << 1 << "SQL logic error or missing database"
            << "offline_schema_repair_required";
        QTest::newRow("constraint") << int(Sql) << 19 << "UNIQUE constraint failed"
                                    << "offline_client_write_failed";
        // Open failures are built with the masterKey stage in every row, so this one pins down
        // that the stage alone does not lead to the secure storage code.
        QTest::newRow("open failure is not secure storage") << int(Open) << 0 << ""
                                                            << "offline_client_write_failed";
        QTest::newRow("open failure on a full disk") << int(Open) << 13 << ""
                                                     << "offline_storage_full";
        QTest::newRow("open failure on a damaged file") << int(Open) << 11 << ""
                                                        << "offline_schema_repair_required";
        QTest::newRow("anything else") << int(Other) << 0 << ""
                                       << "offline_client_write_failed";
    }
    void causesAreClassified()
    {
        QFETCH(int, kind);
        QFETCH(int, sqlCode);
        QFETCH(QString, message);
        QFETCH(QString, code);
        std::exception_ptr cause;
        switch (kind) {
        case 0:
            cause = std::make_exception_ptr(SecureStorageUnavailable("x"));
            break;
        case 1:
            cause = std::make_exception_ptr(EncryptedDbException("x"));
            break;
        case 2:
            cause = std::make_exception_ptr(WorkspaceIdentityException("x"));
            break;
        case 3:
            cause = std::make_exception_ptr(SqlError(sqlCode, message));
            break;
        case 4:
            // For this kind sqlCode is just a selector: 13 stands for storageFull, 11 for
            // damagedFile and anything else for none. The number itself never reaches the
            // exception.
            cause = std::make_exception_ptr(LocalDatabaseOpenException(
                LocalDatabaseOpenStage::masterKey, {},
                sqlCode == 13   ? LocalDatabaseCondition::storageFull
                : sqlCode == 11 ? LocalDatabaseCondition::damagedFile
                                : LocalDatabaseCondition::none));
            break;
        default:
            cause = std::make_exception_ptr(std::runtime_error("boom"));
            break;
        }
        const OfflineWriteException e = OfflineWriteException::fromCause(cause);
        QCOMPARE(e.code(), code);
        // Two exception_ptr values are equal when they refer to the same exception object, so this
        // demands the original cause and not a copy of it.
        QVERIFY(e.cause() == cause);
        QVERIFY(!e.message().isEmpty());
        QCOMPARE(e.toString(), "OfflineWriteException(" + code + ")");

        // Wrapping twice changes nothing.
        const OfflineWriteException again =
            OfflineWriteException::fromCause(std::make_exception_ptr(e));
        QCOMPARE(again.code(), e.code());
        // The cause is still the first exception and not the wrapper e, so repeated wrapping
        // builds no chain.
        QVERIFY(again.cause() == cause);
    }

    void fixedErrorsCarryTheirPersianTexts()
    {
        QCOMPARE(OfflineWriteException::clientPhoneRequiresUsername().code(),
                 QString("client_phone_requires_username"));
        // A fixed error has no underlying exception, so its cause is null; code that rethrows a
        // cause must test for that first.
        QVERIFY(!OfflineWriteException::clientValidation().cause());
        QCOMPARE(
            OfflineWriteException::fromCause(std::make_exception_ptr(SqlError(13, ""))).message(),
            QString::fromUtf8(
                "فضای ذخیره\u200Cسازی دستگاه کافی نیست. مقداری فضا آزاد کرده و دوباره تلاش کنید."));
        QCOMPARE(OfflineWriteException::clientPhoneCollisionHasTransactions().message(),
                 QString::fromUtf8("این مشتریِ همگام\u200Cنشده معامله دارد و برای حفظ اطلاعات مالی "
                                   "نمی\u200Cتواند حذف شود."));
        QCOMPARE(QString(OfflineWriteException::clientValidation().what()),
                 QString("OfflineWriteException(offline_client_validation)"));
    }

    void noSignedInAccountantFailsBeforeAnythingIsWritten()
    {
        QVERIFY_THROWS_EXCEPTION(WorkspaceIdentityException,
                                 TestDatabase::wait(OfflineStore::workspaceId()));
        // A failed lookup must not create the database file. This also requires that setting up
        // the fixture does not create it.
        QVERIFY(!QFile::exists(m_fixture->path()));
        // Valid JSON, but an array and not an object, so it counts as no sign-in and raises the
        // same exception.
        m_prefs->setValue("accountant", "[1, 2]");
        QVERIFY_THROWS_EXCEPTION(WorkspaceIdentityException,
                                 TestDatabase::wait(OfflineStore::open()));
    }

    void openResolvesAndRefreshesTheWorkspace()
    {
        FakeClock clock;
        Clock::setInstance(&clock);
        m_prefs->setValue("accountant",
                          R"({"id": 77, "full_name": " Ahmad ", "phone_number": "0799"})");
        const OfflineStore::WorkspaceDb handle = TestDatabase::wait(OfflineStore::open());
        QCOMPARE(handle.wsId, QString("77"));
        QVERIFY(!handle.deviceId.isEmpty());
        QCOMPARE(handle.database, m_fixture->open());
        // Taken after the open, so it equals created_at only while the fake clock stands still
        // between the two.
        const QString firstStamp = IsoDateTime::nowStamp();

        clock.advance(60000);
        // The new value leaves out phone_number. The refresh must replace the old details, so the
        // stored phone becomes null and does not stay "0799".
        m_prefs->setValue("accountant", R"({"id": 77, "full_name": "Ahmad Shah"})");
        QCOMPARE(TestDatabase::wait(OfflineStore::workspaceId()), QString("77"));
        const auto rows = TestDatabase::wait(handle.database->query("SELECT * FROM workspace;"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("display_name").toString(), QString("Ahmad Shah"));
        QVERIFY(!rows[0].value("phone").isValid());
        // A refresh keeps the creation stamp and moves updated_at alone.
        QCOMPARE(rows[0].value("created_at").toString(), firstStamp);
        QCOMPARE(rows[0].value("updated_at").toString(), IsoDateTime::nowStamp());

        // A row that already holds the identity is not written again: a read commits nothing.
        const QString refreshed = IsoDateTime::nowStamp();
        // The clock moves on while the accountant stays the same, so any needless write would show
        // up as a later updated_at.
        clock.advance(60000);
        QCOMPARE(TestDatabase::wait(OfflineStore::workspaceId()), QString("77"));
        QCOMPARE(TestDatabase::wait(handle.database->query("SELECT updated_at FROM workspace;"))
                     .first()
                     .value("updated_at")
                     .toString(),
                 refreshed);
    }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc has to be included here, after the
// class.
QTEST_GUILESS_MAIN(tst_OfflineStore)
#include "tst_offline_store.moc"
