/*
 * Drives the admin console's notification page, where two tabs share one card list: system notices
 * on tab 0, announcements with filters on tab 1. Choices are stored in m_tab and the filter
 * fields, then refreshCurrentTab() asks the NotificationProvider for data. followListLoad() notes
 * in m_loadFailed whether a list came, and rebuild() draws the page from these fields and the
 * provider. An announcement load asked for while the provider is busy waits in m_generalPending
 * until rebuild() starts it. Sheets and dialogs are awaited in coroutines, which check through
 * QPointer that the page still exists.
 */
#include "admin/screens/notifications_center_screen.h"

#include "admin/models/console_failure_text.h"
#include "admin/models/dashboard_rules.h"
#include "admin/models/admin_readers.h"
#include "admin/models/announcement_rules.h"
#include "admin/providers/notification_provider.h"
#include "admin/widgets/create_notification_dialog.h"
#include "admin/widgets/management_ui.h"
#include "admin/widgets/notification_card.h"
#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "utils/bidi_text.h"
#include "utils/owned_task.h"
#include "widgets/app_icons.h"
#include "widgets/bottom_sheet.h"
#include "widgets/dashboard_icons.h"
#include "widgets/dialog_presenter.h"
#include "widgets/toggle_switch.h"
#include "widgets/load_error_view.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace admin {

using namespace securityui;
using namespace managementui;
namespace rules = AnnouncementRules;

namespace {

// Makes the wrapping, centred texts of the empty views. The small minimum width lets a label
// shrink and wrap on a narrow page instead of holding the page at the width of its text.
QLabel *centred(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(40);
    return label;
}

// Makes a button for the foot of a sheet, filled or outlined. With the horizontal policy Ignored,
// the text has no say in the width, so buttons added with the same stretch get equal shares: two
// of them in 310 pixels with a spacing of 10 are 150 wide each.
QPushButton *sheetButton(const QString &name, const QString &text, const QColor &colour, bool filled,
                         QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumWidth(40);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                                  " border-radius: 10px; padding: 10px; font-family: Vazirmatn; }")
                                       .arg(colour.name())
                                 : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                                  " border-radius: 10px; padding: 10px; font-family: Vazirmatn; }")
                                       .arg(colour.name()));
    return button;
}

// One colour is enough for a chip: text and border take it in full, and the ground takes it at a
// tenth of its strength.
QLabel *chipLabel(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(QStringLiteral("typeChip"));
    chip->setStyleSheet(QStringLiteral("#typeChip { color: %1; background: %2; border: 1px solid %1;"
                                       " border-radius: 10px; padding: 3px 10px; font-family: Vazirmatn; font-size: 12px; }")
                            .arg(colour.name(), rgba(colour, 0.1)));
    return chip;
}

} // namespace

// Adds the parts in the order they stand in the column: tiles, tab strip, filter bar, body. The
// bell goes into the bar, and the add button is a direct child of the page so that it can float.
// Parts that belong to one tab alone are built here all the same; rebuild() shows and hides them.
NotificationsCenterScreen::NotificationsCenterScreen(NotificationProvider *provider, QWidget *parent)
    : ConsoleListPage(QStringLiteral("notificationsCenterScreen"), QStringLiteral("مرکز اعلان\u200Cها"),
                      QString(), parent),
      m_provider(provider)
{
    QWidget *content = this->content();
    QVBoxLayout *column = contentColumn();
    buildBell();

    column->addWidget(buildTiles());
    column->addWidget(buildTabStrip());

    m_filterBar = buildFilterBar();
    column->addWidget(m_filterBar);

    // Each tab has an empty view of its own, since the texts differ and the announcements' view
    // also offers a create button. The two sit in a small stack, m_empties, which fills the single
    // place the body stack has for an empty view.
    m_systemEmpty = new QWidget(this);
    m_systemEmpty->setObjectName(QStringLiteral("systemEmpty"));
    auto *systemColumn = new QVBoxLayout(m_systemEmpty);
    systemColumn->setContentsMargins(24, 16, 24, 16);
    systemColumn->addStretch();
    auto *systemIcon = new QLabel(m_systemEmpty);
    systemIcon->setObjectName(QStringLiteral("systemEmptyIcon"));
    systemColumn->addWidget(systemIcon, 0, Qt::AlignHCenter);
    systemColumn->addWidget(centred(QStringLiteral("emptyHeading"), QStringLiteral("هیچ اعلان سیستمی وجود ندارد"),
                                    m_systemEmpty));
    systemColumn->addWidget(centred(QStringLiteral("emptyText"),
                                    QStringLiteral("اعلان\u200Cهای سیستم مانند ثبت\u200Cنام\u200Cهای جدید در اینجا "
                                                   "نمایش داده می\u200Cشوند"),
                                    m_systemEmpty));
    systemColumn->addStretch();

    m_generalEmpty = new QWidget(this);
    m_generalEmpty->setObjectName(QStringLiteral("generalEmpty"));
    auto *generalColumn = new QVBoxLayout(m_generalEmpty);
    generalColumn->setContentsMargins(24, 16, 24, 16);
    generalColumn->addStretch();
    auto *generalIcon = new QLabel(m_generalEmpty);
    generalIcon->setObjectName(QStringLiteral("generalEmptyIcon"));
    generalColumn->addWidget(generalIcon, 0, Qt::AlignHCenter);
    generalColumn->addWidget(centred(QStringLiteral("emptyHeading"), QStringLiteral("اعلانی یافت نشد"), m_generalEmpty));
    generalColumn->addWidget(centred(QStringLiteral("emptyText"), QStringLiteral("هنوز هیچ اعلانی ایجاد نکرده\u200Cاید"),
                                     m_generalEmpty));
    auto *first = new QPushButton(QStringLiteral("ایجاد اولین اعلان"), m_generalEmpty);
    first->setObjectName(QStringLiteral("createFirstButton"));
    first->setCursor(Qt::PointingHandCursor);
    connect(first, &QPushButton::clicked, this, [this] { showCreateNotificationDialog(); });
    generalColumn->addSpacing(8);
    generalColumn->addWidget(first, 0, Qt::AlignHCenter);
    generalColumn->addStretch();
    auto *empties = new QWidget(content);
    m_empties = new QStackedLayout(empties);
    m_empties->addWidget(m_systemEmpty);
    m_empties->addWidget(m_generalEmpty);

    m_list = new cardlist::CardListView(this);
    m_list->setObjectName(QStringLiteral("noticeList"));
    m_systemModel = makeSystemNoticeCardModel(this);
    m_generalModel = makeAnnouncementCardModel(this);
    // One view serves both tabs by changing its model. It starts with the system notices, the tab
    // that firstLoad() tells the provider to open.
    m_list->setCardModel(m_systemModel);
    // A row number means nothing without its model, so the handler first asks which model the view
    // holds and takes the record from that one.
    connect(m_list, &cardlist::CardListView::cardActivated, this, [this](int row) {
        if (m_list->cardModel() == m_systemModel)
            OwnedTask::start(this, showSystemNotificationDetails(m_systemModel->recordAt(row)),
                             "showSystemNotificationDetails");
        else
            OwnedTask::start(this, showNotificationDetails(m_generalModel->recordAt(row)),
                             "showNotificationDetails");
    });
    // Send, edit and delete apply to announcements alone, so an action from the system list stops
    // at the first check. The record is copied, because the work started here goes on while the
    // list may be replaced.
    connect(m_list, &cardlist::CardListView::actionTriggered, this, [this](int row, const QString &key) {
        if (m_list->cardModel() != m_generalModel)
            return;
        const AppNotification n = m_generalModel->recordAt(row);
        if (key == QLatin1String("sendButton"))
            OwnedTask::start(this, sendNotification(n.id), "sendNotification");
        else if (key == QLatin1String("editButton"))
            showCreateNotificationDialog(n);
        else if (key == QLatin1String("deleteButton"))
            OwnedTask::start(this, deleteNotification(n), "deleteNotification");
    });
    // Room under the last card for the floating button.
    addLoadMoreRow(m_list, 72, false, true);
    m_pull = new PullToRefresh(m_list);
    connect(m_pull, &PullToRefresh::pulled, this,
            [this] { OwnedTask::start(this, pullToRefresh(), "pullToRefresh"); });
    // A service that did not answer, never taken for an empty list.
    m_body = addBody(m_list, empties, QStringLiteral("noticesLoadError"), content, column);
    // The error view is the third page of the body, after the list and the empty views. The cast
    // is not checked at run time, so a change to the page order has to be followed here.
    static_cast<LoadErrorView *>(m_body->widget(2))
        ->setTexts(QStringLiteral("دریافت اعلان‌ها ممکن نشد؛ اتصال به سرور را بررسی کنید"),
                   QStringLiteral("تلاش مجدد"));
    addFirstLoadState(m_body, content);

    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setAccessibleName(QStringLiteral("ایجاد اعلان جدید"));
    m_addButton->setToolTip(m_addButton->accessibleName());
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFixedSize(56, 56);
    m_addButton->setIcon(QIcon(appIconPixmap(AppIcon::add, 26, Qt::white, devicePixelRatioF())));
    m_addButton->setIconSize(QSize(26, 26));
    m_addButton->setStyleSheet(QStringLiteral("#addButton { background: %1; border: none; border-radius: 16px; }")
                                   .arg(kNavy.name()));
    connect(m_addButton, &QPushButton::clicked, this, [this] { showCreateNotificationDialog(); });

    // rebuild() uses the tiles, tabs, chips, models and body without checking that they exist, so
    // they are all built before the page starts to follow the provider. The closing rebuild()
    // gives the page its first state, with the parts of the other tab hidden.
    watch(m_provider.data());
    finishSetup();
    rebuild();
}

