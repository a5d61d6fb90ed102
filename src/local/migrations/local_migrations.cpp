/*
 * Creates and upgrades the schema of the local database and mends files whose tables have drifted.
 * A new file goes through applyFirstRunSchema, an older one through runMigrations, and
 * runRepairPass repeats the steps on a current one; all three use applyMigrationStep, the repair
 * pass with its own form of step 8. A step therefore has to cope with finding its work already
 * done, and where it alters a table it first looks at what is there. The order is fixed, since
 * later steps use tables and columns of earlier ones. The period and link backfills remember their
 * progress in period_link_check, period_link_recheck and client_period_recheck.
 */
#include "local/migrations/local_migrations.h"

#include "local/encrypted_db_exception.h"
#include "local/migrations/balance_totals_sql.h"
#include "local/migrations/period_link_check_sql.h"
#include "local/migrations/schema_sql.h"
#include "utils/iso_date_time.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace LocalMigrations {

namespace {

using ColumnDefinitions = QList<std::pair<QString, QString>>;

// SQLite adds a NOT NULL column to an existing table only with a non-null default, so the not-null
// definitions here carry one.
const QString kNotNullText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kNotNullInteger = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString kNotNullReal = QStringLiteral("REAL NOT NULL DEFAULT 0");
const QString kText = QStringLiteral("TEXT");
const QString kInteger = QStringLiteral("INTEGER");
const QString kReal = QStringLiteral("REAL");

void runBatch(Db &db, const QStringList &statements)
{
    // The list is one transaction: if a statement fails, those before it are rolled back too.
    db.transaction([&](Db &t) {
        for (const QString &statement : statements)
            t.executeScript(statement);
    });
}

// Adds each listed column that the table lacks, in list order.
void ensureColumns(Db &db, const QString &table, const ColumnDefinitions &columns)
{
    // Only names are compared, so a column that exists with another type or default stays as it
    // is. The table itself must exist, since ALTER TABLE fails on a missing one. A second run
    // finds the columns present and changes nothing.
    const QStringList existing = db.columnNames(table);
    for (const auto &[column, definition] : columns) {
        if (existing.contains(column))
            continue;
        db.executeScript(
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;")
                .arg(Db::quoteIdentifier(table), Db::quoteIdentifier(column), definition));
    }
}

// Swaps a table for a rebuilt one: foreign keys off around one transaction, as SQLite asks
// for table rebuilds, so no reference of another table is rewritten to the old name and a
// failure leaves the old table whole. Engines from SQLite 3.26 on (the one shipped beside the
// Windows program among them) rewrite those references on a rename even with foreign keys off,
// unless the legacy rename is switched on; older engines ignore the unknown pragma.
template <typename F> void exchangeTable(Db &db, F &&exchange)
{
    db.setPragma(QStringLiteral("legacy_alter_table"), 1);
    struct Restore
    {
        Db &db;
        ~Restore()
        {
            try {
                db.setPragma(QStringLiteral("legacy_alter_table"), 0);
            } catch (...) {
            }
        }
    } restore{db};
    // Switching foreign keys has no effect inside a transaction, so it is done outside and the
    // transaction is opened within it. Restore resets the rename mode after both have ended, also
    // when exchange throws.
    db.withForeignKeysOff([&](Db &off) { off.transaction([&](Db &t) { exchange(t); }); });
}

void logVersion(Db &db, int version)
{
    // OR IGNORE keeps the first applied_at when a step that is already logged runs again.
    db.execute(QStringLiteral(
                   "INSERT OR IGNORE INTO local_migrations (version, applied_at) VALUES (?, ?);"),
               {version, IsoDateTime::nowStamp()});
}

QString textOf(const QVariant &value)
{
    // SQL NULL and a column the row lacks both give a null string, so callers need only test for
    // empty. A blob is read as UTF-8, a number as its decimal text.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

bool isBlank(const QVariant &value)
{
    // An identifier of two spaces is blank but not empty by isEmpty below. Keys are tested with
    // isEmpty, so that an odd key is still used exactly as it is stored.
    return textOf(value).trimmed().isEmpty();
}

bool isEmpty(const QVariant &value)
{
    return textOf(value).isEmpty();
}

qlonglong integerOf(const QVariant &value)
{
    // A legacy column may hold a value of another type. The real 3.9 becomes 3 and the text " 12 "
    // becomes 12, while the text "12.5", a NULL or a blob becomes 0.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return qlonglong(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}

QVariant optionalText(const std::optional<QString> &text)
{
    // An invalid QVariant stands for no value, which is kept distinct from an empty string.
    return text ? QVariant(*text) : QVariant();
}

// Columns of the tables migration 2 looks after, with the definitions it adds them with when
// missing: key columns and nullable ones bare, not-null ones with a default.
ColumnDefinitions workspaceColumns()
{
    // The legacy columns that repairWorkspace also reads, such as accountant_id and full_name, are
    // not listed: they are used where they exist but not added.
    return {{QStringLiteral("ws_id"), kText},
            {QStringLiteral("display_name"), kText},
            {QStringLiteral("phone"), kText},
            {QStringLiteral("created_at"), kNotNullText},
            {QStringLiteral("updated_at"), kNotNullText}};
}

ColumnDefinitions clientEnsuredColumns()
{
    // client_id, ws_id and full_name are left out because a table lacking one of them is rebuilt
    // by repairClient before these columns are added.
    return {
        {QStringLiteral("father_name"), kText},       {QStringLiteral("national_id"), kText},
        {QStringLiteral("phone_number"), kText},      {QStringLiteral("address"), kText},
        {QStringLiteral("rev"), kNotNullInteger},     {QStringLiteral("created_at"), kNotNullText},
        {QStringLiteral("updated_at"), kNotNullText}, {QStringLiteral("deleted_at"), kText}};
}

// The client columns that migrations 8 and 10 add, in the order they add them.
ColumnDefinitions clientLifecycleColumns()
{
    // rebuildClient relies on this order: it adds a leading part of this list followed by the user
    // name columns, so inserting or moving an entry changes the layout of rebuilt tables.
    return {{QStringLiteral("lifecycle_state"), QStringLiteral("TEXT NOT NULL DEFAULT 'Active'")},
            {QStringLiteral("lifecycle_rev"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
            {QStringLiteral("current_period_id"), kText},
            {QStringLiteral("closed_at"), kText},
            {QStringLiteral("restored_at"), kText},
            {QStringLiteral("purged_at"), kText},
            {QStringLiteral("closure_reason"), kText}};
}

ColumnDefinitions clientUsernameColumns()
{
    // username stays nullable because the unique index of migration 10 leaves out rows without
    // one.
    return {{QStringLiteral("username"), kText},
            {QStringLiteral("username_generated"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")}};
}

QList<std::pair<QString, ColumnDefinitions>> syncTableColumns()
{
    // The transaction columns for the money route and for transfers are not here; migration 7 adds
    // them. Code that needs them must run after that step.
    return {
        {QStringLiteral("transaction"),
         {{QStringLiteral("tx_id"), kText},
          {QStringLiteral("ws_id"), kNotNullText},
          {QStringLiteral("date_time"), kNotNullText},
          {QStringLiteral("type"), kNotNullText},
          {QStringLiteral("sender_id"), kNotNullText},
          {QStringLiteral("receiver_id"), kText},
          {QStringLiteral("receiver_type"), QStringLiteral("TEXT NOT NULL DEFAULT 'Unspecified'")},
          {QStringLiteral("custom_receiver_name"), kText},
          {QStringLiteral("sender_amount"), kNotNullReal},
          {QStringLiteral("sender_currency"), kNotNullText},
          {QStringLiteral("receiver_amount"), kReal},
          {QStringLiteral("receiver_currency"), kText},
          {QStringLiteral("commission_amount"), kNotNullReal},
          {QStringLiteral("receiver_phone_number"), kText},
          {QStringLiteral("note"), kText},
          {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'Pending'")},
          {QStringLiteral("is_confirmed"), kNotNullInteger},
          {QStringLiteral("corrects_tx_id"), kText},
          {QStringLiteral("voided_at"), kText},
          {QStringLiteral("rev"), kNotNullInteger},
          {QStringLiteral("created_at"), kNotNullText},
          {QStringLiteral("updated_at"), kNotNullText},
          {QStringLiteral("deleted_at"), kText}}},
        {QStringLiteral("local_notification"),
         {{QStringLiteral("notif_id"), kText},
          {QStringLiteral("ws_id"), kNotNullText},
          {QStringLiteral("title"), kNotNullText},
          {QStringLiteral("message"), kNotNullText},
          {QStringLiteral("type"), kNotNullText},
          {QStringLiteral("tx_id"), kText},
          {QStringLiteral("is_read"), kNotNullInteger},
          {QStringLiteral("read_at"), kText},
          {QStringLiteral("created_at"), kNotNullText},
          {QStringLiteral("rev"), kNotNullInteger}}},
        {QStringLiteral("app_setting"),
         {{QStringLiteral("key"), kText},
          {QStringLiteral("value"), kNotNullText},
          {QStringLiteral("ws_id"), kNotNullText},
          {QStringLiteral("rev"), kNotNullInteger},
          {QStringLiteral("updated_at"), kNotNullText}}},
        {QStringLiteral("change_log"),
         {{QStringLiteral("op_id"), kText},
          {QStringLiteral("ws_id"), kNotNullText},
          {QStringLiteral("device_id"), kNotNullText},
          {QStringLiteral("entity"), kNotNullText},
          {QStringLiteral("entity_id"), kNotNullText},
          {QStringLiteral("change_type"), kNotNullText},
          {QStringLiteral("payload"), QStringLiteral("TEXT NOT NULL DEFAULT '{}'")},
          {QStringLiteral("base_rev"), kNotNullInteger},
          {QStringLiteral("client_rev"), kNotNullInteger},
          {QStringLiteral("created_at"), kNotNullText},
          {QStringLiteral("sync_state"), QStringLiteral("TEXT NOT NULL DEFAULT 'pending'")},
          {QStringLiteral("acked_server_rev"), kInteger},
          {QStringLiteral("error"), kText}}},
        {QStringLiteral("sync_cursor"),
         {{QStringLiteral("ws_id"), kText},
          {QStringLiteral("last_server_rev"), kNotNullInteger},
          {QStringLiteral("updated_at"), kNotNullText}}},
        {QStringLiteral("device_identity"),
         {{QStringLiteral("id"), kInteger},
          {QStringLiteral("device_id"), kNotNullText},
          {QStringLiteral("created_at"), kNotNullText}}},
        {QStringLiteral("conflict"),
         {{QStringLiteral("op_id"), kText},
          {QStringLiteral("entity"), kNotNullText},
          {QStringLiteral("entity_id"), kNotNullText},
          {QStringLiteral("local_payload"), QStringLiteral("TEXT NOT NULL DEFAULT '{}'")},
          {QStringLiteral("server_payload"), QStringLiteral("TEXT NOT NULL DEFAULT '{}'")},
          {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'pending_user'")},
          {QStringLiteral("detected_at"), kNotNullText}}},
    };
}

void repairWorkspace(Db &db)
{
    // A missing table is made together with its index in one batch, and there are no rows to mend.
    if (!db.tableExists(QStringLiteral("workspace"))) {
        runBatch(db, SchemaSql::workspaceTable());
        return;
    }
    ensureColumns(db, QStringLiteral("workspace"), workspaceColumns());

    const QString now = IsoDateTime::nowStamp();
    // The rowid is selected by name because * leaves it out, and it is the one handle on a row
    // whose ws_id is empty or shared. Ordering by it lets the lowest row keep a shared identifier.
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT rowid AS vm_row_number, * FROM workspace ORDER BY rowid;"));
    db.transaction([&](Db &t) {
        QSet<QString> assigned;
        SqlStatement update = t.prepare(QStringLiteral(
            "UPDATE workspace SET ws_id = ?, created_at = ?, updated_at = ?, display_name = ?, "
            "phone = ? WHERE rowid = ?;"));
        for (const QVariantMap &row : rows) {
            const qlonglong rowNumber = row.value(QStringLiteral("vm_row_number")).toLongLong();
            // A row at rowid 3 with none of the three columns filled becomes legacy-workspace-3,
            // the same on each run. Two rows that both hold the identifier a at rowids 1 and 2 end
            // up as a and a-2.
            QString wsId = firstText(row, {QStringLiteral("ws_id"), QStringLiteral("accountant_id"),
                                           QStringLiteral("id")})
                               .value_or(QStringLiteral("legacy-workspace-%1").arg(rowNumber));
            if (assigned.contains(wsId))
                wsId += QStringLiteral("-%1").arg(rowNumber);
            assigned.insert(wsId);

            const QString createdAt = firstText(row, {QStringLiteral("created_at")}).value_or(now);
            const QString updatedAt =
                firstText(row, {QStringLiteral("updated_at"), QStringLiteral("created_at")})
                    .value_or(now);
            // A name or phone is only filled from the legacy columns when they hold one; the
            // empty name that sign-in writes for an unnamed accountant stays as it is, so the
            // repair pass changes nothing on a current file.
            QVariant displayName = row.value(QStringLiteral("display_name"));
            if (!firstText(row, {QStringLiteral("display_name")})) {
                if (const auto name =
                        firstText(row, {QStringLiteral("full_name"), QStringLiteral("name")}))
                    displayName = *name;
            }
            QVariant phone = row.value(QStringLiteral("phone"));
            if (!firstText(row, {QStringLiteral("phone")})) {
                if (const auto legacyPhone = firstText(row, {QStringLiteral("phone_number")}))
                    phone = *legacyPhone;
            }

            // A row that already holds these values is left untouched.
            const auto same = [&](const char *column, const QVariant &value) {
                // The types must agree too: an identifier stored as a number counts as different
                // from the same digits as text. When one side is invalid, the two are the same
                // only if the other is invalid as well.
                const QVariant stored = row.value(QLatin1String(column));
                if (!stored.isValid() || !value.isValid())
                    return stored.isValid() == value.isValid();
                return stored.typeId() == value.typeId() && stored == value;
            };
            if (same("ws_id", wsId) && same("created_at", createdAt) &&
                same("updated_at", updatedAt) && same("display_name", displayName) &&
                same("phone", phone))
                continue;
            update.execute({wsId, createdAt, updatedAt, displayName, phone, rowNumber});
        }
    });
    // The unique index comes after the rows got their distinct identifiers: on a legacy table
    // whose rows share an identifier it could not be built before, and the file would never
    // open again.
    db.executeScript(SchemaSql::workspaceTable().at(1));
}

bool clientNeedsRebuild(Db &db)
{
    const QList<QVariantMap> columns = db.tableInfo(QStringLiteral("client"));
    // SQLite reports pk as the column's place in the primary key counted from 1, or 0 for a column
    // outside it.
    QHash<QString, qlonglong> primaryKeyPosition;
    for (const QVariantMap &column : columns)
        primaryKeyPosition.insert(column.value(QStringLiteral("name")).toString(),
                                  column.value(QStringLiteral("pk")).toLongLong());
    for (const char *required : {"client_id", "ws_id", "full_name"}) {
        if (!primaryKeyPosition.contains(QLatin1String(required)))
            return true;
    }
    // client_id has to lead the primary key. A key (client_id, ws_id) passes with position 1;
    // (ws_id, client_id) puts it at 2 and calls for a rebuild.
    if (primaryKeyPosition.value(QStringLiteral("client_id")) != 1)
        return true;
    // ALTER TABLE cannot add a foreign key to a column that already exists, so its lack also means
    // a rebuild. A reference written without its parent column is listed with a NULL "to" and
    // counts as lacking.
    for (const QVariantMap &key : db.foreignKeyList(QStringLiteral("client"))) {
        if (key.value(QStringLiteral("table"))
                    .toString()
                    .compare(QStringLiteral("workspace"), Qt::CaseInsensitive) == 0 &&
            key.value(QStringLiteral("from")).toString() == QStringLiteral("ws_id") &&
            key.value(QStringLiteral("to")).toString() == QStringLiteral("ws_id"))
            return false;
    }
    return true;
}

// A later column's value as the rebuilt table takes it: the stored value, except that a
// not-null column without one gets its default.
QVariant carriedValue(const QString &column, const QVariant &value)
{
    if (column == QLatin1String("lifecycle_state"))
        return isBlank(value) ? QVariant(QStringLiteral("Active")) : QVariant(textOf(value));
    // Only a blank revision gets the default 1. One that is filled but is not a number, such as
    // the text "x", becomes 0 through integerOf.
    if (column == QLatin1String("lifecycle_rev"))
        return isBlank(value) ? 1 : integerOf(value);
    if (column == QLatin1String("username_generated"))
        return isBlank(value) ? 0 : integerOf(value);
    if (!value.isValid() || value.isNull())
        return QVariant();
    return textOf(value);
}

void rebuildClient(Db &db)
{
    const QString now = IsoDateTime::nowStamp();
    // The columns of later migrations that the damaged table still has travel with its rows:
    // a closed client must not come back active, nor lose its user name or current period.
    // The new table gets them in their usual order, with any gap before the last one the old
    // table has filled, so the layout matches a file that grew through the migrations.
    const QStringList oldColumns = db.columnNames(QStringLiteral("client"));
    ColumnDefinitions later = clientLifecycleColumns();
    later.append(clientUsernameColumns());
    // If the old table has just lifecycle_state and current_period_id, lastPresent ends at 2:
    // lifecycle_rev is added between them and takes its default 1, while carried names only the
    // two. With none present it stays -1 and added is empty.
    qsizetype lastPresent = -1;
    QStringList carried;
    for (qsizetype i = 0; i < later.size(); ++i) {
        if (oldColumns.contains(later.at(i).first)) {
            lastPresent = i;
            carried << later.at(i).first;
        }
    }
    const ColumnDefinitions added = later.mid(0, lastPresent + 1);

    QList<QVariantList> kept;
    // The rows are read and converted before the swap, since the legacy column names and the
    // fallbacks are resolved here and not in SQL.
    for (const QVariantMap &row : db.query(QStringLiteral("SELECT * FROM client;"))) {
        // client_id is the key of the rebuilt table, so a row with neither column filled has
        // nothing to be stored under and is not carried over.
        const auto clientId = firstText(row, {QStringLiteral("client_id"), QStringLiteral("id")});
        if (!clientId)
            continue;
        const auto createdAt = firstText(row, {QStringLiteral("created_at")});
        QVariantList values{
            *clientId,
            firstText(row, {QStringLiteral("ws_id"), QStringLiteral("accountant_id")})
                .value_or(QStringLiteral("legacy-workspace")),
            firstText(row, {QStringLiteral("full_name"), QStringLiteral("name")})
                .value_or(QStringLiteral("Unnamed client")),
            optionalText(firstText(row, {QStringLiteral("father_name")})),
            optionalText(firstText(row, {QStringLiteral("national_id")})),
            optionalText(firstText(row, {QStringLiteral("phone_number"), QStringLiteral("phone")})),
            optionalText(firstText(row, {QStringLiteral("address")})),
            integerOf(row.value(QStringLiteral("rev"))),
            createdAt.value_or(now),
            firstText(row, {QStringLiteral("updated_at"), QStringLiteral("created_at")})
                .value_or(now),
            optionalText(firstText(row, {QStringLiteral("deleted_at")})),
        };
        // Appended in the order of carried, just as insertColumns does below: values and column
        // names are matched by position alone, so both lists must change together.
        for (const QString &column : std::as_const(carried))
            values << carriedValue(column, row.value(column));
        kept.append(values);
    }

    QStringList insertColumns = {QStringLiteral("client_id"),   QStringLiteral("ws_id"),
                                 QStringLiteral("full_name"),   QStringLiteral("father_name"),
                                 QStringLiteral("national_id"), QStringLiteral("phone_number"),
                                 QStringLiteral("address"),     QStringLiteral("rev"),
                                 QStringLiteral("created_at"),  QStringLiteral("updated_at"),
                                 QStringLiteral("deleted_at")};
    insertColumns << carried;
    QStringList quoted;
    for (const QString &column : std::as_const(insertColumns))
        quoted << Db::quoteIdentifier(column);
    // The placeholders follow the column count: 11 fixed columns and two carried ones give 13.
    // Where rows share a client_id, OR IGNORE keeps the first one read.
    const QString insertSql =
        QStringLiteral("INSERT OR IGNORE INTO client (%1) VALUES (%2);")
            .arg(quoted.join(QStringLiteral(", ")),
                 QStringList(insertColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));

    exchangeTable(db, [&](Db &t) {
        t.executeScript(QStringLiteral("ALTER TABLE client RENAME TO client_migration2_backup;"));
        t.executeScript(SchemaSql::clientTable());
        ensureColumns(t, QStringLiteral("client"), added);
        SqlStatement insertWorkspace = t.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO workspace (ws_id, display_name, phone, created_at, updated_at) "
            "VALUES (?, NULL, NULL, ?, ?);"));
        SqlStatement insertClient = t.prepare(insertSql);
        for (const QVariantList &values : std::as_const(kept)) {
            // With foreign keys off, a client of an unknown workspace would go in unnoticed and
            // point nowhere. Its workspace is therefore created first, without name or phone; one
            // that exists is left alone.
            insertWorkspace.execute({values.at(1), now, now});
            insertClient.execute(values);
        }
        // This also drops the indexes and triggers that followed the old table through the rename.
        // The repair pass depends on its later steps to notice: migration 10 builds the user name
        // index again, and backfillWhereNeeded reads the whole client table when a client trigger
        // is missing.
        t.executeScript(QStringLiteral("DROP TABLE client_migration2_backup;"));
    });
}

void repairClient(Db &db)
{
    if (!db.tableExists(QStringLiteral("client"))) {
        db.executeScript(SchemaSql::clientTable());
        return;
    }
    // The rebuild must come first: it supplies the key columns and the workspace reference, which
    // adding columns could not.
    if (clientNeedsRebuild(db))
        rebuildClient(db);
    ensureColumns(db, QStringLiteral("client"), clientEnsuredColumns());
}

// Swaps safe_entry for a copy whose currency check allows the given currencies.
void rebuildSafeEntry(Db &db, const QString &scratchName, const QStringList &currencies)
{
    // Both sides of the copy name these columns, so another column order in the old file does no
    // harm. A column added to safe_entry later has to be listed here as well, or the swap would
    // lose its values.
    static const QString columns = QStringLiteral(
        "entry_id, ws_id, safe_id, currency, direction, amount, kind, status, source_tx_id, note, "
        "rev, created_at, updated_at, voided_at, deleted_at");
    exchangeTable(db, [&](Db &t) {
        // SQLite cannot widen a CHECK in place, hence the copy. A scratch table still in the file
        // would get in the way of the new one, so it is removed first.
        t.executeScript(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(scratchName));
        t.executeScript(SchemaSql::safeEntryTable(scratchName, currencies));
        t.executeScript(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM safe_entry;")
                            .arg(scratchName, columns));
        // The rename needs the name free, so the old table goes first, and its indexes go with it.
        // They are built again once the new table bears the name; a failure before the commit
        // brings the old table back.
        t.executeScript(QStringLiteral("DROP TABLE safe_entry;"));
        t.executeScript(QStringLiteral("ALTER TABLE %1 RENAME TO safe_entry;").arg(scratchName));
        for (const QString &index : SchemaSql::safeEntryIndexes())
            t.executeScript(index);
    });
}

// The clients' columns the period backfill reads; `where` narrows them (alias c).
QList<QVariantMap> clientsForPeriods(Db &db, const QString &where)
{
    // With an empty where this reads all clients, which is how migration 8 calls it.
    return db.query(QStringLiteral("SELECT c.client_id, c.ws_id, c.current_period_id, "
                                   "c.created_at, c.updated_at FROM client c %1;")
                        .arg(where));
}

// The clients the period backfill would change: a blank current period, or one whose row is
// missing. Finding none reads only the clients; with notedOnly, only those noted in
// client_period_recheck.
QList<QVariantMap> clientsLackingAPeriod(Db &db, bool notedOnly = false)
{
    // SQLite's trim with one argument strips spaces only. Naming the characters 9 to 13 (tab to
    // carriage return) as well brings the test close to isBlank, which backfillPeriods uses.
    const QString lacking = QStringLiteral(
        "(c.current_period_id IS NULL OR trim(c.current_period_id, ' ' || char(9, 10, 11, 12, "
        "13)) = '' OR NOT EXISTS (SELECT 1 FROM client_account_period p WHERE p.period_id = "
        "c.current_period_id))");
    if (notedOnly)
        return clientsForPeriods(db, QStringLiteral("WHERE c.client_id IN (SELECT client_id FROM "
                                                    "client_period_recheck) AND ") +
                                         lacking);
    return clientsForPeriods(db, QStringLiteral("WHERE ") + lacking);
}

void backfillPeriods(Db &db, const QList<QVariantMap> &clients)
{
    const QString now = IsoDateTime::nowStamp();
    // The EXISTS test leaves out a client whose workspace is missing, because OR IGNORE does not
    // cover foreign key failures. OR IGNORE in turn lets a period that is already there stand
    // unchanged, so its status and balances are not reset.
    SqlStatement insertPeriod = db.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO client_account_period (period_id, ws_id, client_id, status, "
        "opened_at, closing_balances, transaction_count, rev, created_at, updated_at) "
        "SELECT ?1, ?2, ?3, 'Active', ?4, '{}', 0, 1, ?4, ?5 "
        "WHERE EXISTS (SELECT 1 FROM workspace WHERE ws_id = ?2);"));
    // The comparison makes a repeated run change nothing: a client that already has this period is
    // not rewritten, and no update trigger fires for it.
    SqlStatement setCurrent = db.prepare(QStringLiteral(
        "UPDATE client SET current_period_id = ?1 WHERE client_id = ?2 AND ws_id = ?3 "
        "AND (current_period_id IS NULL OR current_period_id <> ?1);"));
    for (const QVariantMap &client : clients) {
        const QVariant clientId = client.value(QStringLiteral("client_id"));
        const QVariant wsId = client.value(QStringLiteral("ws_id"));
        if (isEmpty(clientId) || isEmpty(wsId))
            continue;
        const QVariant current = client.value(QStringLiteral("current_period_id"));
        // The identifier is derived from the client, so c1 without a period gets period:c1:initial
        // on each run and does not collect a second one. A current period whose row is missing is
        // made again under the identifier the client already names.
        const QString periodId = isBlank(current)
                                     ? QStringLiteral("period:%1:initial").arg(textOf(clientId))
                                     : textOf(current);
        const QVariant created = client.value(QStringLiteral("created_at"));
        // Blank dates fall back in steps: opened_at to the present time, and updated_at to
        // opened_at, so a period made here is not left without either.
        const QString openedAt = isBlank(created) ? now : textOf(created);
        const QVariant updated = client.value(QStringLiteral("updated_at"));
        const QString updatedAt = isBlank(updated) ? openedAt : textOf(updated);
        insertPeriod.execute({periodId, wsId, clientId, openedAt, updatedAt});
        setCurrent.execute({periodId, clientId, wsId});
    }
}

// Which transactions the link backfill reads: those past a rowid, and those noted for another
// look. Everything when nothing is known.
struct LinkScope
{
    // 0 takes in the whole table, as SQLite numbers rows from 1 unless a rowid is set by hand.
    qlonglong afterRowid = 0;
    // When set, the rows listed in period_link_recheck at or below afterRowid are read too.
    bool noted = false;
};

void backfillLinks(Db &db, const LinkScope &scope = {})
{
    const QString now = IsoDateTime::nowStamp();
    // This reads the client as it is now, so backfillPeriods has to run first; a client still
    // without a period gets no link.
    SqlStatement currentPeriod = db.prepare(QStringLiteral(
        "SELECT current_period_id FROM client WHERE ws_id = ? AND client_id = ? LIMIT 1;"));
    // A link needs its period, its workspace and its client to exist; one that would point
    // nowhere is left out, so a drifted file still opens.
    SqlStatement insertLink = db.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO transaction_client_period (association_id, ws_id, tx_id, "
        "client_id, period_id, role, created_at) "
        "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 "
        "WHERE EXISTS (SELECT 1 FROM client_account_period WHERE period_id = ?5) "
        "AND EXISTS (SELECT 1 FROM workspace WHERE ws_id = ?2);"));
    QHash<QString, QString> periodOfClient; // ws_id + '\n' + client_id -> period, "" when none

    const auto link = [&](const QString &txId, const QString &wsId, const QString &clientId,
                          const QString &role, const QString &createdAt) {
        // The line break keeps the pairs apart: without it, workspace ab with client c and
        // workspace a with client bc would share one key.
        const QString cacheKey = wsId + QLatin1Char('\n') + clientId;
        auto found = periodOfClient.constFind(cacheKey);
        // A client without a period is remembered as an empty string, so it is not looked up again
        // for each of its transactions. The iterator has to come from insert(), which may rehash
        // the table and leave the earlier one invalid.
        if (found == periodOfClient.constEnd()) {
            QString period;
            const QList<QVariantMap> rows = currentPeriod.query({wsId, clientId});
            if (!rows.isEmpty())
                period = textOf(rows.first().value(QStringLiteral("current_period_id")));
            found = periodOfClient.insert(cacheKey, period);
        }
        if (found->isEmpty())
            return;
        // The identifier is made of transaction, client and role, so t1, c1 and Primary give
        // assoc:t1:c1:Primary on each run. The period is the client's current one, whatever the
        // date of the transaction.
        insertLink.execute({QStringLiteral("assoc:%1:%2:%3").arg(txId, clientId, role), wsId, txId,
                            clientId, *found, role, createdAt});
    };

    // Only rows that may still miss a link are read, so a linked ledger costs two index probes
    // per row instead of a map and two inserts. The filter may let through more rows than need
    // a link (the loop decides), never fewer.
    const QString missing = QStringLiteral(
        "((t.sender_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM transaction_client_period l "
        "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id AND l.client_id = t.sender_id "
        "AND l.role = 'Primary')) "
        "OR (t.receiver_id IS NOT NULL AND t.receiver_id IS NOT t.sender_id "
        "AND (t.transfer_group_id IS NULL OR trim(t.transfer_group_id, ' ' || char(9, 10, 11, "
        "12, 13)) = '') "
        "AND NOT EXISTS (SELECT 1 FROM transaction_client_period l "
        "WHERE l.ws_id = t.ws_id AND l.tx_id = t.tx_id AND l.client_id = t.receiver_id "
        "AND l.role = 'Counterparty')))");
    const QString columns = QStringLiteral(
        "t.tx_id, t.ws_id, t.sender_id, t.receiver_id, t.transfer_group_id, t.created_at");
    // In the filter, IS NOT compares NULL like a value, so a transaction with a receiver but no
    // sender still qualifies where <> would yield NULL. The rows are gathered before a link is
    // written, so the inserts cannot disturb the query that reads the same link table.
    QList<QVariantMap> transactions =
        db.query(QStringLiteral("SELECT %1 FROM \"transaction\" t WHERE t.rowid > ? AND %2;")
                     .arg(columns, missing),
                 QVariantList{scope.afterRowid});
    // The bounds rowid > and rowid <= split the table, so a noted row is not read twice. With
    // afterRowid at 0 the first query already covers the noted rows.
    if (scope.noted) {
        transactions += db.query(
            // CROSS JOIN keeps the few noted rows outside: without statistics the planner
            // would walk every transaction instead.
            QStringLiteral("SELECT %1 FROM period_link_recheck r CROSS JOIN \"transaction\" t "
                           "ON t.tx_id = r.tx_id AND t.ws_id = r.ws_id WHERE t.rowid <= ? AND %2;")
                .arg(columns, missing),
            QVariantList{scope.afterRowid});
    }
    for (const QVariantMap &tx : std::as_const(transactions)) {
        const QString txId = textOf(tx.value(QStringLiteral("tx_id")));
        const QString wsId = textOf(tx.value(QStringLiteral("ws_id")));
        if (txId.isEmpty() || wsId.isEmpty())
            continue;
        const QVariant created = tx.value(QStringLiteral("created_at"));
        const QString createdAt = isBlank(created) ? now : textOf(created);
        const QString senderId = textOf(tx.value(QStringLiteral("sender_id")));
        const QString receiverId = textOf(tx.value(QStringLiteral("receiver_id")));
        // A transaction from c1 to c2 gives c1 a Primary link and c2 a Counterparty link. With c1
        // on both sides only the Primary link is made, and without a sender only the Counterparty
        // link.
        if (!senderId.isEmpty())
            link(txId, wsId, senderId, QStringLiteral("Primary"), createdAt);
        // The legs of an internal transfer link only their sender.
        if (!isBlank(tx.value(QStringLiteral("transfer_group_id"))))
            continue;
        if (!receiverId.isEmpty() && receiverId != senderId)
            link(txId, wsId, receiverId, QStringLiteral("Counterparty"), createdAt);
    }
}

qlonglong highestTransactionRowid(Db &db)
{
    // MAX over an empty table is NULL; COALESCE turns it into 0, the same value LinkScope starts
    // from.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM \"transaction\";"), {})
        .toLongLong();
}

bool allPresent(Db &db, const QStringList &triggerNames)
{
    // Trigger names are unique within a database, so a count equal to the length of the list means
    // that each one is there. The names go into the SQL unescaped and so may hold no quotes.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                                    "AND name IN ('%1');")
                         .arg(triggerNames.join(QStringLiteral("', '"))),
                     {})
               .toLongLong() == triggerNames.size();
}

// The objects that let a later open check only what changed since this check.
void ensureLinkCheckObjects(Db &db)
{
    // The statements come without a terminator, which is added here. They run one by one and not
    // through runBatch, since both callers already hold a transaction.
    for (const QString &statement :
         PeriodLinkCheckSql::tables() + PeriodLinkCheckSql::clientTables())
        db.executeScript(statement + QLatin1Char(';'));
    for (const QString &statement :
         PeriodLinkCheckSql::triggers() + PeriodLinkCheckSql::clientTriggers())
        db.executeScript(statement + QLatin1Char(';'));
}

void recordLinksChecked(Db &db, qlonglong rowid)
{
    // No upsert: the engine shipped beside the Windows program may predate it.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO period_link_check (id, checked_rowid) "
                              "VALUES (1, ?);"),
               {rowid});
    // The insert above only supplies a missing row; this moves an existing mark, and skips the
    // write when the value is unchanged.
    db.execute(QStringLiteral("UPDATE period_link_check SET checked_rowid = ?1 WHERE id = 1 AND "
                              "checked_rowid <> ?1;"),
               {rowid});
    // The notes may go only in the same transaction as the backfill that served them. Cleared
    // without it, the noted rows below the mark would not be looked at again.
    db.executeScript(QStringLiteral("DELETE FROM period_link_recheck;"));
}

// After the periods were mended: the clients noted so far, the mend's own included, are in
// order.
void recordClientsChecked(Db &db)
{
    // As with the links, this has to commit together with the mend, or a failed mend would lose
    // the list of clients still to be looked at.
    db.executeScript(QStringLiteral("DELETE FROM client_period_recheck;"));
}

// Rows written since the last check are looked at on every open until there are this many;
// then the check is recorded, which costs the open a write.
constexpr qlonglong kUnrecordedRows = 1000;

// The repair pass's form of migration 8's backfill: only the clients and transactions that may
// have lost their period or links since the last check are read, so an open of a ledger in
// order reads a few rows and writes nothing.
void backfillWhereNeeded(Db &db)
{
    // The stored mark is used only when both tables and all the triggers are in place. With a
    // trigger missing, a row below the mark could have changed without being noted.
    const bool watched = db.tableExists(QStringLiteral("period_link_check")) &&
                         db.tableExists(QStringLiteral("period_link_recheck")) &&
                         allPresent(db, PeriodLinkCheckSql::triggerNames());
    std::optional<qlonglong> checked;
    bool noted = false;
    if (watched) {
        const QVariant stored = db.scalar(
            QStringLiteral("SELECT checked_rowid FROM period_link_check WHERE id = 1;"), {});
        if (!stored.isNull() && stored.isValid())
            checked = stored.toLongLong();
        noted = db.queryOne(QStringLiteral("SELECT 1 FROM period_link_recheck LIMIT 1;"))
                    .has_value();
    }
    // With a mark of 500 and a highest rowid of 800, the rows from 501 on are read. With a mark of
    // 500 and a highest of 300, after becomes 0.
    const qlonglong highest = highestTransactionRowid(db);
    // A record above the table's end belongs to rows that are gone: everything is read again.
    const qlonglong after = checked && *checked <= highest ? *checked : 0;
    // Every client is read only when nothing kept track of the clients written since the last
    // open (a file from before, or a table rebuilt without its triggers).
    const bool clientsWatched = db.tableExists(QStringLiteral("client_period_recheck")) &&
                                allPresent(db, PeriodLinkCheckSql::clientTriggerNames());
    const bool clientsNoted =
        clientsWatched &&
        db.queryOne(QStringLiteral("SELECT 1 FROM client_period_recheck LIMIT 1;")).has_value();
    // There are three cases: watched without notes needs no client at all, watched with notes
    // tests just the noted ones, and unwatched tests the whole table.
    const QList<QVariantMap> clients =
        clientsWatched && !clientsNoted ? QList<QVariantMap>()
                                        : clientsLackingAPeriod(db, clientsWatched);
    // With nothing noted and no row past the mark there is no work, so not even a transaction is
    // opened. Each condition is needed: leaving one out would skip rows that may lack a period or
    // a link.
    if (watched && clientsWatched && !clientsNoted && !noted && after == highest)
        return;
    // Periods come before links, because a link takes the client's current period and is left out
    // when that period has no row. Mend and records share one transaction, so a failure leaves the
    // notes in place for the next open.
    db.transaction([&](Db &t) {
        ensureLinkCheckObjects(t);
        backfillPeriods(t, clients);
        backfillLinks(t, LinkScope{after, noted});
        // With the mark at 5000 and the highest rowid at 5700 nothing is recorded, and rows 5001
        // to 5700 are read again next time. At 6001 the gap is 1001 and the mark moves up. Notes,
        // or a mark that is missing or was set back to 0, are settled at once, since they would
        // otherwise cause the same wide read on the next open.
        if (noted || !watched || !checked || *checked != after ||
            highest - after > kUnrecordedRows)
            recordLinksChecked(t, highest);
        recordClientsChecked(t);
    });
}

} // namespace

std::optional<QString> firstText(const QVariantMap &row, const QStringList &columns)
{
    // The order of the columns is the order of preference. A column the row lacks reads as empty,
    // which lets callers list legacy names freely. The word null stored as text counts as missing:
    // with ws_id holding "null" and accountant_id holding " 17 ", the result is "17".
    for (const QString &column : columns) {
        const QString text = textOf(row.value(column)).trimmed();
        if (text.isEmpty() || text.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
            continue;
        return text;
    }
    return std::nullopt;
}

void migration2(Db &db)
{
    // workspace comes before client because rebuilding client may insert workspace rows and needs
    // the columns added here.
    repairWorkspace(db);
    repairClient(db);
    runBatch(db, SchemaSql::syncTables());
    // A table that was already there may have an older shape. Its missing columns are added before
    // the indexes are built, as an index on a column that does not exist would fail.
    for (const auto &[table, columns] : syncTableColumns())
        ensureColumns(db, table, columns);
    runBatch(db, SchemaSql::migration2Indexes());
}

void migration3(Db &db)
{
    runBatch(db, SchemaSql::e2eeTables());
}

void migration4(Db &db)
{
    const QString table = QStringLiteral("e2ee_v2_prepared_client_projection");
    const QStringList columns = db.columnNames(table);
    // An empty list is taken to mean that the table does not exist. That leaves three cases: no
    // table, a table without projection_source_key, which is swapped, and a current one, which is
    // left alone.
    if (columns.isEmpty()) {
        db.executeScript(SchemaSql::preparedClientProjectionTable(table));
    } else if (!columns.contains(QStringLiteral("projection_source_key"))) {
        exchangeTable(db, [&](Db &t) {
            t.executeScript(
                SchemaSql::preparedClientProjectionTable(table + QStringLiteral("_next")));
            // Old rows have no source key, so projection_id is selected twice: a row with
            // projection_id p1 also gets projection_source_key p1.
            t.executeScript(QStringLiteral(
                "INSERT INTO e2ee_v2_prepared_client_projection_next (workspace_id, "
                "source_change_op_id, principal_id, projection_source_key, projection_id, "
                "client_revision, key_version, wire_json, wire_sha256, prepared_at) "
                "SELECT workspace_id, source_change_op_id, principal_id, projection_id, "
                "projection_id, client_revision, key_version, wire_json, wire_sha256, prepared_at "
                "FROM e2ee_v2_prepared_client_projection;"));
            t.executeScript(QStringLiteral("DROP TABLE e2ee_v2_prepared_client_projection;"));
            t.executeScript(QStringLiteral("ALTER TABLE e2ee_v2_prepared_client_projection_next "
                                           "RENAME TO e2ee_v2_prepared_client_projection;"));
        });
    }
    runBatch(db, SchemaSql::migration4Objects());
}

void migration5(Db &db)
{
    // Rows already there take the defaults 1, pending and 0, and each default meets its own CHECK,
    // so they stay valid. The index has to follow, as it names completion_state.
    ensureColumns(db, QStringLiteral("e2ee_v2_client_projection_backfill"),
                  {{QStringLiteral("key_version"),
                    QStringLiteral("INTEGER NOT NULL DEFAULT 1 CHECK (key_version > 0)")},
                   {QStringLiteral("completion_state"),
                    QStringLiteral("TEXT NOT NULL DEFAULT 'pending' CHECK (completion_state IN "
                                   "('pending', 'submitting', 'submitted'))")},
                   {QStringLiteral("is_rotation"),
                    QStringLiteral("INTEGER NOT NULL DEFAULT 0 CHECK (is_rotation IN (0, 1))")},
                   {QStringLiteral("completion_updated_at"), kText}});
    db.executeScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS e2ee_v2_client_backfill_completion_idx "
        "ON e2ee_v2_client_projection_backfill (workspace_id, completed_at, completion_state, "
        "updated_at);"));
}

void migration6(Db &db)
{
    // rotation_id is nullable, so rows from before this step simply have none. It must be added
    // before the index below, which names it.
    ensureColumns(db, QStringLiteral("e2ee_v2_client_projection_backfill"),
                  {{QStringLiteral("rotation_id"), kText}});
    db.executeScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS e2ee_v2_client_backfill_rotation_idx "
        "ON e2ee_v2_client_projection_backfill (workspace_id, rotation_id, key_version, "
        "completion_state);"));
}

