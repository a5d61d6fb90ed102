/*
 * Builds the security dashboard as a two-page stack, a loading view and a scrolling column of
 * counters, recent events and quick actions, and fills it from SecurityProvider. The constructor
 * lays out the fixed parts and queues initializeData, which awaits the two loads and then turns
 * the stack to the content. After that, data flows one way: the coroutines ask the provider for
 * work, its changed signal reaches rebuild through m_later, and rebuild reads the provider's state
 * afresh. Counter cells are thrown away and remade by each rebuild, while the quick actions are
 * built once; sizeCells places the counters and sets the heights of both.
 */
#include "admin/screens/security_dashboard_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/providers/security_provider.h"
#include "admin/widgets/security_event_card.h"
#include "admin/widgets/security_ui.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

using namespace securityui;

namespace {

const QString kRefreshed = QStringLiteral("اطلاعات به‌روزرسانی شد");
const QString kResolved = QStringLiteral("رویداد امنیتی به عنوان حل‌شده علامت‌گذاری شد");
const QString kResolveFailed = QStringLiteral("خطا در بروزرسانی رویداد");
// There is no report to wait for: the message says where the same facts are.
const QString kReport = QStringLiteral(
    "گزارش امنیتی جداگانه‌ای وجود ندارد؛ رویدادها را در «مشاهده همه» و لاگ‌ها را در «مشاهده لاگ‌ها» ببینید.");

// Writes a colour as a style sheet rgba() value, taking the opacity from alpha and ignoring the
// colour's own. For 0xFF2196F3 and 0.05 the result is "rgba(33,150,243,0.05)".
QString tint(QColor c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Adds an icon and a bold title to a panel's header row. The labels belong to parent, since a
// layout does not own widgets; compact picks the smaller icon (18 instead of 22) and font (14 px
// instead of 16).
QLabel *sectionTitle(const QString &text, Glyph icon, const QColor &colour, QWidget *parent,
                     QHBoxLayout *row, bool compact)
{
    auto *mark = new QLabel(parent);
    mark->setPixmap(glyph(icon, sized(compact, 22, 18), colour, parent->devicePixelRatioF()));
    row->addWidget(mark);
    auto *title = new QLabel(text, parent);
    // Wrapping together with the low minimum width lets a long title break into lines on a narrow
    // window instead of forcing the whole panel wider.
    title->setWordWrap(true);
    title->setMinimumWidth(40);
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold;"
                                        " font-size: %2px;")
                             .arg(tones().text.name())
                             .arg(sized(compact, 16, 14)));
    // The stretch gives the title the spare width, which pushes whatever the caller adds next,
    // such as the button that opens the full event list, to the far end of the row.
    row->addWidget(title, 1);
    return title;
}

} // namespace

