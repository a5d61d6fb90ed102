#include "local/workspace_backup.h"

#include "local/db.h"
#include "local/encrypted_db_exception.h"
#include "local/ledger_column_types.h"
#include "local/local_database.h"
#include "utils/iso_date_time.h"
#include "utils/json_codec.h"
#include "utils/value_readers.h"

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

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

// The document's text gathered into pieces of about kPiece bytes before they go out.
class PieceWriter
{
public:
    explicit PieceWriter(const WorkspaceBackup::Writer &write) : m_write(write)
    {
        m_piece.reserve(kPiece + 4096);
    }
    void put(std::string_view text)
    {
        m_piece.append(text);
        if (m_piece.size() >= kPiece)
            flush();
    }
    void flush()
    {
        if (m_piece.empty())
            return;
        m_write(m_piece.data(), static_cast<qsizetype>(m_piece.size()));
        m_piece.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const WorkspaceBackup::Writer &m_write;
    std::string m_piece;
};

// Every row of a statement as a JSON array, columns in the table's own order, written row by
// row. Yields the number of rows.
qint64 writeRows(Db &db, PieceWriter &out, const QString &sql, const QVariantList &params)
{
    SqlStatement statement = db.prepare(sql);
    statement.bind(params);
    std::vector<std::string> names;
    for (int c = 0; c < statement.columnCount(); ++c)
        names.push_back(statement.columnName(c).toStdString());
    qint64 count = 0;
    out.put("[");
    while (statement.step()) {
        OrderedJson row = OrderedJson::object();
        for (int c = 0; c < statement.columnCount(); ++c)
            row[names[std::size_t(c)]] = jsonValue(statement.value(c));
        if (count++ > 0)
            out.put(",");
        out.put(row.dump());
    }
    out.put("]");
    return count;
}

std::string jsonText(const QString &text)
{
    return OrderedJson(text.toStdString()).dump();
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

// The document's bytes as a stream for the parser, pulled from the reader a piece at a time.
class ReaderBuffer : public std::streambuf
{
public:
    explicit ReaderBuffer(const std::function<qsizetype(char *, qsizetype)> &read)
        : m_read(read), m_piece(64 * 1024)
    {
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const qsizetype n = m_read(m_piece.data(), qsizetype(m_piece.size()));
        if (n <= 0)
            return traits_type::eof();
        setg(m_piece.data(), m_piece.data(), m_piece.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    const std::function<qsizetype(char *, qsizetype)> &m_read;
    std::vector<char> m_piece;
};

// Applies a document as the parser walks it: each row is checked as the whole-document check
// did (a row of this workspace, its members real columns holding plain values its column can
// hold, an outbox operation still to be pushed) and inserted at once; any refusal ends the walk.
// What only the whole can show (the format, the metadata's workspace, every required table,
// one workspace row) is asked by complete() at the end.
class DocumentImport
{
public:
    using json = nlohmann::json;

    DocumentImport(Db &db, QString wsId, std::optional<QString> *owner)
        : m_db(db), m_wsId(std::move(wsId)), m_owner(owner)
    {
    }

    bool complete() const
    {
        if (!m_formatTwo || !m_ownerMatches || !m_sawTables || m_workspaceRows != 1)
            return false;
        for (const QString &table : WorkspaceBackup::tables()) {
            if (!m_tablesSeen.contains(table) && !mayBeMissing(table))
                return false;
        }
        return true;
    }

    bool null() { return scalar(QVariant()); }
    bool boolean(bool value) { return scalar(QVariant(value)); }
    bool number_integer(json::number_integer_t value)
    {
        return scalar(QVariant(static_cast<qlonglong>(value)));
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
            return scalar(QVariant(static_cast<qlonglong>(value)));
        return scalar(QVariant(static_cast<double>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t &)
    {
        return scalar(QVariant(static_cast<double>(value)));
    }
    bool string(json::string_t &value)
    {
        return scalar(QVariant(QString::fromUtf8(value.data(), qsizetype(value.size()))));
    }
    bool binary(json::binary_t &) { return false; }
    bool key(json::string_t &value)
    {
        m_key = QString::fromUtf8(value.data(), qsizetype(value.size()));
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }

private:
    enum class Level { root, metadata, tables, rows, row, skipped };
    struct Frame
    {
        Level level;
        QString table; // of rows and row
    };

    Level level() const { return m_stack.back().level; }

    // A member of the root may come once: a document that says two things is refused.
    bool firstTime(const QString &member)
    {
        if (m_rootMembers.contains(member))
            return false;
        m_rootMembers.insert(member);
        return true;
    }

    bool scalar(QVariant value)
    {
        if (m_stack.empty())
            return false; // the document is no object
        switch (level()) {
        case Level::root:
            if (m_key == QLatin1String("format")) {
                if (!firstTime(m_key))
                    return false;
                m_formatTwo = (value.typeId() == QMetaType::LongLong && value.toLongLong() == 2) ||
                              (value.typeId() == QMetaType::Double && value.toDouble() == 2.0);
                return true;
            }
            if (m_key == QLatin1String("outbox"))
                return firstTime(m_key) && ValueReaders::isNull(value);
            // Metadata and tables are objects; anything else at the root is not read.
            return m_key != QLatin1String("metadata") && m_key != QLatin1String("tables");
        case Level::metadata:
            if (m_key != QLatin1String("workspace_id"))
                return true;
            if (!ValueReaders::isNull(value))
                *m_owner = ValueReaders::textForm(value);
            m_ownerMatches = ValueReaders::textForm(value) == m_wsId;
            return m_ownerMatches;
        case Level::tables:
            if (!WorkspaceBackup::tables().contains(m_key))
                return true;
            if (m_tablesSeen.contains(m_key))
                return false;
            // A missing list may be left out or null; anything else is no list of rows.
            if (!ValueReaders::isNull(value) || !mayBeMissing(m_key))
                return false;
            return true;
        case Level::rows:
            return false; // a row that is no object
        case Level::row:
            m_row.insert(m_key, std::move(value));
            return true;
        case Level::skipped:
            return true;
        }
        return false;
    }

    bool open(bool object)
    {
        if (int(m_stack.size()) >= JsonCodec::MaxDepth)
            return false;
        if (m_stack.empty()) {
            if (!object)
                return false;
            m_stack.push_back({Level::root, {}});
            return true;
        }
        switch (level()) {
        case Level::root:
            if (m_key == QLatin1String("metadata")) {
                if (!object || !firstTime(m_key))
                    return false;
                m_stack.push_back({Level::metadata, {}});
                return true;
            }
            if (m_key == QLatin1String("tables")) {
                if (!object || !firstTime(m_key))
                    return false;
                m_sawTables = true;
                m_stack.push_back({Level::tables, {}});
                return true;
            }
            if (m_key == QLatin1String("outbox")) {
                if (object || !firstTime(m_key))
                    return false;
                m_stack.push_back({Level::rows, WorkspaceBackup::outboxTable()});
                return true;
            }
            if (m_key == QLatin1String("format"))
                return false;
            m_stack.push_back({Level::skipped, {}});
            return true;
        case Level::metadata:
            if (m_key == QLatin1String("workspace_id"))
                return false;
            m_stack.push_back({Level::skipped, {}});
            return true;
        case Level::tables:
            if (!WorkspaceBackup::tables().contains(m_key)) {
                m_stack.push_back({Level::skipped, {}});
                return true;
            }
            if (object || m_tablesSeen.contains(m_key))
                return false;
            m_tablesSeen.insert(m_key);
            m_stack.push_back({Level::rows, m_key});
            return true;
        case Level::rows:
            if (!object)
                return false;
            m_row.clear();
            m_stack.push_back({Level::row, m_stack.back().table});
            return true;
        case Level::row:
            return false; // only plain values
        case Level::skipped:
            m_stack.push_back({Level::skipped, {}});
            return true;
        }
        return false;
    }

    bool close()
    {
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        if (frame.level == Level::tables) {
            // A table left out counts as seen only when it may be.
            return true;
        }
        if (frame.level != Level::row)
            return true;
        return apply(frame.table, m_row);
    }

    bool apply(const QString &table, const QVariantMap &row)
    {
        if (ValueReaders::textForm(row.value(QStringLiteral("ws_id"))) != m_wsId)
            return false;
        if (table == WorkspaceBackup::outboxTable() && !isPendingOutboxRow(row))
            return false;
        // Member names become column names of the insert: only the table's real columns pass.
        auto known = m_columns.find(table);
        if (known == m_columns.end()) {
            const QStringList names = m_db.columnNames(table);
            known = m_columns.insert(table, QSet<QString>(names.cbegin(), names.cend()));
        }
        if (known->isEmpty() || !fitsTable({row}, *known))
            return false;
        // One row with a value its column cannot hold refuses the whole document: a text
        // amount or a made-up currency would make the balances and the safe disagree.
        // No amount is ever negative: the direction of money lies in the type and direction
        // columns, and a negative amount would turn a deposit into a withdrawal unseen.
        if (LedgerColumnTypes::rowProblem(table, row) || LedgerColumnTypes::negativeAmount(row))
            return false;
        if (table == QLatin1String("workspace") && ++m_workspaceRows > 1)
            return false;
        insertRow(m_db, table, row);
        return true;
    }

    Db &m_db;
    const QString m_wsId;
    std::optional<QString> *m_owner;
    std::vector<Frame> m_stack;
    QString m_key;
    QVariantMap m_row;
    QSet<QString> m_rootMembers;
    QSet<QString> m_tablesSeen;
    QHash<QString, QSet<QString>> m_columns;
    bool m_formatTwo = false;
    bool m_ownerMatches = false;
    bool m_sawTables = false;
    int m_workspaceRows = 0;
};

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
    QByteArray document;
    writeDocument(db, wsId, [&document](const char *data, qsizetype size) {
        document.append(data, size);
    });
    return document;
}

void WorkspaceBackup::writeDocument(Db &db, const QString &wsId, const Writer &write)
{
    const QString id = validateWorkspaceId(wsId);
    // Members in the order the document always had: format, metadata, tables, outbox.
    PieceWriter out(write);
    out.put(R"({"format":2,"metadata":{"workspace_id":)");
    out.put(jsonText(id));
    out.put(R"(,"created_at":)");
    out.put(jsonText(IsoDateTime::nowStamp()));
    out.put(R"(},"tables":{)");
    bool first = true;
    for (const QString &table : tables()) {
        if (!first)
            out.put(",");
        first = false;
        out.put(jsonText(table));
        out.put(":");
        const qint64 rows =
            writeRows(db, out,
                      // Stored order, so a restored file lists its rows as the original did (an
                      // index on ws_id would otherwise decide the order).
                      QStringLiteral("SELECT * FROM %1 WHERE ws_id = ? ORDER BY rowid;")
                          .arg(Db::quoteIdentifier(table)),
                      {id});
        if (table == QLatin1String("workspace") && rows != 1)
            throw EncryptedDbException(kUnavailable);
    }
    out.put(R"(},"outbox":)");
    writeRows(db, out,
              QStringLiteral("SELECT * FROM change_log WHERE ws_id = ? AND entity IN (%1) AND "
                             "sync_state IN ('pending', 'failed') ORDER BY created_at ASC, op_id "
                             "ASC;")
                  .arg(entityList()),
              {id});
    out.put("}");
    out.flush();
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
    qsizetype offset = 0;
    Reader reader;
    reader.read = [&document, &offset](char *into, qsizetype max) {
        const qsizetype n = std::min(max, document.size() - offset);
        std::memcpy(into, document.constData() + offset, size_t(n));
        offset += n;
        return n;
    };
    return importFrom(db, reader, wsId).imported;
}

WorkspaceBackup::ImportResult WorkspaceBackup::importFrom(Db &db, const Reader &reader,
                                                          const QString &wsId)
{
    ImportResult result;
    const std::optional<QString> id = acceptedWorkspaceId(wsId);
    if (!id)
        return result;
    try {
        db.transaction([&](Db &t) {
            // Rows refer to each other across tables; the keys are checked once all are in.
            t.setPragma(QStringLiteral("defer_foreign_keys"), 1);
            t.execute(QStringLiteral("DELETE FROM conflict WHERE op_id IN (SELECT op_id FROM "
                                     "change_log WHERE ws_id = ?);"),
                      {*id});
            t.execute(QStringLiteral("DELETE FROM change_log WHERE ws_id = ?;"), {*id});
            t.execute(QStringLiteral("DELETE FROM sync_cursor WHERE ws_id = ?;"), {*id});
            // Children before their parents: a parent's delete looks for its children, and no
            // index of the links leads with the transaction's id.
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
            // Any refusal or failure below rolls all of it back.
            DocumentImport import(t, *id, &result.documentWorkspace);
            ReaderBuffer buffer(reader.read);
            std::istream in(&buffer);
            const bool parsed = nlohmann::json::sax_parse(in, &import);
            if (!parsed || !import.complete())
                throw std::invalid_argument("refused backup document");
            if (reader.finish)
                reader.finish();
        });
        result.imported = true;
    } catch (...) {
        result.imported = false;
    }
    return result;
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

QCoro::Task<void> LocalDatabase::exportBackupTo(QString wsId, WorkspaceBackup::Writer write)
{
    const QString id = WorkspaceBackup::validateWorkspaceId(wsId);
    QCoro::Task<std::shared_ptr<LocalDatabase>> opening = open();
    std::shared_ptr<LocalDatabase> database = co_await opening;
    auto job = [id, write = std::move(write)](Db &db) {
        WorkspaceBackup::writeDocument(db, id, write);
        return true;
    };
    QCoro::Task<bool> exporting = database->read(std::move(job));
    co_await exporting;
}

QCoro::Task<WorkspaceBackup::ImportResult>
LocalDatabase::importBackupFrom(WorkspaceBackup::Reader reader, QString wsId)
{
    try {
        QCoro::Task<std::shared_ptr<LocalDatabase>> opening = open();
        std::shared_ptr<LocalDatabase> database = co_await opening;
        auto job = [reader = std::move(reader), wsId, path = database->m_path,
                    opened = database->m_identity](Db &db) {
            // As any write: refused before anything runs when the file is no longer at its
            // path, where a restore would be lost at the next start.
            LedgerFileCheck::requireAtPath(path, opened);
            return WorkspaceBackup::importFrom(db, reader, wsId);
        };
        // Not inside a transaction of ours: the import's own would become a savepoint, and
        // SQLite keeps every statement's journal in memory until the last savepoint ends, some
        // thirty times the backup's size.
        QCoro::Task<WorkspaceBackup::ImportResult> importing = database->withDb(std::move(job));
        co_return co_await importing;
    } catch (...) {
        co_return WorkspaceBackup::ImportResult{};
    }
}

QCoro::Task<bool> LocalDatabase::importBackup(QByteArray document, QString wsId)
{
    try {
        QCoro::Task<std::shared_ptr<LocalDatabase>> opening = open();
        std::shared_ptr<LocalDatabase> database = co_await opening;
        auto job = [document, wsId, path = database->m_path,
                    opened = database->m_identity](Db &db) {
            LedgerFileCheck::requireAtPath(path, opened);
            return WorkspaceBackup::importDocument(db, document, wsId);
        };
        // The import's own transaction, not a savepoint in ours (see importBackupFrom).
        QCoro::Task<bool> importing = database->withDb(std::move(job));
        co_return co_await importing;
    } catch (...) {
        co_return false;
    }
}
