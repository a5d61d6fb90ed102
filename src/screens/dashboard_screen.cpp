/*
 * Builds the accountant's home page and keeps its two halves current by separate paths:
 * rebuildBanners recreates the warning cards, and updateOverview hands the overview a complete new
 * set of inputs. Changes in permissions or connectivity lead to the first, changes in the
 * dashboard state or the signed-in user to the second, and a change of language direction, locale
 * or palette to both. Button presses travel the other way, as closures that emit pageRequested.
 * The state is held by plain pointer, so it has to outlive the updates that read it.
 */
#include "screens/dashboard_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/load_failure_text.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/dashboard_state.h"
#include "providers/locale_provider.h"
#include "providers/permission_provider.h"
#include "widgets/accountant_dashboard_overview.h"
#include "widgets/active_locale.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dashboard_icons.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Makes an empty framed card whose name serves both as object name and as style selector, so the
// border does not spread to the labels inside, which are QFrames too. The colours are fixed when
// the card is made; a theme change therefore needs new cards.
QFrame *bannerCard(const QColor &background, QWidget *parent, const QString &name)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    const AppTheme &theme = AppThemeApplier::current();
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                       " border-radius: 14px; }")
                            .arg(name, cssColor(background),
                                 cssColor(theme.brightness == Brightness::dark ? QColor(0x75, 0x75, 0x75)
                                                                               : QColor(0xE0, 0xE0, 0xE0))));
    return card;
}

} // namespace

DashboardScreen::DashboardScreen(Environment environment, DashboardState *state, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_state(state)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Banners and the overview, centred within 1020 pixels, scrolling vertically.
    m_home = new QScrollArea(this);
    m_home->setObjectName(QStringLiteral("dashboardHome"));
    m_home->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width. Without it the scroll area would keep the
    // widget at its own size, and the margins and word wrap would not adapt.
    m_home->setWidgetResizable(true);
    m_home->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("dashboardHomeColumn"));
    auto *columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_banners = new QWidget(m_column);
    m_banners->setObjectName(QStringLiteral("dashboardBanners"));
    auto *bannerLayout = new QVBoxLayout(m_banners);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(0);
    columnLayout->addWidget(m_banners);
    m_overview = new AccountantDashboardOverview(m_column);
    columnLayout->addWidget(m_overview);
    // Takes up the spare height, so that short content stays at the top of a tall window.
    columnLayout->addStretch(1);
    auto *centred = new CenteredContent(m_column, 1020);
    centred->setObjectName(QStringLiteral("dashboardHomeCentred"));
    m_home->setWidget(centred);
    root->addWidget(m_home);

    // The state and each provider are optional: one that is null is not connected, and the code
    // that reads it later tests for null as well.
    if (m_state)
        connect(m_state, &DashboardState::changed, this, &DashboardScreen::updateOverview);
    if (m_env.permissions)
        connect(m_env.permissions, &PermissionProvider::changed, this,
                &DashboardScreen::rebuildBanners);
    if (m_env.connectivity)
        connect(m_env.connectivity, &ConnectivityProvider::changed, this,
                &DashboardScreen::rebuildBanners);
    if (m_env.auth)
        connect(m_env.auth, &AuthProvider::changed, this, &DashboardScreen::updateOverview);
    // Deferred to the next turn of the event loop, so the banners are rebuilt after the other
    // receivers of this signal have run. With this as context, the call is dropped if the screen
    // is destroyed first.
    if (m_env.locale)
        connect(m_env.locale, &LocaleProvider::changed, this,
                [this] { QTimer::singleShot(0, this, &DashboardScreen::rebuildBanners); });

    // Signals report later changes only, so the first contents are put in place by hand.
    rebuildBanners();
    updateOverview();
    fitToWindow();
}