// The order matters here: every widget that rebuild and sizeCells touch has to exist before
// restyle runs near the end, because restyle calls rebuild, which calls sizeCells. A null provider
// is allowed; the page then shows no counters and an empty event list.
SecurityDashboardScreen::SecurityDashboardScreen(SecurityProvider *provider, QWidget *parent)
    : Page(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("securityDashboardScreen"));
    // A QWidget subclass paints a style sheet background only with this attribute; restyle sets
    // that background by object name.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("داشبورد امنیتی"), this);
    connect(m_bar, &PageBar::backRequested, this, &SecurityDashboardScreen::backRequested);
    connect(m_bar, &PageBar::refreshRequested, this,
            [this] { OwnedTask::start(this, refreshData(), "refreshData"); });
    column->addWidget(m_bar);
    m_stack = new QStackedLayout;
    column->addLayout(m_stack, 1);
    // The loading view goes in first and so is page 0, the one shown at the start. The scroll area
    // added further down becomes page 1, the index initializeData switches to.
    m_stack->addWidget(makeLoadingView(QStringLiteral("در حال بارگذاری اطلاعات امنیتی..."), this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("securityDashboardScroll"));
    // The content follows the viewport's width, so sizeCells can derive the column count from
    // m_content's width, and no sideways scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("securityDashboardContent"));
    auto *sections = new QVBoxLayout(m_content);
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(16);

    m_statsGrid = new QWidget(m_content);
    m_statsGrid->setObjectName(QStringLiteral("statsGrid"));
    m_statsLayout = new QGridLayout(m_statsGrid);
    m_statsLayout->setContentsMargins(0, 0, 0, 0);
    m_statsLayout->setSpacing(12);
    sections->addWidget(m_statsGrid);
    // The retry of the error view runs the same refreshData as the title bar. It starts hidden;
    // rebuild decides when it takes the place of the events panel.
    m_outage = makeOutageView(QStringLiteral("securityLoadError"),
                              [this] { OwnedTask::start(this, refreshData(), "refreshData"); },
                              m_content);
    m_outage->hide();
    sections->addWidget(m_outage);

    auto *events = new Panel(m_content);
    m_eventsPanel = events;
    events->setObjectName(QStringLiteral("recentEventsPanel"));
    auto *eventsColumn = new QVBoxLayout(events);
    eventsColumn->setContentsMargins(16, 16, 16, 16);
    auto *eventsHeader = new QHBoxLayout;
    sectionTitle(QStringLiteral("رویدادهای امنیتی اخیر"), Glyph::warning, QColor(0xFFF44336), events,
                 eventsHeader, false);
    auto *all = new QPushButton(QStringLiteral("مشاهده همه"), events);
    all->setObjectName(QStringLiteral("viewAllEvents"));
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    all->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                      " font-family: Vazirmatn; padding: 4px 8px; }")
                           .arg(AppColors::textShadeOf(kBlue, AppThemeApplier::current().brightness).name()));
    connect(all, &QPushButton::clicked, this,
            [this] { Q_EMIT routeRequested(QStringLiteral("/admin/security-events")); });
    eventsHeader->addWidget(all);
    eventsColumn->addLayout(eventsHeader);
    m_recentList = new cardlist::CardListView(events);
    m_recentList->setObjectName(QStringLiteral("recentEventsList"));
    m_recentList->setFitToContents(true);
    m_recentList->cardDelegate()->setSideMargin(0);
    m_recentModel = makeSecurityEventModel(this);
    m_recentList->setCardModel(m_recentModel);
    // The row is turned into an event id at the moment of the click. Rows can shift while the
    // request is under way, but the id still names the same event. Other action keys are ignored.
    connect(m_recentList, &cardlist::CardListView::actionTriggered, this,
            [this](int row, const QString &key) {
                if (key == QLatin1String("resolveButton"))
                    OwnedTask::start(this, resolveEvent(m_recentModel->idAt(row)), "resolveEvent");
            });
    eventsColumn->addWidget(m_recentList);
    // Holds only the note for an empty list, which rebuild removes and adds again; the cards
    // themselves are in m_recentList above it.
    m_eventsList = new QVBoxLayout;
    eventsColumn->addLayout(m_eventsList);
    sections->addWidget(events);

    auto *actions = new Panel(m_content);
    actions->setObjectName(QStringLiteral("quickActionsPanel"));
    auto *actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(16, 16, 16, 16);
    auto *actionsHeader = new QHBoxLayout;
    sectionTitle(QStringLiteral("اقدامات سریع"), Glyph::settings, kBlue, actions, actionsHeader, false);
    actionsColumn->addLayout(actionsHeader);
    // Has to exist before the quickAction calls below, which create their buttons as its children.
    m_actionsGrid = new QWidget(actions);
    auto *grid = new QGridLayout(m_actionsGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    m_actionCells = {
        quickAction(QStringLiteral("quickActionAuditLogs"), QStringLiteral("مشاهده لاگ‌ها"), 0xFF2196F3,
                    int(Glyph::assignment), QStringLiteral("/admin/audit-logs")),
        quickAction(QStringLiteral("quickActionSessions"), QStringLiteral("مدیریت سشن‌ها"), 0xFF4CAF50,
                    int(Glyph::people), QStringLiteral("/admin/session-management")),
        quickAction(QStringLiteral("quickActionIpWhitelist"), QStringLiteral("\u200FIPهای مجاز"), 0xFFFF9800,
                    int(Glyph::globe), QStringLiteral("/admin/ip-whitelist")),
        quickAction(QStringLiteral("quickActionReport"), QStringLiteral("گزارش امنیتی"), 0xFF9C27B0,
                    int(Glyph::analytics), {}),
    };
    // Two per row: button 2, for example, lands in row 1, column 0.
    for (int i = 0; i < m_actionCells.size(); ++i)
        grid->addWidget(m_actionCells.at(i), i / 2, i % 2);
    actionsColumn->addWidget(m_actionsGrid);
    sections->addWidget(actions);
    // Takes up the surplus height of a tall window, so the panels keep their size and stay at the
    // top.
    sections->addStretch();
    // The scroll area becomes the owner of m_content, which was created without a parent.
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);

    // Created only after all the widgets rebuild needs. changeEvent also uses this pointer as its
    // sign that construction has come far enough to restyle.
    m_later = new RebuildLater(this, [this] { rebuild(); });
    if (m_provider)
        connect(m_provider, &SecurityProvider::changed, m_later, &RebuildLater::request);
    themeChanged(m_styledDark);
    restyle();
    // The loads start after the first frame.
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

