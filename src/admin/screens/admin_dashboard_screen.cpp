/*
 * Shows the administrator's landing page: greeting, system status, quick actions, counters and
 * pending registrations, drawn from three providers that may each be null. The first load, a
 * repeating tick and a pull at the top all lead to loadAll(), which asks the providers for fresh
 * data; their changed signals and the end of a refresh then lead to a new body. The body is
 * replaced whole, and m_builtFrom keeps the bytes it was drawn from so that unchanged data can
 * skip the work. m_refreshing lets one refresh run at a time and decides when the skeleton shows.
 * The app bar, floating button, pull ring and drawer live outside the body, survive its
 * replacement and are updated in place. Navigation leaves the page as signals.
 */
#include "admin/screens/admin_dashboard_screen.h"
#include "widgets/parts.h"

#include "admin/widgets/console_confirmation.h"

#include "admin/models/dashboard_rules.h"
#include "admin/models/system_display.h"
#include "admin/providers/admin_provider.h"
#include "admin/providers/notification_provider.h"
#include "admin/providers/system_provider.h"
#include "admin/widgets/console_confirmation.h"
#include "admin/widgets/quick_action_chip.h"
#include "admin/widgets/raised_card.h"
#include "admin/widgets/recent_activity_item.h"
#include "admin/widgets/skeleton_loader.h"
#include "admin/widgets/security_ui.h"
#include "admin/widgets/stat_card.h"
#include "platform/clock.h"
#include "utils/app_colors.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/busy_ring.h"
#include "widgets/dialog_presenter.h"

#include <QDataStream>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace admin {

namespace {

const QString kFamily = QStringLiteral("Vazirmatn");
// The floating button (56) with its margin (16) and a gap above it.
constexpr int kFabClearance = 56 + 16 + 16;

QString hex(QRgb rgb)
{
    return QColor::fromRgba(rgb).name();
}

// Words in a status colour: its shade that reads on the theme's card.
QString wordsHex(QRgb rgb)
{
    // The shade depends on the theme at the moment of the call and is baked into the label's own
    // style sheet. Labels coloured this way stay wrong after a theme change until the body is
    // built again, which changeEvent() arranges.
    return AppColors::textShadeOf(QColor::fromRgba(rgb), AppThemeApplier::current().brightness).name();
}

// A figure of the status card: icon over value over label.
QWidget *figure(AppIcon icon, const QString &value, const QString &caption, QRgb colour,
                const QString &name)
{
    // The box takes the given name and the value label the same name with "-value" added.
    // buildStatus() relies on that shared prefix to find the value labels again.
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *iconLabel = new QLabel;
    // The icon keeps the raw status colour, while the value below it goes through wordsHex(),
    // because text needs more contrast against the card than a symbol does.
    iconLabel->setPixmap(appIconPixmap(icon, 20, QColor::fromRgba(colour), 2.0));
    iconLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(iconLabel);
    auto *valueLabel = WidgetParts::plainLabel(value, name + QStringLiteral("-value"), false);
    valueLabel->setAlignment(Qt::AlignCenter);
    valueLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 15px;")
                                  .arg(wordsHex(colour)));
    column->addWidget(valueLabel);
    auto *captionLabel = WidgetParts::plainLabel(caption, {}, false);
    captionLabel->setAlignment(Qt::AlignCenter);
    // This name differs from the "adminFigure" prefix on purpose of the lookup in buildStatus():
    // captions are never marked stale, and one style rule colours them together.
    captionLabel->setObjectName(QStringLiteral("dashboardFigureCaption"));
    column->addWidget(captionLabel);
    return box;
}

// One quick-action tile. The route doubles as the tail of the tile's object name and as the
// argument of routeRequested(), so two tiles must not share a route if they are to be told apart
// by name.
struct QuickAction
{
    QString label;
    QString subtitle;
    QRgb colour;
    AppIcon icon;
    QString route;
};

// The list order decides the page of a tile, three to a page: entries 0 to 2 fall on page 0 and
// entries 3 to 5 on page 1. Inserting an entry shifts those after it, possibly onto the next page.
const QList<QuickAction> &quickActions()
{
    static const QList<QuickAction> actions = {
        {QStringLiteral("صرافان"), QStringLiteral("مدیریت صرافان"), 0xFF10B981, AppIcon::group,
         QStringLiteral("/admin-accountants")},
        {QStringLiteral("مشتریان"), QStringLiteral("مدیریت مشتریان"), 0xFF8B5CF6,
         AppIcon::accountCircle, QStringLiteral("/admin-clients")},
        {QStringLiteral("تنظیمات"), QStringLiteral("تنظیمات سیستم"), 0xFF1565C0, AppIcon::key,
         QStringLiteral("/admin/system-settings")},
        {QStringLiteral("پشتیبان"), QStringLiteral("مدیریت پشتیبان"), 0xFFF59E0B,
         AppIcon::cloudUpload, QStringLiteral("/admin/backup-management")},
        {QStringLiteral("وضعیت"), QStringLiteral("وضعیت سیستم"), 0xFF4CAF50, AppIcon::timer,
         QStringLiteral("/admin/system-health")},
        {QStringLiteral("امنیت"), QStringLiteral("داشبورد امنیتی"), 0xFFEF4444, AppIcon::shield,
         QStringLiteral("/admin/security-dashboard")},
        // No device tile: the device page lists the signed-in accountant's own installations
        // through the accountant's session, which an administrator does not have, so it could
        // only ever show "Unauthorized" here.
    };
    return actions;
}

} // namespace

// Holds the handle of the one tick that is pending. scheduleTick() replaces it at each round and
// the destructor resets it.
struct AdminDashboardScreen::Timer
{
    std::unique_ptr<Clock::Handle> handle;
};

