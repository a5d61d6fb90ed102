#include "widgets/accountant_dashboard_overview.h"

#include "l10n/app_localizations.h"
#include "l10n/archive_localizations.h"
#include "platform/clock.h"
#include "widgets/active_locale.h"
#include "widgets/dashboard_greeting.h"
#include "widgets/dashboard_hero.h"
#include "widgets/dashboard_metric_row.h"
#include "widgets/dashboard_overview_kit.h"
#include "widgets/dashboard_quick_access.h"
#include "widgets/dashboard_recent_transactions.h"
#include "widgets/dashboard_safe_overview.h"
#include "widgets/dashboard_top_balances.h"
#include "widgets/load_error_view.h"
#include "widgets/themed_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

using DashboardKit::Context;
using DashboardKit::sectionTitle;

namespace {

// What a section was last applied with; each section's own figures and choices, and the look
// they all follow. Compared whole: the figures are shared copies of the state's, so an unchanged
// ranking of thousands of clients compares at once.
struct Look
{
    QString localeName;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool dark = false;
    bool operator==(const Look &) const = default;
};
struct GreetingFigures
{
    QString fullName;
    int clientCount = 0;
    QDate day;
    bool operator==(const GreetingFigures &) const = default;
};
struct HeroFigures
{
    QHash<QString, DashboardClientCurrencySummary> summaries;
    QString currency;
    bool operator==(const HeroFigures &) const = default;
};
struct SafeFigures
{
    QHash<QString, double> balances;
    QHash<QString, double> todayIn;
    QHash<QString, double> todayOut;
    QString currency;
    bool operator==(const SafeFigures &) const = default;
};
struct RankingFigures
{
    QHash<QString, QList<DashboardRankedClient>> side;
    bool creditors = true;
    bool operator==(const RankingFigures &) const = default;
};

// Notes what a section is about to show; false when it shows that already.
template <typename Figures>
bool differs(std::optional<Figures> &shown, Figures now, bool restyle)
{
    if (!restyle && shown && *shown == now)
        return false;
    shown = std::move(now);
    return true;
}

// How long the reads may keep the window thread idle before the view waiting for them is
// painted out of sight.
constexpr int kIdleBeforeOutOfSightPaintMs = 15;

// Runs the steps in order, asking goOn (when given) before each; false once it says stop, and
// then the caller may be gone.
bool runSteps(const std::function<bool()> &goOn, std::initializer_list<std::function<void()>> steps)
{
    for (const std::function<void()> &step : steps) {
        if (goOn && !goOn())
            return false;
        step();
    }
    return true;
}

} // namespace

// The sections of the view on show, kept to be updated in place, and what each shows.
struct AccountantDashboardOverview::Parts
{
    // The sections of a laid-out view.
    QList<QWidget *> sections() const
    {
        QList<QWidget *> all = {greeting, hero, safe, recent, quickAccess, ranking, todaysSummary};
        all.removeAll(nullptr);
        return all;
    }

    LoadErrorView *failure = nullptr;
    bool laidOut = false; // the desktop or mobile layout, not the loading or error view
    DashboardGreeting *greeting = nullptr;
    DashboardHero *hero = nullptr;
    DashboardSafeOverview *safe = nullptr;
    DashboardMetricRow *metrics = nullptr;
    DashboardQuickAccess *quickAccess = nullptr;
    DashboardTopBalances *ranking = nullptr;
    DashboardRecentTransactions *recent = nullptr; // desktop only
    QLabel *todaysSummary = nullptr; // mobile only

    // Unset until applied in this view.
    std::optional<Look> look;
    std::optional<QString> failureText;
    std::optional<GreetingFigures> greetingShown;
    std::optional<HeroFigures> heroShown;
    std::optional<SafeFigures> safeShown;
    std::optional<std::pair<int, int>> metricsShown;
    std::optional<RankingFigures> rankingShown;
    std::optional<QList<Transaction>> recentShown;
};

AccountantDashboardOverview::AccountantDashboardOverview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountantDashboardOverview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // No view until the first inputs or the first show: the home hands its loading state at
    // once, and a layout built for the default inputs would only be thrown away.
}

AccountantDashboardOverview::~AccountantDashboardOverview() = default;

