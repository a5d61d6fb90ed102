// The accountant's home: the restriction and offline banners above the overview (greeting,
// figures, quick access, top balances and recent rows), centred and scrolling. It shows a
// DashboardState that the shell around it owns and loads; the pages its buttons lead to are
// asked for by signal, and the shell opens them.
#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class AccountantDashboardOverview;
class AppLocalizations;
class AuthProvider;
class ConnectivityProvider;
class DashboardState;
class LocaleProvider;
class PermissionProvider;
class QScrollArea;

// A page the dashboard opens: its kind ("safe", "one_glance", "clients", "transactions",
// "reports", "client_reports", "notifications", "settings", "profile", "sync-center",
// "accountant-backup", "client-archive", "quorvel-lock", "notification-preferences") and its
// arguments ("initialFilter" of the at-a-glance page, "openPendingOnLoad" of the report).
struct DashboardPage
{
    QString kind;
    QVariantMap arguments;
    bool operator==(const DashboardPage &) const = default;
};

class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    struct Environment
    {
        // The signed-in accountant, whose name the greeting shows.
        QPointer<AuthProvider> auth;
        // The restriction banner's state and text.
        QPointer<PermissionProvider> permissions;
        // The offline banner's state.
        QPointer<ConnectivityProvider> connectivity;
        QPointer<LocaleProvider> locale;
    };

    DashboardScreen(Environment environment, DashboardState *state, QWidget *parent = nullptr);

    DashboardState *state() const { return m_state; }
    AccountantDashboardOverview *overview() const { return m_overview; }

    // The side margins follow the whole window's width, which the shell knows changed.
    void fitToWindow();

    // The name the greeting and the drawer show: the profile's full name, else the catalogue's
    // stand-in.
    static QString accountantName(const AuthProvider *auth, const AppLocalizations &l10n);

Q_SIGNALS:
    // A figure or quick action asks for a page; destinationId is the drawer entry it belongs
    // to. Every one of them needs the report permission.
    void pageRequested(const DashboardPage &page, const QString &destinationId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildBanners();
    void updateOverview();

    Environment m_env;
    DashboardState *m_state = nullptr;
    QScrollArea *m_home = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_banners = nullptr;
    AccountantDashboardOverview *m_overview = nullptr;
};
