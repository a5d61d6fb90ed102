// One client's statement (route "/client-reports", or opened with a client id): the client
// selector with search and the period scope, the client's details, the per-currency summary,
// the date-range banner, the pending notice and the cards that open the statement's
// transaction list; the title bar filters by date, shares the statement receipt and exports
// the PDF. The data is ClientStatementState's; this page shows it.
#pragma once

#include "documents/client_report_pdf.h"
#include "documents/receipt_image_service.h"
#include "models/accountant_profile.h"
#include "models/client_accountant_info.h"
#include "providers/client_statement_state.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AppBar;
class AuthProvider;
class PermissionProvider;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ClientChoiceModel;
class StatementActionCard;

class ClientReportsScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/client-reports");

    struct Environment
    {
        AuthProvider *auth = nullptr;
        PermissionProvider *permissions = nullptr;
        // Writes the statement's PDF, for this page and the transaction list it opens.
        ClientReportPdf::Exporter exportPdf;
    };

    explicit ClientReportsScreen(
        Environment environment, std::optional<QString> initialClientId = std::nullopt,
        ClientStatementState::Sources sources = ClientStatementState::Sources::standard(),
        QWidget *parent = nullptr);
    ~ClientReportsScreen() override;

    ClientStatementState &state() { return *m_state; }

    // The title bar's actions and the two action cards.
    QCoro::Task<void> shareReceipt();
    QCoro::Task<void> exportPdf();
    void navigateToAllTransactions();
    void navigateToPendingTransactions();
    void showDateFilter();

    QString buildWhatsAppReceipt() const;
    ReceiptImageData buildReceiptImageData() const;

    // Shares the statement receipt; ReceiptShare::shareReceipt unless a test sets one.
    using ReceiptSharer =
        std::function<QCoro::Task<void>(QWidget *context, QString text, ReceiptImageData data)>;
    static void setReceiptSharer(ReceiptSharer sharer);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The selector's drop-down arrow at the end side of the toggle, inside its padding.
    void placeSelectorArrow();
    void build();
    // The title bar with the date filter, the receipt and the PDF.
    AppBar *buildAppBar();
    QWidget *buildPendingNotice(QWidget *body);
    // The client drop-down with its search list, and the period scope.
    QFrame *buildClientSelector(QWidget *body);
    void buildSelectorList(QWidget *selector);
    // The selected client's statement: its date range, details and the two list cards.
    QWidget *buildDateBanner(QWidget *statement);
    QFrame *buildInfoCard(QWidget *statement);
    QGridLayout *buildActionCards(QWidget *statement);
    void retranslate();
    void refresh();
    void rebuildSummary();
    void toggleClientSelector();
    void filterClients(const QString &text);
    void chooseClient(const Client &client);
    // The signed-in accountant's record; an empty one when nobody is.
    AccountantProfile accountant() const;
    void openList(bool pendingOnly);

    QPointer<AuthProvider> m_auth;
    QPointer<PermissionProvider> m_permissions;
    ClientReportPdf::Exporter m_exportPdf;
    std::optional<QString> m_initialClientId;
    ClientStatementState *m_state = nullptr;
    bool m_started = false;
    bool m_showClientSelector = false;
    QList<Client> m_filteredClients;

    QLabel *m_title = nullptr;
    QToolButton *m_dateButton = nullptr;
    QToolButton *m_shareButton = nullptr;
    QToolButton *m_pdfButton = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_noClients = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_pendingNotice = nullptr;
    QLabel *m_pendingTitle = nullptr;
    QLabel *m_pendingGuidance = nullptr;
    QLabel *m_selectorHeading = nullptr;
    QPushButton *m_selectorToggle = nullptr;
    QLabel *m_scopeLabel = nullptr;
    QComboBox *m_scope = nullptr;
    QWidget *m_selectorList = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_clientList = nullptr;
    ClientChoiceModel *m_clientModel = nullptr;
    QLabel *m_noMatch = nullptr;
    QLabel *m_prompt = nullptr;
    QWidget *m_statement = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QLabel *m_bannerNotice = nullptr;
    QLabel *m_infoHeading = nullptr;
    QList<QPair<QLabel *, QLabel *>> m_infoRows;
    QWidget *m_summary = nullptr;
    QVBoxLayout *m_summaryColumn = nullptr;
    StatementActionCard *m_allCard = nullptr;
    StatementActionCard *m_pendingCard = nullptr;
};