void migration7(Db &db)
{
    // Earlier transactions become Legacy, which the balance rule treats as outside internal
    // transfers. Their transfer_group_id is NULL, so backfillLinks links the receiver as well as
    // the sender.
    ensureColumns(
        db, QStringLiteral("transaction"),
        {{QStringLiteral("money_route"), QStringLiteral("TEXT NOT NULL DEFAULT 'Legacy'")},
         {QStringLiteral("transfer_group_id"), kText},
         {QStringLiteral("transfer_leg"), kText}});
    db.executeScript(SchemaSql::safeAccountTable());
    // A table made here gets the longer currency list at once. Migrations 9 and 11 then look for
    // their currencies in its stored SQL and skip the rebuild when they are found.
    db.executeScript(
        SchemaSql::safeEntryTable(QStringLiteral("safe_entry"), SchemaSql::sevenCurrencies()));
    runBatch(db, SchemaSql::migration7Indexes());
}

namespace {

void migration8Objects(Db &db)
{
    // Kept apart from migration8 so that the repair pass can restore these objects without a
    // backfill over the whole ledger. The client columns come first, since the backfill reads
    // current_period_id.
    ensureColumns(db, QStringLiteral("client"), clientLifecycleColumns());
    db.executeScript(SchemaSql::clientAccountPeriodTable());
    db.executeScript(SchemaSql::transactionClientPeriodTable());
    runBatch(db, SchemaSql::migration8Indexes());
}

} // namespace

