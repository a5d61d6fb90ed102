/*
 * Checks that a newly created local database and one brought forward from an older layout end up
 * with the same tables, rules and rows. Tests that need a database open a fresh file in a shared
 * temporary folder, either empty or with the first-run schema. They then build the older state by
 * hand with raw SQL, call single migrations, the version runner or the repair pass, and read the
 * result back. Several compare full text dumps taken before and after, because these steps must be
 * repeatable on a file that is already up to date. Foreign keys are switched on for each
 * connection, and some checks depend on that.
 */
#include "local/db.h"
#include "local/encrypted_db_exception.h"
#include "local/migrations/local_migrations.h"
#include "local/migrations/schema_sql.h"
#include "support/db_dump.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kStamp = QStringLiteral("2026-03-20T19:30:00.000Z");

// Reads the first value of the result as a number, so it suits queries that yield one count. The
// callers pass "SELECT count(*)" statements, which give a row even when nothing matches.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return int(db.scalar(sql, params).toLongLong());
}

// Sorted by version, so the result can be compared directly with range(), whatever order the rows
// were logged in.
QList<int> loggedVersions(Db &db)
{
    QList<int> versions;
    for (const auto &row : db.query("SELECT version FROM local_migrations ORDER BY version;"))
        versions.append(int(row.value("version").toLongLong()));
    return versions;
}

// Both ends are included: range(1, 12) gives twelve values, 1 to 12. If from is greater than to,
// the list is empty.
QList<int> range(int from, int to)
{
    QList<int> values;
    for (int v = from; v <= to; ++v)
        values.append(v);
    return values;
}

// A workspace with two clients, a transaction between them, an internal transfer, a safe with
// an opening entry: enough rows for every table the repair pass looks at.
void fillLedger(Db &db)
{
    // With foreign keys on, parents must come before children: workspace, clients, periods, then
    // the links and safe entries. The clients name their current period before that period's row
    // exists, which works because the column is not an enforced reference. Period ids such as
    // 'period:c1:initial' and link ids such as 'assoc:t1:c1:Primary' have the same form the
    // backfill produces, so a repair pass finds them in place and adds no second set. The
    // workspace and link inserts name no columns and therefore depend on the column order of those
    // tables.
    db.executeScript(
        "INSERT INTO workspace VALUES ('ws1', 'Ali', '0700', '2026-01-01T00:00:00.000Z', "
        "'2026-01-01T00:00:00.000Z');"
        "INSERT INTO client (client_id, ws_id, full_name, rev, created_at, updated_at, "
        "current_period_id, username)"
        " VALUES ('c1', 'ws1', 'Karim', 1, '2026-01-02T00:00:00.000Z', '2026-01-02T00:00:00.000Z', "
        "'period:c1:initial', 'karim');"
        "INSERT INTO client (client_id, ws_id, full_name, rev, created_at, updated_at, "
        "current_period_id)"
        " VALUES ('c2', 'ws1', 'Nadia', 1, '2026-01-03T00:00:00.000Z', '2026-01-03T00:00:00.000Z', "
        "'period:c2:initial');"
        "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
        "created_at, updated_at)"
        " VALUES ('period:c1:initial', 'ws1', 'c1', 'Active', '2026-01-02T00:00:00.000Z', "
        "'2026-01-02T00:00:00.000Z', '2026-01-02T00:00:00.000Z');"
        "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
        "created_at, updated_at)"
        " VALUES ('period:c2:initial', 'ws1', 'c2', 'Active', '2026-01-03T00:00:00.000Z', "
        "'2026-01-03T00:00:00.000Z', '2026-01-03T00:00:00.000Z');"
        "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, receiver_id, "
        "receiver_type,"
        " sender_amount, sender_currency, commission_amount, status, rev, created_at, updated_at, "
        "money_route)"
        " VALUES ('t1', 'ws1', '2026-01-04T00:00:00.000Z', 'Deposit', 'c1', 'c2', 'Client', 100.5, "
        "'Dollar', 0,"
        " 'Confirmed', 1, '2026-01-04T00:00:00.000Z', '2026-01-04T00:00:00.000Z', 'Safe');"
        "INSERT INTO transaction_client_period VALUES ('assoc:t1:c1:Primary', 'ws1', 't1', 'c1', "
        "'period:c1:initial', 'Primary', '2026-01-04T00:00:00.000Z');"
        "INSERT INTO transaction_client_period VALUES ('assoc:t1:c2:Counterparty', 'ws1', 't1', "
        "'c2', 'period:c2:initial', 'Counterparty', '2026-01-04T00:00:00.000Z');"
        "INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) VALUES ('safe:ws1', "
        "'ws1', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z');"
        "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
        "status, created_at, updated_at)"
        " VALUES ('e1', 'ws1', 'safe:ws1', 'ChequeToman', 'In', 0, 'Opening', 'Confirmed', "
        "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z');"
        "INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, "
        "base_rev, client_rev, created_at)"
        " VALUES ('op1', 'ws1', 'dev', 'client', 'c1', 'create', '{}', 0, 1, "
        "'2026-01-02T00:00:00.000Z');");
}

} // namespace

// Qt Test runs the private slots as test functions on a single object, and a slot ending in _data
// supplies the rows for the slot of the same name. The tests share nothing but the folder and the
// file counter, so they can run alone or in another order.
class tst_LocalMigrations : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed. The databases are local to the
    // test functions, so they are closed before that.
    QTemporaryDir m_dir;
    // Raised before each open, so the first file is m1.db. A number is not used twice in a run,
    // which keeps tests, data rows and two databases open at once from sharing a file.
    int m_files = 0;

    // Gives a file without any tables, for tests that write an older layout themselves. The caller
    // owns the connection.
    std::unique_ptr<Db> emptyDb()
    {
        auto db = Db::open(m_dir.filePath(QStringLiteral("m%1.db").arg(++m_files)));
        // SQLite keeps this setting per connection and not in the file, so it has to be set again
        // after every open. Without it the rows about a missing workspace or period would be
        // accepted.
        db->executeScript("PRAGMA foreign_keys = ON;");
        return db;
    }
    // Gives a file as the first run creates it, which serves both as the starting point for tests
    // on current data and as the reference layout.
    std::unique_ptr<Db> currentDb()
    {
        auto db = emptyDb();
        LocalMigrations::applyFirstRunSchema(*db);
        return db;
    }

