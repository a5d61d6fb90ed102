#include "app/app_entry_screen.h"

#include "app/app_routes.h"
#include "app/app_state.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The loading view shown while the stored sign-in is read: the application's name and a busy
// bar.
// TODO(app lock): the branded loading view of the lock surface takes this one's place.
class LoadingView : public QWidget
{
public:
    LoadingView()
    {
        setObjectName(QStringLiteral("vandrimel-branded-loading-view"));
        auto *column = new QVBoxLayout(this);
        column->addStretch(1);
        m_name = new QLabel(this);
        m_name->setAlignment(Qt::AlignCenter);
        QFont font = m_name->font();
        font.setPixelSize(24);
        font.setWeight(QFont::DemiBold);
        m_name->setFont(font);
        column->addWidget(m_name);
        auto *busy = new QProgressBar(this);
        busy->setRange(0, 0); // no known end: a busy indicator
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setMaximumHeight(6);
        column->addWidget(busy, 0, Qt::AlignHCenter);
        column->addStretch(1);
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        if (const auto catalogue = AppLocalizations::lookup(locale()))
            m_name->setText(catalogue->appName());
    }
    QLabel *m_name = nullptr;
};

QWidget *buildRoutePage(AppState &state, const QString &path)
{
    for (const AppRoute &route : appRoutes(state)) {
        if (route.path == path)
            return route.build({});
    }
    return nullptr;
}

} // namespace

AppEntryScreen::AppEntryScreen(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("app-entry-screen"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    AuthProvider *auth = m_state.holder<AuthProvider>();
    connect(auth, &AuthProvider::changed, this, &AppEntryScreen::follow);
    follow();
}

QString AppEntryScreen::routeOf(Home home)
{
    switch (home) {
    case Home::loading:
        return {};
    case Home::signIn:
        return QStringLiteral("/login");
    case Home::accountantDashboard:
        return QStringLiteral("/dashboard");
    case Home::pendingApproval:
        return QStringLiteral("/pending-approval");
    case Home::clientHome:
        return QStringLiteral("/client-dashboard");
    }
    return {};
}

void AppEntryScreen::follow()
{
    const AuthProvider *auth = m_state.holder<AuthProvider>();
    Home home = Home::loading;
    switch (auth->homeDestination()) {
    case HomeDestination::loading:
        home = Home::loading;
        break;
    case HomeDestination::signIn:
        home = Home::signIn;
        break;
    case HomeDestination::accountantDashboard:
        home = Home::accountantDashboard;
        break;
    case HomeDestination::pendingApproval:
        home = Home::pendingApproval;
        break;
    case HomeDestination::clientHome:
        home = Home::clientHome;
        break;
    }

    // Only a change of home replaces the page, so a notice that changes nothing here keeps
    // what the user typed.
    if (m_built && home == m_home)
        return;
    m_built = true;
    m_home = home;
    QWidget *page =
        home == Home::loading ? new LoadingView : buildRoutePage(m_state, routeOf(home));
    if (m_page) {
        m_stack->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
}