void migration8(Db &db)
{
    migration8Objects(db);
    // One transaction for the whole backfill: it reads every client and transaction, and
    // single-statement commits would make that slow.
    db.transaction([](Db &t) {
        // All clients are passed, also those in order: the statements in backfillPeriods leave
        // alone what is already right.
        backfillPeriods(t, clientsForPeriods(t, QString()));
        backfillLinks(t);
        // On a file that gets the triggers only now, they come after the backfill, so its own
        // writes leave no notes. The mark is read in the same transaction and so matches the rows
        // just examined.
        ensureLinkCheckObjects(t);
        recordLinksChecked(t, highestTransactionRowid(t));
    });
}

void migration9(Db &db)
{
    const QString sql = db.tableSql(QStringLiteral("safe_entry"));
    // The names are sought with their quotes, as they stand in the CHECK. A missing table gives a
    // null string and is passed over. A table with a longer list passes too, so running this step
    // again does not narrow it to the six currencies below.
    if (sql.isNull() ||
        (sql.contains(QStringLiteral("'Euro'")) && sql.contains(QStringLiteral("'Lira'"))))
        return;
    rebuildSafeEntry(db, QStringLiteral("safe_entry_v9"),
                     {QStringLiteral("Rial"), QStringLiteral("Afghani"), QStringLiteral("Dollar"),
                      QStringLiteral("Kaldar"), QStringLiteral("Euro"), QStringLiteral("Lira")});
}