// Makes one shortcut button from an icon and a label laid inside it. The glyph arrives as an int
// and is cast back, as the header does not declare the Glyph type. An empty route means there is
// no page to open, and the click shows the kReport message instead.
QWidget *SecurityDashboardScreen::quickAction(const QString &name, const QString &label,
                                              QRgb rgb, int glyphIndex, const QString &route)
{
    const QColor colour = QColor::fromRgba(rgb);
    auto *button = new QPushButton(m_actionsGrid);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only a child label, so a screen reader needs the name set
    // here.
    button->setAccessibleName(label);
    // The object name is part of the selector, which keeps the border and background on this
    // button and off its child labels. The name must therefore be usable as a style sheet id.
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3;"
                                         " border-radius: 12px; }"
                                         "QPushButton#%1:pressed { background: %4; }")
                              .arg(name, tint(colour, 0.05), tint(colour, 0.2), tint(colour, 0.15)));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto *mark = new QLabel(button);
    mark->setObjectName(QStringLiteral("quickActionIcon"));
    mark->setPixmap(glyph(Glyph(glyphIndex), 20, colour, devicePixelRatioF()));
    // Lets clicks that land on the icon go to the button beneath; the text label below gets the
    // same treatment.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark);
    auto *text = new QLabel(label, button);
    text->setObjectName(QStringLiteral("quickActionLabel"));
    text->setWordWrap(true);
    text->setMinimumWidth(30);
    text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    // The route is captured by value, because the parameter is a reference that is gone by the
    // time of a click.
    connect(button, &QPushButton::clicked, this, [this, route] {
        if (route.isEmpty())
            showBar(this, kReport);
        else
            Q_EMIT routeRequested(route);
    });
    return button;
}

// Runs the first two loads one after the other and shows the content whatever they answered;
// rebuild then tells a failure from an empty list by asking the provider. Without a provider both
// loads are skipped and the page still leaves the loading view.
QCoro::Task<void> SecurityDashboardScreen::initializeData()
{
    // The page or the provider may be destroyed while a load is awaited. Both are held as QPointer
    // locals and tested after each co_await, before any member is touched.
    QPointer<SecurityDashboardScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (provider) {
        auto stats = provider->loadSecurityStats();
        co_await stats;
    }
    if (!self)
        co_return;
    if (provider) {
        auto events = provider->loadSecurityEvents();
        co_await events;
    }
    if (!self)
        co_return;
    // Set before rebuild, so isLoaded is already true when the first real content is drawn.
    m_loaded = true;
    m_stack->setCurrentIndex(1);
    rebuild();
}