private Q_SLOTS:
    // Pins the layout of a new file. A migration that adds a table, or a column to one of the
    // lists below, must be matched here.
    void newFileHasTheCurrentLayout()
    {
        auto db = currentDb();
        // The first-run schema logs versions 1 to 12 as well as creating the tables, so a new file
        // counts as fully migrated.
        QCOMPARE(loggedVersions(*db), range(1, 12));

        QStringList tables;
        for (const auto &row :
             db->query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"))
            tables << row.value("name").toString();
        // The whole list is compared, so an extra table fails as surely as a missing one. SQLite's
        // own tables would show up too: sqlite_sequence, for example, appears as soon as a table
        // uses AUTOINCREMENT. Names are in byte order, as the query sorts them.
        QCOMPARE(tables, QStringList({"app_setting",
                                      "change_log",
                                      "client",
                                      "client_account_period",
                                      "client_balance_total",
                                      "client_balance_total_state",
                                      "client_period_recheck",
                                      "conflict",
                                      "device_identity",
                                      "e2ee_v2_client_binding",
                                      "e2ee_v2_client_projection_backfill",
                                      "e2ee_v2_client_projection_cursor",
                                      "e2ee_v2_client_transaction",
                                      "e2ee_v2_device_state",
                                      "e2ee_v2_nonce_reservation",
                                      "e2ee_v2_prepared_client_projection",
                                      "e2ee_v2_prepared_operation",
                                      "e2ee_v2_pull_state",
                                      "local_migrations",
                                      "local_notification",
                                      "period_link_check",
                                      "period_link_recheck",
                                      "poc",
                                      "safe_account",
                                      "safe_entry",
                                      "sync_cursor",
                                      "transaction",
                                      "transaction_client_period",
                                      "workspace"}));

        // Order counts as well as names. A column added by ALTER TABLE lands at the end, so a
        // different order here would mean that new and upgraded files differ.
        QCOMPARE(db->columnNames("client"), QStringList({"client_id",     "ws_id",
                                                         "full_name",     "father_name",
                                                         "national_id",   "phone_number",
                                                         "address",       "rev",
                                                         "created_at",    "updated_at",
                                                         "deleted_at",    "lifecycle_state",
                                                         "lifecycle_rev", "current_period_id",
                                                         "closed_at",     "restored_at",
                                                         "purged_at",     "closure_reason",
                                                         "username",      "username_generated"}));
        // Skips the first 18 columns and compares everything from the nineteenth on, so a column
        // added at the end is noticed.
        QCOMPARE(db->columnNames("transaction").mid(18),
                 QStringList({"voided_at", "rev", "created_at", "updated_at", "deleted_at",
                              "money_route", "transfer_group_id", "transfer_leg"}));
        // Compares from the ninth column to the end.
        QCOMPARE(db->columnNames("e2ee_v2_client_projection_backfill").mid(8),
                 QStringList({"updated_at", "key_version", "completion_state", "is_rotation",
                              "completion_updated_at", "rotation_id"}));
        // The fourth position lies inside the table, and SQLite can add a column only at the end.
        // An older table therefore has to be rebuilt to get this layout, as
        // projectionTableGainsItsSourceKey() shows for migration 4.
        QCOMPARE(db->columnNames("e2ee_v2_prepared_client_projection").at(3),
                 QString("projection_source_key"));

        // Unlike the table list, this one is checked for presence alone, so an index that is not
        // named here does not fail the test.
        const QStringList indexes = {"workspace_ws_id_unique_idx",
                                     "client_ws_idx",
                                     "client_username_lower_uidx",
                                     "transaction_ws_idx",
                                     "transaction_sender_idx",
                                     "transaction_receiver_idx",
                                     "transaction_corrects_idx",
                                     "transaction_transfer_group_idx",
                                     "local_notification_ws_idx",
                                     "change_log_op_id_unique_idx",
                                     "change_log_pending_idx",
                                     "safe_account_ws_idx",
                                     "safe_entry_ws_currency_idx",
                                     "safe_entry_source_tx_idx",
                                     "safe_entry_recent_idx",
                                     "safe_entry_one_opening_per_currency_uidx",
                                     "client_account_period_one_active_uidx",
                                     "client_account_period_archive_idx",
                                     "client_account_period_status_idx",
                                     "client_balance_list_idx",
                                     "transaction_client_period_lookup_idx",
                                     "transaction_client_period_balance_idx",
                                     "transaction_recent_idx",
                                     "transaction_status_idx",
                                     "e2ee_v2_prepared_delivery_idx",
                                     "e2ee_v2_nonce_workspace_idx",
                                     "e2ee_v2_client_transaction_ledger_idx",
                                     "e2ee_v2_client_binding_active_idx",
                                     "e2ee_v2_prepared_client_projection_source_idx",
                                     "e2ee_v2_client_backfill_pending_idx",
                                     "e2ee_v2_client_backfill_completion_idx",
                                     "e2ee_v2_client_backfill_rotation_idx"};
        // The index name is passed as the failure message, since the bare condition would not tell
        // which one is missing.
        for (const QString &index : indexes)
            QVERIFY2(db->indexExists(index), qPrintable(index));
        QCOMPARE(count(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = "
                            "'e2ee_v2_prepared_crypto_immutable';"),
                 1);
        // A new file has the seven-currency safe from the start and was never rebuilt.
        QVERIFY(db->tableSql("safe_entry").startsWith("CREATE TABLE safe_entry"));
        // The unquoted name in the check above is what shows that no rebuild took place: when
        // SQLite renames a table, it stores the new name in quotes, so a rebuilt copy would begin
        // with CREATE TABLE "safe_entry".
        QVERIFY(db->tableSql("safe_entry").contains("'ChequeToman'"));
    }

    // Each row holds a script that must succeed, one statement to try on top of it, and whether
    // the schema should accept that statement.
    void layoutRefusesWhatItMust_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");
        // Leaves one live Euro opening, o1, for the entries below to clash with or not.
        const QString safe =
            "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
            "INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) VALUES ('s', 'w', "
            "'x', 'x');"
            "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
            "status, created_at, updated_at)"
            " VALUES ('o1', 'w', 's', 'Euro', 'In', 5, 'Opening', 'Confirmed', 'x', 'x');";
        // The placeholders are id, currency, amount, kind and voided_at. The last one is inserted
        // as SQL text, so it has to be NULL or a literal with its own quotes.
        const QString entry =
            "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
            "status, created_at, updated_at, voided_at) VALUES ('%1', 'w', 's', '%2', 'In', %3, "
            "'%4', 'Confirmed', 'x', 'x', %5);";
        // The new id o2 does not clash with o1, so the refusal comes from the rule of one live
        // opening per currency and not from the primary key.
        QTest::newRow("second live opening per currency")
            << safe << entry.arg("o2", "Euro", "1", "Opening", "NULL") << false;
        // Same entry with voided_at set. A voided opening falls outside the unique rule, so an
        // opening can be cancelled and entered again.
        QTest::newRow("voided opening does not count")
            << safe << entry.arg("o2", "Euro", "1", "Opening", "'x'") << true;
        QTest::newRow("opening in another currency")
            << safe << entry.arg("o2", "Lira", "1", "Opening", "NULL") << true;
        // Zero is refused for ordinary entries, which would move nothing.
        QTest::newRow("non-opening of zero")
            << safe << entry.arg("o2", "Euro", "0", "ManualAdd", "NULL") << false;
        // Zero is allowed for an opening, since a safe may start empty in a currency. Dollar is
        // used because Euro already has its opening, which would refuse the row for another
        // reason.
        QTest::newRow("opening of zero")
            << safe << entry.arg("o2", "Dollar", "0", "Opening", "NULL") << true;
        // Amount and kind are valid here, so the currency is the one thing left to refuse.
        QTest::newRow("unknown currency")
            << safe << entry.arg("o2", "Yen", "1", "ManualAdd", "NULL") << false;
        QTest::newRow("negative amount")
            << safe << entry.arg("o2", "Euro", "-1", "Opening", "NULL") << false;

        // Two workspaces, with client c1 named 'Ali' and c2 without a user name, both in the
        // first.
        const QString clients = "INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
                                "INSERT INTO workspace VALUES ('w2', NULL, NULL, 'x', 'x');"
                                "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                                "updated_at, username) VALUES ('c1', 'w', 'A', 'x', 'x', 'Ali');"
                                "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                                "updated_at) VALUES ('c2', 'w', 'B', 'x', 'x');";
        // The second placeholder is SQL text, either NULL or a quoted literal.
        const QString client = "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                               "updated_at, username) VALUES ('c9', '%1', 'C', 'x', 'x', %2);";
        // 'aLI' clashes with 'Ali' even though c9 belongs to w2: user names are compared in lower
        // case and are unique across the whole file, not per workspace.
        QTest::newRow("user name differing in case, other workspace")
            << clients << client.arg("w2", "'aLI'") << false;
        // c2 has no user name already. SQLite treats NULLs in a unique index as different from one
        // another, so c9 may lack one too.
        QTest::newRow("clients without user name") << clients << client.arg("w", "NULL") << true;
        // Refused by the foreign key to workspace, which works because emptyDb() turned
        // enforcement on.
        QTest::newRow("client of a missing workspace")
            << clients << client.arg("nope", "NULL") << false;

        const QString periods = clients + "INSERT INTO client_account_period (period_id, ws_id, "
                                          "client_id, status, opened_at, created_at, updated_at)"
                                          " VALUES ('p1', 'w', 'c1', 'Active', 'x', 'x', 'x');";
        const QString period =
            "INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, "
            "created_at, updated_at) VALUES ('%1', 'w', 'c1', '%2', 'x', 'x', 'x');";
        // p2 is a new id, so it is the second Active status for c1 that is refused.
        QTest::newRow("second active period") << periods << period.arg("p2", "Active") << false;
        // The setup already holds the active p1 and the archived p2. A third period, again
        // archived, is accepted, so the limit applies to active periods and a client's history may
        // grow.
        QTest::newRow("archived periods")
            << periods + period.arg("p2", "Archived") << period.arg("p3", "Archived") << true;

        // The key value 2 is refused while row 1 exists.
        QTest::newRow("second device identity")
            << "INSERT INTO device_identity VALUES (1, 'd1', 'x');"
            << "INSERT INTO device_identity VALUES (2, 'd2', 'x');" << false;
        // The table is empty here, so the refusal cannot come from an existing row: the key itself
        // must be 1. Together the two rows show that a file holds one device identity at most.
        QTest::newRow("device identity other than 1")
            << ""
            << "INSERT INTO device_identity VALUES (3, 'd', 'x');" << false;

        // Adds a transaction sent by c1 and its Primary link a1 to the period p1.
        const QString links = periods +
                              "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, "
                              "sender_id, receiver_type, sender_amount,"
                              " sender_currency, commission_amount, status, created_at, updated_at)"
                              " VALUES ('t', 'w', 'x', 'Deposit', 'c1', 'Other', 1, 'Afghani', 0, "
                              "'Pending', 'x', 'x');"
                              "INSERT INTO transaction_client_period VALUES ('a1', 'w', 't', 'c1', "
                              "'p1', 'Primary', 'x');";
        // Repeats a1 under a new id, leaving the role open.
        const QString link =
            "INSERT INTO transaction_client_period VALUES ('a2', 'w', 't', 'c1', 'p1', '%1', 'x');";
        // Refused although the id a2 is new, so the link's contents are unique and not just its
        // id.
        QTest::newRow("same link twice") << links << link.arg("Primary") << false;
        // The role is part of that uniqueness: one client may be linked to the same transaction
        // once on each side.
        QTest::newRow("same client as counterparty") << links << link.arg("Counterparty") << true;
        // Uses a free id and a free role, so nothing but the missing period stands in the way.
        QTest::newRow("link to a missing period")
            << links
            << "INSERT INTO transaction_client_period VALUES ('a3', 'w', 't', 'c1', 'nope', "
               "'Counterparty', 'x');"
            << false;
    }
    // Runs once per data row, each time on a new file, so rows left by one case cannot affect the
    // next.
    void layoutRefusesWhatItMust()
    {
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        auto db = currentDb();
        // The setup runs outside the try block: an error in it must not pass for the refusal the
        // row expects.
        if (!setup.isEmpty())
            db->executeScript(setup);
        bool ok = true;
        // Any SqlError counts as a refusal, whichever rule raised it. A row added to the table
        // above should therefore break a single rule.
        try {
            db->executeScript(statement);
        } catch (const SqlError &) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }

    // The repair pass works through the tables without consulting the version log, so it has to
    // recognise data that is already right.
    void repairPassChangesNothingOnACurrentFile()
    {
        auto db = currentDb();
        fillLedger(*db);
        // A workspace signed in without a name keeps its empty name (not turned into NULL).
        db->executeScript("INSERT INTO workspace VALUES ('ws2', '', NULL, "
                          "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z');");
        const QString before = DbDump::dump(*db);
        // Run twice, so that a change made by one pass and picked up by the next would also show
        // in the final dump.
        LocalMigrations::runRepairPass(*db);
        LocalMigrations::runRepairPass(*db);
        QCOMPARE(DbDump::dump(*db), before);
    }

    // A file from before the home's read indexes gets them at its next open, its rows as
    // they were.
    void olderFileGainsTheHomesReadIndexes()
    {
        // The older file is imitated by taking a current one with rows and dropping the three
        // indexes from it.
        auto db = currentDb();
        fillLedger(*db);
        db->executeScript("DROP INDEX client_account_period_status_idx;"
                          "DROP INDEX client_balance_list_idx;"
                          "DROP INDEX safe_entry_recent_idx;");
        // Dump lines beginning with "index " are left out, because the indexes are meant to
        // change. The remaining lines must be equal before and after.
        const QString rows =
            DbDump::dump(*db).split('\n').filter(QRegularExpression("^(?!index )")).join('\n');
        LocalMigrations::runRepairPass(*db);
        QVERIFY(db->indexExists("client_account_period_status_idx"));
        QVERIFY(db->indexExists("client_balance_list_idx"));
        QVERIFY(db->indexExists("safe_entry_recent_idx"));
        // The safe's newest entries come from the new index, not from a sort of them all.
        const QString newest =
            db->query("EXPLAIN QUERY PLAN SELECT * FROM safe_entry WHERE ws_id = 'ws1' "
                      "ORDER BY created_at DESC LIMIT 100;")
                .first()
                .value("detail")
                .toString();
        // SQLite's wording of a plan differs between releases, so only the index name is looked
        // for in the first step.
        QVERIFY2(newest.contains("safe_entry_recent_idx"), qPrintable(newest));
        QCOMPARE(DbDump::dump(*db).split('\n').filter(QRegularExpression("^(?!index )")).join('\n'),
                 rows);
    }

    // Calls migration 2 alone on a table with the old column names. The four rows cover a NULL
    // identifier, the text 'null', a usable one and a repeat of it.
    void legacyWorkspaceRowsGetIdentifiers()
    {
        auto db = emptyDb();
        db->executeScript(
            "CREATE TABLE workspace (accountant_id TEXT, full_name TEXT, phone_number TEXT, "
            "created_at TEXT);"
            "INSERT INTO workspace VALUES (NULL, 'Ali', '0700', ' 2025-05-05T00:00:00Z ');"
            "INSERT INTO workspace VALUES ('null', NULL, NULL, NULL);"
            "INSERT INTO workspace VALUES ('acc-7', 'Zia', NULL, NULL);"
            "INSERT INTO workspace VALUES ('acc-7', 'Zia again', NULL, NULL);");
        LocalMigrations::migration2(*db);
        const auto rows = db->query("SELECT ws_id, display_name, phone, created_at, updated_at "
                                    "FROM workspace ORDER BY rowid;");
        QCOMPARE(rows.size(), 4);
        // A NULL identifier is replaced by a fixed prefix and the row's place in the table, here
        // 1. The second row, whose identifier is the text 'null', is treated the same way and gets
        // 2.
        QCOMPARE(rows[0].value("ws_id").toString(), QString("legacy-workspace-1"));
        QCOMPARE(rows[0].value("display_name").toString(), QString("Ali"));
        QCOMPARE(rows[0].value("phone").toString(), QString("0700"));
        // The stored time had blanks around it, which are trimmed. The old table has no
        // updated_at, so that column takes the creation time.
        QCOMPARE(rows[0].value("created_at").toString(), QString("2025-05-05T00:00:00Z"));
        QCOMPARE(rows[0].value("updated_at").toString(), QString("2025-05-05T00:00:00Z"));
        QCOMPARE(rows[1].value("ws_id").toString(), QString("legacy-workspace-2"));
        // A missing name stays NULL and is not replaced by a placeholder.
        QVERIFY(!rows[1].value("display_name").isValid());
        // The time cannot be foreseen when the old row had none, so the check is just that
        // something was filled in.
        QVERIFY(!rows[1].value("created_at").toString().isEmpty());
        QCOMPARE(rows[2].value("ws_id").toString(), QString("acc-7"));
        // The first holder keeps 'acc-7'. The repeat gets its place in the table as a suffix, 4
        // and not 2, because it is the fourth row.
        QCOMPARE(rows[3].value("ws_id").toString(), QString("acc-7-4"));
        QVERIFY(db->indexExists("workspace_ws_id_unique_idx"));
    }

    void legacyWorkspaceRowsSharingAnIdentifierAreSplit()
    {
        // A legacy table without a key whose rows share an identifier: the unique index can
        // only come after the rows are told apart, and the file must open again afterwards.
        auto db = emptyDb();
        db->executeScript(
            "CREATE TABLE workspace (ws_id TEXT, display_name TEXT, created_at TEXT, "
            "updated_at TEXT);"
            "INSERT INTO workspace VALUES ('acc-1', 'A', 'x', 'x');"
            "INSERT INTO workspace VALUES ('acc-1', 'B', 'x', 'x');"
            "INSERT INTO workspace VALUES ('acc-1-2', 'C', 'x', 'x');");
        // The third row is the hard case: it already holds 'acc-1-2', the very value that the
        // second row receives.
        LocalMigrations::migration2(*db);
        QStringList ids;
        for (const auto &row : db->query("SELECT ws_id FROM workspace ORDER BY rowid;"))
            ids << row.value("ws_id").toString();
        // Row 2 repeats 'acc-1' and becomes 'acc-1-2'. Row 3 now clashes with that new value and
        // becomes 'acc-1-2-3', so identifiers must be compared with those already given out and
        // not just with the stored ones.
        QCOMPARE(ids, QStringList({"acc-1", "acc-1-2", "acc-1-2-3"}));
        QVERIFY(db->indexExists("workspace_ws_id_unique_idx"));
        const QString before = DbDump::dump(*db);
        // With the identifiers now distinct, a second run must not add further suffixes.
        LocalMigrations::migration2(*db);
        QCOMPARE(DbDump::dump(*db), before);
    }

    void legacyClientTableIsRebuiltKeepingReferences()
    {
        auto db = emptyDb();
        // A client table without a primary key or workspace reference, next to tables that
        // reference it: the rebuild must not point them at the dropped copy.
        db->executeScript(
            "CREATE TABLE workspace (ws_id TEXT PRIMARY KEY, display_name TEXT, phone TEXT, "
            "created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
            "CREATE TABLE client (id TEXT, accountant_id TEXT, name TEXT, phone TEXT, rev TEXT, "
            "created_at TEXT);"
            "INSERT INTO client VALUES ('c1', 'ws-legacy', 'Karim', '0799', '3', "
            "'2025-01-01T00:00:00Z');"
            "INSERT INTO client VALUES ('c2', NULL, NULL, NULL, 'x', NULL);"
            "INSERT INTO client VALUES (NULL, 'ws-legacy', 'No id', NULL, NULL, NULL);"
            "INSERT INTO client VALUES ('  ', 'ws-legacy', 'Blank id', NULL, NULL, NULL);");
        // The period table refers to client(client_id), a column the old client table does not
        // have. With enforcement on, SQLite would refuse the insert below as a foreign key
        // mismatch.
        db->executeScript("PRAGMA foreign_keys = OFF;");
        db->executeScript("CREATE TABLE client_account_period (period_id TEXT PRIMARY KEY, ws_id "
                          "TEXT NOT NULL, client_id TEXT NOT NULL "
                          "REFERENCES client(client_id), status TEXT NOT NULL, opened_at TEXT NOT "
                          "NULL, closing_balances TEXT NOT NULL DEFAULT '{}', "
                          "transaction_count INTEGER NOT NULL DEFAULT 0, rev INTEGER NOT NULL "
                          "DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
                          "INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                          "opened_at, created_at, updated_at)"
                          " VALUES ('p1', 'ws-legacy', 'c1', 'Archived', 'x', 'x', 'x');");
        // Back on before the migration, so that it starts in the state of a normal connection and
        // has to restore that state itself.
        db->executeScript("PRAGMA foreign_keys = ON;");

        LocalMigrations::migration2(*db);

        const auto clients = db->query("SELECT client_id, ws_id, full_name, phone_number, rev, "
                                       "created_at, updated_at FROM client ORDER BY client_id;");
        // Four rows went in. The ones with a NULL or blank id are dropped, since they could not be
        // given a primary key from their own data.
        QCOMPARE(clients.size(), 2);
        // The old columns are carried over under their new names: accountant_id becomes ws_id,
        // name becomes full_name and phone becomes phone_number.
        QCOMPARE(clients[0].value("ws_id").toString(), QString("ws-legacy"));
        QCOMPARE(clients[0].value("full_name").toString(), QString("Karim"));
        QCOMPARE(clients[0].value("phone_number").toString(), QString("0799"));
        // The old rev column was text: '3' is read as 3, while the 'x' of the second client
        // becomes 0.
        QCOMPARE(clients[0].value("rev"), QVariant(3LL));
        // The old table had no updated_at, so the creation time stands in for it.
        QCOMPARE(clients[0].value("updated_at").toString(), QString("2025-01-01T00:00:00Z"));
        // A client without a workspace is put under 'legacy-workspace', and one without a name
        // gets a fixed one, because both columns need a value.
        QCOMPARE(clients[1].value("ws_id").toString(), QString("legacy-workspace"));
        QCOMPARE(clients[1].value("full_name").toString(), QString("Unnamed client"));
        QCOMPARE(clients[1].value("rev"), QVariant(0LL));
        // The workspace table was empty at the start. The migration must create both parents, or
        // the rebuilt clients would break their new foreign key.
        QCOMPARE(
            count(
                *db,
                "SELECT count(*) FROM workspace WHERE ws_id IN ('ws-legacy', 'legacy-workspace');"),
            2);

        const auto info = db->tableInfo("client");
        QCOMPARE(info.first().value("name").toString(), QString("client_id"));
        // In SQLite's table info, pk is the column's position within the primary key and 0 for a
        // column outside it.
        QCOMPARE(info.first().value("pk").toLongLong(), 1);
        QVERIFY(!db->tableExists("client_migration2_backup"));
        // Renaming a table in SQLite can also rewrite the references to it in other tables. The
        // period table would then point at the backup, which is gone by now.
        QVERIFY(db->tableSql("client_account_period").contains("REFERENCES client(client_id)"));
        // With enforcement on, SQLite deletes a table's rows before dropping it, which affects the
        // rows that refer to them. The period of c1 must come through the rebuild.
        QCOMPARE(count(*db, "SELECT count(*) FROM client_account_period;"), 1);
        // Lists one row per broken reference, including any that arose while enforcement was off.
        QVERIFY(db->query("PRAGMA foreign_key_check;").isEmpty());
        QCOMPARE(db->scalar("PRAGMA foreign_keys;").toLongLong(), 1);
        // Engines that know the legacy rename (3.26 on) get it switched back off.
        const QVariant legacyRename = db->scalar("PRAGMA legacy_alter_table;");
        QVERIFY(!legacyRename.isValid() || legacyRename.toLongLong() == 0);

        // Once rebuilt, migration 2 leaves the table alone.
        const QString before = DbDump::dump(*db);
        LocalMigrations::migration2(*db);
        QCOMPARE(DbDump::dump(*db), before);
    }

    // A current client table that lost its primary key: the rebuild keeps every column it
    // still has, so a closed client stays closed with its user name and current period.
    void rebuiltClientKeepsItsLaterColumns()
    {
        auto db = emptyDb();
        // The columns are the current ones, but client_id lacks its primary key, and that is what
        // calls for the rebuild. The values of c1 differ from the defaults so that a lost column
        // cannot go unnoticed.
        db->executeScript(
            "CREATE TABLE workspace (ws_id TEXT PRIMARY KEY, display_name TEXT, phone TEXT, "
            "created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
            "INSERT INTO workspace VALUES ('ws1', 'Ali', NULL, 'x', 'x');"
            "CREATE TABLE client (client_id TEXT, ws_id TEXT, full_name TEXT, father_name TEXT, "
            "national_id TEXT, phone_number TEXT, address TEXT, rev INTEGER, created_at TEXT, "
            "updated_at TEXT, deleted_at TEXT, lifecycle_state TEXT, lifecycle_rev INTEGER, "
            "current_period_id TEXT, closed_at TEXT, restored_at TEXT, purged_at TEXT, "
            "closure_reason TEXT, username TEXT, username_generated INTEGER);"
            "INSERT INTO client VALUES ('c1', 'ws1', 'Karim', NULL, NULL, '0799', NULL, 4, "
            "'2026-01-01T00:00:00.000Z', '2026-01-05T00:00:00.000Z', NULL, 'Closed', 3, "
            "'period:c1:second', '2026-01-05T00:00:00.000Z', NULL, NULL, 'moved away', "
            "'VM0012345678', 1);"
            // Not-null columns without a value take their defaults rather than drop the row.
            "INSERT INTO client (client_id, ws_id, full_name, rev, created_at, updated_at) "
            "VALUES ('c2', 'ws1', 'Nadia', 1, '2026-01-02T00:00:00.000Z', "
            "'2026-01-02T00:00:00.000Z');");

        LocalMigrations::runRepairPass(*db);

        QCOMPARE(db->tableInfo("client").first().value("pk").toLongLong(), 1);
        // Compared with a second, newly created file rather than a written list, so this check
        // follows the layout when it changes.
        QCOMPARE(db->columnNames("client"), currentDb()->columnNames("client"));
        const auto c1 = *db->queryOne("SELECT * FROM client WHERE client_id = 'c1';");
        // The default would be Active with lifecycle_rev 1 and username_generated 0, as c2 shows
        // below. Closed, 3 and 1 can therefore only come from the old row.
        QCOMPARE(c1.value("lifecycle_state").toString(), QString("Closed"));
        QCOMPARE(c1.value("lifecycle_rev").toLongLong(), 3);
        QCOMPARE(c1.value("current_period_id").toString(), QString("period:c1:second"));
        QCOMPARE(c1.value("closed_at").toString(), QString("2026-01-05T00:00:00.000Z"));
        QCOMPARE(c1.value("closure_reason").toString(), QString("moved away"));
        QCOMPARE(c1.value("username").toString(), QString("VM0012345678"));
        QCOMPARE(c1.value("username_generated").toLongLong(), 1);
        QCOMPARE(c1.value("rev").toLongLong(), 4);
        const auto c2 = *db->queryOne("SELECT * FROM client WHERE client_id = 'c2';");
        QCOMPARE(c2.value("lifecycle_state").toString(), QString("Active"));
        QCOMPARE(c2.value("lifecycle_rev").toLongLong(), 1);
        QCOMPARE(c2.value("username_generated").toLongLong(), 0);
        // This is not a column default: the same repair pass also runs the period backfill, which
        // builds the id from the client's own.
        QCOMPARE(c2.value("current_period_id").toString(), QString("period:c2:initial"));
    }

    void runnerSkipsLoggedVersionsButNeverMigration2()
    {
        // A file at version 7: only 8 to 11 run.
        auto db = emptyDb();
        db->executeScript("CREATE TABLE local_migrations (version INTEGER PRIMARY KEY, applied_at "
                          "TEXT NOT NULL);");
        // Versions 1 to 7 are applied and logged by hand with the mark 'old', which later tells
        // these log rows from those the runner writes.
        for (int v = 1; v <= 7; ++v) {
            LocalMigrations::applyMigrationStep(*db, v);
            db->execute("INSERT INTO local_migrations VALUES (?, 'old');", {v});
        }
        // Serves as a marker: migration 2 recreates this index, so its absence or presence shows
        // whether that migration ran.
        db->executeScript("DROP INDEX client_ws_idx;");
        // The first number is the version the file is at and is not run again; the last one is
        // included. From 7 to 11 this means 8, 9, 10 and 11.
        LocalMigrations::runMigrations(*db, 7, 11);
        QCOMPARE(loggedVersions(*db), range(1, 11));
        // Migration 2 lies outside that span and was not run. Its exception covers the log, not
        // the starting version.
        QVERIFY(!db->indexExists("client_ws_idx"));
        QVERIFY(db->columnNames("client").contains("username"));
        // The seven earlier log rows keep their mark, so logged versions are not written anew.
        QCOMPARE(count(*db, "SELECT count(*) FROM local_migrations WHERE applied_at = 'old';"), 7);

        // From version 1 with 2 and 3 already logged: 2 runs again, 3 does not.
        db->executeScript("DROP TABLE e2ee_v2_pull_state;");
        // The span is now 2 and 3, both logged. The table dropped above is the marker for 3, as
        // the index is for 2.
        LocalMigrations::runMigrations(*db, 1, 3);
        QVERIFY(db->indexExists("client_ws_idx"));
        QVERIFY(!db->tableExists("e2ee_v2_pull_state"));

        // The repair pass does not go by the log, so it brings back a table whose migration the
        // runner skips.
        LocalMigrations::runRepairPass(*db);
        QVERIFY(db->tableExists("e2ee_v2_pull_state"));
    }

    // Clients and transactions are written straight into a current file, without periods or links
    // apart from the one for c, and migration 8 has to supply what can be derived.
    void periodBackfillLinksOnlyWhatExists()
    {
        auto db = currentDb();
        db->executeScript("INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
                          "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                          "updated_at) VALUES ('a', 'w', 'A', '2026-01-01T00:00:00.000Z', '');"
                          "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                          "updated_at) VALUES ('b', 'w', 'B', 'x', 'y');"
                          // c already has an active period under another id than its current one
                          "INSERT INTO client (client_id, ws_id, full_name, created_at, "
                          "updated_at) VALUES ('c', 'w', 'C', 'x', 'x');"
                          "INSERT INTO client_account_period (period_id, ws_id, client_id, status, "
                          "opened_at, created_at, updated_at)"
                          " VALUES ('p-active', 'w', 'c', 'Active', 'x', 'x', 'x');"
                          "UPDATE client SET current_period_id = 'p-gone' WHERE client_id = 'c';");
        // The receiver and the transfer group are inserted as SQL text, NULL or quoted. The sender
        // is quoted by the template, and 'stranger' below is accepted because the column is not an
        // enforced reference.
        const QString tx =
            "INSERT INTO \"transaction\" (tx_id, ws_id, date_time, type, sender_id, receiver_id, "
            "receiver_type, sender_amount, sender_currency, commission_amount, status, created_at, "
            "updated_at, transfer_group_id) VALUES ('%1', 'w', 'x', 'Deposit', '%2', %3, 'Client', "
            "1, "
            "'Afghani', 0, 'Confirmed', 'tx-created', 'x', %4);";
        // t1 is the plain case with two links. t2 belongs to a transfer group and links just its
        // sender. t3 has the same client on both sides and gets one link. t4 has an unknown
        // sender, and its blank group counts as none, so the receiver is still linked. t5 is sent
        // by c, whose current period does not exist, so only a is linked.
        db->executeScript(tx.arg("t1", "a", "'b'", "NULL") + tx.arg("t2", "a", "'b'", "'g1'") +
                          tx.arg("t3", "a", "'a'", "NULL") +
                          tx.arg("t4", "stranger", "'b'", "'  '") +
                          tx.arg("t5", "c", "'a'", "NULL"));

        LocalMigrations::migration8(*db);

        const auto periods = db->query("SELECT period_id, client_id, status, opened_at, updated_at "
                                       "FROM client_account_period ORDER BY period_id;");
        QCOMPARE(periods.size(),
                 3); // p-active, period:a, period:b; p-gone refused by the one-active rule
        // Index 1 is the period of a: 'p-active' sorts first because '-' comes before 'e'.
        QCOMPARE(periods[1].value("period_id").toString(), QString("period:a:initial"));
        // The period opens when the client was created. The client's updated_at is an empty
        // string, so the creation time is used for that column as well.
        QCOMPARE(periods[1].value("opened_at").toString(), QString("2026-01-01T00:00:00.000Z"));
        QCOMPARE(periods[1].value("updated_at").toString(), QString("2026-01-01T00:00:00.000Z"));
        QCOMPARE(
            db->scalar("SELECT current_period_id FROM client WHERE client_id = 'a';").toString(),
            QString("period:a:initial"));
        // The current period of c stays as it was, even though no row exists for it: the backfill
        // does not redirect it to 'p-active'.
        QCOMPARE(
            db->scalar("SELECT current_period_id FROM client WHERE client_id = 'c';").toString(),
            QString("p-gone"));

        QStringList links;
        for (const auto &row : db->query("SELECT association_id, period_id, created_at FROM "
                                         "transaction_client_period ORDER BY association_id;")) {
            // The id is put together from transaction, client and role. That makes it the same on
            // every run, so a link can be recognised and is not added twice.
            links << row.value("association_id").toString();
            // The link takes the transaction's creation time, not the time of the migration.
            QCOMPARE(row.value("created_at").toString(), QString("tx-created"));
        }
        QCOMPARE(links, QStringList({"assoc:t1:a:Primary", "assoc:t1:b:Counterparty",
                                     "assoc:t2:a:Primary", "assoc:t3:a:Primary",
                                     "assoc:t4:b:Counterparty", "assoc:t5:a:Counterparty"}));

        const QString before = DbDump::dump(*db);
        LocalMigrations::migration8(*db);
        QCOMPARE(DbDump::dump(*db), before);
        // A row that lost one of its two links gets that one back on the next pass.
        const auto linkRows = [&] {
            return db->query("SELECT * FROM transaction_client_period ORDER BY association_id;");
        };
        const auto linked = linkRows();
        db->executeScript("DELETE FROM transaction_client_period "
                          "WHERE association_id = 'assoc:t1:b:Counterparty';");
        // t1 still has its Primary link. The backfill must therefore look at each link separately
        // and not skip a transaction because it has one already.
        LocalMigrations::migration8(*db);
        // Full rows are compared, so the restored link must have the same id, period and time as
        // before.
        QCOMPARE(linkRows(), linked);
    }

    void safeEntryGainsEveryCurrencyAndKeepsRows()
    {
        auto db = currentDb();
        // The current table is dropped, and with it its indexes, to make room for an older one
        // under the same name.
        db->executeScript("INSERT INTO workspace VALUES ('w', NULL, NULL, 'x', 'x');"
                          "INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) "
                          "VALUES ('s', 'w', 'x', 'x');"
                          "DROP TABLE safe_entry;");
        // Builds the table from the same schema source as the program, but with four currencies,
        // as it stood before migration 9.
        db->executeScript(
            SchemaSql::safeEntryTable("safe_entry", {"Rial", "Afghani", "Dollar", "Kaldar"}));
        // The rows carry what a copy could easily spoil: a fraction, a note in non-Latin script, a
        // missing note and an opening of zero.
        db->executeScript(
            "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
            "status, note, created_at, updated_at)"
            " VALUES ('e1', 'w', 's', 'Kaldar', 'Out', 12.5, 'ManualRemove', 'Pending', 'یادداشت', "
            "'x', 'x');"
            "INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, amount, kind, "
            "status, created_at, updated_at)"
            " VALUES ('e2', 'w', 's', 'Rial', 'In', 0, 'Opening', 'Confirmed', 'x', 'x');");
        const auto before = db->query("SELECT * FROM safe_entry ORDER BY entry_id;");
        QCOMPARE(before.size(), 2);

        // SQLite cannot alter a CHECK rule in place, so each widening copies the rows into a new
        // table. Migration 9 adds Lira but not yet ChequeToman, which shows that the two steps
        // stay distinct.
        LocalMigrations::migration9(*db);
        QVERIFY(db->tableSql("safe_entry").contains("'Lira'"));
        QVERIFY(!db->tableSql("safe_entry").contains("'ChequeToman'"));
        LocalMigrations::migration11(*db);
        QVERIFY(db->tableSql("safe_entry").contains("'ChequeToman'"));
        // The working tables of both rebuilds must be gone, or a later run would meet a leftover
        // under the same name.
        QVERIFY(!db->tableExists("safe_entry_v9"));
        QVERIFY(!db->tableExists("safe_entry_v11"));
        // Compares every column of both rows with what was read before the two rebuilds.
        QCOMPARE(db->query("SELECT * FROM safe_entry ORDER BY entry_id;"), before);
        // The index did not exist on the hand-made table, so it must have been created by the
        // migrations.
        QVERIFY(db->indexExists("safe_entry_one_opening_per_currency_uidx"));
        QCOMPARE(db->scalar("PRAGMA foreign_keys;").toLongLong(), 1);
        // The widened rule is tried with a real insert, which would throw if ChequeToman were
        // still refused.
        db->executeScript("INSERT INTO safe_entry (entry_id, ws_id, safe_id, currency, direction, "
                          "amount, kind, status, created_at, updated_at)"
                          " VALUES ('e3', 'w', 's', 'ChequeToman', 'In', 1, 'ManualAdd', "
                          "'Confirmed', 'x', 'x');");
    }

    void projectionTableGainsItsSourceKey()
    {
        auto db = emptyDb();
        LocalMigrations::migration3(*db);
        QVERIFY(!db->columnNames("e2ee_v2_prepared_client_projection")
                     .contains("projection_source_key"));
        // The values go in by position, so this matches the table as migration 3 leaves it.
        // 'proj-1' is the fourth value.
        db->execute("INSERT INTO e2ee_v2_prepared_client_projection VALUES ('w', 'op', 'pr', "
                    "'proj-1', 1, 1, '{}', ?, 'x');",
                    {QString(64, 'a')});
        LocalMigrations::migration4(*db);
        // The row already there is given a source key taken from its own 'proj-1', so the new
        // column is not left empty.
        QCOMPARE(db->scalar("SELECT projection_source_key FROM e2ee_v2_prepared_client_projection;")
                     .toString(),
                 QString("proj-1"));
        QVERIFY(db->indexExists("e2ee_v2_prepared_client_projection_source_idx"));
        // The table used during the rebuild must have been renamed or dropped.
        QVERIFY(!db->tableExists("e2ee_v2_prepared_client_projection_next"));
    }

    void migrationStepBounds()
    {
        auto db = emptyDb();
        // Version 1 is a valid step that creates nothing, so the file still has no tables
        // afterwards.
        LocalMigrations::applyMigrationStep(*db, 1);
        QVERIFY(db->query("SELECT name FROM sqlite_master;").isEmpty());
        // 13 is one past the last version a new file logs, so this number has to move when a
        // migration is added. QFAIL ends the test if nothing is thrown.
        try {
            LocalMigrations::applyMigrationStep(*db, 13);
            QFAIL("version 13 accepted");
        } catch (const EncryptedDbException &e) {
            // message() gives the bare text, while what() puts the class name in front of it.
            QCOMPARE(e.message(), QString("Unknown local migration version 13"));
            QCOMPARE(QString(e.what()),
                     QString("EncryptedDbException: Unknown local migration version 13"));
        }
        QVERIFY_THROWS_EXCEPTION(EncryptedDbException, LocalMigrations::applyMigrationStep(*db, 0));
    }

    // The migrations' helper for reading old rows takes several candidate columns in order and
    // returns the first usable text.
    void firstTextSkipsBlanksAndNullTexts()
    {
        // The columns are, in turn, a null value, the word null in mixed case with blanks, blanks
        // alone, a number, and text with blanks around it.
        const QVariantMap row{
            {"a", QVariant()}, {"b", "  NuLL "}, {"c", "   "}, {"d", 42LL}, {"e", " x "}};
        // a, b and c are passed over, and the number in d is returned as the text "42". If nothing
        // were found, the "-" would appear in the failure message.
        QCOMPARE(LocalMigrations::firstText(row, {"a", "b", "c", "d"}).value_or("-"),
                 QString("42"));
        QCOMPARE(LocalMigrations::firstText(row, {"c", "e"}).value_or("-"), QString("x"));
        // An absent column counts as having no value, and when no candidate is usable the result
        // is empty rather than an empty string.
        QVERIFY(!LocalMigrations::firstText(row, {"a", "b", "c", "missing"}));
    }
};

// The guiless main sets up a core application without a display. The moc file is included below
// because a class with Q_OBJECT defined in a source file needs its generated code in that same
// file.
QTEST_GUILESS_MAIN(tst_LocalMigrations)
#include "tst_local_migrations.moc"
