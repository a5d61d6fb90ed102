// The dashboard's activity figures and the period report's totals. Both read live, unvoided
// rows only. "Today" is the Kabul day of recording (created_at); the report's date range
// compares each row's Kabul calendar date, so a movement recorded just after midnight in Kabul
// belongs to that Kabul date and not to the UTC day before.
#include "ledger/offline_store.h"

#include "ledger/offline_store_rows.h"
#include "models/currency.h"
#include "utils/accounting_time_service.h"
#include "utils/iso_date_time.h"
#include "utils/kabul_day.h"
#include "utils/value_readers.h"

#include <QRegularExpression>
#include <sqlcipher/sqlite3.h>

#include <stdexcept>

namespace {

// Report keys use the snake-case name of each currency, in the order of the report map.
struct ReportCurrency
{
    const char *wireName;
    const char *keySuffix;
};
constexpr ReportCurrency kReportCurrencies[] = {
    {"Afghani", "afghani"}, {"Rial", "rial"},     {"ChequeToman", "cheque_toman"},
    {"Kaldar", "kaldar"},   {"Dollar", "dollar"}, {"Euro", "euro"},
    {"Lira", "lira"}};

// The currencies whose report figures the screen derives from the rows themselves.
bool otherTypeCounted(const ReportCurrency &currency)
{
    const QLatin1String name(currency.wireName);
    return name == QLatin1String("Kaldar") || name == QLatin1String("Dollar") ||
           name == QLatin1String("Euro") || name == QLatin1String("Lira");
}

double realOf(const QVariant &value)
{
    return ValueReaders::parseDouble(value).value_or(0.0);
}

qlonglong integerOf(const QVariant &value)
{
    return ValueReaders::parseInt(value).value_or(0);
}

// kabul_date(text): the Kabul calendar date ("yyyy-MM-dd") of a stored date-time; a text
// without zone keeps its own date; NULL for anything that is not a date-time.
void kabulDateFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(arguments[0])),
                          sqlite3_value_bytes(arguments[0]));
    const std::optional<QDateTime> parsed = IsoDateTime::parse(text.trimmed());
    if (!parsed) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray date = AccountingTimeService::calendarDate(*parsed)
                                .toString(QStringLiteral("yyyy-MM-dd"))
                                .toUtf8();
    sqlite3_result_text(context, date.constData(), int(date.size()), SQLITE_TRANSIENT);
}

