// The signed-in client's home ("/client-dashboard"): unread notifications, the offline banner,
// the accountant's business details, the client's own per-currency summary and the cards that
// open the client's transaction list (ClientTransactionsListScreen); the drawer
// (ClientHomeDrawer) and the scrim behind it; the support sheet.
#pragma once

#include "documents/client_report_pdf.h"
#include "models/client_profile.h"
#include "models/statement_summary.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthProvider;
class ClientNotificationProvider;
class ClientProvider;
class ConnectivityProvider;
class ClientHomeDrawer;
class HomeActionCard;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QEvent;
class QResizeEvent;
class QShowEvent;
class QVBoxLayout;
class RealtimeNotificationService;
class ThemeProvider;

class ClientDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    struct Environment
    {
        AuthProvider *auth = nullptr;
        ClientProvider *client = nullptr;
        ClientNotificationProvider *notifications = nullptr;
        ThemeProvider *theme = nullptr;
        ConnectivityProvider *connectivity = nullptr;
        // Tests turn the 30-second poll off.
        bool startPolling = true;
        // Writes the statement's PDF from the transaction list this page opens.
        ClientReportPdf::Exporter exportPdf;
    };

    explicit ClientDashboardScreen(Environment environment, QWidget *parent = nullptr);
    ~ClientDashboardScreen() override;

    QCoro::Task<void> loadData();
    QList<StatementRow> displayRows() const;
    QList<StatementRow> pendingTransactions() const;
    StatementSummary summary() const;
    void navigateToAllTransactions();
    void navigateToPendingTransactions();
    void openNotifications();
    void showSupportOptions();
    void toggleDrawer(bool open);
    bool isDrawerOpen() const;
    // The confirmed sign-out: stops the poll, waits for the sign-out, clears the portal data
    // and the unread count, then shows "/".
    QCoro::Task<void> signOut();
    // The support actions; each shows the error when no link of it opens.
    void launchPhoneCall();
    void launchTelegram();
    void launchEmail();
    void launchWebsite();
    void launchWhatsApp();
    RealtimeNotificationService *realtime() const { return m_realtime; }

    // "99+" from 100 on, Latin digits.
    static QString badgeText(int count);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();
    void rebuildSummary(const StatementSummary &summary);
    void buildDrawer();
    void showUrlError(const QString &label);
    void openList(bool pendingOnly);
    QCoro::Task<void> confirmSignOut();
    ClientProfile profile() const;

    Environment m_env;
    RealtimeNotificationService *m_realtime = nullptr; // a child of the screen
    bool m_started = false;
    bool m_signingOut = false;

    QLabel *m_title = nullptr;
    QToolButton *m_menuButton = nullptr;
    QToolButton *m_bellButton = nullptr;
    QLabel *m_bellBadge = nullptr;
    QToolButton *m_supportButton = nullptr;
    QFrame *m_notificationCard = nullptr;
    QLabel *m_notificationTitle = nullptr;
    QLabel *m_notificationCount = nullptr;
    QPushButton *m_notificationView = nullptr;
    QFrame *m_offlineBanner = nullptr;
    QLabel *m_offlineText = nullptr;
    QLabel *m_welcome = nullptr;
    QList<QLabel *> m_infoLabels;
    QList<QLabel *> m_infoValues;
    QLabel *m_unreadLine = nullptr;
    QFrame *m_summary = nullptr;
    QVBoxLayout *m_summaryColumn = nullptr;
    HomeActionCard *m_allCard = nullptr;
    HomeActionCard *m_pendingCard = nullptr;
    QWidget *m_scrim = nullptr;
    ClientHomeDrawer *m_drawer = nullptr;
};