// Repeats both loads and reports the joint outcome in one message. The new data is not handed over
// here: it reaches the page through the provider's changed signal.
QCoro::Task<void> SecurityDashboardScreen::refreshData()
{
    QPointer<SecurityDashboardScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto stats = provider->loadSecurityStats();
    const bool statsOk = co_await stats;
    if (!self || !provider)
        co_return;
    // Asked for even when the counters failed, so one bad answer does not keep the events from
    // being refreshed. If both fail with a reason, the one for the counters is shown.
    auto events = provider->loadSecurityEvents();
    const bool eventsOk = co_await events;
    if (!self || !provider)
        co_return;
    // Success only when both loads answered true; otherwise the reason, when there is one.
    // A load that got no answer has the error view say so.
    if (statsOk && eventsOk)
        showOutcome(this, kRefreshed, true);
    else if (!provider->loadFailed(SecurityProvider::Load::stats) &&
             !provider->loadFailed(SecurityProvider::Load::securityEvents))
        showOutcome(this, consoleFailureText(provider->statsError().has_value()
                                             ? provider->statsError()
                                             : provider->securityEventsError(),
                                         QStringLiteral("خطا در دریافت اطلاعات امنیتی")), false);
}

// The id is taken by value: a coroutine copies its parameters into its frame, so the text outlives
// the caller's temporary while the request is awaited.
QCoro::Task<void> SecurityDashboardScreen::resolveEvent(QString id)
{
    QPointer<SecurityDashboardScreen> self(this);
    QPointer<SecurityProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto resolve = provider->resolveSecurityEvent(id);
    const bool ok = co_await resolve;
    if (!self || !provider)
        co_return;
    if (ok) {
        showOutcome(this, kResolved, true);
        co_return;
    }
    const auto &error = provider->securityEventsError();
    showOutcome(this, consoleFailureText(error, kResolveFailed), false);
}

