// The body of the accountant's home: greeting with today's dates and the client count, the
// client-balance hero, the safe overview, the two metric cards, quick access, the top balances
// and (desktop layout) the recent transactions. It loads nothing: the dashboard hands it every
// figure and eight navigation actions, and hands it new inputs, which update the parts on show in
// place (scroll position, focus and the pickers' choices stay); a part whose own figures did not
// change is left alone. Its own state is three
// display choices (hero currency, safe currency, creditor or debtor ranking), kept across new
// inputs and layout changes.
//
// The layout follows the whole window's width: desktop from 900 logical pixels, else mobile.
#pragma once

#include "models/transaction.h"
#include "providers/dashboard_figures.h"
#include "utils/coalesced_call.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace DashboardKit {
struct Context;
}

class AccountantDashboardOverview : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString fullName;
        int clientCount = 0;
        DashboardRanking ranking;
        int confirmedToday = 0;
        int pendingTransactions = 0;
        QHash<QString, double> safeBalances;
        QHash<QString, double> safeTodayIn;
        QHash<QString, double> safeTodayOut;
        QList<Transaction> recentTransactions;
        bool isLoading = false;
        // The ledger could not be read: this text and a retry stand in place of the figures.
        std::optional<QString> loadFailure;
        std::function<void()> onRetry;
        std::function<void()> onOpenClientReport;
        std::function<void()> onOpenAccountantReport;
        std::function<void()> onOpenSafe;
        std::function<void()> onOpenOneGlance;
        std::function<void()> onOpenTransactions;
        std::function<void()> onOpenPendingTransactions;
        std::function<void()> onOpenCreditors;
        std::function<void()> onOpenDebtors;
    };

    explicit AccountantDashboardOverview(QWidget *parent = nullptr);
    ~AccountantDashboardOverview() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    QString heroCurrency() const { return m_heroCurrency; }
    QString safeCurrency() const { return m_safeCurrency; }
    bool showCreditors() const { return m_showCreditors; }
    void setHeroCurrency(const QString &currency);
    void setSafeCurrency(const QString &currency);
    void setShowCreditors(bool creditors);

    // Which view shows: "dashboard-loading", "-error", "-desktop" or "-mobile".
    QString currentView() const;

    // The currency's name in the active language; any other key unchanged.
    static QString currencyName(const QString &key, const QLocale &locale);

Q_SIGNALS:
    // A section took new figures or a new look: "greeting", "hero", "safe", "metrics",
    // "quick-access", "ranking", "recent", "summary" or "failure". Tests count them.
    void sectionApplied(const QString &section);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The sections of the view on show, kept to be updated in place.
    struct Parts;

    // Shows the view the inputs and the window call for, building it only when its kind
    // (loading, error, desktop, mobile) changes, and brings the parts up to date.
    void refresh();
    // Applies the sections whose figures, display choice or look differ from what they show;
    // restyle applies them all. True when any section was applied.
    bool applyChanged(Parts &parts, bool restyle);
    void queueRefresh();
    QString wantedView() const;
    void replaceView(const QString &view);
    // goOn, when given, is asked between the sections; false stops the build, and the view is
    // dropped (nullptr is answered).
    QWidget *buildView(const QString &view, Parts &parts, const std::function<bool()> &goOn = {});
    bool buildLayout(QWidget *view, bool desktop, Parts &parts, const std::function<bool()> &goOn);
    void prepareFigures();
    void dropPrepared();
    // goOn, when given, is asked before each step; false stops (the view may be gone).
    void measure(QWidget *content, const Parts &parts, const std::function<bool()> &goOn = {});
    void paintOutOfSight(const Parts &parts, const std::function<bool()> &goOn);
    void watchWindow();
    // Calls an action through a copy: it may hand the overview new inputs while it runs.
    void run(std::function<void()> Inputs::*action) const;


    Inputs m_inputs;
    QString m_heroCurrency = QStringLiteral("Afghani");
    QString m_safeCurrency = QStringLiteral("Afghani");
    bool m_showCreditors = true;
    QWidget *m_content = nullptr;
    std::unique_ptr<Parts> m_parts;
    QString m_view;
    // The figures' view built out of sight while the loading view shows.
    struct Prepared
    {
        QString view;
        QWidget *content = nullptr;
        std::unique_ptr<Parts> parts;
    };
    std::unique_ptr<Prepared> m_prepared;
    // The prepared view's own measure is under way (it takes answers between its steps).
    bool m_measuringPrepared = false;
    // A theme, language or direction change arrived since the parts were last applied.
    bool m_restyle = false;
    QPointer<QWidget> m_watchedWindow;
    CoalescedCall m_refreshCall{this, [this] { refresh(); }};
    CoalescedCall m_prepareCall{this, [this] { prepareFigures(); }};
};