// Each tile gets a stretch of 1 and ignores its own width hint, so the three stay equally wide
// whatever their texts are. rebuild() and restyle() find the tiles by these object names and use
// the result unchecked, so a name changed here must change there too.
QWidget *NotificationsCenterScreen::buildTiles()
{
    const qreal dpr = devicePixelRatioF();
    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("figureTiles"));
    auto *tiles = new QHBoxLayout(m_tiles);
    tiles->setContentsMargins(12, 10, 12, 10);
    tiles->setSpacing(8);
    tiles->addWidget(tile(QStringLiteral("tileSystem"), QStringLiteral("اعلان\u200Cهای سیستم"),
                          QStringLiteral("خوانده نشده"), rules::kViolet,
                          appIconPixmap(AppIcon::restart, 20, rules::kViolet, dpr)),
                     1);
    tiles->addWidget(tile(QStringLiteral("tileGeneral"), QStringLiteral("اعلان\u200Cهای عمومی"),
                          QStringLiteral("کل اعلان\u200Cها"), rules::kBlue,
                          dashboardIconPixmap(DashboardIcon::bell, 20, rules::kBlue, dpr)),
                     1);
    tiles->addWidget(tile(QStringLiteral("tileActive"), QStringLiteral("فعال"), QStringLiteral("در حال حاضر"),
                          rules::kGreen, appIconPixmap(AppIcon::notifications, 20, rules::kGreen, dpr)),
                     1);
    return m_tiles;
}

// The tabs are two checkable buttons with no button group to keep them exclusive: rebuild() sets
// both checks from m_tab. The white icons are a first filling that restyle() replaces with one
// pixmap for each state.
QWidget *NotificationsCenterScreen::buildTabStrip()
{
    const qreal dpr = devicePixelRatioF();
    m_tabStrip = new QWidget(this);
    m_tabStrip->setObjectName(QStringLiteral("tabStrip"));
    m_tabStrip->setAttribute(Qt::WA_StyledBackground);
    auto *tabs = new QHBoxLayout(m_tabStrip);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    m_systemTab = new QToolButton(m_tabStrip);
    m_systemTab->setText(QStringLiteral("اعلان\u200Cهای سیستم"));
    m_systemTab->setObjectName(QStringLiteral("systemTab"));
    m_systemTab->setIcon(QIcon(appIconPixmap(AppIcon::restart, 18, Qt::white, dpr)));
    m_generalTab = new QToolButton(m_tabStrip);
    m_generalTab->setText(QStringLiteral("اعلان\u200Cهای عمومی"));
    m_generalTab->setObjectName(QStringLiteral("generalTab"));
    m_generalTab->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::bell, 18, Qt::white, dpr)));
    for (QToolButton *tab : {m_systemTab, m_generalTab}) {
        tab->setCheckable(true);
        tab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tab->setIconSize(QSize(18, 18));
        tab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        tab->setMinimumWidth(60);
        tab->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(tab, 1);
    }
    connect(m_systemTab, &QToolButton::clicked, this, [this] { selectTab(0); });
    connect(m_generalTab, &QToolButton::clicked, this, [this] { selectTab(1); });
    return m_tabStrip;
}