// Redraws everything that depends on the provider's data, the theme's colours or the compact flag.
// It keeps nothing from the last run, so it can be called at any time once the constructor has
// made the widgets.
void SecurityDashboardScreen::rebuild()
{
    // Counters: present only once the holder has them.
    for (QWidget *cell : std::as_const(m_statCells))
        delete cell;
    // The deleted cells have left the grid by themselves, as Qt removes a destroyed widget from
    // its layout, but this list would still hold their dangling pointers.
    m_statCells.clear();
    const bool compact = isCompact(this);
    const Tones t = tones();
    // No answer is neither "no new events" nor today's figures: the error view shows in place of
    // the events, and the figures of an earlier answer stay, marked stale.
    const bool unanswered =
        m_provider && !m_provider->isStatsLoading() && !m_provider->isSecurityEventsLoading() &&
        (m_provider->loadFailed(SecurityProvider::Load::stats) ||
         m_provider->loadFailed(SecurityProvider::Load::securityEvents));
    // The error view and the events panel are exact opposites. While either load is running
    // unanswered is false, so a rebuild during a retry brings the events panel back until the
    // outcome is known.
    m_outage->setVisible(unanswered);
    m_eventsPanel->setVisible(!unanswered);
    // Until the provider has figures no cells are made, and the grid is hidden further down rather
    // than showing zeros that could be taken for real counts.
    if (m_provider && m_provider->stats()) {
        const SecurityStats &s = *m_provider->stats();
        struct Spec
        {
            QString name, label;
            qint64 value;
            QRgb colour;
            Glyph icon;
        };
        const QList<Spec> specs = {
            {QStringLiteral("statTodayAuditLogs"), QStringLiteral("لاگ‌های امروز"), s.todayAuditLogs,
             0xFF2196F3, Glyph::assignment},
            {QStringLiteral("statSecurityEvents"), QStringLiteral("رویدادهای امنیتی"),
             s.totalSecurityEvents, 0xFFF44336, Glyph::shield},
            {QStringLiteral("statActiveSessions"), QStringLiteral("سشن‌های فعال"), s.activeSessions,
             0xFF4CAF50, Glyph::people},
            {QStringLiteral("statFailedLogins"), QStringLiteral("ورودهای ناموفق"),
             s.failedLoginAttempts, 0xFFFF9800, Glyph::warning},
        };
        for (int i = 0; i < specs.size(); ++i) {
            const Spec &spec = specs.at(i);
            const QColor colour = QColor::fromRgba(spec.colour);
            auto *card = new Panel(m_statsGrid);
            card->setObjectName(spec.name);
            auto *column = new QVBoxLayout(card);
            column->setContentsMargins(8, 8, 8, 8);
            column->setSpacing(sized(compact, 8, 4));
            column->addStretch();
            auto *top = new QHBoxLayout;
            top->addStretch();
            auto *mark = new QLabel(card);
            const int icon = sized(compact, 24, 20);
            mark->setPixmap(glyph(spec.icon, icon, colour, devicePixelRatioF()));
            // Leaves 8 pixels around the icon on each side for the tinted square: 24 + 16 = 40
            // normally, 20 + 16 = 36 when compact.
            mark->setFixedSize(icon + 16, icon + 16);
            mark->setAlignment(Qt::AlignCenter);
            mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint(colour, 0.1)));
            top->addWidget(mark);
            auto *value = new QLabel(QString::number(spec.value), card);
            value->setObjectName(QStringLiteral("statValue"));
            // Figures kept from an earlier answer are marked whenever either load went unanswered,
            // even if it was only the events.
            markStale(value, unanswered);
            value->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold;"
                                                " font-size: %2px;")
                                     .arg(AppColors::textShadeOf(colour, AppThemeApplier::current().brightness).name())
                                     .arg(sized(compact, 22, 18)));
            top->addWidget(value);
            top->addStretch();
            column->addLayout(top);
            auto *label = new QLabel(spec.label, card);
            label->setObjectName(QStringLiteral("statLabel"));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setMinimumWidth(20);
            label->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                     .arg(t.muted.name(QColor::HexArgb))
                                     .arg(sized(compact, 13, 11)));
            column->addWidget(label);
            column->addStretch();
            m_statCells.append(card);
        }
    }
    // Zero differs from both possible column counts, so sizeCells is bound to run its placement
    // step. If the old count stayed, the new cells would never enter the grid.
    m_statColumns = 0; // placed by sizeCells
    m_statsGrid->setVisible(!m_statCells.isEmpty());

    // Recent events: the first five of the holder's list as it stands.
    while (QLayoutItem *item = m_eventsList->takeAt(0)) {
        // takeAt hands the item to the caller, and deleting a layout item does not delete its
        // widget, so both have to go.
        delete item->widget();
        delete item;
    }
    // mid copes with short lists: seven events give the first five, three give all three, none
    // gives an empty list.
    const QList<SecurityEvent> events =
        m_provider ? m_provider->securityEvents().mid(0, 5) : QList<SecurityEvent>();
    m_recentModel->setRecords(events);
    m_recentList->setVisible(!events.isEmpty());
    if (events.isEmpty()) {
        auto *box = new QWidget(m_content);
        box->setObjectName(QStringLiteral("noEventsBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#noEventsBox { background: %1; border: 1px solid %2;"
                                          " border-radius: 8px; }")
                               .arg(t.boxFill.name(QColor::HexArgb), t.boxBorder.name(QColor::HexArgb)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(16, 20, 16, 20);
        auto *mark = new QLabel(box);
        mark->setPixmap(glyph(Glyph::checkCircle, 40, QColor(0xFF4CAF50), devicePixelRatioF()));
        column->addWidget(mark, 0, Qt::AlignHCenter);
        auto *text = new QLabel(QStringLiteral("هیچ رویداد امنیتی جدیدی وجود ندارد"), box);
        text->setObjectName(QStringLiteral("noEventsText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; border: none;")
                                .arg(t.muted.name(QColor::HexArgb)));
        column->addWidget(text);
        m_eventsList->addWidget(box);
    }
    sizeCells();
}

// Depends on the current width of m_content and on the cells in m_statCells, so it runs after each
// resize and at the end of each rebuild. It can be repeated freely: with the same width and cells
// it sets the same heights.
void SecurityDashboardScreen::sizeCells()
{
    // Counter cells are 1.2 times as wide as high and quick actions 2.5 times, on a phone's
    // width; a wide window puts the four counters in one row, and no cell grows past what
    // its content needs, so the recent events stay in sight instead of under four empty tiles.
    const int inner = std::max(120, m_content->width() - 32);
    // The 32 taken off above are the content's side margins, so four columns begin at a content
    // width of 752. The floor of 120 keeps the divisions below positive on a window not yet laid
    // out.
    const int columns = inner >= kFourCounterWidth ? 4 : 2;
    if (columns != m_statColumns) {
        m_statColumns = columns;
        // Every cell is taken out before any is put back, so none is in the grid twice. With two
        // columns cell 3 goes to row 1, column 1; with four, to row 0, column 3.
        for (QWidget *cell : std::as_const(m_statCells))
            m_statsLayout->removeWidget(cell);
        for (int i = 0; i < m_statCells.size(); ++i)
            m_statsLayout->addWidget(m_statCells.at(i), i / columns, i % columns);
    }
    // Takes off the 12 pixel gaps between columns. A content width of 360 gives inner 328, two
    // columns of (328 - 12) / 2 = 158 and a height of 131; a width of 800 gives four columns of
    // 183, whose 152 is cut to 132.
    const int statWidth = (inner - 12 * (columns - 1)) / columns;
    for (QWidget *cell : std::as_const(m_statCells)) {
        // The height the cell's own layout needs. It raises both limits of the clamp, so a label
        // wrapped over several lines is not cut off and the lower limit cannot exceed the upper
        // one.
        const int content = cell->layout() ? cell->layout()->minimumSize().height() : 0;
        cell->setFixedHeight(std::clamp(int(statWidth / 1.2), std::max(84, content),
                                        std::max(kCounterMaxHeight, content)));
    }
    // 32 is the panel's own padding and 12 the gap between the two buttons. At inner 328 a button
    // is 142 wide and 56 high; at inner 768 it is 362 wide and its 144 is cut to 64.
    const int actionWidth = (inner - 32 - 12) / 2;
    for (QWidget *cell : std::as_const(m_actionCells))
        cell->setFixedHeight(std::clamp(int(actionWidth / 2.5), 44, kActionMaxHeight));
}

// Crossing the compact limit changes fonts and icon sizes, which are fixed when a cell is built,
// so the cells are remade. Any other resize only needs new heights.
void SecurityDashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = isCompact(this);
    if (compact != m_compact) {
        m_compact = compact;
        m_bar->restyle(compact);
        rebuild();
    }
    sizeCells();
}

void SecurityDashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_later is tested first: a palette change that arrives during construction, before the
    // widgets exist, must not reach restyle. Palette changes that leave the theme as it was are
    // dropped by themeChanged.
    if (event->type() == QEvent::PaletteChange && m_later && themeChanged(m_styledDark))
        restyle();
}

// Sets the page-wide colours by object name and ends in rebuild, because the counters and the
// empty note carry colours written into them when they were made.
void SecurityDashboardScreen::restyle()
{
    const Tones t = tones();
    const bool dark = AppThemeApplier::current().isDark();
    setStyleSheet(QStringLiteral("#securityDashboardScreen, #securityDashboardContent { background: %1; }"
                                 "#quickActionLabel { color: %2; font-family: Vazirmatn; font-weight: 500; }")
                      .arg(t.page.name(), dark ? t.body.name(QColor::HexArgb) : QStringLiteral("#424242")));
    m_bar->restyle(m_compact);
    rebuild();
}

} // namespace admin