QString AccountantDashboardOverview::currencyName(const QString &key, const QLocale &locale)
{
    const auto catalogue = AppLocalizations::lookup(locale);
    if (!catalogue)
        return key;
    if (key == QLatin1String("Rial"))
        return catalogue->bankToman();
    if (key == QLatin1String("ChequeToman"))
        return catalogue->chequeToman();
    if (key == QLatin1String("Afghani"))
        return catalogue->afghani();
    if (key == QLatin1String("Dollar"))
        return catalogue->dollar();
    if (key == QLatin1String("Kaldar"))
        return catalogue->kaldar();
    if (key == QLatin1String("Euro"))
        return catalogue->euro();
    if (key == QLatin1String("Lira"))
        return catalogue->lira();
    return key;
}

void AccountantDashboardOverview::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

void AccountantDashboardOverview::setHeroCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_heroCurrency)
        return;
    m_heroCurrency = currency;
    if (m_parts)
        applyChanged(*m_parts, false);
}

void AccountantDashboardOverview::setSafeCurrency(const QString &currency)
{
    if (currency.isEmpty() || currency == m_safeCurrency)
        return;
    m_safeCurrency = currency;
    if (m_parts)
        applyChanged(*m_parts, false);
}

void AccountantDashboardOverview::setShowCreditors(bool creditors)
{
    if (creditors == m_showCreditors)
        return;
    m_showCreditors = creditors;
    if (m_parts)
        applyChanged(*m_parts, false);
}

QString AccountantDashboardOverview::currentView() const
{
    return m_view;
}

void AccountantDashboardOverview::run(std::function<void()> Inputs::*action) const
{
    const std::function<void()> copy = m_inputs.*action;
    if (copy)
        copy();
}

void AccountantDashboardOverview::queueRefresh()
{
    m_refreshCall.request();
}

// A theme or language switch restyles and retranslates the parts in place, a turn later: the
// locale arrives before the layout direction that goes with it.
void AccountantDashboardOverview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::LocaleChange ||
         type == QEvent::LayoutDirectionChange) &&
        m_content) {
        m_restyle = true;
        queueRefresh();
    }
}

void AccountantDashboardOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    if (wantedView() != m_view)
        refresh();
}

// Once the loading view is on screen, the figures' view is prepared behind it.
void AccountantDashboardOverview::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_view == QLatin1String("dashboard-loading") && !m_prepared)
        m_prepareCall.request();
}

void AccountantDashboardOverview::watchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top && top != this)
        top->installEventFilter(this);
}

bool AccountantDashboardOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && !m_inputs.isLoading &&
        !m_inputs.loadFailure) {
        const bool desktop = DashboardFigures::overviewIsDesktop(m_watchedWindow->width());
        if ((m_view == QLatin1String("dashboard-desktop")) != desktop)
            queueRefresh();
    }
    return QWidget::eventFilter(watched, event);
}

QString AccountantDashboardOverview::wantedView() const
{
    if (m_inputs.isLoading)
        return QStringLiteral("dashboard-loading");
    if (m_inputs.loadFailure)
        return QStringLiteral("dashboard-error");
    const QWidget *top = window();
    return DashboardFigures::overviewIsDesktop(top ? top->width() : width())
               ? QStringLiteral("dashboard-desktop")
               : QStringLiteral("dashboard-mobile");
}

void AccountantDashboardOverview::refresh()
{
    watchWindow();
    const QString wanted = wantedView();
    if (!m_parts || wanted != m_view)
        replaceView(wanted);
    const bool restyle = m_restyle;
    m_restyle = false;
    applyChanged(*m_parts, restyle);
    // The view being prepared takes what came meanwhile too (the newest rows, a new look). It is
    // measured again only for a change it shows (not the first-sync check's answer), and not
    // while its own measure is under way, which takes the change in its remaining steps: the
    // whole view measured at once would keep the next read's answer waiting.
    if (m_prepared && applyChanged(*m_prepared->parts, restyle) && !m_measuringPrepared)
        measure(m_prepared->content, *m_prepared->parts);
}

// Polishes and lays out a view that is out of sight, so that its styles, fonts and texts are
// ready when it shows. Each section is polished and sized on its own first: the whole view's
// size at once takes longer than a read's answer should wait for this thread.
void AccountantDashboardOverview::measure(QWidget *content, const Parts &parts,
                                          const std::function<bool()> &goOn)
{
    for (QWidget *section : parts.sections()) {
        if (goOn && !goOn())
            return;
        section->ensurePolished();
        (void)section->sizeHint();
    }
    runSteps(goOn, {[&] { content->resize(width(), content->sizeHint().height()); },
                    [&] { content->ensurePolished(); },
                    [&] {
                        if (QLayout *column = content->layout())
                            column->activate();
                    }});
}

