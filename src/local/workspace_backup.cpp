#include "local/workspace_backup.h"

#include "local/db.h"
#include "local/encrypted_db_exception.h"
#include "local/ledger_column_types.h"
#include "local/local_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QSet>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using OrderedJson = nlohmann::ordered_json;

const QString kRequired = QStringLiteral("An authenticated workspace is required for backup.");
const QString kUnavailable =
    QStringLiteral("The authenticated workspace is not available for backup.");

// Tables whose member may be left out of a document (older exports had no safe or periods).
bool mayBeMissing(const QString &table)
{
    static const QSet<QString> optional = {
        QStringLiteral("safe_account"), QStringLiteral("safe_entry"),
        QStringLiteral("client_account_period"), QStringLiteral("transaction_client_period")};
    return optional.contains(table);
}

OrderedJson jsonValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return nullptr;
        return d;
    }
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

// Every row of a statement, columns in the table's own order.
OrderedJson rowsOf(Db &db, const QString &sql, const QVariantList &params)
{
    OrderedJson rows = OrderedJson::array();
    SqlStatement statement = db.prepare(sql);
    statement.bind(params);
    while (statement.step()) {
        OrderedJson row = OrderedJson::object();
        for (int c = 0; c < statement.columnCount(); ++c)
            row[statement.columnName(c).toStdString()] = jsonValue(statement.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString entityList()
{
    QStringList quoted;
    for (const QString &entity : WorkspaceBackup::outboxEntities())
        quoted << QLatin1Char('\'') + entity + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

bool isScalar(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The rows of one document member: every element an object of this workspace.
std::optional<QList<QVariantMap>> workspaceRows(const QVariant &member, const QString &wsId)
{
    if (member.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QVariantMap> rows;
    for (const QVariant &element : member.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        QVariantMap row = element.toMap();
        if (ValueReaders::textForm(row.value(QStringLiteral("ws_id"))) != wsId)
            return std::nullopt;
        rows.append(std::move(row));
    }
    return rows;
}

bool isPendingOutboxRow(const QVariantMap &row)
{
    const QVariant entity = row.value(QStringLiteral("entity"));
    const QVariant state = row.value(QStringLiteral("sync_state"));
    if (entity.typeId() != QMetaType::QString || state.typeId() != QMetaType::QString)
        return false;
    return WorkspaceBackup::outboxEntities().contains(entity.toString()) &&
           (state.toString() == QStringLiteral("pending") ||
            state.toString() == QStringLiteral("failed"));
}

// Every member a real column of the table and every value a plain value.
bool fitsTable(const QList<QVariantMap> &rows, const QSet<QString> &columns)
{
    for (const QVariantMap &row : rows) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!columns.contains(it.key()) || !isScalar(it.value()))
                return false;
        }
    }
    return true;
}

QVariant boundValue(const QVariant &value)
{
    if (ValueReaders::isNull(value))
        return QVariant();
    // An empty text stays an empty text, never NULL.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QVariant(QStringLiteral(""));
    return value;
}

void insertRow(Db &db, const QString &table, const QVariantMap &row)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << Db::quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        values << boundValue(it.value());
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                   .arg(Db::quoteIdentifier(table), columns.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               values);
}

} // namespace

const QStringList &WorkspaceBackup::tables()
{
    static const QStringList names = {QStringLiteral("workspace"),
                                      QStringLiteral("client"),
                                      QStringLiteral("transaction"),
                                      QStringLiteral("client_account_period"),
                                      QStringLiteral("transaction_client_period"),
                                      QStringLiteral("safe_account"),
                                      QStringLiteral("safe_entry"),
                                      QStringLiteral("local_notification"),
                                      QStringLiteral("app_setting")};
    return names;
}

const QStringList &WorkspaceBackup::outboxEntities()
{
    // Client operations travel too: a client created or edited offline and not yet pushed
    // would otherwise be lost for the server when the backup is restored.
    static const QStringList entities = {QStringLiteral("client"), QStringLiteral("transaction"),
                                         QStringLiteral("transaction_group"),
                                         QStringLiteral("safe_account"),
                                         QStringLiteral("safe_entry")};
    return entities;
}

std::optional<QString> WorkspaceBackup::acceptedWorkspaceId(const QString &wsId)
{
    const QString trimmed = wsId.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return trimmed;
}

QString WorkspaceBackup::validateWorkspaceId(const QString &wsId)
{
    const std::optional<QString> accepted = acceptedWorkspaceId(wsId);
    if (!accepted)
        throw EncryptedDbException(kRequired);
    return *accepted;
}

QByteArray WorkspaceBackup::exportDocument(Db &db, const QString &wsId)
{
    const QString id = validateWorkspaceId(wsId);
    OrderedJson tablesJson = OrderedJson::object();
    for (const QString &table : tables()) {
        tablesJson[table.toStdString()] =
            rowsOf(db,
                   // Stored order, so a restored file lists its rows as the original did (an index
                   // on ws_id would otherwise decide the order).
                   QStringLiteral("SELECT * FROM %1 WHERE ws_id = ? ORDER BY rowid;")
                       .arg(Db::quoteIdentifier(table)),
                   {id});
    }
    OrderedJson outbox = rowsOf(db,
                                QStringLiteral("SELECT * FROM change_log WHERE ws_id = ? AND "
                                               "entity IN (%1) AND sync_state IN ('pending', "
                                               "'failed') ORDER BY created_at ASC, op_id ASC;")
                                    .arg(entityList()),
                                {id});
    if (tablesJson["workspace"].size() != 1)
        throw EncryptedDbException(kUnavailable);

    OrderedJson document = OrderedJson::object();
    document["format"] = 2;
    document["metadata"] = OrderedJson::object();
    document["metadata"]["workspace_id"] = id.toStdString();
    document["metadata"]["created_at"] = IsoDateTime::nowStamp().toStdString();
    document["tables"] = std::move(tablesJson);
    document["outbox"] = std::move(outbox);
    const std::string text = document.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<WorkspaceBackup::Tables>
WorkspaceBackup::checkDocument(Db &db, const QByteArray &document, const QString &wsId)
{
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(document, &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap root = decoded.toMap();

    const QVariant format = root.value(QStringLiteral("format"));
    const bool formatTwo = (format.typeId() == QMetaType::LongLong && format.toLongLong() == 2) ||
                           (format.typeId() == QMetaType::Double && format.toDouble() == 2.0);
    if (!formatTwo)
        return std::nullopt;

    const QVariant metadata = root.value(QStringLiteral("metadata"));
    const QVariant tablesMember = root.value(QStringLiteral("tables"));
    if (metadata.typeId() != QMetaType::QVariantMap ||
        tablesMember.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    if (ValueReaders::textForm(metadata.toMap().value(QStringLiteral("workspace_id"))) != wsId)
        return std::nullopt;

    const QVariantMap tableMembers = tablesMember.toMap();
    Tables result;
    for (const QString &table : tables()) {
        const QVariant member = tableMembers.value(table);
        if (ValueReaders::isNull(member)) {
            if (!mayBeMissing(table))
                return std::nullopt;
            result.insert(table, {});
            continue;
        }
        std::optional<QList<QVariantMap>> rows = workspaceRows(member, wsId);
        if (!rows)
            return std::nullopt;
        result.insert(table, *rows);
    }

    const QVariant outboxMember = root.value(QStringLiteral("outbox"));
    QList<QVariantMap> outbox;
    if (!ValueReaders::isNull(outboxMember)) {
        std::optional<QList<QVariantMap>> rows = workspaceRows(outboxMember, wsId);
        if (!rows)
            return std::nullopt;
        for (const QVariantMap &row : *rows) {
            if (!isPendingOutboxRow(row))
                return std::nullopt;
        }
        outbox = *rows;
    }
    result.insert(outboxTable(), outbox);

    if (result.value(QStringLiteral("workspace")).size() != 1)
        return std::nullopt;

    // Member names become column names of the insert: only the table's real columns pass.
    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        const QStringList names = db.columnNames(it.key());
        const QSet<QString> columns(names.cbegin(), names.cend());
        if (columns.isEmpty() || !fitsTable(it.value(), columns))
            return std::nullopt;
    }
    return result;
}

std::optional<QString> WorkspaceBackup::documentWorkspaceId(const QByteArray &document)
{
    bool ok = false;
    const QVariant decoded = JsonCodec::tryDecode(document, &ok);
    if (!ok || decoded.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant metadata = decoded.toMap().value(QStringLiteral("metadata"));
    if (metadata.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant id = metadata.toMap().value(QStringLiteral("workspace_id"));
    if (ValueReaders::isNull(id))
        return std::nullopt;
    return ValueReaders::textForm(id);
}

bool WorkspaceBackup::importDocument(Db &db, const QByteArray &document, const QString &wsId)
{
    try {
        const std::optional<QString> id = acceptedWorkspaceId(wsId);
        if (!id)
            return false;
        const std::optional<Tables> rows = checkDocument(db, document, *id);
        if (!rows)
            return false;
        // One row with a value its column cannot hold refuses the whole document: a text
        // amount or a made-up currency would make the balances and the safe disagree.
        // No amount is ever negative: the direction of money lies in the type and direction
        // columns, and a negative amount would turn a deposit into a withdrawal unseen.
        for (auto it = rows->cbegin(); it != rows->cend(); ++it) {
            for (const QVariantMap &row : it.value()) {
                if (LedgerColumnTypes::rowProblem(it.key(), row) ||
                    LedgerColumnTypes::negativeAmount(row))
                    return false;
            }
        }
        db.transaction([&](Db &t) {
            // Rows refer to each other across tables; the keys are checked once all are in.
            t.setPragma(QStringLiteral("defer_foreign_keys"), 1);
            t.execute(QStringLiteral("DELETE FROM conflict WHERE op_id IN (SELECT op_id FROM "
                                     "change_log WHERE ws_id = ?);"),
                      {*id});
            t.execute(QStringLiteral("DELETE FROM change_log WHERE ws_id = ?;"), {*id});
            t.execute(QStringLiteral("DELETE FROM sync_cursor WHERE ws_id = ?;"), {*id});
            static const QStringList deleteOrder = {QStringLiteral("local_notification"),
                                                    QStringLiteral("safe_entry"),
                                                    QStringLiteral("safe_account"),
                                                    QStringLiteral("transaction_client_period"),
                                                    QStringLiteral("client_account_period"),
                                                    QStringLiteral("transaction"),
                                                    QStringLiteral("app_setting"),
                                                    QStringLiteral("client"),
                                                    QStringLiteral("workspace")};
            for (const QString &table : deleteOrder)
                t.execute(QStringLiteral("DELETE FROM %1 WHERE ws_id = ?;")
                              .arg(Db::quoteIdentifier(table)),
                          {*id});
            QStringList insertOrder = tables();
            insertOrder << outboxTable();
            for (const QString &table : insertOrder) {
                for (const QVariantMap &row : rows->value(table))
                    insertRow(t, table, row);
            }
        });
        return true;
    } catch (...) {
        return false;
    }
}

// LocalDatabase's backup operations, on the shared database or on a given handle.

QByteArray LocalDatabase::exportBackupFromDatabase(Db &db, const QString &wsId)
{
    return WorkspaceBackup::exportDocument(db, wsId);
}

bool LocalDatabase::importBackupIntoDatabase(Db &db, const QByteArray &document,
                                             const QString &wsId)
{
    return WorkspaceBackup::importDocument(db, document, wsId);
}

QCoro::Task<QByteArray> LocalDatabase::exportBackup(QString wsId)
{
    const QString id = WorkspaceBackup::validateWorkspaceId(wsId);
    QCoro::Task<std::shared_ptr<LocalDatabase>> opening = open();
    std::shared_ptr<LocalDatabase> database = co_await opening;
    auto job = [id](Db &db) { return WorkspaceBackup::exportDocument(db, id); };
    QCoro::Task<QByteArray> exporting = database->read(std::move(job));
    co_return co_await exporting;
}

QCoro::Task<bool> LocalDatabase::importBackup(QByteArray document, QString wsId)
{
    try {
        QCoro::Task<std::shared_ptr<LocalDatabase>> opening = open();
        std::shared_ptr<LocalDatabase> database = co_await opening;
        auto job = [document, wsId](Db &db) {
            return WorkspaceBackup::importDocument(db, document, wsId);
        };
        QCoro::Task<bool> importing = database->withDb(std::move(job));
        co_return co_await importing;
    } catch (...) {
        co_return false;
    }
}
