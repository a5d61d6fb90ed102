/*
 * Checks that a workspace can be exported to a JSON document and imported again without loss, and
 * that a refused document leaves the database as it was. Most tests seed two workspaces, export
 * ws-1, alter the database or the decoded document, import, and compare listings of the rows or a
 * dump of the whole database. The same cycle is run on a plain Db, through a reader and writer
 * that work in pieces, and on the shared LocalDatabase with waited results. Import replaces all
 * that the workspace had, so its answered operations, conflicts and sync cursor are not kept.
 */
#include "ledger/offline_store.h"
#include "local/device_identity_service.h"
#include "local/encrypted_db_exception.h"
#include "local/local_database.h"
#include "local/workspace_backup.h"
#include "platform/preference_store.h"
#include "support/db_dump.h"
#include "support/test_database.h"
#include "utils/json_codec.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// The first workspace is exported and restored; the second is there to show that neither step
// touches its rows.
const QString kWs = QStringLiteral("ws-1");
const QString kOther = QStringLiteral("ws-2");

// A workspace with a row in every exported table, outbox operations in every state (client
// ones included), a conflict and a sync cursor; and a second workspace that must stay as it is.
void seed(Db &db)
{
    // Several rows are there for one later check: c-2 has an empty address that must not become
    // null, t-2 is voided and deleted but still has to be exported, and op-4 is inserted before
    // op-3 with the same created_at, so that insertion order and the order by op_id differ.
    db.executeScript(QStringLiteral(R"SQL(
INSERT INTO workspace VALUES ('ws-1', 'Ahmad', '0700111222', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO workspace VALUES ('ws-2', 'Other', NULL, '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO client (client_id, ws_id, full_name, father_name, phone_number, rev, created_at, updated_at, current_period_id, username, username_generated)
  VALUES ('c-1', 'ws-1', 'Karim', 'Rahim', '0799000001', 2, '2026-03-01T08:00:00.000Z', '2026-03-02T08:00:00.000Z', 'period:c-1:initial', 'VM0001', 1);
INSERT INTO client (client_id, ws_id, full_name, address, created_at, updated_at, current_period_id)
  VALUES ('c-2', 'ws-1', 'Nadia', '', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z', 'period:c-2:initial');
INSERT INTO client (client_id, ws_id, full_name, created_at, updated_at) VALUES ('c-9', 'ws-2', 'Elsewhere', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO "transaction" (tx_id, ws_id, date_time, type, sender_id, receiver_id, receiver_type, sender_amount, sender_currency, receiver_amount, receiver_currency, commission_amount, note, status, is_confirmed, rev, created_at, updated_at, money_route)
  VALUES ('t-1', 'ws-1', '2026-03-05T10:00:00.000Z', 'Withdrawal', 'c-1', 'c-2', 'Client', 100.0, 'Dollar', 9000.5, 'Afghani', 50.0, 'note ''quoted''', 'Confirmed', 1, 1, '2026-03-05T10:00:00.000Z', '2026-03-05T10:00:00.000Z', 'Safe');
INSERT INTO "transaction" (tx_id, ws_id, date_time, type, sender_id, receiver_type, sender_amount, sender_currency, commission_amount, status, corrects_tx_id, voided_at, rev, created_at, updated_at, deleted_at, money_route)
  VALUES ('t-2', 'ws-1', '2026-03-06T10:00:00.000Z', 'Deposit', 'c-2', 'Unspecified', 12.25, 'Euro', 0.0, 'Pending', 't-1', '2026-03-07T10:00:00.000Z', 2, '2026-03-06T10:00:00.000Z', '2026-03-07T10:00:00.000Z', '2026-03-07T10:00:00.000Z', 'External');
INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, created_at, updated_at) VALUES ('period:c-1:initial', 'ws-1', 'c-1', 'Active', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, archived_at, created_at, updated_at) VALUES ('period:c-2:old', 'ws-1', 'c-2', 'Archived', '2026-02-01T08:00:00.000Z', '2026-02-20T08:00:00.000Z', '2026-02-01T08:00:00.000Z', '2026-02-20T08:00:00.000Z');
INSERT INTO client_account_period (period_id, ws_id, client_id, status, opened_at, created_at, updated_at) VALUES ('period:c-2:initial', 'ws-1', 'c-2', 'Active', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO transaction_client_period VALUES ('assoc:t-1:c-1:Primary', 'ws-1', 't-1', 'c-1', 'period:c-1:initial', 'Primary', '2026-03-05T10:00:00.000Z');
INSERT INTO transaction_client_period VALUES ('assoc:t-1:c-2:Counterparty', 'ws-1', 't-1', 'c-2', 'period:c-2:initial', 'Counterparty', '2026-03-05T10:00:00.000Z');
INSERT INTO safe_account (safe_id, ws_id, created_at, updated_at) VALUES ('safe:ws-1', 'ws-1', '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
INSERT INTO safe_entry VALUES ('e-open', 'ws-1', 'safe:ws-1', 'Dollar', 'In', 0.0, 'Opening', 'Confirmed', NULL, NULL, 1, '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z', NULL, NULL);
INSERT INTO safe_entry VALUES ('tx:t-1:cash', 'ws-1', 'safe:ws-1', 'Afghani', 'Out', 9000.5, 'Transaction', 'Confirmed', 't-1', NULL, 1, '2026-03-05T10:00:00.000Z', '2026-03-05T10:00:00.000Z', NULL, NULL);
INSERT INTO local_notification VALUES ('n-1', 'ws-1', 'Title', 'Message', 'info', 't-1', 1, '2026-03-05T11:00:00.000Z', '2026-03-05T10:30:00.000Z', 0);
INSERT INTO app_setting VALUES ('receipt_unit', 'Dollar', 'ws-1', 3, '2026-03-05T10:00:00.000Z');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state)
  VALUES ('op-1', 'ws-1', 'dev', 'client', 'c-1', 'create', '{"client_id":"c-1","password_hash":"v1$abc"}', 0, 1, '2026-03-01T08:00:00.000Z', 'pending');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state)
  VALUES ('op-2', 'ws-1', 'dev', 'client', 'c-1', 'update', '{"client_id":"c-1"}', 1, 2, '2026-03-02T08:00:00.000Z', 'failed');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state)
  VALUES ('op-4', 'ws-1', 'dev', 'transaction', 't-1', 'create', '{"tx_id":"t-1"}', 0, 1, '2026-03-05T10:00:00.000Z', 'pending');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state)
  VALUES ('op-3', 'ws-1', 'dev', 'safe_entry', 'e-open', 'create', '{}', 0, 1, '2026-03-05T10:00:00.000Z', 'failed');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state, acked_server_rev)
  VALUES ('op-5', 'ws-1', 'dev', 'transaction', 't-2', 'create', '{}', 0, 1, '2026-03-06T10:00:00.000Z', 'acked', 7);
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state, error)
  VALUES ('op-6', 'ws-1', 'dev', 'transaction', 't-2', 'void', '{}', 1, 2, '2026-03-07T10:00:00.000Z', 'conflict', 'conflict');
INSERT INTO change_log (op_id, ws_id, device_id, entity, entity_id, change_type, payload, base_rev, client_rev, created_at, sync_state)
  VALUES ('op-9', 'ws-2', 'dev', 'client', 'c-9', 'create', '{}', 0, 1, '2026-03-01T08:00:00.000Z', 'pending');
INSERT INTO conflict VALUES ('op-6', 'transaction', 't-2', '{}', '{}', 'pending_user', '2026-03-07T11:00:00.000Z');
INSERT INTO sync_cursor VALUES ('ws-1', 42, '2026-03-07T11:00:00.000Z');
INSERT INTO sync_cursor VALUES ('ws-2', 5, '2026-03-07T11:00:00.000Z');
)SQL"));
}