AdminDashboardScreen::AdminDashboardScreen(AdminProvider *admin,
                                           NotificationProvider *notifications,
                                           SystemProvider *system, QWidget *parent)
    : Page(parent),
      m_admin(admin),
      m_notifications(notifications),
      m_system(system),
      m_timer(std::make_unique<Timer>())
{
    setObjectName(QStringLiteral("adminDashboardScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute, so the
    // page colour set in restyle() depends on it.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_appBar = new QWidget;
    m_appBar->setObjectName(QStringLiteral("adminDashboardAppBar"));
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    m_appBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 0, 8, 0);
    m_menuButton = new QPushButton;
    m_menuButton->setObjectName(QStringLiteral("adminDashboardMenu"));
    m_menuButton->setAccessibleName(QStringLiteral("منو"));
    m_menuButton->setFixedSize(40, 40);
    m_menuButton->setFlat(true);
    m_menuButton->setCursor(Qt::PointingHandCursor);
    connect(m_menuButton, &QPushButton::clicked, this, [this] { openDrawer(); });
    bar->addWidget(m_menuButton);
    auto *title = WidgetParts::plainLabel(QStringLiteral("پنل مدیریت"),
                                          QStringLiteral("adminDashboardTitle"), false);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    m_bellButton = new QPushButton;
    m_bellButton->setObjectName(QStringLiteral("adminDashboardNotifications"));
    m_bellButton->setAccessibleName(QStringLiteral("اعلان\u200Cها"));
    m_bellButton->setFixedSize(40, 40);
    m_bellButton->setFlat(true);
    m_bellButton->setCursor(Qt::PointingHandCursor);
    connect(m_bellButton, &QPushButton::clicked, this,
            [this] { Q_EMIT routeRequested(QStringLiteral("/admin-notifications")); });
    bar->addWidget(m_bellButton);
    // The badge is a child of the bell button and sits in no layout, so it can overlap the icon.
    // updateBadge() has to size and place it by hand.
    m_badge = new QLabel(m_bellButton);
    m_badge->setObjectName(QStringLiteral("adminDashboardBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->hide();
    outer->addWidget(m_appBar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("adminDashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel and mouse events over the content reach the viewport rather than the page, so the pull
    // gesture is watched there by eventFilter().
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll, 1);

    // The ring and the floating button are direct children of the page and are in no layout, so
    // they float over the scroll area. placeOverlays() gives them their positions, and replacing
    // the body leaves them alone.
    m_pullRing = new BusyRing(28, this);
    m_pullRing->setObjectName(QStringLiteral("adminDashboardPullIndicator"));
    m_pullRing->hide();

    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("adminDashboardFab"));
    m_fab->setAccessibleName(QStringLiteral("مرکز اعلان\u200Cها"));
    m_fab->setFixedSize(56, 56);
    m_fab->setCursor(Qt::PointingHandCursor);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { Q_EMIT routeRequested(QStringLiteral("/admin-notifications")); });

    // The drawer has to exist before restyle(), which looks up its avatar, and before rebuild(),
    // which fills in its name and email.
    buildDrawer();

    // A provider's signal does not rebuild on the spot but goes through m_rebuildLater. A rebuild
    // deletes the old body at once, which would be wrong in the middle of whatever code raised the
    // signal.
    const auto later = [this] { m_rebuildLater.request(); };
    if (m_admin)
        connect(m_admin, &AdminProvider::changed, this, later);
    if (m_notifications)
        connect(m_notifications, &NotificationProvider::changed, this, later);
    if (m_system)
        connect(m_system, &SystemProvider::changed, this, later);

    restyle();
    rebuild();
    scheduleTick();
    // The first load starts from the event loop, after the constructor has returned and the
    // creator has had a chance to connect to the signals. With this as the context object, the
    // call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this,
                       [this] { OwnedTask::start(this, initializeData(), "initializeData"); });
}

AdminDashboardScreen::~AdminDashboardScreen()
{
    // No tick after the screen is gone.
    m_timer->handle.reset();
}

// Margin and gap for the page's width: 349 gives 8, 350 and 399 give 12, and 400 gives 16. The
// sections read it while they are built.
int AdminDashboardScreen::spacing() const
{
    const int w = width();
    return w < 350 ? 8 : w < 400 ? 12 : 16;
}

// The skeleton stands in only while a refresh runs and there are no counters to show. Once an
// answer has been stored, later refreshes leave the old figures on screen. The first load does not
// set m_refreshing, so it shows the sections with their empty values instead.
bool AdminDashboardScreen::isShowingSkeleton() const
{
    return m_refreshing && !(m_admin && m_admin->dashboardStats());
}

bool AdminDashboardScreen::isDrawerOpen() const
{
    return m_drawer && m_drawer->isVisible();
}

// Arms a single tick which arms the next one, so the chain goes on until the handle is reset. The
// next tick is set before the refresh starts, which keeps the interval independent of how long the
// loads take. A tick that finds a refresh under way is skipped, not queued.
void AdminDashboardScreen::scheduleTick()
{
    QPointer<AdminDashboardScreen> self(this);
    m_timer->handle = Clock::instance().schedule(kRefreshMs, [self] {
        if (!self)
            return;
        self->scheduleTick();
        if (!self->m_refreshing) {
            OwnedTask::start(self, self->refreshData(), "refreshData");
        }
    });
}

// The token has to be in place before the loads, which is why they wait for the sync instead of
// running beside it. The page may be closed during that wait, so self is checked before loadAll()
// is called on it.
QCoro::Task<void> AdminDashboardScreen::initializeData()
{
    QPointer<AdminDashboardScreen> self(this);
    // The session gate in front of the page has just read the store; a second read of the
    // key store would only hold the figures back.
    if (m_admin && !m_admin->hasSession()) {
        auto sync = m_admin->syncTokenFromStorage();
        co_await sync;
    }
    if (!self)
        co_return;
    auto loads = loadAll();
    co_await loads;
}

// Asks the three providers for fresh data and finishes when the last has answered. The bool
// results are dropped, because the page reads success or failure from the providers when it
// builds. No member is touched after the first wait, so the page may be destroyed meanwhile;
// callers check for that themselves.
QCoro::Task<void> AdminDashboardScreen::loadAll()
{
    QPointer<AdminProvider> admin = m_admin;
    QPointer<NotificationProvider> notifications = m_notifications;
    QPointer<SystemProvider> system = m_system;
    // Started together; each holder keeps its own failure to itself.
    std::optional<QCoro::Task<bool>> a, b, c;
    // A QCoro task begins running when its function is called, so all three requests are under way
    // before the first co_await. The total wait is then about that of the slowest one, not the
    // sum. An empty optional stands for a provider that is not there.
    if (admin)
        a.emplace(admin->loadDashboardStats());
    if (notifications)
        b.emplace(notifications->loadSystemNotificationStats());
    if (system)
        c.emplace(system->loadSystemHealth());
    if (a)
        co_await *a;
    if (b)
        co_await *b;
    if (c)
        co_await *c;
}

// A second call while one runs returns at once, so a tick and a pull cannot overlap. The flag
// falls again only after loadAll() has come back, and the page may be gone by then, which is why
// self is tested before any member is written.
QCoro::Task<void> AdminDashboardScreen::refreshData()
{
    if (m_refreshing)
        co_return;
    QPointer<AdminDashboardScreen> self(this);
    m_refreshing = true;
    ++m_refreshCount;
    // Built once before the loads as well, because raising m_refreshing may turn the body into the
    // skeleton when no counters are held yet.
    rebuild();
    auto loads = loadAll();
    co_await loads;
    if (!self)
        co_return;
    m_refreshing = false;
    m_pullRing->hide();
    // Unconditional, unlike rebuildIfChanged(): the skeleton has to give way even if nothing
    // arrived, and the greeting is worked out afresh from the clock.
    rebuild();
}

// Starts a refresh by hand and shows the ring, which refreshData() hides when it ends. The test
// comes before the ring is shown, since a call turned away by refreshData() would leave hiding it
// to the refresh already running. The ring is shown before placeOverlays(), which lifts it above
// the floating button only when it is visible.
void AdminDashboardScreen::pulled()
{
    if (m_refreshing || isShowingSkeleton())
        return;
    m_pullRing->show();
    m_pullRing->raise();
    placeOverlays();
    OwnedTask::start(this, refreshData(), "refreshData");
}

// Handles three watched widgets: the scroll viewport for the pull, the quick-action strip for
// paging and the scrim for closing the drawer. Events on the first two are passed on after being
// looked at, so scrolling and clicks go on working.
bool AdminDashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport()) {
        const bool atTop = m_scroll->verticalScrollBar()->value() ==
                           m_scroll->verticalScrollBar()->minimum();
        switch (event->type()) {
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(event);
            // A positive vertical delta is a turn that scrolls up. At the top there is nothing
            // left to scroll, so it counts as a pull; repeated notches are absorbed by the
            // m_refreshing test in pulled().
            if (atTop && wheel->angleDelta().y() > 0)
                pulled();
            break;
        }
        case QEvent::MouseButtonPress:
            m_dragStartY = static_cast<QMouseEvent *>(event)->position().toPoint().y();
            break;
        case QEvent::MouseMove:
            if (m_dragStartY >= 0 && atTop &&
                static_cast<QMouseEvent *>(event)->position().toPoint().y() - m_dragStartY >
                    kPullDistance) {
                // Minus one means no drag is being followed. Setting it here makes one long drag
                // count as one pull, until the next press records a new start.
                m_dragStartY = -1;
                pulled();
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragStartY = -1;
            break;
        default:
            break;
        }
    } else if (watched == m_pages) {
        // A sideways drag over the strip turns its page.
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStartX = static_cast<QMouseEvent *>(event)->position().toPoint().x();
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragStartX >= 0) {
            const int dx = static_cast<QMouseEvent *>(event)->position().toPoint().x() - m_dragStartX;
            m_dragStartX = -1;
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // A drag of 40 pixels or less is taken for a click that slipped. Left to right, dx =
            // -60 gives true != false, so the page goes up by one; right to left the same drag
            // gives true != true and goes back by one. setQuickActionPage() clamps the result at
            // both ends.
            if (std::abs(dx) > 40)
                setQuickActionPage(m_page + ((dx < 0) != rtl ? 1 : -1));
        }
    } else if (watched == m_scrim && event->type() == QEvent::MouseButtonRelease) {
        closeDrawer();
        // The release is consumed here, so a tap that closes the drawer does nothing else.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the provider values that shape the page into bytes, so that two states can be compared
// without a field-by-field test. A value newly shown in the body must be added here, or a change
// to it alone will not cause a rebuild through rebuildIfChanged(). The theme, layout direction and
// clock are not part of it; changeEvent() rebuilds for the first two.
QByteArray AdminDashboardScreen::shownInputs() const
{
    QByteArray inputs;
    QDataStream out(&inputs, QIODevice::WriteOnly);
    out << isShowingSkeleton();
    if (m_admin) {
        const auto &record = m_admin->admin();
        out << (record ? record->toJsonText() : QByteArray()) << m_admin->dashboardStatsFailed();
        const auto &stats = m_admin->dashboardStats();
        // Presence is written before the fields, so having no counters differs from having
        // counters that are all zero. In the same way -1 keeps an unset suspended count apart from
        // a count of 0.
        out << stats.has_value();
        if (stats)
            out << stats->totalAccountants << stats->activeAccountants << stats->pendingAccountants
                << stats->totalClients << stats->pendingTransactions << stats->pendingAlerts
                << stats->totalDeposits << stats->totalWithdrawals
                << stats->suspendedAccountants.value_or(-1);
    }
    if (m_system) {
        const auto &health = m_system->health();
        out << health.has_value();
        if (health)
            out << health->cpuUsage << health->memoryUsage << health->diskUsage
                << health->activeConnections << health->serverStatus;
        // The loading flag counts only while it hides a failed read.
        const bool failed = m_system->healthError().has_value();
        // With no error the second value stays false whether or not a read is running. A routine
        // read that brings the same figures therefore leaves the bytes equal and costs no rebuild.
        out << failed << (failed && !m_system->isHealthLoading());
    }
    if (m_notifications)
        out << m_notifications->unreadSystemCount() << m_notifications->isUnreadKnown();
    return inputs;
}

// Drops a change notice that alters nothing shown. This spares the user a needless swap of the
// body, which would also discard the state of the widgets in it.
void AdminDashboardScreen::rebuildIfChanged()
{
    if (shownInputs() != m_builtFrom)
        rebuild();
}

// Builds a complete new body and swaps it in. The old body is deleted immediately, so this must
// not be called from inside an event or signal of a widget that belongs to the body.
void AdminDashboardScreen::rebuild()
{
    if (!m_scroll)
        return;
    // Taken before building, so the stored bytes describe the state this body starts from.
    m_builtFrom = shownInputs();
    const int position = m_scroll->verticalScrollBar()->value();
    QWidget *next = isShowingSkeleton() ? buildSkeleton() : buildSections();
    next->setObjectName(QStringLiteral("adminDashboardBody"));
    // The skeleton has no such stack, so m_pages becomes null with it and the paging code skips
    // it. The switch happens before the old body is deleted, so m_pages does not keep pointing
    // into it.
    m_pages = next->findChild<QStackedWidget *>(QStringLiteral("adminQuickActionPages"));
    if (m_pages)
        m_pages->installEventFilter(this);
    // takeWidget() hands ownership to the caller, hence the delete. On the first build it returns
    // null, which delete accepts.
    delete m_scroll->takeWidget();
    m_body = next;
    m_scroll->setWidget(next);
    // The scroll bar limits the value to its current range, so a position saved from a longer body
    // cannot run past the end of a shorter one.
    m_scroll->verticalScrollBar()->setValue(position);
    updateBadge();
    // The drawer is not part of the body, so its name and email are refreshed here instead of
    // being built anew.
    if (m_drawerName) {
        // Because one branch is a temporary, the whole expression yields a temporary copy, and
        // binding it to a const reference keeps that copy alive to the end of the block.
        const auto &record = m_admin ? m_admin->admin() : std::optional<Admin>();
        m_drawerName->setText(record ? record->fullName : QStringLiteral("مدیر"));
        const QString email = record ? record->email.value_or(QString()) : QString();
        m_drawerEmail->setText(email);
        m_drawerEmail->setVisible(!email.isEmpty());
    }
}

// Sizes and places the count over the bell. An empty text from badgeText() hides it, and a missing
// provider counts as zero unread.
void AdminDashboardScreen::updateBadge()
{
    const QString text =
        DashboardRules::badgeText(m_notifications ? m_notifications->unreadSystemCount() : 0);
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    m_badge->adjustSize();
    // The label's natural width gets 6 pixels of padding, with 18 as the least, so a single digit
    // stays round: 10 becomes 18 and 20 becomes 26. On the 40-pixel bell, a badge 26 wide starts
    // at x = 14 left to right and at 0 right to left.
    m_badge->resize(std::max(18, m_badge->width() + 6), 18);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_badge->move(rtl ? 0 : m_bellButton->width() - m_badge->width(), 0);
}

QWidget *AdminDashboardScreen::buildSections()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    const int gap = spacing();
    // Room under the last section for the floating button, so it never hides the end.
    column->setContentsMargins(gap, gap, gap, kFabClearance);
    column->setSpacing(gap);
    column->addWidget(buildWelcome());
    column->addWidget(buildStatus());
    column->addWidget(buildQuickActions());
    column->addSpacing(gap / 2);
    column->addWidget(buildStatistics());
    // buildActivity() returns null when nothing is waiting. The extra gap is added inside the
    // test, so no empty space is left behind.
    if (QWidget *activity = buildActivity()) {
        column->addSpacing(gap / 2);
        column->addWidget(activity);
    }
    column->addStretch(1);
    return body;
}