// The badge is a child of the bell and so hides together with it. No layout holds it; rebuild()
// sizes and places it on each run.
void NotificationsCenterScreen::buildBell()
{
    // The bar's bell: shown with unread system notices, it opens their tab.
    m_bell = new QPushButton(this);
    m_bell->setObjectName(QStringLiteral("bellButton"));
    m_bell->setAccessibleName(QStringLiteral("اعلان\u200Cهای سیستم"));
    m_bell->setFlat(true);
    m_bell->setIconSize(QSize(24, 24));
    m_bell->setFixedSize(44, 40);
    m_bellBadge = new QLabel(m_bell);
    m_bellBadge->setObjectName(QStringLiteral("bellBadge"));
    m_bellBadge->setAlignment(Qt::AlignCenter);
    m_bellBadge->setStyleSheet(QStringLiteral("#bellBadge { background: %1; color: white; border-radius: 8px;"
                                              " font-family: Vazirmatn; font-size: 10px; font-weight: 700; padding: 0 3px; }")
                                   .arg(AppColors::badgeFill().name()));
    connect(m_bell, &QPushButton::clicked, this, [this] { selectTab(0); });
    bar()->addOwnAction(m_bell);
}

// Builds one figure tile, with icon and value on top and title and caption below. The colour is
// kept as a property of the box so that restyle() can derive the border and the text shade from
// it. The value label has the same name in each tile, so it has to be looked up inside its tile
// and not across the page.
QWidget *NotificationsCenterScreen::tile(const QString &name, const QString &title, const QString &caption,
                                         const QColor &colour, const QPixmap &icon)
{
    auto *box = new QWidget(this);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setProperty("colour", colour.name());
    box->setMinimumWidth(60);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *mark = new QLabel(box);
    mark->setObjectName(QStringLiteral("tileIcon"));
    mark->setPixmap(icon);
    mark->setFixedSize(32, 32);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("#tileIcon { background: %1; border-radius: 8px; }").arg(rgba(colour, 0.1)));
    top->addWidget(mark);
    auto *value = new ElidedLabel(1, box);
    value->setObjectName(QStringLiteral("tileValue"));
    value->setFullText(QString::fromUtf16(DashboardRules::kPlaceholder));
    top->addWidget(value, 1);
    column->addLayout(top);
    auto *titleLabel = new ElidedLabel(1, box);
    titleLabel->setObjectName(QStringLiteral("tileTitle"));
    titleLabel->setFullText(title);
    column->addWidget(titleLabel);
    auto *captionLabel = new ElidedLabel(1, box);
    captionLabel->setObjectName(QStringLiteral("tileCaption"));
    captionLabel->setFullText(caption);
    column->addWidget(captionLabel);
    return box;
}

// Builds two rows of chips and the active-only switch. A click on a chip stores its value through
// a setter, and rebuild() marks the chip whose value equals the stored filter. That is what keeps
// one chip marked in each row, as the chips know nothing of each other.
QWidget *NotificationsCenterScreen::buildFilterBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filterBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    // Fills one row and appends its chips to the list that rebuild() and restyle() go through. The
    // setter comes in as a member pointer, which lets both rows share this code.
    auto addRow = [&](const QString &captionText, const QList<std::tuple<QString, QString, QColor>> &chips,
                      QList<ChoiceChip *> &list, void (NotificationsCenterScreen::*set)(const QString &)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *caption = new QLabel(captionText, bar);
        caption->setProperty("role", QStringLiteral("caption"));
        row->addWidget(caption);
        auto *scroller = new SideScroller(bar);
        for (const auto &[label, value, colour] : chips) {
            auto *chip = new ChoiceChip(label, value, colour, scroller->widget());
            chip->setObjectName(QStringLiteral("chip_") + value);
            // The index is the number of chips already added, so 0, 1 and 2 in turn. The chips
            // keep the order of the list and stay ahead of anything else the scroller's row holds.
            scroller->row()->insertWidget(int(list.size()), chip);
            list.append(chip);
            // The click handler outlives this loop, so it takes its own copies of the value and
            // the setter. The outer lambda may hold references because it runs only inside this
            // method.
            const QString v = value;
            connect(chip, &QPushButton::clicked, this, [this, set, v] { (this->*set)(v); });
        }
        row->addWidget(scroller, 1);
        column->addLayout(row);
    };
    addRow(QStringLiteral("نوع:"),
           {{QStringLiteral("همه"), QStringLiteral("all"), kNavy},
            {QStringLiteral("اعلان"), QStringLiteral("announcement"), rules::kBlue},
            {QStringLiteral("تبلیغاتی"), QStringLiteral("promotional"), rules::kViolet}},
           m_typeChips, &NotificationsCenterScreen::setTypeFilter);
    addRow(QStringLiteral("مخاطب:"),
           {{QStringLiteral("همه"), QStringLiteral("all"), kNavy},
            {QStringLiteral("صرافان"), QStringLiteral("accountants"), kNavy},
            {QStringLiteral("مشتریان"), QStringLiteral("clients"), kNavy}},
           m_audienceChips, &NotificationsCenterScreen::setAudienceFilter);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("فقط فعال:"), bar);
    caption->setProperty("role", QStringLiteral("caption"));
    row->addWidget(caption);
    row->addStretch();
    m_activeSwitch = new ToggleSwitch(bar, ToggleSwitch::Look::marked);
    m_activeSwitch->setObjectName(QStringLiteral("activeOnlySwitch"));
    m_activeSwitch->setCheckable(true);
    m_activeSwitch->setAccessibleName(QStringLiteral("فقط فعال"));
    // clicked is sent for the user's taps but not for setChecked(), so rebuild() can set the
    // switch without starting another load.
    connect(m_activeSwitch, &QAbstractButton::clicked, this, [this](bool on) { setActiveOnly(on); });
    row->addWidget(m_activeSwitch);
    column->addLayout(row);
    return bar;
}