void registerKabulDate(Db &db)
{
    const int rc = sqlite3_create_function_v2(db.nativeHandle(), "kabul_date", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              &kabulDateFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError(rc, QStringLiteral("kabul_date could not be registered"));
}

[[noreturn]] void invalidDate(const QString &argumentName, const QString &message,
                              const QString &value)
{
    throw std::invalid_argument(QStringLiteral("Invalid argument (%1): %2: \"%3\"")
                                    .arg(argumentName, message, value)
                                    .toStdString());
}

std::optional<QString> normalizeReportDate(const std::optional<QString> &text,
                                           const QString &argumentName)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = text->trimmed();
    static const QRegularExpression pattern(QStringLiteral("\\A(?:(\\d{4})-(\\d{2})-(\\d{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        invalidDate(argumentName, QStringLiteral("must use yyyy-MM-dd"), trimmed);
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    if (!QDate(year, month, day).isValid())
        invalidDate(argumentName, QStringLiteral("is not a valid date"), trimmed);
    return trimmed;
}

// The FROM clause and WHERE conditions shared by the totals and the rows.
struct ReportSelection
{
    QString from;
    QStringList conditions;
    QVariantList params;
};

// inDateOrder: the rows are read newest first, so SQLite is steered onto the recent-rows
// index (ws_id, date_time, created_at, tx_id) with the transactions as the outer loop; it
// then walks that index backwards and a limited read stops early, instead of joining every
// link and sorting the whole ledger. The unary + keeps deleted_at off the other index.
ReportSelection reportSelection(AccountingPeriodScope scope,
                                const std::optional<QString> &startDate,
                                const std::optional<QString> &endDate, const QString &wsId,
                                bool inDateOrder)
{
    ReportSelection selection;
    selection.from = QStringLiteral("FROM \"transaction\" t");
    if (scope != AccountingPeriodScope::all) {
        // A transaction's one "Primary" link is its sender's, so it is selected once.
        selection.from += inDateOrder ? QStringLiteral(" CROSS JOIN") : QStringLiteral(" JOIN");
        selection.from += QStringLiteral(
            " transaction_client_period l ON l.tx_id = t.tx_id AND l.ws_id = t.ws_id"
            " AND l.role = 'Primary'"
            " JOIN client_account_period p ON p.period_id = l.period_id AND p.ws_id = t.ws_id");
    }
    selection.conditions << QStringLiteral("t.ws_id = ?")
                         << (inDateOrder ? QStringLiteral("+t.deleted_at IS NULL")
                                         : QStringLiteral("t.deleted_at IS NULL"))
                         << QStringLiteral("t.voided_at IS NULL");
    selection.params << wsId;
    if (startDate) {
        selection.conditions << QStringLiteral("kabul_date(t.date_time) >= date(?)");
        selection.params << *startDate;
    }
    if (endDate) {
        selection.conditions << QStringLiteral("kabul_date(t.date_time) <= date(?)");
        selection.params << *endDate;
    }
    if (scope == AccountingPeriodScope::current)
        selection.conditions << QStringLiteral("p.status = 'Active'");
    else if (scope == AccountingPeriodScope::archived)
        selection.conditions << QStringLiteral("p.status = 'Archived'");
    return selection;
}

} // namespace

QVariantMap OfflineStore::dashboardActivitySummaryInDatabase(Db &db, const QString &wsId)
{
    const KabulDay today = KabulDay::current();
    // Two counts over the status index: only today's confirmed rows and the pending ones are
    // read, not the whole ledger.
    const std::optional<QVariantMap> row = db.queryOne(
        QStringLiteral(
            "SELECT"
            " (SELECT COUNT(*) FROM \"transaction\" WHERE ws_id = ?1 AND status = 'Confirmed'"
            " AND created_at >= ?2 AND created_at < ?3 AND deleted_at IS NULL"
            " AND voided_at IS NULL) AS confirmed_today,"
            " (SELECT COUNT(*) FROM \"transaction\" WHERE ws_id = ?1 AND status = 'Pending'"
            " AND deleted_at IS NULL AND voided_at IS NULL) AS pending_transactions;"),
        QVariantList{wsId, today.start, today.end});
    const QVariantMap values = row.value_or(QVariantMap());
    return QVariantMap{
        {QStringLiteral("confirmed_today"), integerOf(values.value("confirmed_today"))},
        {QStringLiteral("pending_transactions"), integerOf(values.value("pending_transactions"))}};
}

QCoro::Task<QVariantMap> OfflineStore::dashboardActivitySummary()
{
    auto job = [](Db &db, const QString &wsId) {
        return dashboardActivitySummaryInDatabase(db, wsId);
    };
    return OfflineStoreRows::readWorkspace(std::move(job));
}

QVariantMap OfflineStore::reportDataInDatabase(Db &db, const std::optional<QString> &endDate,
                                               AccountingPeriodScope scope,
                                               const std::optional<QString> &startDate,
                                               const QString &wsId, std::optional<int> rowLimit)
{
    const std::optional<QString> start =
        normalizeReportDate(startDate, QStringLiteral("startDate"));
    const std::optional<QString> end = normalizeReportDate(endDate, QStringLiteral("endDate"));
    if (start && end && *start > *end)
        throw std::invalid_argument("startDate must not be after endDate");

    registerKabulDate(db);
    const ReportSelection selection = reportSelection(scope, start, end, wsId, false);
    const QString where = selection.conditions.join(QStringLiteral(" AND "));

    QStringList sums;
    for (const ReportCurrency &currency : kReportCurrencies) {
        for (const char *type : {"Deposit", "Withdrawal"}) {
            // The exact type words, in every currency and every total: the one rule.
            sums << QStringLiteral("SUM(CASE WHEN t.status = 'Confirmed' AND t.type = '%1' AND "
                                   "t.sender_currency = '%2' THEN t.sender_amount ELSE 0 END) "
                                   "AS total_%3_%4")
                        .arg(QLatin1String(type), QLatin1String(currency.wireName),
                             QString::fromLatin1(type).toLower(),
                             QLatin1String(currency.keySuffix));
        }
    }
    // The report screen reads every kaldar, dollar, euro and lira row whose type is not exactly
    // "Deposit" as a withdrawal (the transaction model's reading), so its totals take these
    // rows too; the exact totals above stay as they are for everyone else.
    for (const ReportCurrency &currency : kReportCurrencies) {
        if (!otherTypeCounted(currency))
            continue;
        sums << QStringLiteral("SUM(CASE WHEN t.status = 'Confirmed' AND t.type IS NOT 'Deposit' "
                               "AND t.type IS NOT 'Withdrawal' AND t.sender_currency = '%1' THEN "
                               "t.sender_amount ELSE 0 END) AS total_other_type_%2")
                    .arg(QLatin1String(currency.wireName), QLatin1String(currency.keySuffix));
    }
    sums << QStringLiteral("SUM(CASE WHEN t.status = 'Confirmed' THEN t.commission_amount ELSE 0 "
                           "END) AS total_commission_afghani")
         << QStringLiteral("SUM(CASE WHEN t.status = 'Confirmed' THEN 1 ELSE 0 END) AS "
                           "total_transactions")
         << QStringLiteral("SUM(CASE WHEN t.status = 'Pending' THEN 1 ELSE 0 END) AS "
                           "pending_transactions");
    const QVariantMap totals =
        db.queryOne(QStringLiteral("SELECT %1 %2 WHERE %3;")
                        .arg(sums.join(QStringLiteral(", ")), selection.from, where),
                    selection.params)
            .value_or(QVariantMap());

    QVariantMap report;
    for (const ReportCurrency &currency : kReportCurrencies) {
        for (const char *type : {"deposit", "withdrawal"}) {
            const QString key = QStringLiteral("total_%1_%2")
                                    .arg(QLatin1String(type), QLatin1String(currency.keySuffix));
            report.insert(key, realOf(totals.value(key)));
        }
    }
    for (const ReportCurrency &currency : kReportCurrencies) {
        if (!otherTypeCounted(currency))
            continue;
        const QString key =
            QStringLiteral("total_other_type_") + QLatin1String(currency.keySuffix);
        report.insert(key, realOf(totals.value(key)));
    }
    report.insert(QStringLiteral("total_commission_afghani"),
                  realOf(totals.value(QStringLiteral("total_commission_afghani"))));
    report.insert(QStringLiteral("total_transactions"),
                  integerOf(totals.value(QStringLiteral("total_transactions"))));
    report.insert(QStringLiteral("pending_transactions"),
                  integerOf(totals.value(QStringLiteral("pending_transactions"))));

    // One row past the limit tells whether more follow. The order is that of the recent-rows
    // index, so a limited read walks it backwards and stops instead of sorting the ledger;
    // tx_id breaks ties, so the first rows are the same on every read.
    const ReportSelection ordered = reportSelection(scope, start, end, wsId, true);
    QVariantList params = ordered.params;
    QString limit;
    if (rowLimit) {
        limit = QStringLiteral(" LIMIT ?");
        params << qMax(0, *rowLimit) + 1;
    }
    QList<QVariantMap> rows = db.query(
        QStringLiteral("SELECT t.*, s.full_name AS sender_name, s.father_name AS "
                       "sender_father_name, r.full_name AS receiver_name, r.father_name AS "
                       "receiver_father_name %1"
                       " LEFT JOIN client s ON s.client_id = t.sender_id AND s.ws_id = t.ws_id"
                       " LEFT JOIN client r ON r.client_id = t.receiver_id AND r.ws_id = t.ws_id"
                       " WHERE %2 ORDER BY t.date_time DESC, t.created_at DESC, t.tx_id DESC%3;")
            .arg(ordered.from, ordered.conditions.join(QStringLiteral(" AND ")), limit),
        params);
    const bool complete = !rowLimit || rows.size() <= qMax(0, *rowLimit);
    if (!complete)
        rows.resize(qMax(0, *rowLimit));
    QVariantList transactions;
    transactions.reserve(rows.size());
    for (QVariantMap &row : rows) {
        const QString id = row.value(QStringLiteral("tx_id")).toString();
        row.insert(QStringLiteral("id"), id);
        transactions.append(std::move(row));
    }
    report.insert(QStringLiteral("transactions_complete"), complete);
    report.insert(QStringLiteral("transactions"), transactions);
    return report;
}

QCoro::Task<QVariantMap> OfflineStore::reportData(std::optional<QString> startDate,
                                                  std::optional<QString> endDate,
                                                  AccountingPeriodScope scope,
                                                  std::optional<int> rowLimit)
{
    QCoro::Task<WorkspaceDb> opening = open();
    const WorkspaceDb handle = co_await opening;
    auto job = [wsId = handle.wsId, startDate, endDate, scope, rowLimit](Db &db) {
        return reportDataInDatabase(db, endDate, scope, startDate, wsId, rowLimit);
    };
    QCoro::Task<QVariantMap> reading = handle.database->read(std::move(job));
    co_return co_await reading;
}
