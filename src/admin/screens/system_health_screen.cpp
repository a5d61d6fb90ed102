/*
 * Shows the server's state in three tabs, for live metrics, host details and database figures,
 * each built anew from what the provider holds. refresh() starts three loads together, and
 * rebuild() makes fresh content for each tab and puts it in that tab's scroll area, or shows the
 * "unavailable" or the outage view instead. While auto-refresh is on, a one-shot timer starts
 * refresh() and arms itself again. The arrays of scroll areas, view stacks, names and load kinds
 * share one index, 0 live, 1 info and 2 database, so their orders must agree.
 */
#include "admin/screens/system_health_screen.h"

#include "admin/models/system_display.h"
#include "admin/providers/system_provider.h"
#include "admin/widgets/health_metric_card.h"
#include "admin/widgets/security_ui.h"
#include "admin/widgets/system_icons.h"
#include "utils/owned_task.h"
#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "widgets/app_icons.h"
#include "widgets/dialog_presenter.h"

#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
namespace display = SystemDisplay;
using systemicons::Icon;

namespace {

// Each tip names what a click will do, not the present state: stop while auto-refresh runs, start
// while it is off.
const QString kAutoOnTip = QStringLiteral("توقف بروزرسانی خودکار");
const QString kAutoOffTip = QStringLiteral("شروع بروزرسانی خودکار");

QString tint(const QColor &c, qreal alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel *text(const QString &name, const QString &value, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    l->setObjectName(name);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    // A wrapped label otherwise claims a minimum width from its text; this small one lets it
    // shrink with a narrow window.
    l->setMinimumWidth(10);
    return l;
}

// One line of an info card. The icon arrives already drawn for the pixel ratio, and name becomes
// the object name of the label that holds the value, not of the row.
struct InfoRow
{
    QPixmap icon;
    QString caption;
    QString value;
    QString name;
};

// A white card: a bold title over rows of a blue icon beside a caption over its value.
QWidget *infoCard(const QString &name, const QString &title, const QList<InfoRow> &rows, bool compact,
                  QWidget *parent)
{
    // The tones are read once and written into the labels' own style sheets, so a card keeps the
    // colours it was built with until rebuild() replaces it.
    const Tones t = tones();
    auto *card = new Panel(parent);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    const int pad = sized(compact, 16, 12);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sized(compact, 12, 8));
    column->addWidget(text(QStringLiteral("infoCardTitle"), title,
                           QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                               .arg(t.text.name())
                               .arg(sized(compact, 16, 14)),
                           card));
    for (const InfoRow &r : rows) {
        // The layout has no parent until addLayout() takes it at the end of the pass. The labels
        // belong to the card from the start.
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *icon = new QLabel(card);
        icon->setPixmap(r.icon);
        // Aligned inside the label and again in its cell, so the icon stays level with the caption
        // when the value below needs more height.
        icon->setAlignment(Qt::AlignTop);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *caption = new FittedLabel(r.caption, 1, card);
        // HexArgb carries the alpha of the muted tone into the style sheet; the plain name() used
        // for the text tone writes no alpha.
        caption->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                   .arg(t.muted.name(QColor::HexArgb))
                                   .arg(sized(compact, 12, 11)));
        auto *value = new FittedLabel(r.value, 2, card);
        value->setObjectName(r.name);
        value->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                                 .arg(t.text.name())
                                 .arg(sized(compact, 14, 13)));
        texts->addWidget(caption);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        column->addLayout(line);
    }
    return card;
}

