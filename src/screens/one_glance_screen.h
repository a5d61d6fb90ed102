// Every active client with its non-zero balances per currency and whether it is a creditor,
// a debtor or settled: search, balance-status, currency and order controls, a refresh and a PDF
// export of all clients. Its state and rules live in OneGlanceState.
#pragma once

#include "models/accountant_profile.h"
#include "providers/one_glance_state.h"
#include "utils/coalesced_call.h"
#include "widgets/page.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AppBar;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

class OneGlanceScreen : public Page
{
    Q_OBJECT
public:
    struct Environment
    {
        OneGlanceState::Sources sources;
        // The signed-in accountant's record; nothing when none is signed in.
        std::function<std::optional<AccountantProfile>()> profile;
        // The PDF of all entries; failures are thrown.
        std::function<QCoro::Task<void>(QWidget *screen, QList<ClientBalanceEntry> entries,
                                        QString name, QString business, QString address,
                                        QString phone)>
            exportPdf;
        // Opens a client's statement.
        std::function<void(QWidget *screen, const QString &clientId)> openClientReport;
    };

    OneGlanceScreen(Environment environment, OneGlanceDirectionFilter initialFilter,
                    QWidget *parent = nullptr);

    OneGlanceState *state() const { return m_state; }
    bool isExporting() const { return m_exporting; }
    QCoro::Task<void> exportPdf();
    void openClientReport(const ClientBalanceEntry &entry);

    // The direction-filter summary: "All", or the chosen labels in their order joined by " + ".
    QString directionFilterSummary() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    AppBar *buildAppBar();
    // The views in place of the list while it loads, when it failed and when no client is kept.
    QWidget *buildLoadingView();
    QWidget *buildErrorView();
    QWidget *buildEmptyView();
    // The filter bar's parts.
    QLineEdit *buildSearch(QWidget *page, const QString &typed, bool focused);
    QWidget *buildOrderAndStatus(QWidget *page);
    QWidget *buildCurrencyRow(QWidget *page);
    // A drop-down of items (label, value) that calls choose with the value picked, then rebuilds.
    QToolButton *choiceButton(QWidget *parent, const QString &name,
                              const QList<std::pair<QString, int>> &items, int current,
                              std::function<void(int)> choose);
    void rebuildList();
    void leave();

    Environment m_env;
    OneGlanceState *m_state = nullptr;
    bool m_exporting = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_listHost = nullptr;
    QPointer<QLineEdit> m_search;
    CoalescedCall m_rebuildCall{this, [this] { rebuild(); }};
    CoalescedCall m_listCall{this, [this] { rebuildList(); }};
    OneGlanceLoadState m_builtState = OneGlanceLoadState::loading;
    bool m_builtRefreshing = false;
};
