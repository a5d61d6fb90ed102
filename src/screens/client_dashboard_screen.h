// The signed-in client's home ("/client-dashboard"): unread notifications, the offline banner,
// the accountant's business details, the client's own per-currency summary and the cards that
// open the client's transaction list; a drawer with notifications, settings, support, sign-out
// and the theme switch; the support sheet. Also the client's transaction list itself.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AuthProvider;
class ClientNotificationProvider;
class ClientProvider;
class ConnectivityProvider;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class RealtimeNotificationService;
class ThemeProvider;

// The rows the client's list shows, painted by its delegate.
class ClientRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int RowRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<QVariantMap> rows);
    const QList<QVariantMap> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QVariantMap> m_rows;
};

// The client's own transactions as cards, narrowed by a date range, exported as a PDF.
class ClientTransactionsListScreen : public QWidget
{
    Q_OBJECT
public:
    struct Arguments
    {
        QString title;
        QList<QVariantMap> rows;
        QString clientName;
        QString clientFatherName;
        QString clientPhone;
        QVariantMap summary;
    };
    ClientTransactionsListScreen(Arguments arguments, AuthProvider *auth,
                                 QWidget *parent = nullptr);

    const QList<QVariantMap> &visibleRows() const { return m_visibleRows; }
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
    QList<QVariantMap> m_visibleRows;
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
    };

    explicit ClientDashboardScreen(Environment environment, QWidget *parent = nullptr);
    ~ClientDashboardScreen() override;

    QCoro::Task<void> loadData();
    QList<QVariantMap> displayRows() const;
    QList<QVariantMap> pendingTransactions() const;
    QVariantMap summary() const;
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
    void rebuildSummary();
    void buildDrawer();
    void showUrlError(const QString &label);
    void openList(bool pendingOnly);
    QCoro::Task<void> confirmSignOut();
    QVariantMap profile() const;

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
    QPushButton *m_allCard = nullptr;
    QPushButton *m_pendingCard = nullptr;
    QWidget *m_scrim = nullptr;
    QFrame *m_drawer = nullptr;
    QLabel *m_drawerName = nullptr;
    QLabel *m_drawerPhone = nullptr;
    QLabel *m_drawerBadge = nullptr;
    QPushButton *m_themeEntry = nullptr;
};
