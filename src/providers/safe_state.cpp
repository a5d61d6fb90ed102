/*
 * Checks typed amounts, decides which safe entries and actions are offered, and runs the summary's
 * loads and writes as coroutines. Storage is reached through the Sources functions, which
 * standard() wires to OfflineStore with exceptions turned into refused replies. A write passes
 * through write(), which stores, asks for a sync and then calls load(); load() folds overlapping
 * calls into a follow-up round kept in m_nextRound. Coroutines that use members after an await
 * hold a QPointer, because the object can be destroyed while they are suspended.
 */
#include "providers/safe_state.h"

#include "l10n/app_localizations.h"
#include "models/ledger_amount.h"

#include "ledger/ledger_fault.h"
#include "ledger/offline_store.h"
#include "sync/workspace_sync_coordinator.h"
#include "utils/owned_task.h"
#include "utils/persian_number_utils.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>
#include <exception>

namespace SafeRules {

// The order matters: missingOpenings reports in it, and visibleEntries hides any entry whose
// currency is not listed.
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
    // The same reading as in readAmount, kept whole here because the problem is needed to choose
    // the words.
    const LedgerAmount::Reading reading = LedgerAmount::read(text);
    if (reading.ok())
        return {};
    return reading.problem == LedgerAmount::Problem::TooLarge ? l10n.amountTooLarge() : unreadable;
}

QString format(double value)
{
    const QString text = PersianNumberUtils::formatNumber(value);
    return text.isEmpty() ? QStringLiteral("۰") : text;
}

// The kind alone is not enough: an entry with a source transaction is not manual even when its
// kind is in the list.
bool isManual(const SafeEntry &entry)
{
    static const QStringList kinds = {QStringLiteral("ManualAdd"), QStringLiteral("ManualRemove"),
                                      QStringLiteral("Correction")};
    return !entry.sourceTxId && kinds.contains(entry.kind);
}

QStringList actionsFor(const SafeEntry &entry)
{
    if (!isManual(entry))
        return {};
    // Voided is tested before the status, so a voided entry that is still "Pending" offers only
    // "restore". A live pending one offers "confirm" then "void", any other live one just "void".
    if (entry.voided)
        return {QStringLiteral("restore")};
    QStringList actions;
    if (entry.status == QLatin1String("Pending"))
        actions << QStringLiteral("confirm");
    actions << QStringLiteral("void");
    return actions;
}

QList<SafeEntry> visibleEntries(const QList<SafeEntry> &entries, const QString &filter, int limit)
{
    QList<SafeEntry> visible;
    // Skipped rows do not count towards the limit: with a limit of 20 and 5 hidden rows among the
    // first 25, all 20 others are returned.
    for (const SafeEntry &entry : entries) {
        if (!currencies().contains(entry.currency) || (!filter.isEmpty() && entry.currency != filter))
            continue;
        visible.append(entry);
        if (visible.size() >= limit)
            break;
    }
    return visible;
}

// Walks the fixed list, not the argument, so duplicates and unknown names in the argument have no
// effect. Openings for Dollar and Euro leave ChequeToman, Afghani, Kaldar and Lira.
QStringList missingOpenings(const QStringList &openingCurrencies)
{
    QStringList missing;
    for (const QString &currency : currencies()) {
        if (!openingCurrencies.contains(currency))
            missing << currency;
    }
    return missing;
}

} // namespace SafeRules

namespace {

// Rethrows to get at the exception's type, so the pointer must hold an exception; rethrowing a
// null one is undefined.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A store write is agreed once it is stored (the screen reloads what it wrote); a write the
// store turns away is refused with the store's words.
template <typename Row> QCoro::Task<Reply<Done>> stored(QCoro::Task<Row> writing)
{
    // Kept outside the handler so the refusal can be built after it has ended. The stored row
    // itself is dropped; the caller only learns that the write went through.
    std::exception_ptr error;
    try {
        co_await std::move(writing);
        co_return Reply<Done>::agreed(Done{});
    } catch (...) {
        error = std::current_exception();
    }
    co_return Reply<Done>::refused(failureText(error));
}

} // namespace