// The workspace's rows of one table, in insertion order, with their stored types.
QString tableRows(Db &db, const QString &table, const QString &wsId,
                  const QString &filterAndOrder = "ORDER BY rowid")
{
    // Only the workspace id is bound. The filter is pasted in behind the ws_id condition, so it
    // must start with AND or ORDER BY, and the table name is quoted because transaction is an SQL
    // keyword.
    QStringList lines;
    const QList<QVariantMap> rows = db.query(QStringLiteral("SELECT * FROM %1 WHERE ws_id = ? %2;")
                                                 .arg(Db::quoteIdentifier(table), filterAndOrder),
                                             {wsId});
    for (const QVariantMap &row : rows) {
        QStringList cells;
        // The type name stands beside the value because text alone hides a change of type: an
        // integer 1 and a real 1.0 both print as 1, but as qlonglong:1 and double:1 they differ.
        // The map sorts by key, so the order of columns in the table does not matter.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells << it.key() + "=" + it.value().typeName() + ":" + it.value().toString();
        lines << cells.join("|");
    }
    return lines.join("\n");
}

// A list, so that a failing comparison names the first row that differs.
QStringList workspaceRows(Db &db, const QString &wsId)
{
    QStringList parts;
    // The table list comes from the code under test, so a table missing there would be missing on
    // both sides of a comparison; the count of nine in the export test covers that.
    for (const QString &table : WorkspaceBackup::tables())
        parts << table + ":\n" + tableRows(db, table, wsId);
    // Only pending and failed operations are listed, since these are the ones a backup carries.
    // They are sorted explicitly because the seed inserts op-4 before op-3 while the document
    // holds them the other way round, so rowid order would differ after a restore.
    parts << "outbox:\n" +
                 tableRows(db, "change_log", wsId,
                           "AND sync_state IN ('pending', 'failed') ORDER BY created_at, op_id");
    return parts.join("\n").split("\n");
}

