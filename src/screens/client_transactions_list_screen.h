// The client's own transactions as cards ("تمام معاملات" or "معاملات در انتظار"), narrowed by
// a date range, exported as a PDF. Opened from the client's home with its rows.
#pragma once

#include "documents/client_report_pdf.h"
#include "widgets/page.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AuthProvider;
class ClientRowModel;
class QEvent;
class QFrame;
class QLabel;
class QListView;
class QStackedLayout;
class QToolButton;

class ClientTransactionsListScreen : public Page
{
    Q_OBJECT
public:
    struct Arguments
    {
        QString title;
        // The home's display rows; the PDF and the date filter read them as they are.
        QList<StatementRow> rows;
        QString clientName;
        QString clientFatherName;
        QString clientPhone;
        ClientReportPdf::Exporter exportPdf;
    };
    ClientTransactionsListScreen(Arguments arguments, AuthProvider *auth,
                                 QWidget *parent = nullptr);

    const QList<StatementRow> &visibleRows() const { return m_visibleRows; }
    void applyDateRange(const QDateTime &start, const QDateTime &end);
    void clearDateRange();
    QCoro::Task<void> exportPdf();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();

    Arguments m_args;
    QPointer<AuthProvider> m_auth;
    QList<StatementRow> m_visibleRows;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    ClientRowModel *m_model = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_dateButton = nullptr;
    QToolButton *m_pdfButton = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QStackedLayout *m_stack = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
