// The safe screen's rules and its load, apart from the widgets: the six safe currencies, the
// reading of typed amounts, which entries show and which actions a manual entry offers, and
// the single-flight load of the safe summary. A load asked for while one runs is run again as
// soon as it ends, so a write made meanwhile always reaches the screen.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include "utils/async_completion.h"
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace SafeRules {

// "ChequeToman", "Afghani", "Dollar", "Kaldar", "Euro", "Lira": Rial is never shown here.
const QStringList &currencies();
// A typed amount: Persian digits read as ASCII, "," and "٬" dropped, then a decimal number.
// Nothing when it does not parse.
std::optional<double> readAmount(const QString &text);
// A value of the summary as a number: numbers as they are, anything else parsed, else 0.
double numberOf(const QVariant &value);
// Rounded, unsigned, grouped by three, Persian digits in every language.
QString format(const QVariant &value);

bool isVoided(const QVariantMap &entry);
bool isManual(const QVariantMap &entry);
// "confirm", "void", "restore" as the entry allows; nothing for entries that are not manual.
QStringList actionsFor(const QVariantMap &entry);
// The rows of a safe currency (and of the filter, when set), in the store's order, at most limit.
QList<QVariantMap> visibleEntries(const QVariantList &entries, const QString &filter, int limit = 20);
// The safe currencies without a live opening, in the safe order.
QStringList missingOpenings(const QVariantList &openingCurrencies);

} // namespace SafeRules

class SafeState : public QObject
{
    Q_OBJECT
public:
    using Source = std::function<QCoro::Task<QVariantMap>()>;

    // The store's safe summary when no source is given.
    explicit SafeState(Source source = {}, QObject *parent = nullptr);
    ~SafeState() override;

    const std::optional<QVariantMap> &summary() const { return m_summary; }
    bool isLoading() const { return m_loading; }
    bool isInFlight() const { return m_inFlight; }
    int loadsRun() const { return m_loadsRun; }

    // Loads the summary. While a load runs the call waits for a fresh load that starts when the
    // running one ends (all calls made meanwhile share that one). Answers false when the load
    // it waited for failed.
    QCoro::Task<bool> load();

Q_SIGNALS:
    void changed();
    // A load failed (the previous summary stays).
    void loadFailed();

private:
    QCoro::Task<bool> runOnce();

    Source m_source;
    std::optional<QVariantMap> m_summary;
    bool m_loading = true;
    bool m_inFlight = false;
    std::optional<AsyncCompletion<bool>> m_nextRound;
    int m_loadsRun = 0;
};