// Opens the system tab and asks for both lists and both sets of figures. A QCoro task starts
// running when it is created, so the four requests do not wait for one another; the awaits only
// hold this method until all have ended. Only the system list goes through followListLoad(), so
// only its result can set m_loadFailed here.
QCoro::Task<void> NotificationsCenterScreen::firstLoad()
{
    QPointer<NotificationsCenterScreen> self(this);
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    provider->setActiveTab(0);
    // Asked together in this order: the general list finds the system load running and
    // loads nothing; it comes when its tab is chosen.
    auto system = followListLoad(provider->loadSystemNotifications(), false);
    auto general = provider->loadGeneralNotifications();
    auto systemStats = provider->loadSystemNotificationStats();
    auto generalStats = provider->loadGeneralNotificationStats();
    co_await system;
    co_await general;
    co_await systemStats;
    co_await generalStats;
}

// Changes the tab, tells the provider and loads the chosen list again, even if it was loaded
// before. rebuild() follows at once, so the tab marks, the filter bar and the model change without
// waiting for the answer.
void NotificationsCenterScreen::selectTab(int index)
{
    // A click on the open tab has already flipped its check mark, as the buttons are checkable.
    // rebuild() puts the mark back; without it the open tab would look unselected. No load is
    // started.
    if (index == m_tab) {
        rebuild();
        return;
    }
    m_tab = index;
    // Going to the system tab gives up a queued announcement load. rebuild() starts a queued load
    // on tab 1 alone, so a flag left set would stay set here and keep the refresh ring turning.
    if (m_tab == 0)
        m_generalPending = false;
    if (m_provider)
        m_provider->setActiveTab(index);
    // The tabs share one view, so the scroll position of the list just left would otherwise carry
    // over to the new one.
    m_list->verticalScrollBar()->setValue(0);
    OwnedTask::start(this, refreshCurrentTab(), "refreshCurrentTab");
    rebuild();
}

// The choice is stored before the load is started, because startGeneralLoad() reads the field and
// gets no argument. rebuild() then marks the new chip without waiting for the answer.
void NotificationsCenterScreen::setTypeFilter(const QString &value)
{
    m_typeFilter = value;
    OwnedTask::start(this, refreshCurrentTab(), "refreshCurrentTab");
    rebuild();
}

void NotificationsCenterScreen::setAudienceFilter(const QString &value)
{
    m_audienceFilter = value;
    OwnedTask::start(this, refreshCurrentTab(), "refreshCurrentTab");
    rebuild();
}

void NotificationsCenterScreen::setActiveOnly(bool on)
{
    m_activeOnly = on;
    m_activeSwitch->setChecked(on);
    OwnedTask::start(this, refreshCurrentTab(), "refreshCurrentTab");
    rebuild();
}

// Asks for the first page of announcements with the filters as they stand, or queues the request
// while the provider is busy. If the user picks promotional and then clients during a running
// load, both calls only set m_generalPending, and when the provider is idle rebuild() starts one
// load with both choices.
void NotificationsCenterScreen::startGeneralLoad()
{
    if (!m_provider)
        return;
    // The holder drops a list load asked for while one runs: ask again once it ends, so the
    // list always matches the chips.
    if (m_provider->isLoading()) {
        m_generalPending = true;
        return;
    }
    m_generalPending = false;
    // The chip value "all" means no filter and is passed as a default QString(), while a value
    // such as "promotional" is passed as it is. The 1 asks for the first page, so a change of
    // filter starts the list from the top.
    OwnedTask::start(this,
                     followListLoad(m_provider->loadGeneralNotifications(
                                        1, m_typeFilter == QLatin1String("all") ? QString() : m_typeFilter,
                                        m_audienceFilter == QLatin1String("all") ? QString()
                                                                                  : m_audienceFilter,
                                        m_activeOnly),
                                    false),
                     "loadGeneralNotifications");
}

// Waits for a list load, notes whether it was answered and draws the page again. The flag is set
// before rebuild(), since the choice of the body's page and the stale mark of the figures depend
// on it. Both tabs share the flag, so it speaks of the list load that ended last.
QCoro::Task<void> NotificationsCenterScreen::followListLoad(QCoro::Task<bool> load, bool dropped)
{
    QPointer<NotificationsCenterScreen> self(this);
    const bool answered = co_await std::move(load);
    if (!self || dropped)
        co_return;
    m_loadFailed = !answered;
    rebuild();
}

// Loads the open tab's list and figures. On the system tab it ends when both are in. On the other
// tab it ends with the figures alone, because startGeneralLoad() runs the list as a task of its
// own or queues it. A caller that needs to know about that list has to look at isLoading() and
// m_generalPending.
QCoro::Task<void> NotificationsCenterScreen::refreshCurrentTab()
{
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    if (m_tab == 0) {
        auto list = followListLoad(provider->loadSystemNotifications(), false);
        auto stats = provider->loadSystemNotificationStats();
        co_await list;
        co_await stats;
        co_return;
    }
    startGeneralLoad();
    auto stats = provider->loadGeneralNotificationStats();
    co_await stats;
}

// The ring can be taken away in two places, here and in rebuild(), because refreshCurrentTab() may
// end before the announcement list has come.
QCoro::Task<void> NotificationsCenterScreen::pullToRefresh()
{
    QPointer<NotificationsCenterScreen> self(this);
    m_pull->setRefreshing(true);
    auto reload = refreshCurrentTab();
    co_await reload;
    if (!self)
        co_return;
    // A queued general load still to answer keeps the ring (rebuild takes it away).
    if (!(m_provider && (m_provider->isLoading() || m_generalPending)))
        m_pull->setRefreshing(false);
}

// Asks for more of the open tab's list. For announcements it repeats the filters of the first
// load, since entries fetched under other filters would not continue the list on screen.
void NotificationsCenterScreen::loadMoreNotifications()
{
    if (!m_provider)
        return;
    if (m_tab == 0) {
        OwnedTask::start(this, m_provider->loadMoreNotifications(), "loadMoreNotifications");
        return;
    }
    OwnedTask::start(this,
                     m_provider->loadMoreNotifications(
                         m_typeFilter == QLatin1String("all") ? QString() : m_typeFilter,
                         m_audienceFilter == QLatin1String("all") ? QString() : m_audienceFilter,
                         m_activeOnly),
                     "loadMoreNotifications");
}

