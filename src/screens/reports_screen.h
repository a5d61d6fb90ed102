// The accountant's period report: totals per currency for a scope and date range, the
// commission, confirmed and pending counts, the pending transactions with edit and delete, and
// the report PDF. Its state and rules live in ReportsState; this screen mirrors it.
#pragma once

#include "providers/reports_state.h"
#include "widgets/page.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class AuthProvider;
class PermissionProvider;
class QScrollArea;
class QVBoxLayout;

// One currency block of the summary.
class CurrencySection : public QWidget
{
    Q_OBJECT
public:
    CurrencySection(const QString &title, double deposits, double withdrawals, double net,
                    std::optional<double> commission, bool showCommission, QWidget *parent = nullptr);
};

// A statistic tile: icon, value in Persian digits, title; tappable when given an action.
class StatCard : public QFrame
{
    Q_OBJECT
public:
    StatCard(const QString &title, const QString &value, const QColor &color,
             std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// One pending transaction in the pending dialog, with edit and delete.
class PendingTransactionCard : public QFrame
{
    Q_OBJECT
public:
    PendingTransactionCard(const Transaction &transaction, std::function<void()> onEdit,
                           std::function<void()> onDelete, QWidget *parent = nullptr);
};

class ReportsScreen : public Page
{
    Q_OBJECT
public:
    struct Environment
    {
        ReportsState::Sources sources = ReportsState::Sources::standard();
        QPointer<const AuthProvider> auth;
        QPointer<const PermissionProvider> permissions;
        // Opens the edit screen of a transaction; onUpdated runs after a saved change.
        std::function<void(QWidget *screen, const Transaction &, std::function<void()> onUpdated)>
            editTransaction;
        // The accountant report PDF (a refusal or failure throws with its text).
        std::function<QCoro::Task<void>(QWidget *screen, QList<Transaction> rows, QString name,
                                        QString shop, QString address, QString phone,
                                        std::optional<QString> end, QString period,
                                        std::optional<QString> start)>
            exportPdf;
    };

    ReportsScreen(bool openPendingOnLoad, Environment environment, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    ReportsState *state() const { return m_state; }
    // −1234.6 → "−۱,۲۳۵": whole, grouped, Persian digits, U+2212 for a negative amount.
    static QString formatNumber(double amount);

    QCoro::Task<void> showPendingTransactions();
    QCoro::Task<void> exportToPdf();
    QCoro::Task<void> showCurrencyFilterDialog();
    // Asks before voiding a pending transaction.
    QCoro::Task<void> deleteTransaction(Transaction transaction);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *buildControls(QWidget *parent);
    QWidget *buildSummary(QWidget *parent);
    QString dateRangeText() const;
    QString localizedCurrencyName(const QString &key) const;
    void showNotice(ReportsState::Notice notice);

    Environment m_env;
    ReportsState *m_state = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    bool m_started = false;
};
