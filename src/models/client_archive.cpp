/*
 * Reads the service's archive answers, both the list of archived periods and closed clients and
 * the preflight for a single change. ClientArchive::fromJson hands each list to rowsOf, which
 * calls the row type's own fromJson; both row types fill their common part through readFacts. The
 * small readers at the top replace an unreadable value with a fallback instead of throwing, so a
 * bad field costs only itself.
 */
#include "models/client_archive.h"

#include "models/ledger_amount.h"
#include "utils/json_codec.h"
#include "utils/service_reply.h"
#include "utils/value_readers.h"


#include <cmath>

namespace {

std::optional<QString> textOrNone(const QVariant &value)
{
    // Only missing and null count as none; an empty text stays an engaged, empty value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QString trimmedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

std::optional<QDateTime> stampOf(const QVariant &value)
{
    // A null becomes an empty text, which does not parse, so it takes the same way out as a
    // malformed date.
    const QDateTime stamp =
        QDateTime::fromString(value.isNull() ? QString() : value.toString(), Qt::ISODateWithMs);
    return stamp.isValid() ? std::optional<QDateTime>(stamp) : std::nullopt;
}

qint64 countOf(const QVariant &value)
{
    // Numbers and texts follow different rules: the number 12.7 counts as 12, but the text "12.7"
    // is no integer and counts as 0. wholeCountOf below reads both as 12.
    if (ValueReaders::isNumber(value)) {
        const double number = value.toDouble();
        // NaN and infinity have no integer value, and casting them would be undefined behaviour,
        // so they are sorted out before the cast.
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    bool ok = false;
    const qint64 count = trimmedText(value).toLongLong(&ok);
    return ok ? count : 0;
}

// An amount that does not read is no balance.
QList<ClosingBalance> balancesOf(const QVariant &value)
{
    QList<ClosingBalance> balances;
    for (const auto &[currency, amount] : JsonCodec::objectEntries(value)) {
        const std::optional<double> read = LedgerAmount::ofValue(amount);
        if (read)
            balances.append({currency, *read});
    }
    return balances;
}

std::optional<qint64> revisionOf(const QVariant &value)
{
    bool ok = false;
    // Going through the text form accepts both 4 and " 4 ", while 2.5 gives nullopt: a revision is
    // never rounded to a neighbouring one.
    const qint64 revision = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(revision) : std::nullopt;
}

// The preflight's counts: a number or a decimal text, its whole part.
qint64 wholeCountOf(const QVariant &value)
{
    bool ok = false;
    const double count = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(count) ? static_cast<qint64>(std::trunc(count)) : 0;
}

void readFacts(ArchiveRowFacts &facts, const QVariantMap &json)
{
    // Takes the base type, so both kinds of row can pass themselves in and have their shared
    // fields read by the same rules.
    facts.clientId = json.value(QStringLiteral("client_id")).toString();
    facts.transactionCount = countOf(json.value(QStringLiteral("transaction_count")));
    facts.closingBalances = balancesOf(json.value(QStringLiteral("closing_balances")));
    facts.actorName = trimmedText(json.value(QStringLiteral("actor_name")));
    facts.actorDeviceName = trimmedText(json.value(QStringLiteral("actor_device_name")));
}

template <typename Row> QList<Row> rowsOf(const QVariant &value)
{
    QList<Row> rows;
    // A value that is no list yields an empty list, hence no rows. Items that are not objects are
    // skipped, and the rest keep their order.
    for (const QVariant &item : value.toList())
        if (item.typeId() == QMetaType::QVariantMap)
            rows << Row::fromJson(item.toMap());
    return rows;
}

} // namespace

ArchivedPeriod ArchivedPeriod::fromJson(const QVariantMap &json)
{
    ArchivedPeriod row;
    readFacts(row, json);
    row.periodId = json.value(QStringLiteral("period_id")).toString();
    row.clientName = textOrNone(json.value(QStringLiteral("client_name")));
    row.archivedAt = stampOf(json.value(QStringLiteral("archived_at")));
    row.archiveReason = trimmedText(json.value(QStringLiteral("archive_reason")));
    return row;
}

ClosedClient ClosedClient::fromJson(const QVariantMap &json)
{
    ClosedClient row;
    readFacts(row, json);
    row.fullName = textOrNone(json.value(QStringLiteral("full_name")));
    row.lifecycleState = json.value(QStringLiteral("lifecycle_state")).toString();
    // An unreadable revision becomes 1 here, while the preflight below keeps it as none, so its
    // reader can tell the two cases apart.
    row.lifecycleRevision = revisionOf(json.value(QStringLiteral("lifecycle_rev"))).value_or(1);
    row.closedAt = stampOf(json.value(QStringLiteral("closed_at")));
    row.closureReason = trimmedText(json.value(QStringLiteral("closure_reason")));
    return row;
}

ArchivePreflight ArchivePreflight::fromJson(const QVariantMap &data)
{
    ArchivePreflight preflight;
    // isTrue decides this alone; the counts and balances below are carried along and do not change
    // the answer.
    preflight.canArchive = ServiceReply::isTrue(data.value(QStringLiteral("can_archive")));
    preflight.confirmedTransactions =
        wholeCountOf(data.value(QStringLiteral("confirmed_transactions")));
    preflight.pendingTransactions =
        wholeCountOf(data.value(QStringLiteral("pending_transactions")));
    preflight.balances = balancesOf(data.value(QStringLiteral("balances")));
    preflight.lifecycleRevision = revisionOf(data.value(QStringLiteral("lifecycle_revision")));
    return preflight;
}

ClientArchive ClientArchive::fromJson(const QVariantMap &data)
{
    return {rowsOf<ArchivedPeriod>(data.value(QStringLiteral("archived_periods"))),
            rowsOf<ClosedClient>(data.value(QStringLiteral("closed_clients")))};
}