void migration10(Db &db)
{
    // Both columns must exist before the index, which is built on an expression over username.
    ensureColumns(db, QStringLiteral("client"), clientUsernameColumns());
    // Sara and sara clash under this index, since SQLite's LOWER folds ASCII letters by default.
    // Clients without a user name stay outside it, so there may be many of them.
    db.executeScript(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS client_username_lower_uidx "
                                    "ON client (LOWER(username)) WHERE username IS NOT NULL;"));
}

void migration11(Db &db)
{
    const QString sql = db.tableSql(QStringLiteral("safe_entry"));
    // A table that migration 9 has just rebuilt lacks this name, so an old file goes through a
    // second swap here.
    if (sql.isNull() || sql.contains(QStringLiteral("'ChequeToman'")))
        return;
    rebuildSafeEntry(db, QStringLiteral("safe_entry_v11"), SchemaSql::sevenCurrencies());
}

void migration12(Db &db)
{
    // The tables must exist before the version is read, as the query would fail without the state
    // table. On a new file it finds no row, which leads to the full build.
    runBatch(db, BalanceTotalsSql::tables());
    // Totals built by this rule with every trigger in place were kept by the writes since; a
    // file without them (new, rebuilt tables drop their triggers, built by another rule) is
    // summed again from its rows, in the transaction that puts the triggers back.
    const QVariant version = db.scalar(
        QStringLiteral("SELECT rule_version FROM client_balance_total_state WHERE id = 1;"), {});
    const QStringList names = BalanceTotalsSql::triggerNames();
    const qlonglong present =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                 "name IN ('%1');")
                      .arg(names.join(QStringLiteral("', '"))),
                  {})
            .toLongLong();
    // Both tests are needed. With a trigger missing, writes may have gone uncounted even though
    // the version is right; with another version, the triggers counted by another rule even though
    // all are there.
    if (!version.isNull() && version.toLongLong() == BalanceTotalsSql::ruleVersion &&
        present == names.size())
        return;
    db.transaction([&](Db &t) {
        // The CREATE statements leave an existing trigger as it is, so without the drop an old
        // body would go on counting by the old rule.
        for (const QString &name : names)
            t.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(name));
        for (const QString &statement : BalanceTotalsSql::triggers())
            t.executeScript(statement + QLatin1Char(';'));
        for (const QString &statement : BalanceTotalsSql::rebuild())
            t.executeScript(statement + QLatin1Char(';'));
    });
}