// Falls back to the catalogue's text when there is no provider, no accountant or an empty full
// name, so the result does not depend on a profile being loaded.
QString DashboardScreen::accountantName(const AuthProvider *auth, const AppLocalizations &l10n)
{
    if (auth && auth->accountant() && !auth->accountant()->fullName.isEmpty())
        return auth->accountant()->fullName;
    return l10n.userFallback();
}

// Changes only the column's margins: the sides come from the window's width, top and bottom stay
// at 24. It has to be called again when that width changes, as this class does not watch for
// resizing.
void DashboardScreen::fitToWindow()
{
    const QWidget *top = window();
    const int w = top ? top->width() : width();
    const int side = DashboardFigures::homeSideMargin(w);
    m_column->layout()->setContentsMargins(side, 24, side, 24);
}

// Throws away the present cards and builds those that apply now. Both can show at once, the
// restriction above the offline notice; with neither, the container is left empty.
void DashboardScreen::rebuildBanners()
{
    const AppLocalizations l10n = catalogueOf(this);
    const bool dark = AppThemeApplier::current().brightness == Brightness::dark;
    auto *layout = static_cast<QVBoxLayout *>(m_banners->layout());
    // takeAt hands over the layout item but not the widget in it, so each is disposed of
    // separately. The spacings are items without a widget and need only the delete.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop; hiding the card at once keeps the old one from
            // showing beside its replacement until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // By the window's width: the home itself may not be laid out yet.
    const QWidget *top = window();
    const int w = top ? top->width() : width();
    // A width of 599 gives 12 pixels of padding inside the cards, 600 gives 16.
    const int spacing = w < 600 ? 12 : 16;
    if (m_env.permissions && m_env.permissions->isRestricted()) {
        QFrame *card = bannerCard(dark ? QColor(0x4A, 0x1D, 0x1D) : QColor(0xFE, 0xE2, 0xE2), m_banners,
                                  QStringLiteral("dashboard-restriction-banner"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(spacing, spacing, spacing, spacing);
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::warning, 22, QColor(0xDC, 0x26, 0x26)));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(m_env.permissions->restrictionMessage(), card);
        text->setObjectName(QStringLiteral("dashboard-restriction-text"));
        text->setWordWrap(true);
        text->setFont(themedFont(13, 600));
        setLabelColour(text, QColor(0xDC, 0x26, 0x26));
        StartAlignment::apply(text);
        row->addWidget(text, 1);
        layout->addSpacing(6);
        layout->addWidget(card);
        // The layout's own spacing is 0, so the gaps are exactly those added here. With both
        // banners shown, 18 below this card and 6 above the next leave 24 between them.
        layout->addSpacing(6 + 12);
    }
    // Without a connectivity provider no offline banner appears; being offline has to be reported,
    // not assumed.
    if (m_env.connectivity && !m_env.connectivity->isOnline()) {
        QFrame *card = bannerCard(dark ? QColor(0x45, 0x1A, 0x1A) : QColor(0xFF, 0xF1, 0xF1), m_banners,
                                  QStringLiteral("dashboard-offline-banner"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(spacing, spacing, spacing, spacing);
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::cloudOff, 22,
                                            dark ? QColor(0xFC, 0xA5, 0xA5) : QColor(0xB9, 0x1C, 0x1C)));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(l10n.offlineChangesWillSync(), card);
        text->setObjectName(QStringLiteral("dashboard-offline-text"));
        text->setWordWrap(true);
        // The smaller size is for very narrow windows: 349 pixels gives size 10, 350 gives 12.
        text->setFont(themedFont(w < 350 ? 10 : 12, 500));
        setLabelColour(text, dark ? QColor(0xFE, 0xCA, 0xCA) : QColor(0x99, 0x1B, 0x1B));
        StartAlignment::apply(text);
        row->addWidget(text, 1);
        layout->addSpacing(6);
        layout->addWidget(card);
        layout->addSpacing(6 + 12);
    }
}