bool AccountantDashboardOverview::applyChanged(Parts &p, bool restyle)
{
    const AppLocalizations l10n = catalogueOf(this);
    const Look look{l10n.localeName(), layoutDirection(), DashboardKit::isDark()};
    restyle = differs(p.look, look, restyle);
    // The context reads the catalogue and the theme: made only when a section needs it.
    std::optional<Context> context;
    const auto c = [&]() -> const Context & {
        if (!context)
            context.emplace(this);
        return *context;
    };
    bool applied = false;
    const auto note = [&](const QString &section) {
        applied = true;
        Q_EMIT sectionApplied(section);
    };
    if (p.failure && differs(p.failureText, m_inputs.loadFailure.value_or(QString()), restyle)) {
        p.failure->setTexts(*p.failureText, c().l10n.archive().retry());
        note(QStringLiteral("failure"));
    }
    if (p.laidOut) {
        const QDate today = Clock::instance().nowUtc().toLocalTime().date();
        if (differs(p.greetingShown, {m_inputs.fullName, m_inputs.clientCount, today}, restyle)) {
            p.greeting->apply(c(), m_inputs.fullName, m_inputs.clientCount);
            note(QStringLiteral("greeting"));
        }
        if (differs(p.heroShown, {m_inputs.ranking.currencySummaries, m_heroCurrency}, restyle)) {
            p.hero->apply(c(), m_inputs.ranking, m_heroCurrency);
            note(QStringLiteral("hero"));
        }
        if (differs(p.safeShown,
                    {m_inputs.safeBalances, m_inputs.safeTodayIn, m_inputs.safeTodayOut, m_safeCurrency},
                    restyle)) {
            p.safe->apply(c(), m_safeCurrency, m_inputs.safeBalances, m_inputs.safeTodayIn,
                          m_inputs.safeTodayOut);
            note(QStringLiteral("safe"));
        }
        if (differs(p.metricsShown, {m_inputs.confirmedToday, m_inputs.pendingTransactions}, restyle)) {
            p.metrics->apply(c(), m_inputs.confirmedToday, m_inputs.pendingTransactions);
            note(QStringLiteral("metrics"));
        }
        if (restyle) {
            p.quickAccess->apply(c());
            note(QStringLiteral("quick-access"));
        }
        const auto &side = m_showCreditors ? m_inputs.ranking.creditorsByCurrency
                                           : m_inputs.ranking.debtorsByCurrency;
        if (differs(p.rankingShown, {side, m_showCreditors}, restyle)) {
            p.ranking->apply(c(), m_inputs.ranking, m_showCreditors);
            note(QStringLiteral("ranking"));
        }
        if (p.recent && differs(p.recentShown, m_inputs.recentTransactions, restyle)) {
            p.recent->apply(c(), m_inputs.recentTransactions);
            note(QStringLiteral("recent"));
        }
        if (p.todaysSummary && restyle) {
            p.todaysSummary->setText(c().tr3("Today’s summary", "خلاصه امروز", "د نن ورځې لنډیز"));
            setLabelColour(p.todaysSummary, c().text);
            note(QStringLiteral("summary"));
        }
    }
    if (applied)
        updateGeometry();
    return applied;
}

// Only a change between loading, error, desktop and mobile builds anew; the old view may hold
// the button whose press brought us here, so it goes after this turn.
void AccountantDashboardOverview::replaceView(const QString &view)
{
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_prepared && m_prepared->view == view) {
        m_parts = std::move(m_prepared->parts);
        m_content = m_prepared->content;
        m_prepared.reset();
        m_view = view;
        layout()->addWidget(m_content);
        m_content->show();
        return;
    }
    dropPrepared();
    m_parts = std::make_unique<Parts>();
    m_view = view;
    m_content = buildView(view, *m_parts);
    layout()->addWidget(m_content);
}

namespace {

// Hands this thread the answers of the reads that have come back meanwhile: a finished job's
// call-out, and the queued resumption of those who waited for a shared step (the database's
// open) that it ended. A chain of the two is taken whole.
void takeReadAnswers()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
}

} // namespace