// Grey blocks in roughly the shape of the real sections, so the page does not jump much when the
// figures arrive.
QWidget *AdminDashboardScreen::buildSkeleton()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    const int gap = spacing();
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(gap);
    column->addWidget(new SkeletonLoader(-1, 120, 16));
    column->addWidget(new SkeletonLoader(-1, 100, 16));
    column->addWidget(new SkeletonLoader(100, 20, 4));
    auto *strip = new QHBoxLayout;
    strip->setSpacing(12);
    for (int i = 0; i < 3; ++i)
        strip->addWidget(new SkeletonLoader(-1, 110, 12));
    column->addLayout(strip);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // Half the width left after the two margins and the gap between columns, and at least 60 so
    // that a page not yet laid out gives usable blocks. At width 320 the gap is 8 and the cell
    // (320 - 16 - 12) / 2 = 146, a square; at 400 it is 178, and the height stops at 160.
    const int cell = std::max(60, (width() - 2 * gap - 12) / 2);
    for (int i = 0; i < 6; ++i)
        grid->addWidget(new SkeletonLoader(-1, std::min(cell, 160), 12), i / 2, i % 2);
    column->addLayout(grid);
    column->addStretch(1);
    return body;
}

QWidget *AdminDashboardScreen::buildWelcome()
{
    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminWelcomeCard"));
    auto *column = new QVBoxLayout(card);
    column->setSpacing(6);
    const auto &record = m_admin ? m_admin->admin() : std::optional<Admin>();
    // The greeting is fixed when the card is built and moves with the time of day at the next
    // rebuild. Without a record, a general title takes the place of the name.
    auto *greeting = WidgetParts::plainLabel(
        DashboardRules::greetingAt(Clock::instance().nowUtc()) + QStringLiteral("، ") +
            (record ? record->fullName : QStringLiteral("مدیر")) + QStringLiteral("! 👋"),
        QStringLiteral("adminGreeting"));
    column->addWidget(greeting);
    column->addWidget(WidgetParts::plainLabel(QStringLiteral("وضعیت کلی سیستم شما در یک نگاه"),
                                              QStringLiteral("adminWelcomeSubtitle")));
    // Said only when the health record says so, and not over one the service no longer
    // confirms (its last read failed).
    if (m_system && DashboardRules::isHealthy(m_system->health()) && !m_system->healthError()) {
        auto *badge = WidgetParts::plainLabel(QStringLiteral("● همه سیستم\u200Cها فعال"),
                                              QStringLiteral("adminAllSystemsBadge"), false);
        column->addWidget(badge, 0, Qt::AlignLeading);
    }
    return card;
}

