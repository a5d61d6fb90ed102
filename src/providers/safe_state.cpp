#include "providers/safe_state.h"

#include "services/offline_store.h"
#include "utils/persian_number_utils.h"

#include <QPointer>

#include <cmath>

namespace SafeRules {

const QStringList &currencies()
{
    static const QStringList list = {QStringLiteral("ChequeToman"), QStringLiteral("Afghani"),
                                     QStringLiteral("Dollar"),      QStringLiteral("Kaldar"),
                                     QStringLiteral("Euro"),        QStringLiteral("Lira")};
    return list;
}

std::optional<double> readAmount(const QString &text)
{
    QString plain = PersianNumberUtils::convertToEnglishDigits(text);
    plain.remove(QLatin1Char(','));
    plain.remove(QChar(0x066C));
    bool ok = false;
    const double value = plain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double numberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

QString format(const QVariant &value)
{
    const QString text = PersianNumberUtils::formatNumber(numberOf(value));
    return text.isEmpty() ? QStringLiteral("۰") : text;
}

bool isVoided(const QVariantMap &entry)
{
    const QVariant deleted = entry.value(QStringLiteral("deleted_at"));
    const QVariant voided = entry.value(QStringLiteral("voided_at"));
    return (deleted.isValid() && !deleted.isNull()) || (voided.isValid() && !voided.isNull());
}

bool isManual(const QVariantMap &entry)
{
    const QVariant source = entry.value(QStringLiteral("source_tx_id"));
    if (source.isValid() && !source.isNull())
        return false;
    static const QStringList kinds = {QStringLiteral("ManualAdd"), QStringLiteral("ManualRemove"),
                                      QStringLiteral("Correction")};
    return kinds.contains(entry.value(QStringLiteral("kind")).toString());
}

QStringList actionsFor(const QVariantMap &entry)
{
    if (!isManual(entry))
        return {};
    if (isVoided(entry))
        return {QStringLiteral("restore")};
    QStringList actions;
    if (entry.value(QStringLiteral("status")).toString() == QLatin1String("Pending"))
        actions << QStringLiteral("confirm");
    actions << QStringLiteral("void");
    return actions;
}

QList<QVariantMap> visibleEntries(const QVariantList &entries, const QString &filter, int limit)
{
    QList<QVariantMap> visible;
    for (const QVariant &value : entries) {
        const QVariantMap row = value.toMap();
        const QString currency = row.value(QStringLiteral("currency")).toString();
        if (!currencies().contains(currency) || (!filter.isEmpty() && currency != filter))
            continue;
        visible.append(row);
        if (visible.size() >= limit)
            break;
    }
    return visible;
}

QStringList missingOpenings(const QVariantList &openingCurrencies)
{
    QStringList opened;
    for (const QVariant &value : openingCurrencies)
        opened << value.toString();
    QStringList missing;
    for (const QString &currency : currencies()) {
        if (!opened.contains(currency))
            missing << currency;
    }
    return missing;
}

} // namespace SafeRules

SafeState::SafeState(Source source, QObject *parent)
    : QObject(parent),
      m_source(source ? std::move(source) : Source([] { return OfflineStore::safeDashboard(); }))
{
}

SafeState::~SafeState()
{
    if (m_nextRound)
        m_nextRound->setValue(false);
}

QCoro::Task<bool> SafeState::load()
{
    if (m_inFlight) {
        // Run again once the running load ends, so a write made meanwhile is shown.
        if (!m_nextRound)
            m_nextRound.emplace();
        const AsyncCompletion<bool> round = *m_nextRound;
        const bool ok = co_await round;
        co_return ok;
    }
    QPointer<SafeState> self(this);
    m_inFlight = true;
    QCoro::Task<bool> first = runOnce();
    bool ok = co_await first;
    while (self && self->m_nextRound) {
        AsyncCompletion<bool> round = *self->m_nextRound;
        self->m_nextRound.reset();
        QCoro::Task<bool> again = self->runOnce();
        const bool roundOk = co_await again;
        round.setValue(roundOk);
        ok = roundOk;
    }
    if (self)
        self->m_inFlight = false;
    co_return ok;
}

QCoro::Task<bool> SafeState::runOnce()
{
    QPointer<SafeState> self(this);
    ++m_loadsRun;
    if (!m_summary && !m_loading) {
        m_loading = true;
        Q_EMIT changed();
    }
    bool ok = true;
    try {
        QCoro::Task<QVariantMap> reading = m_source();
        const QVariantMap summary = co_await reading;
        if (self)
            self->m_summary = summary;
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return ok;
    self->m_loading = false;
    if (!ok)
        Q_EMIT self->loadFailed();
    Q_EMIT self->changed();
    co_return ok;
}