// Sends one announcement and tells the outcome in a message bar. The id is taken by value, so it
// stays valid for the whole request even if the card it came from is replaced meanwhile.
QCoro::Task<void> NotificationsCenterScreen::sendNotification(QString id)
{
    QPointer<NotificationsCenterScreen> self(this);
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto send = provider->sendNotification(id);
    const bool ok = co_await send;
    if (!self || !provider)
        co_return;
    if (ok) {
        showBar(this, QStringLiteral("اعلان با موفقیت ارسال شد"), AppMessageKind::success);
        co_return;
    }
    const auto &error = provider->error();
    showBar(this, consoleFailureText(error, QStringLiteral("خطا در ارسال اعلان")),
            AppMessageKind::error);
}

// Asks for confirmation before it deletes: an answer other than QDialog::Accepted ends the method
// without a request. The announcement is taken by value because its id is used after the dialog
// has closed.
QCoro::Task<void> NotificationsCenterScreen::deleteNotification(AppNotification notification)
{
    QPointer<NotificationsCenterScreen> self(this);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("deleteConfirmDialog"));
    dialog->setLayoutDirection(layoutDirection());
    const Tones t = tones();
    dialog->setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { font-family: Vazirmatn; color: %2; }"
                                         "#deleteTitle { font-weight: 700; font-size: 17px; }"
                                         "#cancelDelete { color: %3; border: none; background: transparent;"
                                         " padding: 8px 12px; font-family: Vazirmatn; }"
                                         "#confirmDelete { color: #EF4444; border: none; background: transparent;"
                                         " padding: 8px 12px; font-family: Vazirmatn; font-weight: 700; }")
                              .arg(t.surface.name(), t.text.name(), t.muted.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(QStringLiteral("حذف اعلان"), dialog);
    title->setObjectName(QStringLiteral("deleteTitle"));
    column->addWidget(title);
    // A title may run in the other direction than the sentence around it. Isolating it keeps the
    // quotation marks and the rest of the question in place.
    auto *text = new QLabel(QStringLiteral("آیا مطمئن هستید که می\u200Cخواهید اعلان \"") + BidiText::isolated(notification.title) +
                                QStringLiteral("\" را حذف کنید؟"),
                            dialog);
    text->setObjectName(QStringLiteral("deleteText"));
    text->setWordWrap(true);
    column->addWidget(text);
    addAnswerButtons(column, dialog, QStringLiteral("cancelDelete"), QStringLiteral("confirmDelete"), QStringLiteral("حذف"));
    dialog->setMinimumWidth(std::min(400, std::max(260, width() - 32)));
    auto present = presentAndDispose(dialog);
    const int answer = co_await present;
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The provider is read once the dialog has closed, as it may have gone while the question was
    // open.
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto remove = provider->deleteNotification(notification.id);
    const bool ok = co_await remove;
    if (!self || !provider)
        co_return;
    if (ok) {
        showBar(this, QStringLiteral("اعلان با موفقیت حذف شد"), AppMessageKind::success);
        co_return;
    }
    const auto &error = provider->error();
    showBar(this, consoleFailureText(error, QStringLiteral("خطا در حذف اعلان")),
            AppMessageKind::error);
}

// Called with no announcement to create one and with an announcement to edit it. The callback
// handed to the dialog may run when the page is gone, so it works through self and not through
// this.
void NotificationsCenterScreen::showCreateNotificationDialog(std::optional<AppNotification> notification)
{
    QPointer<NotificationsCenterScreen> self(this);
    auto *dialog = new CreateNotificationDialog(m_provider, std::move(notification), [self] {
        if (!self)
            return;
        OwnedTask::start(self, self->refreshCurrentTab(), "refreshCurrentTab");
        if (self->m_provider) {
            // refreshCurrentTab() asks for these figures on tab 1 alone; this request brings them
            // up to date whichever tab is open.
            OwnedTask::start(self, self->m_provider->loadGeneralNotificationStats(),
                             "loadGeneralNotificationStats");
        }
    }, this);
    OwnedTask::start(this, presentAndDispose(dialog), "present");
}