// Four states follow from the record and the last read. A record with a good read is green or red
// by its contents; a record whose last read failed is grey and unknown; no record and no failure
// is grey and waiting; no record after a failure is red.
QWidget *AdminDashboardScreen::buildStatus()
{
    const auto health = m_system ? m_system->health() : std::optional<SystemHealthMetrics>();
    // A read under way lifts the failure for the time being, so the card then goes by the record
    // it holds, or shows the waiting state if it has none.
    const bool lastReadFailed =
        m_system && m_system->healthError() && !m_system->isHealthLoading();
    // The last read failed after an earlier answer: the service says nothing of its health now.
    // The earlier figures stay, marked stale, and the badge says "unknown", neither healthy
    // nor a fault.
    const bool unanswered = lastReadFailed && health.has_value();
    const bool healthy = !unanswered && DashboardRules::isHealthy(health);
    // Until the first health answer nothing is known: neither a fault nor a raw status shows.
    const bool waiting = !health && !lastReadFailed;
    const QRgb tone = healthy ? Colors::green : (waiting || unanswered) ? Colors::grey : Colors::red;
    auto *card = new RaisedCard;
    card->setObjectName(QStringLiteral("adminStatusCard"));
    auto *column = new QVBoxLayout(card);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::timer, 22, QColor::fromRgba(tone), devicePixelRatioF()));
    header->addWidget(icon);
    header->addWidget(WidgetParts::plainLabel(QStringLiteral("وضعیت سیستم"),
                                              QStringLiteral("adminSectionTitle"), false),
                      1);
    auto *badge = WidgetParts::plainLabel(healthy      ? QStringLiteral("سالم")
                                          : unanswered ? QStringLiteral("نامعلوم")
                                          : waiting    ? QStringLiteral("در حال بررسی")
                                                       : QStringLiteral("مشکل"),
                                          QStringLiteral("adminHealthBadge"), false);
    badge->setProperty("unknown", unanswered);
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,26);"
                                        " border-radius: 8px; padding: 2px 8px;")
                             .arg(wordsHex(tone))
                             .arg(qRed(tone))
                             .arg(qGreen(tone))
                             .arg(qBlue(tone)));
    header->addWidget(badge);
    column->addLayout(header);
    auto *row = new QHBoxLayout;
    // Grey for figures that are absent or stale, since a load colour would pass judgement on a
    // number nobody vouches for now. The flag picks the scale, because a connection count and a
    // percentage have different limits.
    const auto rgbOf = [&health, unanswered](double value, bool connections) {
        if (!health || unanswered)
            return QRgb(0xFF9CA3AF);
        return connections ? DashboardRules::connectionColor(value)
                           : DashboardRules::loadColor(value);
    };
    // The zeros merely fill the arguments when there is no record. The text helpers receive the
    // optional as well and rgbOf() tests it, so a missing record need not pass for a load of 0.
    const double cpu = health ? health->cpuUsage : 0;
    const double memory = health ? health->memoryUsage : 0;
    const double disk = health ? health->diskUsage : 0;
    const double connections = health ? double(health->activeConnections) : 0;
    row->addWidget(figure(AppIcon::timer, DashboardRules::percentText(health, cpu),
                          QStringLiteral("CPU"), rgbOf(cpu, false), QStringLiteral("adminFigureCpu")));
    row->addWidget(figure(AppIcon::archive, DashboardRules::percentText(health, memory),
                          QStringLiteral("حافظه"), rgbOf(memory, false),
                          QStringLiteral("adminFigureMemory")));
    row->addWidget(figure(AppIcon::cloudUpload, DashboardRules::percentText(health, disk),
                          QStringLiteral("دیسک"), rgbOf(disk, false), QStringLiteral("adminFigureDisk")));
    row->addWidget(figure(AppIcon::swapHoriz, DashboardRules::connectionsText(health),
                          QStringLiteral("دیتابیس"), rgbOf(connections, true),
                          QStringLiteral("adminFigureDatabase")));
    // Adding the row to the card's layout is what makes the figures children of the card. The
    // search below would find none of them if it ran earlier.
    column->addLayout(row);
    // Matches the value labels alone: the figure boxes share the prefix but are not labels, and
    // the captions have another name.
    for (QLabel *value : card->findChildren<QLabel *>()) {
        if (value->objectName().startsWith(QLatin1String("adminFigure")))
            value->setProperty("stale", unanswered);
    }
    if (unanswered) {
        auto *line = WidgetParts::plainLabel(
            QStringLiteral("سرور پاسخ نداد؛ ارقام آخرین پاسخ نشان داده می‌شوند"),
            QStringLiteral("adminHealthUnanswered"));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(wordsHex(Colors::grey)));
        column->addWidget(line);
    } else if (!healthy && !waiting && !DashboardRules::isHealthyStatus(health)) {
        // A healthy status over a figure in red: the figure says what is wrong.
        auto *line = WidgetParts::plainLabel(
            QStringLiteral("وضعیت سرور: ") +
                SystemDisplay::serverStatus(DashboardRules::statusText(health)).text,
            QStringLiteral("adminServerStatusLine"));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(wordsHex(Colors::red)));
        column->addWidget(line);
    }
    return card;
}