void applyMigrationStep(Db &db, int version)
{
    // A new version needs a case here and a raised targetVersion. As the repair pass runs the step
    // on files that already have it, the step must also be able to run on its own result.
    switch (version) {
    // The tables of version 1 are made by applyFirstRunSchema itself, so there is nothing left to
    // do here.
    case 1:
        return;
    case 2:
        return migration2(db);
    case 3:
        return migration3(db);
    case 4:
        return migration4(db);
    case 5:
        return migration5(db);
    case 6:
        return migration6(db);
    case 7:
        return migration7(db);
    case 8:
        return migration8(db);
    case 9:
        return migration9(db);
    case 10:
        return migration10(db);
    case 11:
        return migration11(db);
    case 12:
        return migration12(db);
    default:
        // This throws and does not return quietly, because callers log the version once the call
        // returns and would record work that was not done.
        throw EncryptedDbException(
            QStringLiteral("Unknown local migration version %1").arg(version));
    }
}

void applyFirstRunSchema(Db &db)
{
    db.transaction([](Db &t) {
        t.executeScript(SchemaSql::localMigrationsTable());
        // Ignored when present: a first run cut short before the version was stored is
        // simply run again.
        logVersion(t, 1);
        t.executeScript(SchemaSql::pocTable());
    });
    // A step is logged only after it returns, so a run cut short repeats the step it was in. There
    // is no transaction around the whole loop, since exchangeTable has to switch foreign keys
    // outside of one.
    for (int version = 2; version <= targetVersion; ++version) {
        applyMigrationStep(db, version);
        logVersion(db, version);
    }
}

