// The workspace's transactions (route "/transactions"): today's or all, searched and filtered
// in memory, each a card with its parties, amount, date and note, and a menu to edit it, send
// its receipt or void it. The data comes from TransactionListLoader; filtering from
// TransactionListFilter. Cards are painted by a delegate over a list model.
#pragma once

#include "providers/transaction_list_filter.h"
#include "providers/transaction_list_loader.h"

#include "documents/receipt_image_service.h"
#include "screens/transaction_list_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthProvider;
class PermissionProvider;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class TransactionDeletion;

class TransactionListScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/transactions");

    // reader: the loader's page reader (tests); the API client's otherwise.
    TransactionListScreen(AuthProvider *auth, PermissionProvider *permissions,
                          TransactionListLoader::PageReader reader = {}, QWidget *parent = nullptr);
    ~TransactionListScreen() override;

    TransactionListLoader &loader() { return *m_loader; }
    TransactionListFilter &filter() { return m_filter; }
    const QList<Transaction> &shownTransactions() const { return m_model->transactions(); }
    void applyFilter(const TransactionListFilter &filter);

    // The card menu's actions.
    void editTransaction(const Transaction &t);
    QCoro::Task<void> deleteTransaction(QString id);
    QCoro::Task<void> shareTransactionReceipt(Transaction t);
    // The text receipt of a stored transaction.
    QString buildTransactionReceipt(const Transaction &t) const;

    // The list receipt's picture with the sender's balances of summary.
    ReceiptImageData buildReceiptImageData(const Transaction &t, const ClientBalanceRow &summary) const;

    // Hands the text and picture receipts to the receipts' sharing dialog; tests replace it
    // (none: the sharing dialog).
    using ReceiptSharer =
        std::function<QCoro::Task<void>(QWidget *context, QString text, ReceiptImageData data)>;
    static void setReceiptSharer(ReceiptSharer sharer);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void addAppBar(QVBoxLayout *column);
    void addFilterBanner(QWidget *body, QVBoxLayout *inner);
    void addHeader(QWidget *body, QVBoxLayout *inner);
    void addScopeChips(QWidget *body, QVBoxLayout *inner);
    void addListStack(QWidget *body, QVBoxLayout *inner);
    void addList(QWidget *stackHost);
    // Hides the list's own new-transaction button while the dashboard's bottom bar beside it
    // offers the same, so a phone-wide window shows one.
    void followNewTransactionButton();
    void retranslate();
    void refresh();
    void showFilterSheet();
    void showMenu(const QModelIndex &index, const QPoint &globalPos);
    QCoro::Task<void> openAddTransaction();

    QPointer<AuthProvider> m_auth;
    QPointer<PermissionProvider> m_permissions;
    TransactionListLoader *m_loader = nullptr;
    TransactionDeletion *m_deletion = nullptr;
    TransactionListFilter m_filter;
    TransactionListModel *m_model = nullptr;

    QLabel *m_title = nullptr;
    QToolButton *m_filterButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_updating = nullptr;
    QPushButton *m_scopeToday = nullptr;
    QPushButton *m_scopeAll = nullptr;
    QWidget *m_errorBar = nullptr;
    QLabel *m_errorText = nullptr;
    QStackedLayout *m_stack = nullptr;
    QProgressBar *m_loading = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_emptySearch = nullptr;
    QPushButton *m_add = nullptr;
};