// Creates the strip anew at each rebuild, with arrows, pages and dots, and opens it at m_page, so
// a background refresh does not send the user back to the first page.
QWidget *AdminDashboardScreen::buildQuickActions()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(WidgetParts::plainLabel(QStringLiteral("عملیات سریع"),
                                              QStringLiteral("adminSectionTitle"), false));

    auto *stripRow = new QHBoxLayout;
    stripRow->setSpacing(4);
    m_previous = new QPushButton;
    m_previous->setObjectName(QStringLiteral("adminQuickActionsPrevious"));
    m_previous->setToolTip(QStringLiteral("قبلی"));
    m_previous->setAccessibleName(QStringLiteral("قبلی"));
    m_previous->setFlat(true);
    m_previous->setFixedWidth(28);
    connect(m_previous, &QPushButton::clicked, this, [this] { setQuickActionPage(m_page - 1); });
    m_next = new QPushButton;
    m_next->setObjectName(QStringLiteral("adminQuickActionsNext"));
    m_next->setToolTip(QStringLiteral("بعدی"));
    m_next->setAccessibleName(QStringLiteral("بعدی"));
    m_next->setFlat(true);
    m_next->setFixedWidth(28);
    connect(m_next, &QPushButton::clicked, this, [this] { setQuickActionPage(m_page + 1); });
    // The previous page lies towards the start of the reading direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_previous->setIcon(QIcon(appIconPixmap(rtl ? AppIcon::chevronRight : AppIcon::chevronLeft, 20,
                                            QColor(0xFF6B7280), devicePixelRatioF())));
    m_next->setIcon(QIcon(appIconPixmap(rtl ? AppIcon::chevronLeft : AppIcon::chevronRight, 20,
                                        QColor(0xFF6B7280), devicePixelRatioF())));

    auto *pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("adminQuickActionPages"));
    pages->setFixedHeight(130);
    const auto &actions = quickActions();
    for (int p = 0; p < kQuickActionPages; ++p) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 4, 0, 8);
        row->setSpacing(8);
        // Page 1 takes entries 3, 4 and 5. A place with no entry gets a stretch of the same weight
        // as a tile, so a page that is not full keeps its tiles at a third of the width.
        for (int i = p * 3; i < p * 3 + 3; ++i) {
            if (i >= actions.size()) {
                row->addStretch(1);
                continue;
            }
            const QuickAction action = actions.at(i);
            auto *chip = new QuickActionChip(action.icon, action.label, action.subtitle,
                                             QColor::fromRgba(action.colour), [this, action] {
                                                 Q_EMIT routeRequested(action.route);
                                             });
            chip->setObjectName(QStringLiteral("adminQuickAction-") + action.route);
            row->addWidget(chip, 1);
        }
        pages->addWidget(page);
    }
    // Set directly on the new stack, because m_pages still refers to the previous body until
    // rebuild() looks up the new one.
    pages->setCurrentIndex(m_page);
    stripRow->addWidget(m_previous);
    stripRow->addWidget(pages, 1);
    stripRow->addWidget(m_next);
    column->addLayout(stripRow);

    auto *dots = new QHBoxLayout;
    dots->addStretch(1);
    // The buttons in the list belong to the body that is about to be deleted, so they must go
    // before the new ones are added.
    m_dots.clear();
    for (int p = 0; p < kQuickActionPages; ++p) {
        auto *dot = new QPushButton;
        dot->setObjectName(QStringLiteral("adminQuickActionDot%1").arg(p));
        dot->setAccessibleName(QStringLiteral("صفحه %1").arg(p + 1));
        dot->setFixedSize(8, 8);
        dot->setCursor(Qt::PointingHandCursor);
        connect(dot, &QPushButton::clicked, this, [this, p] { setQuickActionPage(p); });
        m_dots.append(dot);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    column->addLayout(dots);
    // Called with the page unchanged, to set the arrows and dots just created; it needs m_dots to
    // be filled already.
    setQuickActionPage(m_page);
    return section;
}

