#include "providers/safe_state.h"

#include "l10n/app_localizations.h"
#include "models/ledger_amount.h"

#include "ledger/offline_store.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"

#include <QCoreApplication>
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
    return LedgerAmount::read(text).value;
}

QString amountError(const QString &text, const AppLocalizations &l10n, const QString &unreadable)
{
    const LedgerAmount::Reading reading = LedgerAmount::read(text);
    if (reading.ok())
        return {};
    return reading.problem == LedgerAmount::Problem::TooLarge ? l10n.amountTooLarge() : unreadable;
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

SafeState::Sources SafeState::Sources::standard()
{
    Sources w;
    w.summary = [] { return OfflineStore::safeDashboard(); };
    w.confirmEntry = [](QString id) { return OfflineStore::setManualSafeEntryStatus(id); };
    w.voidEntry = [](QString id) { return OfflineStore::voidManualSafeEntry(id); };
    w.restoreEntry = [](QString id) { return OfflineStore::restoreManualSafeEntry(id); };
    w.createEntry = [](double amount, QString currency, QString direction, QString kind,
                       QString note, QString status) {
        return OfflineStore::createSafeEntry(amount, currency, direction, kind, note, status);
    };
    w.correctBalance = [](QString currency, QString note, double target) {
        return OfflineStore::correctSafeBalance(currency, note, target);
    };
    w.createOpenings = [](QList<std::pair<QString, double>> openings) {
        return OfflineStore::createSafeOpenings(openings);
    };
    w.requestSync = [] {
        try {
            OwnedTask::start(QCoreApplication::instance(),
                             WorkspaceSyncCoordinator::instance().requestSync(), "requestSync");
        } catch (...) {
        }
    };
    return w;
}

SafeState::SafeState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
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
        QCoro::Task<QVariantMap> reading = m_sources.summary();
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

QCoro::Task<PageOutcome> SafeState::write(std::function<QCoro::Task<void>()> writing)
{
    QPointer<SafeState> self(this);
    // Held apart: the sync is asked for even when the page closed during the write.
    const std::function<void()> requestSync = m_sources.requestSync;
    PageOutcome outcome;
    try {
        QCoro::Task<void> written = writing();
        co_await std::move(written);
        if (requestSync)
            requestSync();
        if (!self)
            co_return PageOutcome::closed();
        outcome.ok = co_await load();
    } catch (...) {
        outcome.ok = false;
    }
    if (!self)
        co_return PageOutcome::closed();
    if (!outcome.ok)
        outcome.code = QStringLiteral("failed");
    co_return outcome;
}

QCoro::Task<PageOutcome> SafeState::applyEntryAction(QVariantMap entry, QString action)
{
    const QString id = entry.value(QStringLiteral("entry_id")).toString();
    std::function<QCoro::Task<QVariantMap>(QString)> change =
        action == QLatin1String("confirm")   ? m_sources.confirmEntry
        : action == QLatin1String("void")    ? m_sources.voidEntry
        : action == QLatin1String("restore") ? m_sources.restoreEntry
                                             : nullptr;
    if (id.isEmpty() || !change)
        co_return PageOutcome::refused(QStringLiteral("ignored"));
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    std::function<QCoro::Task<void>()> writing = [change, id]() -> QCoro::Task<void> {
        QCoro::Task<QVariantMap> changing = change(id);
        co_await std::move(changing);
    };
    QCoro::Task<PageOutcome> running = write(std::move(writing));
    co_return co_await std::move(running);
}

QCoro::Task<PageOutcome> SafeState::createEntry(QString kind, QString currency, QString amountText,
                                                QString status, QString note)
{
    const std::optional<double> value = SafeRules::readAmount(amountText);
    if (!value || *value < 0)
        co_return PageOutcome::refused(QStringLiteral("invalid_amount"));
    const double amount = *value;
    const Sources writes = m_sources;
    if (kind == QLatin1String("Correction")) {
        std::function<QCoro::Task<void>()> writing = [writes, currency, note,
                                                      amount]() -> QCoro::Task<void> {
            QCoro::Task<QVariantMap> correcting = writes.correctBalance(currency, note, amount);
            co_await std::move(correcting);
        };
        QCoro::Task<PageOutcome> running = write(std::move(writing));
        co_return co_await std::move(running);
    }
    const QString direction =
        kind == QLatin1String("ManualAdd") ? QStringLiteral("In") : QStringLiteral("Out");
    std::function<QCoro::Task<void>()> writing =
        [writes, amount, currency, direction, kind, note, status]() -> QCoro::Task<void> {
        QCoro::Task<QVariantMap> creating =
            writes.createEntry(amount, currency, direction, kind, note, status);
        co_await std::move(creating);
    };
    QCoro::Task<PageOutcome> running = write(std::move(writing));
    co_return co_await std::move(running);
}

QCoro::Task<PageOutcome> SafeState::createOpenings(QStringList currencies, QStringList amountTexts)
{
    QList<std::pair<QString, double>> openings;
    for (int i = 0; i < currencies.size(); ++i) {
        const double value = SafeRules::readAmount(amountTexts.value(i)).value_or(-1);
        if (value < 0)
            co_return PageOutcome::refused(QStringLiteral("invalid_amount"));
        openings.append({currencies.at(i), value});
    }
    const Sources writes = m_sources;
    std::function<QCoro::Task<void>()> writing = [writes, openings]() -> QCoro::Task<void> {
        QCoro::Task<QList<QVariantMap>> creating = writes.createOpenings(openings);
        co_await std::move(creating);
    };
    QCoro::Task<PageOutcome> running = write(std::move(writing));
    co_return co_await std::move(running);
}