// While the ledger is read, the figures' view is built, filled and measured out of sight, so
// that the figures need only their own texts when they come: the window thread is mostly idle
// then, and the widgets, styles and fonts of a whole view cost more than the figures' reads at
// a hundred thousand rows. The reads come back to this thread between their steps: their
// answers are taken between the sections and the steps of the work, so the next read (the
// first after the database has opened, above all) is not kept waiting for the whole view.
void AccountantDashboardOverview::prepareFigures()
{
    if (m_view != QLatin1String("dashboard-loading") || !isVisible())
        return;
    const QWidget *top = window();
    const QString view = DashboardFigures::overviewIsDesktop(top ? top->width() : width())
                             ? QStringLiteral("dashboard-desktop")
                             : QStringLiteral("dashboard-mobile");
    if (m_prepared && m_prepared->view == view)
        return;
    dropPrepared();
    // An answer may end the loading view (a view is then built for it) or close the page.
    const QPointer<AccountantDashboardOverview> self(this);
    const auto stillLoading = [&] {
        return self && m_view == QLatin1String("dashboard-loading") && isVisible();
    };
    const auto letTheReadsGoOn = [&] {
        takeReadAnswers();
        return stillLoading();
    };
    auto parts = std::make_unique<Parts>();
    QWidget *built = buildView(view, *parts, letTheReadsGoOn);
    if (!built)
        return;
    auto prepared = std::make_unique<Prepared>();
    prepared->view = view;
    prepared->parts = std::move(parts);
    prepared->content = built;
    prepared->content->hide();
    const QPointer<QWidget> content = prepared->content;
    m_prepared = std::move(prepared);
    // Filled before any answer is taken: an answer that changes none of it then finds nothing
    // to measure again.
    applyChanged(*m_prepared->parts, false);
    const auto stillPrepared = [&] { return self && m_prepared && m_prepared->content == content; };
    letTheReadsGoOn();
    if (!stillPrepared())
        return;
    m_measuringPrepared = true;
    measure(content, *m_prepared->parts, [&] {
        takeReadAnswers();
        return stillPrepared();
    });
    if (!self)
        return;
    m_measuringPrepared = false;
    if (!stillPrepared() || !m_inputs.isLoading)
        return;
    // The rows the answers bring are made meanwhile too, out of sight.
    {
        const Context context(this);
        const auto stillWaiting = [&] {
            takeReadAnswers();
            return stillPrepared() && m_inputs.isLoading;
        };
        // An answer taken between the rows may have shown the view or dropped it.
        if (m_prepared->parts->recent)
            m_prepared->parts->recent->prepareRows(context, stillWaiting);
        if (!stillWaiting())
            return;
        if (m_prepared->parts->ranking)
            m_prepared->parts->ranking->prepareRows(context, stillWaiting);
        if (!stillPrepared() || !m_inputs.isLoading)
            return;
    }
    // Reads still out once the view is ready keep this thread idle: after a pause that lets
    // answers already on their way come first, the view is painted once out of sight, so that
    // its glyphs, card shadows and styles are drawn before the figures and not with them.
    QTimer::singleShot(kIdleBeforeOutOfSightPaintMs, this, [this, content] {
        const auto stillWaiting = [&] {
            return content && m_prepared && m_prepared->content == content && m_inputs.isLoading;
        };
        if (!stillWaiting())
            return;
        paintOutOfSight(*m_prepared->parts, [&] {
            takeReadAnswers();
            return stillWaiting();
        });
    });
}

// Paints each section of a view out of sight into a scratch image, through the section's holder,
// which paints the cards' shadows; goOn is asked before each section, and false stops.
void AccountantDashboardOverview::paintOutOfSight(const Parts &parts,
                                                  const std::function<bool()> &goOn)
{
    QImage scratch;
    for (QWidget *section : parts.sections()) {
        if (!goOn())
            return;
        QWidget *holder = section->parentWidget();
        const QRect area = section->geometry() & holder->rect();
        if (area.isEmpty())
            continue;
        // The screen's pixel ratio and an opaque image, as a window's: the same glyphs then.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
        if (scratch.width() < pixels.width() || scratch.height() < pixels.height()) {
            scratch = QImage(pixels.expandedTo(scratch.size()), QImage::Format_RGB32);
            scratch.setDevicePixelRatio(ratio);
        }
        QPainter painter(&scratch);
        holder->render(&painter, QPoint(), QRegion(area), QWidget::DrawChildren);
    }
}

void AccountantDashboardOverview::dropPrepared()
{
    if (m_prepared)
        m_prepared->content->deleteLater();
    m_prepared.reset();
}