// The one place where the page changes, whether by arrow, dot or drag. Callers may ask for a page
// outside the range, such as -1 from a drag on the first one, and end up on the nearest valid
// page. The arrow at either end is disabled to match.
void AdminDashboardScreen::setQuickActionPage(int page)
{
    page = std::clamp(page, 0, kQuickActionPages - 1);
    m_page = page;
    if (m_pages)
        m_pages->setCurrentIndex(page);
    if (m_previous)
        m_previous->setEnabled(page > 0);
    if (m_next)
        m_next->setEnabled(page < kQuickActionPages - 1);
    const QString primary = AppThemeApplier::current().scheme.primary.name();
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots.at(i)->setStyleSheet(QStringLiteral("border: none; border-radius: 4px; background: %1;")
                                        .arg(i == page ? primary : QStringLiteral("#E0E0E0")));
}

QWidget *AdminDashboardScreen::buildStatistics()
{
    const auto stats = m_admin ? m_admin->dashboardStats() : std::optional<DashboardStats>();
    const int unread = m_notifications ? m_notifications->unreadSystemCount() : 0;
    // Separates a real zero from a count that has not been learnt yet, which is drawn as a
    // placeholder instead of a number.
    const bool unreadKnown = m_notifications && m_notifications->isUnreadKnown();
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("adminStatistics"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    using DashboardRules::counterText;
    const QList<StatCard::Spec> cards = {
        {QStringLiteral("صرافان کل"), counterText(stats, &DashboardStats::totalAccountants), {},
         true, AppIcon::group, QColor(0xFF10B981), false},
        {QStringLiteral("صرافان فعال"), counterText(stats, &DashboardStats::activeAccountants), {},
         true, AppIcon::checkCircle, QColor(0xFF3B82F6), false},
        {QStringLiteral("مشتریان کل"), counterText(stats, &DashboardStats::totalClients), {}, true,
         AppIcon::accountCircle, QColor(0xFF8B5CF6), false},
        {QStringLiteral("تراکنش\u200Cهای معلق"),
         counterText(stats, &DashboardStats::pendingTransactions), {}, true, AppIcon::swapHoriz,
         QColor(0xFFF59E0B), false},
        {QStringLiteral("اعلان\u200Cهای سیستم"),
         unreadKnown ? QString::number(unread) : QString::fromUtf16(DashboardRules::kPlaceholder),
         unread < 1 ? QStringLiteral("بدون") : QStringLiteral("جدید"), unread == 0,
         AppIcon::notifications, QColor(unread < 1 ? 0xFF10B981 : 0xFFEF4444), false},
        {QStringLiteral("مجموع رسیدها"), DashboardRules::depositsText(stats), {}, true,
         AppIcon::cloudUpload, QColor(0xFF06B6D4), true},
    };
    // Runs parallel to the cards above, index by index. A card added, removed or moved there needs
    // the same change here and in the test on index 4 below.
    const QStringList names = {"adminStatAccountants", "adminStatActive", "adminStatClients",
                               "adminStatPending",     "adminStatNotices", "adminStatDeposits"};
    for (int i = 0; i < cards.size(); ++i) {
        auto *card = new StatCard(cards.at(i));
        card->setObjectName(names.at(i));
        // Figures of an earlier answer while the service does not answer: kept, marked stale.
        const bool stale = i != 4 && m_admin && m_admin->dashboardStatsFailed() && stats.has_value();
        securityui::markStale(card->findChild<QLabel *>(QStringLiteral("statValue")), stale);
        card->setMinimumHeight(120);
        layout->addWidget(card, i / 2, i % 2);
    }
    return grid;
}

// Returns null when there are no unread notices or no provider, and the caller has to allow for
// that. Otherwise a single row sums up the unread count and leads to the notification page.
QWidget *AdminDashboardScreen::buildActivity()
{
    const int unread = m_notifications ? m_notifications->unreadSystemCount() : 0;
    if (unread <= 0)
        return nullptr;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("adminRecentActivity"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(WidgetParts::plainLabel(QStringLiteral("فعالیت\u200Cهای اخیر"),
                                              QStringLiteral("adminSectionTitle"), false));
    auto *card = new RaisedCard;
    auto *rows = new QVBoxLayout(card);
    auto *row = new RecentActivityItem(
        AppIcon::group, QStringLiteral("ثبت\u200Cنام جدید انتظار دارد"),
        DashboardRules::countText(unread) + QStringLiteral(" صراف جدید"), QStringLiteral("هم اکنون"),
        QColor(0xFF8B5CF6),
        [this] { Q_EMIT routeRequested(QStringLiteral("/admin-notifications")); });
    row->setObjectName(QStringLiteral("adminPendingRegistrationRow"));
    rows->addWidget(row);
    column->addWidget(card);
    return section;
}

// Builds the drawer and the dimming scrim behind it, both hidden. The texts stay empty until
// rebuild() fills them, and the avatar has no picture until restyle() draws it.
void AdminDashboardScreen::buildDrawer()
{
    m_scrim = new QWidget(this);
    m_scrim->setObjectName(QStringLiteral("adminDrawerScrim"));
    m_scrim->setAttribute(Qt::WA_StyledBackground);
    m_scrim->setProperty("scrim", true);
    m_scrim->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.4);"));
    m_scrim->installEventFilter(this);
    m_scrim->hide();

    m_drawer = new QWidget(this);
    m_drawer->setObjectName(QStringLiteral("adminDrawer"));
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_drawer);
    column->setContentsMargins(16, 32, 16, 16);
    column->setSpacing(8);
    auto *avatar = new QLabel;
    avatar->setObjectName(QStringLiteral("adminDrawerAvatar"));
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    column->addWidget(avatar);
    m_drawerName = WidgetParts::plainLabel({}, QStringLiteral("adminDrawerName"));
    column->addWidget(m_drawerName);
    m_drawerEmail = WidgetParts::plainLabel({}, QStringLiteral("adminDrawerEmail"));
    column->addWidget(m_drawerEmail);
    column->addSpacing(16);
    // Appends a button to the column and returns it for connecting, so the order of the calls is
    // the order on screen.
    const auto item = [this, column](const QString &text, AppIcon icon, const QString &name,
                                     QColor colour) {
        auto *button = new QPushButton(text);
        button->setObjectName(name);
        button->setIcon(QIcon(appIconPixmap(icon, 20, colour, devicePixelRatioF())));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(button);
        return button;
    };
    connect(item(QStringLiteral("پروفایل"), AppIcon::accountCircle,
                 QStringLiteral("adminDrawerProfile"), Qt::white),
            &QPushButton::clicked, this, [this] {
                // Closed before the signal goes out, so the page is not left with its drawer open
                // when the user comes back to it.
                closeDrawer();
                Q_EMIT profileRequested();
            });
    connect(item(QStringLiteral("تنظیمات سیستم"), AppIcon::key,
                 QStringLiteral("adminDrawerSettings"), Qt::white),
            &QPushButton::clicked, this, [this] {
                closeDrawer();
                Q_EMIT routeRequested(QStringLiteral("/admin/system-settings"));
            });
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("adminDrawerDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The drawer stays open here, so a user who declines the question or whose sign-out fails is
    // back where they started.
    connect(item(QStringLiteral("خروج"), AppIcon::lockOpen, QStringLiteral("adminDrawerLogout"),
                 QColor(0xFFFF8A80)),
            &QPushButton::clicked, this, [this] { OwnedTask::start(this, logout(), "logout"); });
    column->addStretch(1);
    m_drawer->hide();
}

// The scrim is raised first and the drawer after it. In the opposite order the scrim would cover
// the drawer and take its clicks.
void AdminDashboardScreen::openDrawer()
{
    placeOverlays();
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
}

void AdminDashboardScreen::closeDrawer()
{
    m_drawer->hide();
    m_scrim->hide();
}

// Asks first, then signs out, and leaves for the login page only once the provider has finished
// without an exception. The page may disappear during either wait, so self is tested after both
// before anything of the page is used.
QCoro::Task<void> AdminDashboardScreen::logout()
{
    QPointer<AdminDashboardScreen> self(this);
    auto asked = ConsoleConfirmation::askSignOut(this);
    const bool yes = co_await asked;
    if (!self || !yes || !m_admin)
        co_return;
    QPointer<AdminProvider> admin = m_admin;
    try {
        auto leave = admin->logout();
        co_await leave;
    } catch (const std::exception &) {
        // The stored sign-in is still there: leaving now would let the next start restore it.
        if (self)
            AppMessage::queue(this, AppMessageKind::error,
                              QStringLiteral("خروج کامل نشد: اطلاعات ورود ذخیره\u200Cشده حذف نشد. "
                                             "دوباره تلاش کنید."));
        co_return;
    }
    if (self)
        Q_EMIT replaceAllRequested(QStringLiteral("/admin-login"));
}

// Positions everything that floats outside the layouts and restores its stacking. It is needed
// after a change of size or direction and before an overlay is shown.
void AdminDashboardScreen::placeOverlays()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int top = m_appBar->height();
    m_pullRing->move((width() - m_pullRing->width()) / 2, top + 8);
    // The button keeps 16 pixels from the bottom and from the trailing side: at width 400 its x is
    // 400 - 56 - 16 = 328 left to right, and 16 right to left.
    m_fab->move(rtl ? 16 : width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    securityui::raiseFloatingButton(m_fab);
    m_scrim->setGeometry(rect());
    // Leaves at least 56 pixels of scrim to tap for closing. At width 400 the drawer is 304 wide
    // and starts at x = 96 right to left; at width 320 it shrinks to 264.
    const int drawerWidth = std::min(304, width() - 56);
    m_drawer->setGeometry(rtl ? width() - drawerWidth : 0, 0, drawerWidth, height());
    if (m_pullRing->isVisible())
        m_pullRing->raise();
    // An open drawer and its scrim stay above the floating button, which a resize raised.
    if (m_drawer->isVisible()) {
        m_scrim->raise();
        m_drawer->raise();
    }
}

void AdminDashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
    updateBadge();
}

