// The safe screen's rules, its load and its writes, apart from the widgets: the six safe
// currencies, the reading of typed amounts, which entries show and which actions a manual
// entry offers, the single-flight load of the safe summary, and the manual entries, balance
// corrections, opening balances and entry actions. A load asked for while one runs is run
// again as soon as it ends, so a write made meanwhile always reaches the screen.
#pragma once

#include "models/reply.h"
#include "models/safe_summary.h"
#include "providers/page_outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include "utils/async_completion.h"
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppLocalizations;

namespace SafeRules {

// "ChequeToman", "Afghani", "Dollar", "Kaldar", "Euro", "Lira": Rial is never shown here.
const QStringList &currencies();
// A typed amount under the ledger's amount rule (LedgerAmount::read, no sign): nothing when
// it is not an amount or larger than the ledger keeps exactly.
std::optional<double> readAmount(const QString &text);
// Why a typed amount is not taken, in the catalogue's words (empty when it is): too large
// names the largest amount; anything else is `unreadable`.
QString amountError(const QString &text, const AppLocalizations &l10n, const QString &unreadable);
// Rounded, unsigned, grouped by three, Persian digits in every language.
QString format(double value);

// Entered by hand ("ManualAdd", "ManualRemove", "Correction") and not made by a transaction.
bool isManual(const SafeEntry &entry);
// "confirm", "void", "restore" as the entry allows; nothing for entries that are not manual.
QStringList actionsFor(const SafeEntry &entry);
// The rows of a safe currency (and of the filter, when set), in the store's order, at most limit.
QList<SafeEntry> visibleEntries(const QList<SafeEntry> &entries, const QString &filter,
                                int limit = 20);
// The safe currencies without a live opening, in the safe order.
QStringList missingOpenings(const QStringList &openingCurrencies);

} // namespace SafeRules

class SafeState : public QObject
{
    Q_OBJECT
public:
    // Where the summary comes from and the writes go: the local store and a sync request, or a
    // test's script. A write is agreed once it is stored; what it stored shows in the reload.
    struct Sources
    {
        std::function<QCoro::Task<Reply<SafeSummary>>()> summary;
        std::function<QCoro::Task<Reply<Done>>(QString entryId)> confirmEntry;
        std::function<QCoro::Task<Reply<Done>>(QString entryId)> voidEntry;
        std::function<QCoro::Task<Reply<Done>>(QString entryId)> restoreEntry;
        std::function<QCoro::Task<Reply<Done>>(double amount, QString currency, QString direction,
                                               QString kind, QString note, QString status)>
            createEntry;
        std::function<QCoro::Task<Reply<Done>>(QString currency, QString note, double target)>
            correctBalance;
        std::function<QCoro::Task<Reply<Done>>(QList<std::pair<QString, double>>)>
            createOpenings;
        // Asks for a sync pass after a write; never fails.
        std::function<void()> requestSync;

        static Sources standard();
    };

    explicit SafeState(Sources sources = Sources::standard(), QObject *parent = nullptr);
    ~SafeState() override;

    // The store's safe summary: a store failure, or a summary map that does not read, is
    // refused with its own text.
    static QCoro::Task<Reply<SafeSummary>> storedSummary();

    const std::optional<SafeSummary> &summary() const { return m_summary; }
    bool isLoading() const { return m_loading; }
    bool isInFlight() const { return m_inFlight; }
    int loadsRun() const { return m_loadsRun; }

    // Loads the summary. While a load runs the call waits for a fresh load that starts when the
    // running one ends (all calls made meanwhile share that one). Answers false when the load
    // it waited for failed or was refused.
    QCoro::Task<bool> load();

    // The writes: each asks for a sync and reloads after it; a failed write or a failed reload
    // is "failed". An entry without an id or an action a manual entry does not offer is
    // "ignored" ("confirm", "void", "restore").
    QCoro::Task<PageOutcome> applyEntryAction(SafeEntry entry, QString action);
    // kind "ManualAdd", "ManualRemove" or "Correction" (which brings the currency's balance to
    // the amount); a typed amount that does not read as a number of 0 or more is
    // "invalid_amount", and nothing is written.
    QCoro::Task<PageOutcome> createEntry(QString kind, QString currency, QString amountText,
                                         QString status, QString note);
    // One typed amount per currency, every one read before anything is written: one bad field
    // stores nothing ("invalid_amount").
    QCoro::Task<PageOutcome> createOpenings(QStringList currencies, QStringList amountTexts);

Q_SIGNALS:
    void changed();
    // A load failed (the previous summary stays).
    void loadFailed();

private:
    QCoro::Task<bool> runOnce();
    // Runs a write, asks for a sync and reloads.
    QCoro::Task<PageOutcome> write(std::function<QCoro::Task<Reply<Done>>()> writing);

    Sources m_sources;
    std::optional<SafeSummary> m_summary;
    bool m_loading = true;
    bool m_inFlight = false;
    std::optional<AsyncCompletion<bool>> m_nextRound;
    int m_loadsRun = 0;
};
