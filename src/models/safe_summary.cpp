/*
 * Turns a raw map into a SafeSummary and each row under "entries" into a SafeEntry. The helpers
 * amountOf(), figuresOf(), countOf() and listOf() either convert a value or end in refuse(), whose
 * exception names the field, so one bad figure or row stops the whole summary. Required texts go
 * through RecordFields and fail in the same way, with std::invalid_argument.
 */
#include "models/safe_summary.h"

#include "models/ledger_amount.h"
#include "models/record_fields.h"
#include "utils/value_readers.h"

#include <cmath>
#include <stdexcept>

using ValueReaders::isNull;

namespace {

[[noreturn]] void refuse(const QString &field, const char *expected)
{
    throw std::invalid_argument("Field \"" + field.toStdString() + "\" must be " + expected);
}

// A number as it is; a text read as people write amounts ("1,250", Persian digits). A text
// that reads as no amount, null and every other kind fail: a figure is never guessed at.
double amountOf(const QVariant &value, const QString &field, LedgerAmount::Sign sign)
{
    // Infinity and NaN fail the finite test and, being no text either, fall through to refuse().
    if (ValueReaders::isNumber(value) && std::isfinite(value.toDouble()))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        const LedgerAmount::Reading reading = LedgerAmount::read(value.toString(), sign);
        if (reading.ok())
            return *reading.value;
    }
    refuse(field, "an amount");
}

SafeFigures figuresOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        refuse(key, "a map of amounts by currency");
    const QVariantMap byCurrency = value.toMap();
    SafeFigures figures;
    // Walks the known currencies and not the map's keys, so an entry under an unknown name is
    // ignored. The enum value is also the index into figures.values, and a currency absent from
    // the map keeps the figure it started with.
    for (Currency currency : enumValues<Currency>()) {
        const QString name = wireName(currency);
        // contains() tells an absent currency from one sent as null: the first is passed over, the
        // second reaches amountOf() and is refused.
        if (byCurrency.contains(name))
            figures.values[std::size_t(currency)] =
                amountOf(byCurrency.value(name), key + QLatin1Char('.') + name,
                         LedgerAmount::Sign::Allowed);
    }
    return figures;
}

qint64 countOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (ValueReaders::isInteger(value))
        return value.toLongLong();
    // Accepts a real number that is whole, so 3.0 gives 3 while 3.5 is refused. NaN equals
    // nothing, itself included, and so fails as well.
    if (ValueReaders::isNumber(value) && std::trunc(value.toDouble()) == value.toDouble())
        return qint64(value.toDouble());
    if (value.typeId() == QMetaType::QString) {
        if (const std::optional<qint64> parsed = ValueReaders::parseInt(value))
            return *parsed;
    }
    refuse(key, "a whole number");
}

QVariantList listOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        refuse(key, "a list");
    return value.toList();
}

} // namespace

double SafeFigures::of(const QString &currency) const
{
    // An unknown currency name gives 0, which a caller cannot tell from a figure that is really
    // zero.
    const std::optional<Currency> known = fromWireName<Currency>(currency);
    return known ? of(*known) : 0;
}

SafeEntry SafeEntry::fromRow(const QVariantMap &row)
{
    SafeEntry e;
    e.entryId = RecordFields::requireText(row, QStringLiteral("entry_id"));
    e.currency = RecordFields::requireText(row, QStringLiteral("currency"));
    const QString direction = RecordFields::requireText(row, QStringLiteral("direction"));
    // The match is exact, case included, so "in" is refused. It must come before the next step,
    // which would take any other text for "Out".
    if (direction != QLatin1String("In") && direction != QLatin1String("Out"))
        refuse(QStringLiteral("direction"), "\"In\" or \"Out\"");
    e.in = direction == QLatin1String("In");
    e.amount = amountOf(row.value(QStringLiteral("amount")), QStringLiteral("amount"),
                        LedgerAmount::Sign::NotAllowed);
    e.kind = RecordFields::requireText(row, QStringLiteral("kind"));
    e.status = RecordFields::requireText(row, QStringLiteral("status"));
    e.sourceTxId = ValueReaders::textOrNothing(row.value(QStringLiteral("source_tx_id")));
    e.note = ValueReaders::textOrNothing(row.value(QStringLiteral("note")));
    // Either stamp is enough, and only its presence counts: the value is not read as a time.
    e.voided = !isNull(row.value(QStringLiteral("voided_at"))) ||
               !isNull(row.value(QStringLiteral("deleted_at")));
    return e;
}

SafeSummary SafeSummary::fromMap(const QVariantMap &map)
{
    SafeSummary s;
    // The three maps must be present, even if empty. A missing one is refused, so an incomplete
    // answer cannot pass for a safe with nothing in it.
    s.balances = figuresOf(map, QStringLiteral("balances"));
    s.todayCashIn = figuresOf(map, QStringLiteral("today_cash_in"));
    s.todayCashOut = figuresOf(map, QStringLiteral("today_cash_out"));
    s.pendingCount = countOf(map, QStringLiteral("pending_count"));
    s.openingConflicts = countOf(map, QStringLiteral("opening_conflicts"));
    for (const QVariant &currency : listOf(map, QStringLiteral("opening_currencies"))) {
        if (currency.typeId() != QMetaType::QString)
            refuse(QStringLiteral("opening_currencies"), "a list of texts");
        s.openingCurrencies << currency.toString();
    }
    // Rows keep the order in which they were sent; nothing here sorts them or drops the voided
    // ones.
    const QVariantList rows = listOf(map, QStringLiteral("entries"));
    s.entries.reserve(rows.size());
    for (const QVariant &row : rows) {
        if (row.typeId() != QMetaType::QVariantMap)
            refuse(QStringLiteral("entries"), "a list of rows");
        s.entries.append(SafeEntry::fromRow(row.toMap()));
    }
    return s;
}