// Centres an icon over a message for a tab without data. The view's own name differs per tab and
// is listed in restyle() for its background, while the icon and text names are the same in all
// three.
QWidget *unavailableView(const QString &name, const QString &message, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    auto *mark = new QLabel(view);
    // No pixmap is set here. restyle() finds the labels by this shared name and draws the icon for
    // the current pixel ratio.
    mark->setObjectName(QStringLiteral("unavailableIcon"));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *label = new QLabel(message, view);
    label->setObjectName(QStringLiteral("unavailableText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch();
    return view;
}

} // namespace

SystemHealthScreen::SystemHealthScreen(SystemProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("systemHealthScreen"), QStringLiteral("وضعیت سیستم"),
                      QStringLiteral("در حال بارگذاری وضعیت سیستم..."), parent),
      m_provider(provider)
{
    // Set up for the running state, with the pause glyph and the stop tip; toggleAutoRefresh()
    // changes both from then on.
    m_autoButton = bar()->addAction(QStringLiteral("autoRefreshButton"), Glyph::pause, kAutoOnTip);
    m_autoButton->setToolTip(kAutoOnTip);
    bar()->refreshButton()->setToolTip(QStringLiteral("بروزرسانی دستی"));
    bar()->refreshButton()->setAccessibleName(QStringLiteral("بروزرسانی دستی"));
    connect(m_autoButton, &QPushButton::clicked, this, &SystemHealthScreen::toggleAutoRefresh);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("healthTabs"));
    m_tabs->addTab(QStringLiteral("وضعیت لحظه‌ای"));
    m_tabs->addTab(QStringLiteral("اطلاعات سیستم"));
    m_tabs->addTab(QStringLiteral("متریک‌های دیتابیس"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    // The three tabs share the width of the bar. In a narrow window long captions are cut with an
    // ellipsis, and with scroll buttons off no tab moves out of view.
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setUsesScrollButtons(false);
    addUnderBar(m_tabs);

    QWidget *pagesHost = content();
    m_pages = new QStackedLayout;
    contentColumn()->addLayout(m_pages);
    // These names also serve as stems: "livePage" gives "livePageUnavailable" and
    // "livePageLoadError". restyle() uses the "Unavailable" names in its selectors.
    const QString names[3] = {QStringLiteral("livePage"), QStringLiteral("infoPage"),
                              QStringLiteral("databasePage")};
    const QString missing[3] = {QStringLiteral("اطلاعات وضعیت سیستم در دسترس نیست"),
                                QStringLiteral("اطلاعات سیستم در دسترس نیست"),
                                QStringLiteral("متریک‌های دیتابیس در دسترس نیست")};
    // Each tab's stack gets the "unavailable" view at 0, the scroll area at 1 and the outage view
    // at 2. rebuild() selects by these numbers, so the order of the addWidget() calls matters.
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget(pagesHost);
        m_bodies[i] = new QStackedLayout(page);
        m_bodies[i]->addWidget(unavailableView(names[i] + QStringLiteral("Unavailable"), missing[i], page));
        m_scrolls[i] = new QScrollArea(page);
        m_scrolls[i]->setObjectName(names[i]);
        // The content follows the viewport's width, so its labels wrap there; that is what lets
        // the horizontal scroll bar stay off.
        m_scrolls[i]->setWidgetResizable(true);
        m_scrolls[i]->setFrameShape(QFrame::NoFrame);
        m_scrolls[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_bodies[i]->addWidget(m_scrolls[i]);
        // The service did not answer: not "unavailable", and no figures taken for today's.
        m_bodies[i]->addWidget(makeOutageView(names[i] + QStringLiteral("LoadError"),
                                              [this] { OwnedTask::start(this, refresh(), "refresh"); },
                                              page));
        m_pages->addWidget(page);
    }
    // The tab index is used unchanged as the page index, which holds because the loop adds the
    // pages in tab order.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedLayout::setCurrentIndex);

    watch(m_provider.data());
    finishSetup();
    // Shows at once whatever the provider already holds, before the first load answers. It has to
    // follow the loop above, since it uses m_scrolls and m_bodies for all three tabs.
    rebuild();
}

SystemHealthScreen::~SystemHealthScreen() = default;

// Arms the timer before waiting for the first load, so the first repeat is counted from the
// opening of the page and not from the end of that load.
QCoro::Task<void> SystemHealthScreen::firstLoad()
{
    if (m_autoRefresh)
        startAutoRefresh();
    auto first = refresh();
    co_await first;
}

// The base class goes first because it may change the compact size, and with it the margin that
// columnsForWidth() subtracts. Comparing column counts avoids rebuilding all tabs for each pixel
// of a drag.
void SystemHealthScreen::resizeEvent(QResizeEvent *event)
{
    ConsoleListPage::resizeEvent(event);
    // A new compact size rebuilt already; a new count of grid columns rebuilds too.
    if (columnsForWidth() != m_columns)
        rebuild();
}

QCoro::Task<void> SystemHealthScreen::refresh()
{
    // The holder outlives the screen: once started, the three loads run to their end.
    QPointer<SystemProvider> provider = m_provider;
    // No member is touched after the first wait, so the page itself needs no guard here. The
    // results of the loads are not read either; rebuild() learns of failures through loadFailed().
    if (!provider)
        co_return;
    // The three asked at once: the page waits for the slowest, not for the sum.
    auto health = provider->loadSystemHealth();
    auto info = provider->loadSystemInfo();
    auto database = provider->loadDatabaseMetrics();
    // QCoro tasks start running when they are created, so all three requests are out by now and
    // the order of these waits does not matter. Loads of 1, 3 and 2 seconds finish after 3
    // seconds, not 6.
    co_await health;
    co_await info;
    co_await database;
}

// Arms a single shot, not a repeating timer. The callback starts a refresh and calls this method
// again, so the chain goes on until the flag is off or the page is gone. Only the QPointer is
// captured, because the shot may come due after the page is destroyed.
void SystemHealthScreen::startAutoRefresh()
{
    QPointer<SystemHealthScreen> self(this);
    m_timer = Clock::instance().schedule(kAutoRefreshMs, [self] {
        if (!self)
            return;
        self->m_timer.reset();
        if (!self->m_autoRefresh)
            return;
        // Started without waiting for it: refreshes begin every 30 s however long each takes.
        OwnedTask::start(self, self->refresh(), "refresh");
        self->startAutoRefresh();
    });
}

// Flips the flag, then drops the pending shot in both directions, so quick clicks cannot leave two
// chains running. Switching on does not refresh at once: the first refresh comes after one full
// interval.
void SystemHealthScreen::toggleAutoRefresh()
{
    m_autoRefresh = !m_autoRefresh;
    m_timer.reset();
    if (m_autoRefresh)
        startAutoRefresh();
    const QString tip = m_autoRefresh ? kAutoOnTip : kAutoOffTip;
    // Tip and accessible name change together, so a screen reader announces the same action that
    // the tooltip shows.
    m_autoButton->setToolTip(tip);
    m_autoButton->setAccessibleName(tip);
    bar()->setActionGlyph(m_autoButton, m_autoRefresh ? Glyph::pause : Glyph::play);
}

// Takes the metric by value: a refresh may rebuild the page and delete the clicked card while the
// dialog is still open.
QCoro::Task<void> SystemHealthScreen::showMetricDetails(HealthMetric metric)
{
    const Tones t = tones();
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("metricDetailsDialog"));
    // Qt does not pass a layout direction on to child windows, so the dialog has to be given the
    // page's direction explicitly.
    dialog->setLayoutDirection(layoutDirection());
    // Most labels below are created with an empty style of their own and take their look from this
    // sheet by object name. The status label sets its own colour, which wins over the general
    // QLabel rule.
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                                         "#metricDetailsTitle { font-weight: 600; font-size: 17px; }"
                                         "#metricDetailsTime { color: %3; font-size: 12px; }"
                                         "#metricDetailsClose { color: %4; border: none; background: transparent;"
                                         " padding: 8px 12px; font-family: Vazirmatn; }")
                              .arg(t.surface.name(), t.text.name(), t.muted.name(QColor::HexArgb), kBlue.name()));
    auto *column = new QVBoxLayout(dialog);
    column->setSpacing(10);
    column->addWidget(text(QStringLiteral("metricDetailsTitle"), display::metricDialogName(metric.name), {}, dialog));
    column->addWidget(text(QStringLiteral("metricDetailsValue"), QStringLiteral("مقدار: ") + metric.formattedValue(), {}, dialog));
    column->addWidget(text(QStringLiteral("metricDetailsStatus"), QStringLiteral("وضعیت: ") + metric.statusDisplay(),
                           QStringLiteral("color: %1;").arg(QColor::fromRgba(metric.statusColor()).name()), dialog));
    // The age is worked out once, when the dialog is built; it does not count on while the dialog
    // stays open.
    column->addWidget(text(QStringLiteral("metricDetailsTime"),
                           QStringLiteral("آخرین بروزرسانی: ") +
                               display::relativeTime(metric.timestamp, Clock::instance().nowUtc()),
                           {}, dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setObjectName(QStringLiteral("metricDetailsClose"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // The page's width less 32, held between 240 and 360: a page of 300 gives 268, one of 800
    // gives 360 and one of 200 gives 240.
    dialog->setMinimumWidth(std::min(360, std::max(240, width() - 32)));
    auto present = presentAndDispose(dialog);
    co_await present;
}

// Gives 2 columns from 400 usable pixels on, otherwise 1. With a margin of 16 on both sides, a
// width of 432 leaves 400 and gives two columns, while 431 leaves 399 and gives one.
int SystemHealthScreen::columnsForWidth() const
{
    // The tab's width less its side margins.
    const int margin = sized(compact(), 16, 12);
    // The page's own width stands in while the first scroll area does not exist yet, as in a
    // resize during construction.
    const int available = (m_scrolls[0] ? m_scrolls[0]->width() : width()) - 2 * margin;
    return available >= 400 ? 2 : 1;
}

// Builds the live tab from one answer: a status card, a grid of up to three metrics, then the full
// list. The result has no parent; place() in rebuild() hands it to the scroll area, which then
// owns it.
QWidget *SystemHealthScreen::buildLive(const SystemHealthMetrics &health)
{
    const Tones t = tones();
    const qreal dpr = devicePixelRatioF();
    const bool compact = this->compact();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("livePageContent"));
    auto *column = new QVBoxLayout(content);
    const int margin = sized(compact, 16, 12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(sized(compact, 16, 12));

    // One lookup supplies both the wording and the colour, so the dot, the border and the text
    // cannot disagree about the state.
    const display::Look status = display::serverStatus(health.serverStatus);
    const QColor statusColour = QColor::fromRgba(status.colour);
    auto *card = new Panel(content);
    card->setObjectName(QStringLiteral("serverStatusCard"));
    // A copy, so that the 0.3 opacity softens only the border and the dot keeps the full colour.
    QColor border = statusColour;
    border.setAlphaF(0.3);
    card->setBorder(border, 1);
    auto *cardColumn = new QVBoxLayout(card);
    const int pad = sized(compact, 16, 12);
    cardColumn->setContentsMargins(pad, pad, pad, pad);
    cardColumn->setSpacing(sized(compact, 16, 12));
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    auto *dot = new QLabel(card);
    dot->setFixedSize(12, 12);
    // A radius of 6 on a fixed square of 12 makes a full circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(statusColour.name()));
    statusRow->addWidget(dot);
    auto *statusLabel = text(QStringLiteral("serverStatusLabel"), QStringLiteral("وضعیت سرور:"),
                             QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                                 .arg(t.muted.name(QColor::HexArgb))
                                 .arg(sized(compact, 15, 13)),
                             card);
    // text() switches wrapping on. The caption stays on one line, and the status text beside it
    // takes the remaining width.
    statusLabel->setWordWrap(false);
    statusRow->addWidget(statusLabel);
    auto *statusText = text(QStringLiteral("serverStatusText"), status.text,
                            QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                                .arg(AppColors::textShadeOf(statusColour, AppThemeApplier::current().brightness)
                                         .name())
                                .arg(sized(compact, 16, 14)),
                            card);
    // Keeps the state's original colour readable on the label, because the style sheet above holds
    // a shade chosen for the theme's brightness.
    statusText->setProperty("statusColor", statusColour);
    statusRow->addWidget(statusText, 1);
    cardColumn->addLayout(statusRow);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(6);
    // Adds one column of icon, value and caption to the status card. Capturing by reference works
    // because the lambda is called only inside this method.
    auto figure = [&](const QString &name, const QPixmap &icon, const QString &value, const QString &caption) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *mark = new QLabel(card);
        mark->setPixmap(icon);
        box->addWidget(mark, 0, Qt::AlignHCenter);
        auto *v = text(name, value,
                       QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: bold; font-size: %2px;")
                           .arg(t.text.name())
                           .arg(sized(compact, 13, 11)),
                       card);
        v->setAlignment(Qt::AlignCenter);
        box->addWidget(v);
        auto *c = text(QString(), caption,
                       QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                           .arg(t.muted.name(QColor::HexArgb))
                           .arg(sized(compact, 11, 10)),
                       card);
        c->setAlignment(Qt::AlignCenter);
        box->addWidget(c);
        // The same stretch for each column gives the three figures equal widths, however long
        // their values are.
        figures->addLayout(box, 1);
    };
    const int iconSize = sized(compact, 24, 20);
    figure(QStringLiteral("lastUpdateValue"), glyph(Glyph::clock, iconSize, kBlue, dpr),
           health.formattedLastUpdate(), QStringLiteral("آخرین بروزرسانی"));
    figure(QStringLiteral("activeConnectionsValue"), systemicons::pixmap(Icon::link, iconSize, kBlue, dpr),
           QString::number(health.activeConnections), QStringLiteral("اتصالات فعال"));
    figure(QStringLiteral("responseTimeValue"), systemicons::pixmap(Icon::speed, iconSize, kBlue, dpr),
           display::responseTimeText(health.responseTime), QStringLiteral("زمان پاسخ"));
    cardColumn->addLayout(figures);
    column->addWidget(card);

    QPointer<SystemHealthScreen> self(this);
    // Makes the click handler for one card. The metric is copied into it because the card outlives
    // this call and the list it came from, and the page is held through a QPointer in case it is
    // gone by the time of the click.
    auto open = [self](const HealthMetric &m) {
        return [self, m] {
            if (!self)
                return;
            OwnedTask::start(self, self->showMetricDetails(m), "showMetricDetails");
        };
    };
    auto *gridHost = new QWidget(content);
    gridHost->setObjectName(QStringLiteral("metricGrid"));
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    const int gap = sized(compact, 12, 8);
    grid->setSpacing(gap);
    // rebuild() sets m_columns just before calling this method, so grid and resize check work from
    // the same count.
    const int columns = m_columns;
    // The floor of 100 keeps the cell sizes positive while the scroll area has no real width yet.
    const int available = std::max(100, m_scrolls[0]->width() - 2 * margin);
    const int cellWidth = (available - gap * (columns - 1)) / columns;
    // With 400 available, a gap of 12 and two columns, a cell is (400 - 12) / 2 = 194 wide, and
    // 194 / 2.2 gives a height of 88.
    const int cellHeight = int(cellWidth / (columns == 2 ? 2.2 : 2.0));
    // At most three metrics go into the grid, fewer if the service sent fewer, and none leaves it
    // empty. The type is spelled out because size() returns qsizetype and the literal is an int.
    const int shown = int(std::min<qsizetype>(3, health.metrics.size()));
    for (int i = 0; i < shown; ++i) {
        const HealthMetric &m = health.metrics.at(i);
        auto *cell = new HealthMetricCard(m, false, open(m), this);
        // The card is created with the page as its parent and moved here, so that it is deleted
        // together with the content it belongs to.
        cell->setParent(gridHost);
        // The minimum of 150 or 140 often decides: the 88 worked out above is raised to it. In two
        // columns a cell has to be more than 330 wide before the ratio gives more than 150.
        cell->setFixedHeight(std::max(cellHeight, sized(compact, 150, 140)));
        // Fills row by row: with two columns, the third card lands in row 1, column 0.
        grid->addWidget(cell, i / columns, i % columns);
    }
    column->addWidget(gridHost);
    column->addWidget(text(QStringLiteral("allMetricsHeading"), QStringLiteral("همه متریک‌ها"),
                           QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 600; font-size: %2px;")
                               .arg(t.text.name())
                               .arg(sized(compact, 17, 15)),
                           content));
    // Lists all metrics, including those already in the grid, so nothing past the third is lost.
    for (const HealthMetric &m : health.metrics) {
        auto *row = new HealthMetricCard(m, true, open(m), this);
        row->setParent(content);
        column->addWidget(row);
    }
    // Takes up the spare height, so a short page stays at the top instead of spreading its cards.
    column->addStretch();
    return content;
}

// Builds the info tab as three cards: system, hardware and versions. Like the live page it returns
// a widget without a parent, which place() then gives to the scroll area.
QWidget *SystemHealthScreen::buildInfo(const SystemInfo &info)
{
    const qreal dpr = devicePixelRatioF();
    const bool compact = this->compact();
    const int s = sized(compact, 20, 18);
    auto icon = [&](Icon i) { return systemicons::pixmap(i, s, kBlue, dpr); };
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("infoPageContent"));
    auto *column = new QVBoxLayout(content);
    const int margin = sized(compact, 16, 12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(sized(compact, 16, 12));
    // The strings in this card are shown as the service sent them. In the hardware card below,
    // uptime and memory sizes pass through the display helpers first.
    column->addWidget(infoCard(QStringLiteral("basicInfoCard"), QStringLiteral("اطلاعات پایه"),
                               {{icon(Icon::computer), QStringLiteral("سیستم عامل"), info.platform, QStringLiteral("platformValue")},
                                {icon(Icon::chip), QStringLiteral("معماری"), info.arch, QStringLiteral("archValue")},
                                {icon(Icon::monitorHeart), QStringLiteral("ورژن کرنل"), info.release, QStringLiteral("releaseValue")},
                                {glyph(Glyph::globe, s, kBlue, dpr), QStringLiteral("نام میزبان"), info.hostname, QStringLiteral("hostnameValue")}},
                               compact, content));
    column->addWidget(infoCard(QStringLiteral("hardwareCard"), QStringLiteral("سخت‌افزار"),
                               {{glyph(Glyph::timer, s, kBlue, dpr), QStringLiteral("مدت فعالیت"), display::formatUptime(info.uptime), QStringLiteral("uptimeValue")},
                                {icon(Icon::memoryCard), QStringLiteral("حافظه کل"), display::formatBytes(info.totalMemory), QStringLiteral("totalMemoryValue")},
                                {icon(Icon::storage), QStringLiteral("حافظه آزاد"), display::formatBytes(info.freeMemory), QStringLiteral("freeMemoryValue")},
                                {icon(Icon::chip), QStringLiteral("تعداد CPU"), QString::number(info.cpus) + QStringLiteral(" هسته"), QStringLiteral("cpusValue")}},
                               compact, content));
    column->addWidget(infoCard(QStringLiteral("versionsCard"), QStringLiteral("ورژن‌ها"),
                               {{icon(Icon::bolt), QStringLiteral("Node.js"), info.nodeVersion, QStringLiteral("nodeVersionValue")},
                                {icon(Icon::storage), QStringLiteral("PostgreSQL"), info.postgresVersion, QStringLiteral("postgresVersionValue")},
                                {icon(Icon::backup), QStringLiteral("برنامه"), info.appVersion, QStringLiteral("appVersionValue")}},
                               compact, content));
    column->addStretch();
    return content;
}

// Builds the database tab as four cards from one answer, again without a parent. Each value label
// has an object name of its own, apart from the captions, so a single figure can be found in the
// page.
QWidget *SystemHealthScreen::buildDatabase(const DatabaseMetrics &db)
{
    const qreal dpr = devicePixelRatioF();
    const bool compact = this->compact();
    const int s = sized(compact, 20, 18);
    auto icon = [&](Icon i) { return systemicons::pixmap(i, s, kBlue, dpr); };
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("databasePageContent"));
    auto *column = new QVBoxLayout(content);
    const int margin = sized(compact, 16, 12);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(sized(compact, 16, 12));
    // Appended by hand to the two ratios from ratioText(). The connection and success ratios are
    // shown just as their helpers return them.
    const QString pct = QStringLiteral("%");
    column->addWidget(infoCard(QStringLiteral("connectionsCard"), QStringLiteral("اتصالات"),
                               {{icon(Icon::link), QStringLiteral("اتصالات فعال"), QString::number(db.activeConnections), QStringLiteral("dbActiveConnectionsValue")},
                                {icon(Icon::link), QStringLiteral("حداکثر اتصالات"), QString::number(db.maxConnections), QStringLiteral("dbMaxConnectionsValue")},
                                {glyph(Glyph::analytics, s, kBlue, dpr), QStringLiteral("نسبت اتصالات"), display::connectionRatio(db.activeConnections, db.maxConnections), QStringLiteral("connectionRatioValue")}},
                               compact, content));
    column->addWidget(infoCard(QStringLiteral("performanceCard"), QStringLiteral("کارایی"),
                               {{icon(Icon::bolt), QStringLiteral("نسبت کش"), display::ratioText(db.cacheHitRatio) + pct, QStringLiteral("cacheRatioValue")},
                                {icon(Icon::speed), QStringLiteral("نسبت ایندکس"), display::ratioText(db.indexUsageRatio) + pct, QStringLiteral("indexRatioValue")},
                                {glyph(Glyph::deleteBin, s, kBlue, dpr), QStringLiteral("تاپل‌های مرده"), QString::number(db.deadTuples), QStringLiteral("deadTuplesValue")}},
                               compact, content));
    column->addWidget(infoCard(QStringLiteral("transactionsCard"), QStringLiteral("تراکنش‌ها"),
                               {{glyph(Glyph::checkCircle, s, kBlue, dpr), QStringLiteral("تراکنش‌های موفق"), display::formatNumber(db.transactionsCommitted), QStringLiteral("committedValue")},
                                {glyph(Glyph::warning, s, kBlue, dpr), QStringLiteral("تراکنش‌های ناموفق"), display::formatNumber(db.transactionsRolledBack), QStringLiteral("rolledBackValue")},
                                {glyph(Glyph::analytics, s, kBlue, dpr), QStringLiteral("نسبت موفقیت"), display::successRatio(db.transactionsCommitted, db.transactionsRolledBack), QStringLiteral("successRatioValue")}},
                               compact, content));
    column->addWidget(infoCard(QStringLiteral("dataSizeCard"), QStringLiteral("حجم داده"),
                               {{icon(Icon::storage), QStringLiteral("حجم کل دیتابیس"), display::formatBytes(db.totalDatabaseSize), QStringLiteral("databaseSizeValue")}},
                               compact, content));
    column->addStretch();
    return content;
}

// Replaces the content of all three tabs from the provider's current values. Nothing is updated in
// place, so theme, compact size and column count take effect simply by building again.
void SystemHealthScreen::rebuild()
{
    if (!m_provider)
        return;
    // Has to come before buildLive(), which lays out its grid by this count.
    m_columns = columnsForWidth();
    auto place = [this](int index, QWidget *content) {
        QScrollArea *scroll = m_scrolls[index];
        // In tab order, so that index picks the load whose failure concerns this tab.
        const SystemProvider::Load loads[3] = {SystemProvider::Load::health,
                                               SystemProvider::Load::systemInfo,
                                               SystemProvider::Load::database};
        // No answer: a tab that never had one says so (not "unavailable"); one that had keeps
        // its last values, marked stale.
        const bool unanswered = !m_provider->isHealthLoading() && m_provider->loadFailed(loads[index]);
        // Failed and nothing to show: the outage view. A load that failed while older values exist
        // goes on below and is placed like a good one.
        if (unanswered && !content) {
            m_bodies[index]->setCurrentIndex(2);
            return;
        }
        // Marks the labels of the new content, those nested inside cards included. No unmarking is
        // needed, as the next rebuild() starts with fresh labels.
        if (unanswered) {
            for (QLabel *label : content->findChildren<QLabel *>())
                markStale(label, true);
        }
        // Without content and without a reported failure, for instance while the first load is
        // still running, the tab shows its "unavailable" view.
        if (!content) {
            m_bodies[index]->setCurrentIndex(0);
            return;
        }
        // Read before the swap, because taking the old content out loses the scroll position.
        const int value = scroll->verticalScrollBar()->value();
        // takeWidget() returns ownership to the caller, so the old content has to be disposed of
        // here. deleteLater() waits for the event loop, in case one of its widgets is still
        // handling an event.
        if (QWidget *old = scroll->takeWidget())
            old->deleteLater();
        scroll->setWidget(content);
        m_bodies[index]->setCurrentIndex(1);
        // Stay where the reader was once the new page has its height.
        QPointer<QScrollArea> guard(scroll);
        // Waits one turn of the event loop: until the new content is laid out, the bar's range is
        // too short and would cut the value down. With scroll as context, the call is dropped if
        // the scroll area is destroyed first.
        QTimer::singleShot(0, scroll, [guard, value] {
            if (guard)
                guard->verticalScrollBar()->setValue(value);
        });
    };
    const auto &health = m_provider->health();
    // A tab without an answer so far passes null, and place() then chooses between its two views
    // without content.
    place(0, health ? buildLive(*health) : nullptr);
    const auto &info = m_provider->systemInfo();
    place(1, info ? buildInfo(*info) : nullptr);
    const auto &db = m_provider->databaseMetrics();
    place(2, db ? buildDatabase(*db) : nullptr);
    // Runs after all three tabs are placed, since it works on their new contents, and skips a tab
    // that has none. The selector names the content widget, so the page colour is not inherited by
    // the cards inside it.
    for (QScrollArea *scroll : m_scrolls) {
        if (QWidget *w = scroll->widget())
            w->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(w->objectName(), tones().page.name()));
    }
}