QVariantMap decode(const QByteArray &document)
{
    return JsonCodec::decodeObject(document);
}

QVariantList tableList(const QVariantMap &doc, const QString &table)
{
    // A table that is missing or is no list yields an empty list here, so a size check also
    // catches those cases.
    return doc.value("tables").toMap().value(table).toList();
}

void setTableList(QVariantMap &doc, const QString &table, const QVariant &list)
{
    // toMap returns a copy, so the changed map has to be put back at the end. An invalid QVariant
    // removes the table, while a variant holding nullptr is valid and is therefore stored as a
    // null member.
    QVariantMap tables = doc.value("tables").toMap();
    if (list.isValid())
        tables.insert(table, list);
    else
        tables.remove(table);
    doc.insert("tables", tables);
}

using Edit = std::function<void(QVariantMap &)>;

} // namespace

// Lets the edit functions travel through a test table, since addColumn and QFETCH need a
// registered type. The macro specialises a Qt template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Edit)

class tst_WorkspaceBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportCarriesTheWorkspaceAndItsPendingOutbox()
    {
        auto db = TestDatabase::memoryDb();
        seed(*db);
        // The blanks around the id are trimmed before use; the metadata below holds plain ws-1.
        const QByteArray bytes = LocalDatabase::exportBackupFromDatabase(*db, "  ws-1 ");
        const QVariantMap doc = decode(bytes);
        QCOMPARE(doc.value("format").typeId(), QMetaType::LongLong);
        QCOMPARE(doc.value("format").toLongLong(), 2);
        QCOMPARE(doc.value("metadata").toMap().value("workspace_id").toString(), kWs);
        // Compared as raw bytes because decoding into a sorted map loses the order of members. The
        // format and the workspace id must come at the very start of the document.
        QVERIFY(bytes.startsWith(R"({"format":2,"metadata":{"workspace_id":"ws-1","created_at":)"));
        // Nine is the number of seeded tables when change_log, conflict and sync_cursor are left
        // out. The outbox has a member of its own, and the other two do not travel.
        QCOMPARE(doc.value("tables").toMap().keys().size(), 9);
        QCOMPARE(tableList(doc, "client").size(), 2);
        QCOMPARE(tableList(doc, "transaction").size(), 2);
        QCOMPARE(tableList(doc, "workspace").size(), 1);
        // Oldest first, ties by op_id; client operations travel, answered ones do not.
        QStringList ops;
        for (const QVariant &op : doc.value("outbox").toList())
            ops << op.toMap().value("op_id").toString();
        // op-3 and op-4 share their created_at and were inserted in reverse, so this order shows
        // the tie rule. op-5 is acknowledged, op-6 is in conflict and op-9 belongs to ws-2, so
        // none of them appears.
        QCOMPARE(ops, QStringList({"op-1", "op-2", "op-3", "op-4"}));
        const QVariantMap first = doc.value("outbox").toList().first().toMap();
        // The seed names eleven columns for op-1; acked_server_rev and error, which it fills only
        // for other operations, bring the number to thirteen. Columns without a value are thus
        // written too.
        QCOMPARE(first.size(), 13);
        // Reals stay reals and integers integers.
        const QVariantMap tx = tableList(doc, "transaction").first().toMap();
        // The seeded amount is 100.0. Written as a bare 100 it would decode as an integer and be
        // restored with another type.
        QCOMPARE(tx.value("sender_amount").typeId(), QMetaType::Double);
        QCOMPARE(tx.value("rev").typeId(), QMetaType::LongLong);
        QVERIFY(!tx.value("receiver_phone_number").isValid());
    }

    void exportRefusesBadWorkspaces_data()
    {
        QTest::addColumn<QString>("wsId");
        QTest::addColumn<QString>("message");
        // The id is judged after trimming, so blanks alone count as no workspace. The next case
        // adds mixed case: the text null, as a missing value turned into a string would give, is
        // refused in whatever case it is spelt.
        QTest::newRow("empty") << "  "
                               << "An authenticated workspace is required for backup.";
        QTest::newRow("null text") << " NuLL "
                                   << "An authenticated workspace is required for backup.";
        // The id is well formed but has no row in the workspace table, which gives a message of
        // its own.
        QTest::newRow("no workspace row")
            << "ws-3"
            << "The authenticated workspace is not available for backup.";
    }
    void exportRefusesBadWorkspaces()
    {
        QFETCH(QString, wsId);
        QFETCH(QString, message);
        auto db = TestDatabase::memoryDb();
        seed(*db);
        try {
            // The result is dropped because only the exception matters; a normal return runs into
            // QFAIL. An exception of another type is not caught here and fails the test as well.
            LocalDatabase::exportBackupFromDatabase(*db, wsId);
            QFAIL("exported");
        } catch (const EncryptedDbException &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // A backup restored on a new installation gives back every row, the pending client changes
    // included, so nothing that the server has not seen is lost.
    void importIntoAFreshDatabaseGivesBackEveryRow()
    {
        auto source = TestDatabase::memoryDb();
        seed(*source);
        const QByteArray bytes = LocalDatabase::exportBackupFromDatabase(*source, kWs);

        auto fresh = TestDatabase::memoryDb();
        QVERIFY(LocalDatabase::importBackupIntoDatabase(*fresh, bytes, kWs));
        // Compares the tables and the waiting operations including the stored types, so an integer
        // that came back as a real would show up as a differing row.
        QCOMPARE(workspaceRows(*fresh, kWs), workspaceRows(*source, kWs));
        // The two are op-1, which is pending, and op-2, which has failed; both still have to reach
        // the server.
        QCOMPARE(fresh
                     ->scalar("SELECT COUNT(*) FROM change_log WHERE entity = 'client' AND "
                              "sync_state IN ('pending', 'failed');")
                     .toLongLong(),
                 2);
        // The payload is a text inside the document and must return character for character. The
        // hash stays in it because the create has not been acknowledged and is still to be pushed.
        QCOMPARE(fresh->scalar("SELECT payload FROM change_log WHERE op_id = 'op-1';").toString(),
                 QString(R"({"client_id":"c-1","password_hash":"v1$abc"})"));
        // An empty text stays an empty text.
        QCOMPARE(
            fresh->scalar("SELECT typeof(address) FROM client WHERE client_id = 'c-2';").toString(),
            QString("text"));
    }

    void importReplacesTheWorkspaceOnly()
    {
        auto db = TestDatabase::memoryDb();
        seed(*db);
        const QByteArray bytes = LocalDatabase::exportBackupFromDatabase(*db, kWs);
        const QStringList before = workspaceRows(*db, kWs);
        // workspaceRows leaves out the sync cursor, so it is added by hand. The import deletes the
        // cursor of ws-1 and must leave that of ws-2 alone.
        const QStringList otherBefore = workspaceRows(*db, kOther)
                                        << tableRows(*db, "sync_cursor", kOther);
        // Makes two differences after the export: a client the backup does not know, which must
        // disappear, and a changed note, which must return to its old text.
        db->executeScript("INSERT INTO client (client_id, ws_id, full_name, created_at, "
                          "updated_at) VALUES ('c-new', 'ws-1', 'Later', 'x', 'x');"
                          "UPDATE \"transaction\" SET note = 'changed' WHERE tx_id = 't-1';");

        QVERIFY(LocalDatabase::importBackupIntoDatabase(*db, bytes, kWs));
        QCOMPARE(workspaceRows(*db, kWs), before);
        QCOMPARE(workspaceRows(*db, kOther) << tableRows(*db, "sync_cursor", kOther), otherBefore);
        // Answered operations, their conflicts and the sync cursor of the workspace are gone.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM change_log WHERE ws_id = 'ws-1' AND sync_state "
                            "IN ('acked', 'conflict');")
                     .toLongLong(),
                 0);
        // Counts without a workspace filter, which works because the only seeded conflict belongs
        // to op-6 of ws-1.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM conflict;").toLongLong(), 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM sync_cursor WHERE ws_id = 'ws-1';").toLongLong(),
                 0);
    }

    void optionalTablesMayBeMissing()
    {
        auto db = TestDatabase::memoryDb();
        seed(*db);
        QVariantMap doc = decode(LocalDatabase::exportBackupFromDatabase(*db, kWs));
        setTableList(doc, "safe_entry", QVariant());
        // The copy is taken between the two removals: it lacks safe_entry as well but still has
        // its outbox, so the second import tests a null table apart from a missing outbox.
        QVariantMap withNull = doc;
        setTableList(withNull, "safe_account", QVariant::fromValue(nullptr));
        doc.remove("outbox");
        QVERIFY(LocalDatabase::importBackupIntoDatabase(*db, JsonCodec::encode(doc), kWs));
        // A missing table stands for an empty one: the rows the workspace had there are deleted,
        // not kept. The same holds for the outbox below, whose absence leaves no operation of ws-1
        // at all.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM safe_entry WHERE ws_id = 'ws-1';").toLongLong(),
                 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM change_log WHERE ws_id = 'ws-1';").toLongLong(),
                 0);
        // Tables that are present are restored as usual beside the missing ones.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM client WHERE ws_id = 'ws-1';").toLongLong(), 2);
        QVERIFY(LocalDatabase::importBackupIntoDatabase(*db, JsonCodec::encode(withNull), kWs));
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM safe_account WHERE ws_id = 'ws-1';").toLongLong(),
                 0);
    }

    void refusedDocumentsChangeNothing_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("wsId");
        // Changes one row of one table. Each level is copied out, edited and written back because
        // QVariant hands out copies. The edits capture this helper by value, since they run in the
        // test function after this one has returned and its locals are gone.
        auto row = [](QVariantMap &doc, const QString &table, int index,
                      const std::function<void(QVariantMap &)> &change) {
            QVariantList list = tableList(doc, table);
            QVariantMap r = list.at(index).toMap();
            change(r);
            list[index] = r;
            setTableList(doc, table, list);
        };
        // The counterpart for the outbox, which lies beside the tables and not among them. Indexes
        // follow the exported order, so 0 is op-1 and 3 is op-4.
        auto op = [](QVariantMap &doc, int index, const QString &key, const QVariant &value) {
            QVariantList list = doc.value("outbox").toList();
            QVariantMap r = list.at(index).toMap();
            r.insert(key, value);
            list[index] = r;
            doc.insert("outbox", list);
        };
        // The format has to be the number 2; the text "2" does not count as equal.
        QTest::newRow("format as text")
            << Edit([](QVariantMap &d) { d.insert("format", "2"); }) << kWs;
        QTest::newRow("format 1") << Edit([](QVariantMap &d) { d.insert("format", 1); }) << kWs;
        QTest::newRow("no tables") << Edit([](QVariantMap &d) { d.remove("tables"); }) << kWs;
        QTest::newRow("metadata not an object")
            << Edit([](QVariantMap &d) { d.insert("metadata", "ws-1"); }) << kWs;
        // The id in the document has to match exactly, unlike the one passed to the export, which
        // is trimmed. The edit replaces the metadata as a whole, so created_at goes with it.
        QTest::newRow("workspace id with a leading blank") << Edit([](QVariantMap &d) {
            d.insert("metadata", QVariantMap{{"workspace_id", " ws-1"}});
        }) << kWs;
        // The document is left unchanged here; it is refused because the caller asks for ws-2
        // while the metadata names ws-1.
        QTest::newRow("document of another workspace") << Edit([](QVariantMap &) {}) << kOther;
        QTest::newRow("identifier null") << Edit([](QVariantMap &) {}) << "null";
        // The client table is required, whereas safe_entry and safe_account may be absent or null.
        QTest::newRow("client table missing")
            << Edit([](QVariantMap &d) { setTableList(d, "client", QVariant()); }) << kWs;
        QTest::newRow("table not a list")
            << Edit([](QVariantMap &d) { setTableList(d, "app_setting", QVariantMap()); }) << kWs;
        // The metadata still names ws-1, so the workspace has to be checked on each row and not
        // only at the head of the document.
        QTest::newRow("client of another workspace") << Edit([row](QVariantMap &d) {
            row(d, "client", 1, [](QVariantMap &r) { r.insert("ws_id", "ws-2"); });
        }) << kWs;
        QTest::newRow("two workspace rows") << Edit([](QVariantMap &d) {
            QVariantList list = tableList(d, "workspace");
            QVariantMap copy = list.first().toMap();
            list << copy;
            setTableList(d, "workspace", list);
        }) << kWs;
        // An export holds only pending and failed operations, so another state in the outbox makes
        // the document unacceptable.
        QTest::newRow("acknowledged operation")
            << Edit([op](QVariantMap &d) { op(d, 3, "sync_state", "acked"); }) << kWs;
        // The word names a real table, but being a table is not enough to be an entity of the
        // outbox.
        QTest::newRow("operation of an unknown entity")
            << Edit([op](QVariantMap &d) { op(d, 0, "entity", "workspace"); }) << kWs;
        QTest::newRow("operation of another workspace")
            << Edit([op](QVariantMap &d) { op(d, 0, "ws_id", "ws-2"); }) << kWs;
        QTest::newRow("member that is no column") << Edit([row](QVariantMap &d) {
            row(d, "client", 0, [](QVariantMap &r) { r.insert("nickname", "K"); });
        }) << kWs;
        // Column names cannot be bound as parameters, so a member name would become part of the
        // statement text. This one closes the quoted identifier and adds a DROP TABLE; it must be
        // refused as a name that is no column, and the dump shows that safe_entry is still there.
        QTest::newRow("member crafted as SQL") << Edit([row](QVariantMap &d) {
            row(d, "client", 0, [](QVariantMap &r) {
                r.insert("full_name\") VALUES ('x'); DROP TABLE safe_entry; --", "x");
            });
        }) << kWs;
        // The member is a real column, but a column holds a single value and not an object.
        QTest::newRow("nested value") << Edit([row](QVariantMap &d) {
            row(d, "client", 0, [](QVariantMap &r) { r.insert("address", QVariantMap{{"a", 1}}); });
        }) << kWs;
        // The copy gets a new entry_id, so its key does not clash. What makes it unacceptable is
        // that the workspace would have two live openings in Dollar.
        QTest::newRow("second live opening in a currency") << Edit([row](QVariantMap &d) {
            QVariantList list = tableList(d, "safe_entry");
            QVariantMap copy = list.first().toMap();
            copy.insert("entry_id", "e-open-2");
            list << copy;
            setTableList(d, "safe_entry", list);
        }) << kWs;
        // The row itself is well formed; only the period it points to is in neither the document
        // nor the database.
        QTest::newRow("link to a missing period") << Edit([row](QVariantMap &d) {
            row(d, "transaction_client_period", 0,
                [](QVariantMap &r) { r.insert("period_id", "period:none"); });
        }) << kWs;
        // The member is taken out altogether, not set to null, so the rule has to notice an absent
        // column.
        QTest::newRow("required column missing") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.remove("sender_id"); });
        }) << kWs;
        // Values their columns cannot hold: the balance rule and the safe would read them apart.
        QTest::newRow("amount that is no number") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("sender_amount", "1000abc"); });
        }) << kWs;
        QTest::newRow("negative amount") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("sender_amount", -1000.0); });
        }) << kWs;
        // Given as an integer where the seed has a real, so the sign has to be checked for both
        // kinds of number.
        QTest::newRow("negative receiver amount") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("receiver_amount", -1); });
        }) << kWs;
        // Uses the second transaction, t-2, whose seeded commission is 0.0: zero is accepted and
        // anything below it is not.
        QTest::newRow("negative commission") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 1, [](QVariantMap &r) { r.insert("commission_amount", -0.5); });
        }) << kWs;
        QTest::newRow("revision in words") << Edit([row](QVariantMap &d) {
            row(d, "client", 0, [](QVariantMap &r) { r.insert("rev", "seven"); });
        }) << kWs;
        QTest::newRow("date that is a number") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("date_time", 12345); });
        }) << kWs;
        // One letter is missing from Dollar. Being text is not enough; the value has to be one of
        // the known ones, as for the route and the status below.
        QTest::newRow("unknown currency") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 1, [](QVariantMap &r) { r.insert("sender_currency", "Dolar"); });
        }) << kWs;
        QTest::newRow("unknown route") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("money_route", "Pocket"); });
        }) << kWs;
        QTest::newRow("unknown status") << Edit([row](QVariantMap &d) {
            row(d, "transaction", 0, [](QVariantMap &r) { r.insert("status", "Maybe"); });
        }) << kWs;
        QTest::newRow("operation of an unknown change type")
            << Edit([op](QVariantMap &d) { op(d, 0, "change_type", "merge"); }) << kWs;
        // The client_rev of op-1 is the number 1, so only the type differs here and not the value.
        QTest::newRow("operation revision as text")
            << Edit([op](QVariantMap &d) { op(d, 0, "client_rev", "1"); }) << kWs;
        // The row still claims ws-1 but carries the key of a client of ws-2. Inserting it with
        // replacement would take that client away from the other workspace.
        QTest::newRow("key of another workspace's row") << Edit([row](QVariantMap &d) {
            row(d, "client", 1, [](QVariantMap &r) { r.insert("client_id", "c-9"); });
        }) << kWs;
    }
    void refusedDocumentsChangeNothing()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, wsId);
        auto db = TestDatabase::memoryDb();
        seed(*db);
        QVariantMap doc = decode(LocalDatabase::exportBackupFromDatabase(*db, kWs));
        // Makes the database differ from the backup. Without this, an import that was wrongly
        // applied could write back the same rows and leave an equal dump.
        db->executeScript("UPDATE client SET full_name = 'Changed since' WHERE client_id = 'c-1';");
        const QString before = DbDump::dump(*db);
        edit(doc);
        // A refusal is reported as false, not as an exception, unlike the export with a bad
        // workspace.
        QVERIFY(!LocalDatabase::importBackupIntoDatabase(*db, JsonCodec::encode(doc), wsId));
        // The dump covers the whole database, so it also shows a change in ws-2 or a table that
        // was emptied before the failure.
        QCOMPARE(DbDump::dump(*db), before);
    }

    // Written and read a piece at a time (five bytes: every token is cut somewhere), a
    // document is the one written whole and gives back every row; a reader whose own check
    // fails at the end keeps nothing of what was applied; another workspace's document says
    // whose it is.
    void piecewiseDocumentsRoundTrip()
    {
        auto source = TestDatabase::memoryDb();
        seed(*source);
        QByteArray pieces;
        // The writer hands over its output in pieces; append copies each one, so the pointer is
        // not needed after the call.
        WorkspaceBackup::writeDocument(*source, kWs, [&pieces](const char *data, qsizetype n) {
            pieces.append(data, n);
        });
        // Two exports carry different creation times, so created_at is removed before they are
        // compared.
        auto withoutStamp = [](const QByteArray &document) {
            QVariantMap doc = decode(document);
            QVariantMap metadata = doc.value("metadata").toMap();
            metadata.remove("created_at");
            doc.insert("metadata", metadata);
            return doc;
        };
        QCOMPARE(withoutStamp(pieces),
                 withoutStamp(LocalDatabase::exportBackupFromDatabase(*source, kWs)));

        auto fresh = TestDatabase::memoryDb();
        qsizetype at = 0;
        int finished = 0;
        WorkspaceBackup::Reader reader;
        reader.read = [&](char *into, qsizetype max) {
            // Gives at most five bytes, fewer if the caller's buffer or the rest of the document
            // is smaller. When everything has been read the rest is 0, so 0 is returned and marks
            // the end.
            const qsizetype n = std::min({max, qsizetype(5), pieces.size() - at});
            std::memcpy(into, pieces.constData() + at, size_t(n));
            at += n;
            return n;
        };
        reader.finish = [&finished] { ++finished; };
        QVERIFY(WorkspaceBackup::importFrom(*fresh, reader, kWs).imported);
        // finish is called exactly once for a successful import, not once per piece.
        QCOMPARE(finished, 1);
        QCOMPARE(workspaceRows(*fresh, kWs), workspaceRows(*source, kWs));

        // Removes a row that the document contains. If the refused import below kept anything, the
        // notification would be back and the dump would differ.
        fresh->executeScript("DELETE FROM local_notification;");
        const QString before = DbDump::dump(*fresh);
        // The reader captures the position by reference, so setting it to 0 rewinds the same
        // reader to the start of the document.
        at = 0;
        // Stands for a check that can be made only once the last byte is read. Its exception must
        // turn into imported being false, and the rows applied by then must be undone, so the
        // outcome of finish has to be known before the import is committed.
        reader.finish = [] { throw std::runtime_error("the tag did not verify"); };
        QVERIFY(!WorkspaceBackup::importFrom(*fresh, reader, kWs).imported);
        QCOMPARE(DbDump::dump(*fresh), before);

        at = 0;
        reader.finish = {};
        const WorkspaceBackup::ImportResult theirs = WorkspaceBackup::importFrom(*fresh, reader, kOther);
        QVERIFY(!theirs.imported);
        // The result names the workspace of the document although the import was refused, so a
        // caller can say whose backup it is.
        QCOMPARE(theirs.documentWorkspace, std::optional<QString>(kWs));
        QCOMPARE(DbDump::dump(*fresh), before);
    }

    void undecodableBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("format: 2");
        // Valid JSON, but its top level is a list and not an object.
        QTest::newRow("a list") << QByteArray("[2]");
        // The bytes FF and FE cannot occur in UTF-8, while the text around them is well-formed
        // JSON, so the encoding itself has to be checked.
        QTest::newRow("bad utf-8") << QByteArray("{\"format\":2,\"x\":\"\xff\xfe\"}");
    }
    void undecodableBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        auto db = TestDatabase::memoryDb();
        seed(*db);
        const QString before = DbDump::dump(*db);
        QVERIFY(!LocalDatabase::importBackupIntoDatabase(*db, bytes, kWs));
        QCOMPARE(DbDump::dump(*db), before);
    }

    // The shared database, as the cloud backup uses it.
    void sharedDatabaseRoundTrip()
    {
        TestDatabase fixture;
        std::shared_ptr<LocalDatabase> database = fixture.open();
        fixture.wait(database->transaction([](Db &t) { seed(t); }));
        // The static call is given no database and works on the one the fixture has opened. The
        // blank before the id is trimmed here too.
        const QByteArray bytes = fixture.wait(LocalDatabase::exportBackup(" ws-1"));
        const QStringList before =
            fixture.wait(database->read([](Db &db) { return workspaceRows(db, kWs); }));
        // Takes away one exported table's rows, so the comparison after the import can succeed
        // only if they were really written back.
        fixture.wait(database->execute("DELETE FROM local_notification;"));
        QVERIFY(fixture.wait(LocalDatabase::importBackup(bytes, "ws-1")));
        QCOMPARE(fixture.wait(database->read([](Db &db) { return workspaceRows(db, kWs); })),
                 before);
        // An object without a format is refused, and so is a sound document with an empty
        // workspace id. Import answers both with false, whereas the export below throws for a bad
        // id.
        QVERIFY(!fixture.wait(LocalDatabase::importBackup("{}", "ws-1")));
        QVERIFY(!fixture.wait(LocalDatabase::importBackup(bytes, "")));
        try {
            fixture.wait(LocalDatabase::exportBackup("null"));
            QFAIL("exported");
        } catch (const EncryptedDbException &e) {
            QCOMPARE(e.message(), QString("An authenticated workspace is required for backup."));
        }
    }

    // Rows written by the store itself, with a client created and edited offline: the restored
    // file holds the same rows and still has both client operations to push.
    void storeWritesSurviveARestore()
    {
        TestDatabase fixture;
        PreferenceStore prefs(fixture.dirs().root() + "/prefs.ini");
        // The store works through a global instance, so this test puts its own in place before the
        // database is opened or any store call is made.
        PreferenceStore::setInstance(&prefs);
        DeviceIdentityService::resetForTesting();
        // The store calls below are given no workspace; they take it from this entry. Its id is
        // ws-1, which is why the export for kWs finds their rows.
        prefs.setValue("accountant",
                       R"({"id": "ws-1", "full_name": "Ahmad", "phone": "0700111222"})");
        std::shared_ptr<LocalDatabase> database = fixture.open();

        const QVariantMap client = fixture.wait(OfflineStore::createClient(
            {{"full_name", "Karim"}, {"password", "secret1"}, {"phone_number", "0799123456"}}));
        const QString clientId = client.value("id").toString();
        // Edits the client before any sync, so the outbox holds a create and an update of the same
        // client and both have to survive the restore.
        fixture.wait(OfflineStore::updateClient(
            clientId,
            {{"full_name", "Karim"}, {"phone_number", "0799123456"}, {"address", "Kabul"}}));
        fixture.wait(OfflineStore::createTransaction({{"type", "Withdrawal"},
                                                      {"sender_id", clientId},
                                                      {"sender_name", "Karim"},
                                                      {"sender_amount", 100.0},
                                                      {"sender_currency", "Dollar"},
                                                      {"receiver_amount", 9000.0},
                                                      {"receiver_currency", "Afghani"},
                                                      {"status", "Confirmed"},
                                                      {"locale_name", "fa"}}));
        fixture.wait(OfflineStore::createSafeEntry(20000, "Afghani", "In", "Opening", std::nullopt,
                                                   "Confirmed"));

        const QByteArray bytes = fixture.wait(LocalDatabase::exportBackup(kWs));
        const QStringList original =
            fixture.wait(database->read([](Db &db) { return workspaceRows(db, kWs); }));
        // Restores into a separate database, so nothing the store wrote earlier can be mistaken
        // for a restored row.
        auto fresh = TestDatabase::memoryDb();
        QVERIFY(LocalDatabase::importBackupIntoDatabase(*fresh, bytes, kWs));
        QCOMPARE(workspaceRows(*fresh, kWs), original);
        QStringList clientOps;
        for (const QVariantMap &op : fresh->query(
                 "SELECT change_type FROM change_log WHERE entity = 'client' ORDER BY created_at, "
                 "op_id;"))
            clientOps << op.value("change_type").toString();
        // The create has to come before the update, or the server would be asked to change a
        // client it does not know. Sorting by op_id settles the case of an equal created_at.
        QCOMPARE(clientOps, QStringList({"create", "update"}));
        // One operation for each of the four store calls: two for the client, one for the
        // transaction and one for the safe entry. The database was empty before, so no workspace
        // filter is needed.
        QCOMPARE(fresh->scalar("SELECT COUNT(*) FROM change_log;").toLongLong(), 4);
        // The global instance points at the local prefs object, so it is taken out before that
        // object goes out of scope.
        PreferenceStore::setInstance(nullptr);
        DeviceIdentityService::resetForTesting();
    }
};

// None of the tests needs a GUI application, so the main function sets up only the core one.
QTEST_GUILESS_MAIN(tst_WorkspaceBackup)
#include "tst_workspace_backup.moc"