// Applies the theme's colours and returns whether anything was done, which tells changeEvent() if
// a rebuild is due. It compares brightness alone, so a palette change that keeps the theme light
// or dark ends here.
bool AdminDashboardScreen::restyle()
{
    const auto &theme = AppThemeApplier::current();
    if (m_styledDark == int(theme.isDark()))
        return false;
    // Recorded before setStyleSheet(), which can itself cause a palette change and lead back here
    // through changeEvent(). The nested call then finds the value equal and stops.
    m_styledDark = int(theme.isDark());
    const QString primary = theme.scheme.primary.name();
    const QString text = theme.scheme.onSurface.name();
    // The arguments fill the numbered places in one pass: 1 page background, 2 accent, 3 text, 4
    // font, 5 darker accent, 6 surface, 7 badge, 8 green for words. Their order at the end must
    // match these numbers, so a new colour belongs after the last.
    setStyleSheet(
        QStringLiteral(
            "#adminDashboardScreen, #adminDashboardBody { background: %1; }"
            "#adminDashboardScreen QLabel, #adminDashboardScreen QPushButton { font-family: %4; }"
            // The console's one title bar: the surface, a centred bold title, actions in the
            // accent.
            "#adminDashboardAppBar { background: %6; }"
            "#adminDashboardTitle { color: %3; font-size: 18px; font-weight: bold; }"
            "#adminDashboardMenu, #adminDashboardNotifications { border: none; background: transparent; }"
            "#adminDashboardBadge { background: %7; color: white; border-radius: 9px;"
            "  font-size: 10px; padding: 0 3px; }"
            "#adminDashboardFab { background: %2; border: none; border-radius: 28px; }"
            "#adminGreeting { color: %3; font-size: 18px; font-weight: bold; }"
            "#adminWelcomeSubtitle, #dashboardFigureCaption { color: %3; }"
            "#adminAllSystemsBadge { color: %8; background: rgba(16,185,129,26);"
            "  border-radius: 8px; padding: 2px 8px; }"
            "#adminSectionTitle { color: %3; font-size: 16px; font-weight: bold; }"
            "#adminDrawer { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2,"
            "  stop:1 %5); }"
            "#adminDrawer QLabel { color: white; }"
            "#adminDrawerEmail { color: rgba(255,255,255,0.75); }"
            "#adminDrawerName { font-size: 17px; font-weight: bold; }"
            "#adminDrawerAvatar { background: white; border-radius: 32px; }"
            // "left" is the start side: style sheets mirror it right to left.
            "#adminDrawer QPushButton { color: white; border: none; text-align: left;"
            "  padding: 10px 4px; font-size: 15px; }"
            // More specific than the rule above, or the sign-out's text would stay white.
            "#adminDrawer QPushButton#adminDrawerLogout { color: #FF8A80; font-weight: 600; }"
            "#adminDrawerDivider { background: rgba(255,255,255,0.3); }")
            .arg(theme.scaffoldBackground.name(), primary, text, kFamily,
                 theme.scheme.primary.darker(160).name(), theme.scheme.surface.name(),
                 AppColors::badgeFill().name(), wordsHex(0xFF10B981)));
    // The icons are pixmaps painted in a fixed colour that the style sheet cannot alter, so they
    // have to be drawn again for the new theme.
    m_menuButton->setIcon(QIcon(appIconPixmap(AppIcon::moreHoriz, 24, theme.scheme.primary, devicePixelRatioF())));
    m_bellButton->setIcon(
        QIcon(appIconPixmap(AppIcon::notifications, 24, theme.scheme.primary, devicePixelRatioF())));
    m_fab->setIcon(QIcon(appIconPixmap(AppIcon::notifications, 26, Qt::white, devicePixelRatioF())));
    m_fab->setIconSize(QSize(26, 26));
    if (auto *avatar = m_drawer->findChild<QLabel *>(QStringLiteral("adminDrawerAvatar")))
        avatar->setPixmap(appIconPixmap(AppIcon::accountCircle, 40, theme.scheme.primary,
                                        devicePixelRatioF()));
    return true;
}

void AdminDashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can arrive while the constructor is still at work. The drawer is the last part
    // it builds, so its presence means the others that restyle() and rebuild() use are there.
    if (!m_drawer)
        return;
    // The page's own style sheet changes its palette when it is first shown: only a change of
    // the theme is worth building the page again.
    if (event->type() == QEvent::PaletteChange && restyle()) {
        // Not now: a theme change reaches here while the application still walks its widgets,
        // and the rebuild deletes the old body.
        QPointer<AdminDashboardScreen> self(this);
        // By the time this runs the page may have been closed, so both the context object and the
        // guarded pointer stand between the call and a deleted page.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->rebuild();
        });
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // Arrow icons and the badge's side are chosen at build time and do not mirror by
        // themselves. The floating button and the drawer change sides in placeOverlays().
        rebuild();
        placeOverlays();
    }
}

} // namespace admin