void runMigrations(Db &db, int fromVersion, int toVersion)
{
    // The log may be ahead of fromVersion if an earlier run stopped after logging a step. The
    // local_migrations table must already exist, as it is read without a check.
    QSet<int> logged;
    for (const QVariantMap &row : db.query(QStringLiteral("SELECT version FROM local_migrations;")))
        logged.insert(int(row.value(QStringLiteral("version")).toLongLong()));
    for (int version = fromVersion + 1; version <= toVersion; ++version) {
        // Going from 6 to 12 with 7 logged, 7 is skipped and 8 to 12 run. Version 2 runs even when
        // logged, provided it lies in the range, because it mends the base tables that later steps
        // alter.
        if (logged.contains(version) && version != 2)
            continue;
        applyMigrationStep(db, version);
        logVersion(db, version);
    }
}

void runRepairPass(Db &db)
{
    // The ascending order matters: the link backfill of step 8 reads transfer_group_id, which step
    // 7 adds, and the triggers of step 12 sit on the link table that step 8 makes. Unlike the
    // other two runners, this one logs no version.
    for (int version = 2; version <= targetVersion; ++version) {
        if (version == 8) {
            // migration8 itself would read each client and transaction again on every pass. This
            // restores the same objects and then reads only what may have changed.
            migration8Objects(db);
            backfillWhereNeeded(db);
        } else {
            applyMigrationStep(db, version);
        }
    }
}

} // namespace LocalMigrations
