// The statement's transaction list: the selected client's statement rows as cards, narrowed by
// the client's own currency and a date range, exported as a PDF statement, with edit, receipt
// and delete per row. Changes flow back to the statement through onStatementChanged.
#pragma once

#include "documents/client_report_pdf.h"
#include "documents/receipt_image_service.h"
#include "widgets/page.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PermissionProvider;
class StatementRowModel;
class QLabel;
class QListView;
class QStackedLayout;
class QToolButton;
class TransactionDeletion;

struct StatementListArguments
{
    QString title;
    QList<StatementRow> rows;
    QString accountantName;
    QString accountantAddress;
    QString shopName;
    QString accountantPhone;
    QString clientId;
    QString clientName;
    QString clientFatherName;
    QString clientPhone;
    // Every statement row of the client again (without the statement's date range).
    std::function<QCoro::Task<QList<StatementRow>>()> loadRows;
    std::function<void()> onStatementChanged;
    ClientReportPdf::Exporter exportPdf;
};

class EnhancedTransactionsListScreen : public Page
{
    Q_OBJECT
public:
    EnhancedTransactionsListScreen(StatementListArguments arguments,
                                   PermissionProvider *permissions, QWidget *parent = nullptr);
    ~EnhancedTransactionsListScreen() override;

    const QList<StatementRow> &rows() const { return m_rows; }
    const QList<StatementRow> &visibleRows() const { return m_visibleRows; }
    const std::optional<QString> &selectedCurrency() const { return m_selectedCurrency; }
    bool hasDateRange() const { return m_filterStartDate && m_filterEndDate; }

    // The filters: currency by wire name (none: all), the date sheet's apply and clear, the
    // banner's clear (dates and currency).
    void setCurrency(const std::optional<QString> &currency);
    void applyDateRange(const QDateTime &start, const QDateTime &end);
    void clearDateRange();
    void clearAllFilters();

    void editTransaction(const StatementRow &row);
    QCoro::Task<void> deleteTransaction(StatementRow row);
    QCoro::Task<void> shareTransactionReceipt(StatementRow row);
    QCoro::Task<void> refreshTransactions();
    QCoro::Task<void> exportPdf();

    using ReceiptSharer =
        std::function<QCoro::Task<void>(QWidget *context, QString text, ReceiptImageData data)>;
    static void setReceiptSharer(ReceiptSharer sharer);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void applyFilters();
    void showCurrencyMenu();
    void showDateSheet();
    void showRowMenu(const QModelIndex &index, const QPoint &globalPos);

    StatementListArguments m_args;
    QPointer<PermissionProvider> m_permissions;
    QList<StatementRow> m_rows;
    QList<StatementRow> m_visibleRows;
    std::optional<QDateTime> m_filterStartDate;
    std::optional<QDateTime> m_filterEndDate;
    std::optional<QString> m_selectedCurrency;

    StatementRowModel *m_model = nullptr;
    TransactionDeletion *m_deletion = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_currencyButton = nullptr;
    QToolButton *m_dateButton = nullptr;
    QToolButton *m_pdfButton = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QStackedLayout *m_stack = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