// Shows one announcement in a bottom sheet and waits for it to close. The buttons do not act while
// the sheet is open: each leaves its action in after and accepts the sheet, and the action runs at
// the end. So the edit dialog opens once the sheet has closed, not on top of it.
QCoro::Task<void> NotificationsCenterScreen::showNotificationDetails(AppNotification n)
{
    QPointer<NotificationsCenterScreen> self(this);
    const bool compact = this->compact();
    const Tones t = tones();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("announcementDetailsSheet"));
    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    const int pad = sized(compact, 20, 14);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(6);
    column->addWidget(sheetHeader(QStringLiteral("جزئیات اعلان"), sheet, compact));
    column->addWidget(chipLabel(rules::typeLabel(n.type), rules::typeColour(n.type), body), 0, Qt::AlignLeading);
    auto *title = new QLabel(n.title, body);
    title->setObjectName(QStringLiteral("detailTitleValue"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 17, 15)));
    column->addWidget(title);
    auto *message = new QLabel(n.message, body);
    message->setObjectName(QStringLiteral("detailMessageValue"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                               .arg(t.body.name(QColor::HexArgb))
                               .arg(sized(compact, 14, 13)));
    column->addWidget(message);
    auto row = [&](const char *name, const QString &label, const QString &value) {
        column->addWidget(infoRow(QLatin1String(name), label, value, 80, compact, body));
    };
    row("rowAudience", QStringLiteral("مخاطب"), rules::audienceLabel(n.targetAudience));
    row("rowStatus", QStringLiteral("وضعیت"), n.isActive ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
    row("rowCreated", QStringLiteral("تاریخ ایجاد"), n.formattedDate());
    // The schedule is optional and has to be tested before it is read; an announcement without one
    // has no such row.
    if (n.scheduledFor)
        row("rowSchedule", QStringLiteral("زمان\u200Cبندی"), formatDate(*n.scheduledFor, DatePattern::DateTime));
    row("rowSent", QStringLiteral("ارسال شده"), QString::number(n.sentCount) + QStringLiteral(" کاربر"));
    row("rowRead", QStringLiteral("مطالعه شده"), QString::number(n.readCount) + QStringLiteral(" کاربر"));
    row("rowRate", QStringLiteral("نرخ مطالعه"), rules::readRate(n.sentCount, n.readCount) + QStringLiteral("%"));

    // The click handlers hold this by reference. That works because it lives in the coroutine's
    // frame, which stays in place while the sheet is awaited. It must be declared before the
    // handlers and called after the wait.
    std::function<void()> after;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The send button is offered only where the announcement rules allow it. Without it the edit
    // button is alone in the row and takes the full width.
    if (rules::offersSend(n)) {
        auto *send = sheetButton(QStringLiteral("sheetSendButton"), QStringLiteral("ارسال اعلان"), rules::kGreen, true, body);
        const QString id = n.id;
        connect(send, &QPushButton::clicked, sheet, [&after, sheet, self, id] {
            after = [self, id] {
                if (!self)
                    return;
                OwnedTask::start(self, self->sendNotification(id), "sendNotification");
            };
            sheet->accept();
        });
        buttons->addWidget(send, 1);
    }
    auto *edit = sheetButton(QStringLiteral("sheetEditButton"), QStringLiteral("ویرایش"), accent(), false, body);
    connect(edit, &QPushButton::clicked, sheet, [&after, sheet, self, n] {
        after = [self, n] {
            if (self)
                self->showCreateNotificationDialog(n);
        };
        sheet->accept();
    });
    buttons->addWidget(edit, 1);
    column->addSpacing(6);
    column->addLayout(buttons);
    sheet->column()->addWidget(body);
    // Works on the finished sheet, so it has to stay behind the last row that is added.
    alignValues(sheet);

    auto present = presentAndDispose(sheet);
    co_await present;
    // When the sheet was dismissed without one of the buttons, after is still empty. It must be
    // tested, since calling an empty std::function throws.
    if (self && after)
        after();
}

// Follows the announcement sheet, but reads its fields from a map through the helpers in rules,
// and its mark-as-read button acts while the sheet is still open. The map is taken by value, and
// the handlers copy it again, so a reload of the list does not change what the sheet works on.
QCoro::Task<void> NotificationsCenterScreen::showSystemNotificationDetails(QVariantMap notice)
{
    QPointer<NotificationsCenterScreen> self(this);
    const bool compact = this->compact();
    const Tones t = tones();
    auto *sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("systemNoticeSheet"));
    auto *body = new QWidget(sheet);
    auto *column = new QVBoxLayout(body);
    const int pad = sized(compact, 20, 14);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(6);
    column->addWidget(sheetHeader(QStringLiteral("جزئیات اعلان سیستم"), sheet, compact));
    column->addWidget(chipLabel(rules::noticeKindLabel(rules::noticeKind(notice)), rules::kViolet, body), 0,
                      Qt::AlignLeading);
    auto *title = new QLabel(rules::noticeTitle(notice), body);
    title->setObjectName(QStringLiteral("detailTitleValue"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-weight: 700; font-size: %2px;")
                             .arg(t.text.name())
                             .arg(sized(compact, 17, 15)));
    column->addWidget(title);
    auto *message = new QLabel(rules::noticeMessage(notice), body);
    message->setObjectName(QStringLiteral("detailMessageValue"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: %1; font-family: Vazirmatn; font-size: %2px;")
                               .arg(t.body.name(QColor::HexArgb))
                               .arg(sized(compact, 14, 13)));
    column->addWidget(message);
    auto row = [&](const char *name, const QString &label, const QString &value) {
        column->addWidget(infoRow(QLatin1String(name), label, value, 80, compact, body));
    };
    // These fields may be absent from a notice. noticeText() returns an optional, and a row is
    // added only when it holds a value, so a notice with a shop name alone gets one of the three
    // rows.
    if (const auto v = rules::noticeText(notice, QStringLiteral("accountant_name")))
        row("rowAccountant", QStringLiteral("صراف"), *v);
    if (const auto v = rules::noticeText(notice, QStringLiteral("shop_name")))
        row("rowShop", QStringLiteral("فروشگاه"), *v);
    if (const auto v = rules::noticeText(notice, QStringLiteral("province")))
        row("rowProvince", QStringLiteral("ولایت"), *v);
    row("rowDate", QStringLiteral("تاریخ"), rules::noticeDate(notice));
    const bool read = rules::noticeIsRead(notice);
    row("rowStatus", QStringLiteral("وضعیت"), read ? QStringLiteral("خوانده شده") : QStringLiteral("خوانده نشده"));

    std::function<void()> after;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // A notice already read gets no mark button. For an unread one the request runs with the sheet
    // open, so a failure can be told on the sheet and the user can try again; markRead() closes
    // the sheet on success.
    if (!read) {
        auto *mark = sheetButton(QStringLiteral("markReadButton"), QStringLiteral("علامت به عنوان خوانده شده"),
                                 rules::kGreen, true, body);
        connect(mark, &QPushButton::clicked, sheet, [self, notice, sheet] {
            if (!self)
                return;
            OwnedTask::start(self, self->markRead(notice, sheet), "markRead");
        });
        buttons->addWidget(mark, 1);
    }
    const bool related = rules::noticeText(notice, QStringLiteral("related_id")).has_value();
    auto *view = sheetButton(QStringLiteral("viewAccountantButton"),
                             related ? QStringLiteral("مشاهده صراف") : QStringLiteral("بستن"), accent(), false, body);
    connect(view, &QPushButton::clicked, sheet, [&after, sheet, self, notice] {
        // Runs after the sheet has closed. The page does not open the accountant itself: it emits
        // accountantRequested with the id and leaves the rest to whoever is connected. A notice
        // that yields no id gets a warning bar instead.
        after = [self, notice] {
            if (!self)
                return;
            if (const auto id = rules::noticeAccountantId(notice))
                Q_EMIT self->accountantRequested(*id);
            else
                showBar(self, QStringLiteral("اطلاعات صراف در دسترس نیست"),
                        AppMessageKind::warning);
        };
        sheet->accept();
    });
    buttons->addWidget(view, 1);
    column->addSpacing(6);
    column->addLayout(buttons);
    sheet->column()->addWidget(body);
    alignValues(sheet);

    auto present = presentAndDispose(sheet);
    co_await present;
    if (self && after)
        after();
}

// Marks one notice as read for the sheet that shows it. The plain sheet pointer is used only
// before the wait; after it the QPointer takes over, because the user may have closed the sheet
// while the request ran.
QCoro::Task<void> NotificationsCenterScreen::markRead(QVariantMap notice, QWidget *sheet)
{
    QPointer<NotificationsCenterScreen> self(this);
    QPointer<QWidget> sheetGuard(sheet);
    // Only the notice's own id marks it: its related id names an accountant.
    const auto id = rules::noticeReadId(notice);
    if (!id) {
        showBar(sheet ? sheet : this, QStringLiteral("شناسه اعلان یافت نشد"),
                AppMessageKind::error);
        co_return;
    }
    QPointer<NotificationProvider> provider = m_provider;
    if (!provider)
        co_return;
    auto mark = provider->markSystemNotificationAsRead(*id);
    const bool ok = co_await mark;
    if (!self || !provider)
        co_return;
    if (ok) {
        // qobject_cast gives null for a sheet that is gone as well as for a widget that is not a
        // dialog, so accept() is called on an existing dialog alone.
        if (auto *dialog = qobject_cast<QDialog *>(sheetGuard.data()))
            dialog->accept();
        // The unread count and the notices are asked for again, so the bell, the tile and the
        // cards follow what the service holds.
        OwnedTask::start(this, refreshCurrentTab(), "refreshCurrentTab");
        showBar(this, QStringLiteral("اعلان به عنوان خوانده شده علامت زده شد"),
                AppMessageKind::success);
        co_return;
    }
    const auto &error = provider->error();
    // A message on a sheet that has closed would not be seen, so it goes to the page unless the
    // sheet is still visible.
    QWidget *context = sheetGuard && sheetGuard->isVisible() ? sheetGuard.data() : this;
    showBar(context,
            consoleFailureText(error, QStringLiteral("خطا در علامت\u200Cگذاری اعلان")),
            AppMessageKind::error);
}

// Draws the page from the provider and from the page's own fields. It can be called at any time
// and repeatedly, as it sets each part from the current state and does not build on the last run.
// The one request it may start is a queued announcement load.
void NotificationsCenterScreen::rebuild()
{
    if (!m_provider)
        return;
    const bool loading = m_provider->isLoading();
    // The provider is idle again, so the queued load can start with the filters as they are now.
    // The rest is skipped, because followListLoad() calls rebuild() again when that load ends.
    if (m_generalPending && !loading && m_tab == 1) {
        startGeneralLoad();
        return;
    }
    // Takes the ring away for a pull whose list came in after pullToRefresh() itself had ended.
    if (m_pull->isRefreshing() && !loading && !m_generalPending)
        m_pull->setRefreshing(false);

    // Title strip: the bell only with unread notices.
    const int unread = m_provider->unreadSystemCount();
    const QString badge = rules::badgeText(unread);
    m_bell->setVisible(!badge.isEmpty());
    m_bellBadge->setText(badge);
    // The order matters: the width used for the position is right only once the text is set and
    // the label has been sized. With a badge 16 wide on the bell of 44, x is 44 - 16 - 2 = 26.
    m_bellBadge->adjustSize();
    m_bellBadge->setMinimumWidth(16);
    m_bellBadge->move(m_bell->width() - m_bellBadge->width() - 2, 2);

    // Figures; one not yet read is a placeholder, never a 0 that reads as "none".
    const auto &stats = m_provider->generalStats();
    const QString placeholder = QString::fromUtf16(DashboardRules::kPlaceholder);
    // The search goes to the tile first and then to its value label, because the three value
    // labels share one name. The cast holds because tile() makes each tileValue an ElidedLabel.
    static_cast<ElidedLabel *>(m_tiles->findChild<QWidget *>(QStringLiteral("tileSystem"))->findChild<QLabel *>(QStringLiteral("tileValue")))
        ->setFullText(m_provider->isUnreadKnown() ? QString::number(unread) : placeholder);
    static_cast<ElidedLabel *>(m_tiles->findChild<QWidget *>(QStringLiteral("tileGeneral"))->findChild<QLabel *>(QStringLiteral("tileValue")))
        ->setFullText(stats ? QString::number(stats->totalNotifications) : placeholder);
    static_cast<ElidedLabel *>(m_tiles->findChild<QWidget *>(QStringLiteral("tileActive"))->findChild<QLabel *>(QStringLiteral("tileValue")))
        ->setFullText(stats ? QString::number(stats->activeNotifications) : placeholder);
    // Figures of an earlier answer while the service does not answer: shown, marked stale.
    for (QLabel *value : m_tiles->findChildren<QLabel *>(QStringLiteral("tileValue"))) {
        // The mark follows m_loadFailed, the result of the list load, and not the figures' own
        // requests. Each run sets the property, the enabled state and the tooltip in both
        // directions, so the mark goes away with the next list that is answered.
        value->setProperty("stale", m_loadFailed);
        value->setEnabled(!m_loadFailed);
        value->setToolTip(m_loadFailed ? QStringLiteral("آخرین آمار دریافت‌شده؛ ممکن است به‌روز نباشد")
                                       : QString());
    }

    // Tabs and the general tab's own parts.
    m_systemTab->setChecked(m_tab == 0);
    m_generalTab->setChecked(m_tab == 1);
    m_filterBar->setVisible(m_tab == 1);
    m_addButton->setVisible(m_tab == 1);
    for (ChoiceChip *chip : std::as_const(m_typeChips))
        chip->setMarked(chip->value() == m_typeFilter);
    for (ChoiceChip *chip : std::as_const(m_audienceChips))
        chip->setMarked(chip->value() == m_audienceFilter);
    m_activeSwitch->setChecked(m_activeOnly);

    // Content.
    int count = 0;
    // Only the open tab's model is filled; the other keeps its earlier records until its tab is
    // chosen. The records go in before the model is changed, so the view takes over a model that
    // is already up to date.
    if (m_tab == 0) {
        QList<QVariantMap> notices;
        for (const QVariant &notice : m_provider->systemNotifications())
            notices << notice.toMap();
        count = int(notices.size());
        m_systemModel->setRecords(notices);
        if (m_list->cardModel() != m_systemModel)
            m_list->setCardModel(m_systemModel);
    } else {
        const QList<AppNotification> general = m_provider->generalNotifications();
        count = int(general.size());
        m_generalModel->setRecords(general);
        if (m_list->cardModel() != m_generalModel)
            m_list->setCardModel(m_generalModel);
    }
    // Picks which of the two empty views would be seen. Whether an empty view is seen at all is
    // settled in the next step, from the loading state, the failure flag and the count.
    m_empties->setCurrentWidget(m_tab == 0 ? m_systemEmpty : m_generalEmpty);
    showBody(m_body, loading, m_loadFailed, count == 0);
    // Pulling works on the card list, so it is off while there are no cards to pull.
    m_pull->setEnabled(count > 0);
    showStatus(loading, m_provider->hasMore());
    // Comes last because the body may just have changed its page, and the page it shows could then
    // lie above the button.
    placeAddButton();
}

// Puts the button 16 pixels from the bottom and from the end edge. In a left-to-right page of 400
// by 700 it goes to x 400 - 56 - 16 = 328 and y 700 - 56 - 16 = 628; from right to left x is 16.
void NotificationsCenterScreen::placeAddButton()
{
    const int margin = 16;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_addButton->width() - margin;
    m_addButton->move(x, height() - m_addButton->height() - margin);
    securityui::raiseFloatingButton(m_addButton);
}

void NotificationsCenterScreen::resizeEvent(QResizeEvent *event)
{
    ConsoleListPage::resizeEvent(event);
    placeAddButton();
}

// No layout holds the add button, so Qt does not mirror it when the direction changes and it has
// to be moved here. The null check covers an event that comes before the constructor has made the
// button.
void NotificationsCenterScreen::changeEvent(QEvent *event)
{
    ConsoleListPage::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && m_addButton) {
        placeAddButton();
        restyle();
    }
}

void NotificationsCenterScreen::restyle()
{
    const Tones t = tones();
    const bool compact = this->compact();
    const qreal dpr = devicePixelRatioF();
    // The arg() calls fill the placeholders in rising order: %1 and %2 together, then %3 and %4 as
    // sizes, then %5 to %8 together, and %9 last. Each call takes the lowest numbers left, so
    // moving one call or adding a placeholder in the middle shifts the values of those after it.
    setStyleSheet(QStringLiteral("#notificationsCenterScreen, #systemEmpty, #generalEmpty, #listLoading,"
                                 " #figureTiles { background: %1; }"
                                 // Tabs as the console's tab bars: on the surface of its bar.
                                 "#tabStrip { background: %5; }"
                                 "#tabStrip QToolButton { color: %6; background: transparent; border: none;"
                                 " border-bottom: 2px solid transparent; padding: 10px 4px; font-family: Vazirmatn; font-size: %4px; }"
                                 "#tabStrip QToolButton:checked { color: %8; border-bottom: 2px solid %8; font-weight: 700; }"
                                 "#filterBar { background: %5; }"
                                 "QLabel[role=\"caption\"] { color: %6; font-family: Vazirmatn; font-weight: 600; font-size: %4px; }"
                                 "#emptyHeading { color: %7; font-family: Vazirmatn; font-weight: 700; font-size: %3px; }"
                                 "#emptyText { color: %6; font-family: Vazirmatn; font-size: %4px; }"
                                 "#createFirstButton { color: white; background: %2; border: none; border-radius: 10px;"
                                 " padding: 10px 20px; font-family: Vazirmatn; }"
                                 "#loadMoreButton { color: %8; background: %5; border: 1px solid %8; border-radius: 10px;"
                                 " padding: 10px; font-family: Vazirmatn; }"
                                 "#tileValue { font-family: Vazirmatn; font-weight: 700; font-size: %9px; }"
                                 "#tileTitle { color: %7; font-family: Vazirmatn; font-size: 12px; }"
                                 "#tileCaption { color: %6; font-family: Vazirmatn; font-size: 11px; }")
                      .arg(t.page.name(), kNavy.name())
                      .arg(sized(compact, 18, 16))
                      .arg(sized(compact, 14, 12))
                      .arg(t.surface.name(), t.muted.name(QColor::HexArgb), t.text.name(), accent().name())
                      .arg(sized(compact, 20, 17)));
    // Each tile has a colour of its own, so this part of the style is set on the box and not in
    // the page's sheet. The border uses the colour at a quarter of its strength, and the value a
    // shade of it chosen for the theme's brightness.
    for (const char *name : {"tileSystem", "tileGeneral", "tileActive"}) {
        auto *box = m_tiles->findChild<QWidget *>(QLatin1String(name));
        const QColor colour(box->property("colour").toString());
        box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                          "#tileValue { color: %4; }")
                               .arg(QLatin1String(name), t.surface.name(), rgba(colour, 0.25),
                                    AppColors::textShadeOf(colour, AppThemeApplier::current().brightness)
                                        .name()));
    }
    bar()->restyle(compact);
    bar()->setAccent(accent());
    m_bell->setIcon(QIcon(dashboardIconPixmap(DashboardIcon::bell, 24, accent(), dpr)));
    // The first pixmap is used for the unchecked tab, and the one added under QIcon::On for the
    // checked tab. The icon therefore follows the check mark with no work in rebuild().
    QIcon systemIcon(appIconPixmap(AppIcon::restart, 18, t.muted, dpr));
    systemIcon.addPixmap(appIconPixmap(AppIcon::restart, 18, accent(), dpr), QIcon::Normal, QIcon::On);
    m_systemTab->setIcon(systemIcon);
    QIcon generalIcon(dashboardIconPixmap(DashboardIcon::bell, 18, t.muted, dpr));
    generalIcon.addPixmap(dashboardIconPixmap(DashboardIcon::bell, 18, accent(), dpr), QIcon::Normal, QIcon::On);
    m_generalTab->setIcon(generalIcon);
    if (auto *icon = findChild<QLabel *>(QStringLiteral("systemEmptyIcon")))
        icon->setPixmap(appIconPixmap(AppIcon::restart, 72, t.empty, dpr));
    if (auto *icon = findChild<QLabel *>(QStringLiteral("generalEmptyIcon")))
        icon->setPixmap(dashboardIconPixmap(DashboardIcon::bell, 72, t.empty, dpr));
    // Chips differ in colour, so each one is told to restyle itself instead of being covered by a
    // rule in the page's sheet.
    for (ChoiceChip *chip : std::as_const(m_typeChips))
        chip->restyle(compact);
    for (ChoiceChip *chip : std::as_const(m_audienceChips))
        chip->restyle(compact);
}

} // namespace admin