// Collects everything the overview shows into a fresh Inputs and replaces the old set as a whole.
// Without a state the figures keep the defaults of Inputs, but the name and the page handlers are
// still supplied.
void DashboardScreen::updateOverview()
{
    AccountantDashboardOverview::Inputs inputs;
    inputs.fullName = accountantName(m_env.auth, catalogueOf(this));
    if (m_state) {
        inputs.clientCount = m_state->clientCount();
        inputs.ranking = m_state->ranking();
        inputs.confirmedToday = m_state->confirmedToday();
        inputs.pendingTransactions = m_state->pendingTransactions();
        inputs.safeBalances = m_state->safeBalances();
        inputs.safeTodayIn = m_state->safeTodayIn();
        inputs.safeTodayOut = m_state->safeTodayOut();
        inputs.recentTransactions = m_state->recentTransactions();
        inputs.isLoading = m_state->isLoading();
        // The failure text and the retry handler are set together, and only after a failed load.
        // Since Inputs starts afresh each time, a later success clears both.
        if (m_state->overviewFailed()) {
            inputs.loadFailure =
                loadFailureText(catalogueOf(this), m_state->overviewFailureFault());
            // The handler stays with the overview and may be pressed later, so it guards the state
            // by itself and does not go through m_state.
            QPointer<DashboardState> state(m_state);
            inputs.onRetry = [state] {
                if (state)
                    state->retry();
            };
        }
    }
    QPointer<DashboardScreen> self(this);
    // Turns a page and its drawer entry into a handler to be run on a press. Both are captured by
    // value, since the arguments are gone by then, and self guards against a screen that no longer
    // exists.
    auto opener = [self](DashboardPage page, QString destination) {
        return [self, page, destination] {
            if (self)
                Q_EMIT self->pageRequested(page, destination);
        };
    };
    const QString reports = QStringLiteral("reports");
    const QString oneGlance = QStringLiteral("one_glance");
    // The page kind and the drawer entry can differ: client_reports opens under the reports entry.
    inputs.onOpenClientReport = opener({QStringLiteral("client_reports"), {}}, reports);
    // This handler and the one for pending transactions open the same page and differ only in
    // openPendingOnLoad, false here and true there.
    inputs.onOpenAccountantReport =
        opener({reports, {{QStringLiteral("openPendingOnLoad"), false}}}, reports);
    inputs.onOpenSafe = opener({QStringLiteral("safe"), {}}, QStringLiteral("safe"));
    // The three at-a-glance handlers share one page kind and choose its content through
    // initialFilter: all, creditor or debtor.
    inputs.onOpenOneGlance =
        opener({oneGlance, {{QStringLiteral("initialFilter"), QStringLiteral("all")}}}, oneGlance);
    inputs.onOpenTransactions =
        opener({QStringLiteral("transactions"), {}}, QStringLiteral("transactions"));
    inputs.onOpenPendingTransactions =
        opener({reports, {{QStringLiteral("openPendingOnLoad"), true}}}, reports);
    inputs.onOpenCreditors =
        opener({oneGlance, {{QStringLiteral("initialFilter"), QStringLiteral("creditor")}}}, oneGlance);
    inputs.onOpenDebtors =
        opener({oneGlance, {{QStringLiteral("initialFilter"), QStringLiteral("debtor")}}}, oneGlance);
    m_overview->setInputs(std::move(inputs));
}

// Folds a burst of change events into one restyle. If a language switch sends LocaleChange and
// then LayoutDirectionChange in the same turn, the first sets the property and queues the work,
// and the second finds it set. Before its first use the property is unset and reads as false.
void DashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::LocaleChange || type == QEvent::LayoutDirectionChange ||
         type == QEvent::PaletteChange) &&
        !property("restylePending").toBool()) {
        setProperty("restylePending", true);
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so that a change event arriving during it can queue
            // another pass and is not lost.
            setProperty("restylePending", false);
            rebuildBanners();
            updateOverview();
        });
    }
}