// A view of its kind, with its parts noted in parts; not yet in the overview's layout.
QWidget *AccountantDashboardOverview::buildView(const QString &view, Parts &parts,
                                                const std::function<bool()> &goOn)
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (view == QLatin1String("dashboard-loading")) {
        auto *loading = new QWidget(content);
        loading->setObjectName(view);
        auto *v = new QVBoxLayout(loading);
        v->setContentsMargins(0, 80, 0, 80);
        auto *busy = new QProgressBar(loading);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setMaximumHeight(6);
        v->addWidget(busy, 0, Qt::AlignCenter);
        column->addWidget(loading);
        return content;
    }
    if (view == QLatin1String("dashboard-error")) {
        parts.failure = new LoadErrorView([this] { run(&Inputs::onRetry); }, content);
        parts.failure->setObjectName(view);
        column->addWidget(parts.failure);
        return content;
    }
    auto *shown = new QWidget(content);
    shown->setObjectName(view);
    column->addWidget(shown);
    // A stop may come from the page being closed: the content goes with it then.
    const QPointer<QWidget> guard(content);
    if (!buildLayout(shown, view == QLatin1String("dashboard-desktop"), parts, goOn)) {
        if (guard)
            guard->deleteLater();
        return nullptr;
    }
    parts.laidOut = true;
    return content;
}

bool AccountantDashboardOverview::buildLayout(QWidget *view, bool desktop, Parts &p,
                                              const std::function<bool()> &goOn)
{
    const auto chooseHero = [this](const QString &currency) { setHeroCurrency(currency); };
    const auto chooseSafe = [this](const QString &currency) { setSafeCurrency(currency); };
    const auto openSafe = [this] { run(&Inputs::onOpenSafe); };
    const auto openPending = [this] { run(&Inputs::onOpenPendingTransactions); };
    const DashboardQuickAccess::Opens opens{[this] { run(&Inputs::onOpenClientReport); },
                                            [this] { run(&Inputs::onOpenAccountantReport); },
                                            openSafe, [this] { run(&Inputs::onOpenOneGlance); }};
    const auto chooseRanking = [this](bool creditors) { setShowCreditors(creditors); };
    const auto openRanking = [this] {
        run(m_showCreditors ? &Inputs::onOpenCreditors : &Inputs::onOpenDebtors);
    };
    // The sections go in as steps: nothing of this overview may be touched once goOn says stop.
    auto *viewColumn = new QVBoxLayout(view);
    viewColumn->setContentsMargins(0, 0, 0, 0);
    if (desktop) {
        viewColumn->setSpacing(24);
        viewColumn->addWidget(p.greeting = new DashboardGreeting(view, true));
        auto *columns = new QHBoxLayout;
        viewColumn->addLayout(columns);
        columns->setSpacing(16);
        auto *financial = new QWidget(view);
        financial->setObjectName(QStringLiteral("dashboard-financial-column"));
        auto *left = new QVBoxLayout(financial);
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(24);
        auto *insight = new QWidget(view);
        insight->setObjectName(QStringLiteral("dashboard-insight-column"));
        auto *right = new QVBoxLayout(insight);
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(24);
        columns->addWidget(financial, 13);
        columns->addWidget(insight, 8);
        return runSteps(
            goOn,
            {[&] { left->addWidget(p.hero = new DashboardHero(view, chooseHero)); },
             [&] {
                 left->addWidget(p.safe = new DashboardSafeOverview(view, chooseSafe, openSafe));
             },
             [&] {
                 left->addWidget(p.recent = new DashboardRecentTransactions(
                                     view, [this] { run(&Inputs::onOpenTransactions); }),
                                 1);
             },
             [&] {
                 right->addLayout(p.metrics = new DashboardMetricRow(view, false, openPending));
                 right->addWidget(p.quickAccess = new DashboardQuickAccess(view, opens));
             },
             [&] {
                 right->addWidget(
                     p.ranking = new DashboardTopBalances(view, 7, chooseRanking, openRanking), 1);
             }});
    }
    viewColumn->setSpacing(16);
    viewColumn->addWidget(p.greeting = new DashboardGreeting(view, false));
    return runSteps(
        goOn,
        {[&] { viewColumn->addWidget(p.hero = new DashboardHero(view, chooseHero)); },
         [&] {
             viewColumn->addWidget(p.safe = new DashboardSafeOverview(view, chooseSafe, openSafe));
         },
         [&] {
             p.todaysSummary = sectionTitle(view);
             viewColumn->addWidget(p.todaysSummary);
             viewColumn->addLayout(p.metrics = new DashboardMetricRow(view, true, openPending));
             viewColumn->addWidget(p.quickAccess = new DashboardQuickAccess(view, opens));
         },
         [&] {
             viewColumn->addWidget(
                 p.ranking = new DashboardTopBalances(view, 5, chooseRanking, openRanking));
         }});
}
