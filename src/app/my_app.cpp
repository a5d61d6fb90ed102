#include "app/my_app.h"

#include "app/admin_session_gate.h"
#include "app/app_lock_gate_slot.h"
#include "app/app_navigator.h"
#include "app/app_routes.h"
#include "app/app_state.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_translations.h"
#include "providers/locale_provider.h"
#include "providers/theme_provider.h"
#include "widgets/app_theme_applier.h"
#include "widgets/single_line_guard.h"
#include "widgets/wheel_focus_guard.h"
#include "widgets/windows_text_selection_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent), m_state(new AppState)
{
    setObjectName(QStringLiteral("my-app"));
    // Before any page exists, so every control of every window, dialogs included, is covered.
    WheelFocusGuard::install();
    SingleLineGuard::install();
    m_navigator = new AppNavigator(appRoutes(*m_state));
    followAdminSessionEnd(*m_state, m_navigator);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WindowsTextSelectionScope(wrapInAppLockGate(*m_state, m_navigator)));

    // The frame exists before the first page, so the page is made in the right language.
    ThemeProvider *theme = m_state->holder<ThemeProvider>();
    LocaleProvider *language = m_state->holder<LocaleProvider>();
    connect(theme, &ThemeProvider::themeChanged, this, &MyApp::buildFrame);
    connect(language, &LocaleProvider::changed, this, &MyApp::buildFrame);
    buildFrame();

    // No initial route: "/" is the home.
    m_navigator->pushNamed(QStringLiteral("/"));
}

MyApp::~MyApp()
{
    // Pages go before the holders they observe.
    delete layout();
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete m_state;
}

void MyApp::keyPressEvent(QKeyEvent *event)
{
    // Behind the app lock the pages are hidden, and so out of reach.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_navigator->isVisible() && m_navigator->back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MyApp::buildFrame()
{
    ++m_frameBuilds;
    const LocaleProvider *language = m_state->holder<LocaleProvider>();
    const ThemeProvider *theme = m_state->holder<ThemeProvider>();
    const QLocale locale = language->locale();

    AppThemeApplier::apply(theme->activeTheme());

    // The chosen language decides the catalogue, the toolkit's own texts and the reading
    // direction of every window.
    QLocale::setDefault(locale);
    ToolkitTranslations::install(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    setLocale(locale);
    setLayoutDirection(locale.textDirection());
    if (const auto catalogue = AppLocalizations::lookup(locale))
        setWindowTitle(catalogue->appName());
}