// Restyles the frame of the page only: backgrounds, tabs and the "unavailable" views. The cards
// carry colours fixed at build time and change with rebuild().
void SystemHealthScreen::restyle()
{
    const Tones t = tones();
    // The first arg() call fills %1 to %4 together; the second then fills %5, the tab font size.
    setStyleSheet(
        QStringLiteral("#systemHealthScreen, #livePageUnavailable, #infoPageUnavailable, #databasePageUnavailable,"
                       " QScrollArea { background: %1; }"
                       "#healthTabs { background: %2; }"
                       "QTabBar::tab { color: %3; font-family: Vazirmatn; padding: 10px 4px;"
                       " border: none; border-bottom: 2px solid transparent; font-size: %5px; }"
                       "QTabBar::tab:selected { color: %4; border-bottom: 2px solid %4; }"
                       "#unavailableText { color: %3; font-family: Vazirmatn; font-size: 15px; }")
            .arg(t.page.name(), t.surface.name(), t.muted.name(QColor::HexArgb), kBlue.name())
            .arg(sized(compact(), 14, 12)));
    // Three labels share this name, one per tab, hence the search for all of them. The grey is
    // fixed and does not follow the theme's tones.
    for (QLabel *mark : findChildren<QLabel *>(QStringLiteral("unavailableIcon")))
        mark->setPixmap(appIconPixmap(AppIcon::error, 80, QColor(0xFFE0E0E0), devicePixelRatioF()));
    bar()->restyle(compact());
}

} // namespace admin