QCoro::Task<Reply<SafeSummary>> SafeState::storedSummary()
{
    std::exception_ptr error;
    try {
        QCoro::Task<QVariantMap> reading = OfflineStore::safeDashboard();
        const QVariantMap map = co_await std::move(reading);
        // fromMap runs inside the try, so a map it throws on becomes a refusal just like a failed
        // read.
        co_return Reply<SafeSummary>::agreed(SafeSummary::fromMap(map));
    } catch (...) {
        error = std::current_exception();
    }
    // A fault of the file underneath keeps its code and the catalogue's words for it.
    const QString fault = LedgerFault::faultCode(error);
    if (!fault.isEmpty())
        co_return Reply<SafeSummary>::refused(
            LedgerFault::storageCauseText(AppLocalizations::forLocale(QLocale()), error), fault);
    co_return Reply<SafeSummary>::refused(failureText(error));
}

SafeState::Sources SafeState::Sources::standard()
{
    Sources w;
    w.summary = [] { return storedSummary(); };
    w.confirmEntry = [](QString id) { return stored(OfflineStore::setManualSafeEntryStatus(id)); };
    w.voidEntry = [](QString id) { return stored(OfflineStore::voidManualSafeEntry(id)); };
    w.restoreEntry = [](QString id) { return stored(OfflineStore::restoreManualSafeEntry(id)); };
    w.createEntry = [](double amount, QString currency, QString direction, QString kind,
                       QString note, QString status) {
        return stored(
            OfflineStore::createSafeEntry(amount, currency, direction, kind, note, status));
    };
    w.correctBalance = [](QString currency, QString note, double target) {
        return stored(OfflineStore::correctSafeBalance(currency, note, target));
    };
    w.createOpenings = [](QList<std::pair<QString, double>> openings) {
        return stored(OfflineStore::createSafeOpenings(openings));
    };
    // Swallows every exception, because write() calls this after the data is already stored and a
    // throw there would report the write as failed. The task is given the application object, not
    // a SafeState, which may be gone by then.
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

// Callers waiting in load() for the next round would stay suspended for ever, since no one is left
// to run it; they are answered false instead.
SafeState::~SafeState()
{
    if (m_nextRound)
        m_nextRound->setValue(false);
}

// Only the first caller runs loads; the others wait on a shared round. If B and C call while A's
// load runs, both wait for one second load; a D arriving during that one gets a third, so four
// calls make three loads. A returns after the last round, with that round's result.
QCoro::Task<bool> SafeState::load()
{
    if (m_inFlight) {
        // Run again once the running load ends, so a write made meanwhile is shown.
        if (!m_nextRound)
            m_nextRound.emplace();
        // Copied into this frame, so the wait does not depend on the member, which the running
        // load resets. This relies on copies sharing one completion.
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
        // Reset before the round starts: a call made during it must open a new round, since this
        // one may already have read the store before that caller's write.
        self->m_nextRound.reset();
        QCoro::Task<bool> again = self->runOnce();
        const bool roundOk = co_await again;
        round.setValue(roundOk);
        ok = roundOk;
    }
    // Nothing is awaited between the last look at m_nextRound and this, so no caller can join a
    // round that would never run.
    if (self)
        self->m_inFlight = false;
    co_return ok;
}

QCoro::Task<bool> SafeState::runOnce()
{
    QPointer<SafeState> self(this);
    ++m_loadsRun;
    // True only when retrying after a failed load with nothing to show: m_loading starts out true,
    // and once a summary exists reloads keep it on screen without a loading state.
    if (!m_summary && !m_loading) {
        m_loading = true;
        Q_EMIT changed();
    }
    bool ok = false;
    try {
        QCoro::Task<Reply<SafeSummary>> reading = m_sources.summary();
        const Reply<SafeSummary> answer = co_await std::move(reading);
        if (answer.value) {
            ok = true;
            if (self)
                self->m_summary = *answer.value;
        } else {
            qWarning("The safe summary was refused: %s",
                     qPrintable(answer.message.value_or(QString())));
        }
    } catch (...) {
    }
    // The read may outlive the object; the result is still returned, but no member or signal is
    // touched.
    if (!self)
        co_return ok;
    self->m_loading = false;
    if (!ok)
        Q_EMIT self->loadFailed();
    Q_EMIT self->changed();
    co_return ok;
}

// Takes the write as a function held by value, so its captures live in this coroutine's frame
// until the store answers. "failed" can also mean that the write was stored and only the reload
// failed, so it does not prove that nothing was written.
QCoro::Task<PageOutcome> SafeState::write(std::function<QCoro::Task<Reply<Done>>()> writing)
{
    QPointer<SafeState> self(this);
    // Held apart: the sync is asked for even when the page closed during the write.
    const std::function<void()> requestSync = m_sources.requestSync;
    PageOutcome outcome;
    try {
        QCoro::Task<Reply<Done>> written = writing();
        const Reply<Done> answer = co_await std::move(written);
        if (!answer.value) {
            qWarning("A safe write was refused: %s",
                     qPrintable(answer.message.value_or(QString())));
            if (!self)
                co_return PageOutcome::closed();
            co_return PageOutcome::refused(QStringLiteral("failed"));
        }
        if (requestSync)
            requestSync();
        if (!self)
            co_return PageOutcome::closed();
        outcome.ok = co_await load();
    } catch (...) {
        outcome.ok = false;
    }
    // Checked again because the object can go during the reload; the destructor then wakes a
    // waiting load() with false, which must come out as closed and not as failed.
    if (!self)
        co_return PageOutcome::closed();
    if (!outcome.ok)
        outcome.code = QStringLiteral("failed");
    co_return outcome;
}

QCoro::Task<PageOutcome> SafeState::applyEntryAction(SafeEntry entry, QString action)
{
    const QString id = entry.entryId;
    // An unknown action gives an empty function, which the check below turns into "ignored" before
    // anything is written.
    std::function<QCoro::Task<Reply<Done>>(QString)> change =
        action == QLatin1String("confirm")   ? m_sources.confirmEntry
        : action == QLatin1String("void")    ? m_sources.voidEntry
        : action == QLatin1String("restore") ? m_sources.restoreEntry
                                             : nullptr;
    if (id.isEmpty() || !change)
        co_return PageOutcome::refused(QStringLiteral("ignored"));
    // Tasks are named before they are awaited (GCC 12 destroys a capturing temporary inside a
    // co_await expression twice).
    QCoro::Task<PageOutcome> running = write([change, id] { return change(id); });
    co_return co_await std::move(running);
}

QCoro::Task<PageOutcome> SafeState::createEntry(QString kind, QString currency, QString amountText,
                                                QString status, QString note)
{
    const std::optional<double> value = SafeRules::readAmount(amountText);
    // Zero is accepted, which lets a correction bring a balance down to nothing.
    if (!value || *value < 0)
        co_return PageOutcome::refused(QStringLiteral("invalid_amount"));
    const double amount = *value;
    // The lambdas capture this copy instead of the object, so they hold no pointer to it while the
    // write runs.
    const Sources writes = m_sources;
    // A correction passes the typed amount as the target balance, not as a difference: typing 300
    // on a balance of 500 asks for 300. It therefore takes no direction.
    if (kind == QLatin1String("Correction")) {
        QCoro::Task<PageOutcome> running = write(
            [writes, currency, note, amount] { return writes.correctBalance(currency, note, amount); });
        co_return co_await std::move(running);
    }
    const QString direction =
        kind == QLatin1String("ManualAdd") ? QStringLiteral("In") : QStringLiteral("Out");
    QCoro::Task<PageOutcome> running =
        write([writes, amount, currency, direction, kind, note, status] {
            return writes.createEntry(amount, currency, direction, kind, note, status);
        });
    co_return co_await std::move(running);
}

QCoro::Task<PageOutcome> SafeState::createOpenings(QStringList currencies, QStringList amountTexts)
{
    QList<std::pair<QString, double>> openings;
    for (int i = 0; i < currencies.size(); ++i) {
        // Unreadable text becomes -1, so one test refuses both it and a negative amount. Returning
        // from inside the loop keeps the store untouched, because the write starts only after the
        // last field.
        const double value = SafeRules::readAmount(amountTexts.value(i)).value_or(-1);
        if (value < 0)
            co_return PageOutcome::refused(QStringLiteral("invalid_amount"));
        openings.append({currencies.at(i), value});
    }
    const Sources writes = m_sources;
    QCoro::Task<PageOutcome> running =
        write([writes, openings] { return writes.createOpenings(openings); });
    co_return co_await std::move(running);
}
