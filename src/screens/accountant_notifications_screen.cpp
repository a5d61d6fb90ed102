/*
 * Gives the shared notification page its accountant side: a list painted by a delegate, a badge on
 * the bell, a heading for the pinned ones and a floating button that marks everything. A read mark
 * goes to the holder first, and just the ids it accepts reach applyRead, which updates the page's
 * state. The holder's change signal refreshes the bell. frameBuilt creates the model and the
 * button that makeList, openRow and contentRebuilt use without a null check, so it has to run
 * before them. Marking waits on the holder, so QPointers tell whether the screen is still there
 * afterwards.
 */
#include "screens/accountant_notifications_screen.h"

#include "l10n/app_localizations.h"
#include "platform/clock.h"
#include "providers/accountant_notification_provider.h"
#include "providers/notification_screen_rules.h"
#include "screens/notification_list_model.h"
#include "screens/notification_screen_frame.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/notification_glyphs.h"
#include "widgets/notification_widgets.h"
#include "widgets/plain_message_bar.h"
#include "widgets/wrapping_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A list that is as tall as its rows: the page around it scrolls, the delegate paints only
// the rows in view.
class FullHeightList : public QListView
{
public:
    using QListView::QListView;
    QSize sizeHint() const override
    {
        // A list without a model counts as zero rows. Five rows give 5 * kRowHeight + 2, which
        // holds only while the delegate draws every row at that one height.
        const int rows = model() ? model()->rowCount() : 0;
        return {QListView::sizeHint().width(), rows * NotificationCardDelegate::kRowHeight + 2};
    }
    // The minimum is the full height too, so a layout can't squeeze the list until it scrolls
    // inside the scrolling page. A width of 1 lets it shrink freely sideways.
    QSize minimumSizeHint() const override { return {1, sizeHint().height()}; }
};

NotificationPage::Look accountantLook()
{
    NotificationPage::Look look;
    look.prefix = QStringLiteral("accountant-notifications");
    look.appBarName = QStringLiteral("accountantNotificationsAppBar");
    look.bottomMargin = 88; // the mark-all button floats over the column's end
    look.emptyAllowance = 120;
    look.loadMoreFullWidth = false;
    look.date = [](const QDateTime &time) { return NotificationDate::format(time); };
    return look;
}

} // namespace

AccountantNotificationsScreen::AccountantNotificationsScreen(
    AccountantNotificationProvider *holder, QWidget *parent)
    : NotificationPage(accountantLook(), NotificationListState::Sources::accountant(), parent),
      m_holder(holder)
{
    setObjectName(QStringLiteral("accountantNotificationsScreen"));
    if (m_holder)
        connect(m_holder, &AccountantNotificationProvider::changed, this, [this] { refreshBell(); });
    // Called from this constructor's body: during the base's construction a virtual call would not
    // reach the overrides below.
    start();
}

QCoro::Task<void> AccountantNotificationsScreen::refreshCount()
{
    if (m_holder) {
        auto count = m_holder->loadUnreadCount();
        co_await std::move(count);
    }
}

void AccountantNotificationsScreen::applyRead(const QStringList &ids)
{
    // The clock is read once for the whole list, so ids accepted together share one local read
    // time.
    state()->applyRead(ids, Clock::instance().nowUtc().toLocalTime());
}

// The notification is taken by value, so the coroutine keeps its own copy while the state's lists
// may change during the wait. One already read, or a missing holder, ends it at once.
QCoro::Task<void> AccountantNotificationsScreen::markAsRead(UserNotification notification)
{
    if (notification.isRead || !m_holder)
        co_return;
    QPointer<AccountantNotificationsScreen> self(this);
    bool accepted = false;
    try {
        auto marking = m_holder->markNotificationAsRead(notification.id);
        accepted = co_await std::move(marking);
    } catch (...) {
        // An exception counts as a refusal: the notification stays unread and the screen says
        // nothing.
        accepted = false;
    }
    if (!self || !accepted)
        co_return;
    applyRead({notification.id});
}

QCoro::Task<void> AccountantNotificationsScreen::markAllAsRead()
{
    QPointer<AccountantNotificationsScreen> self(this);
    // Held apart from m_holder, because the loop may go on after the screen is gone and its
    // members can't be read then.
    QPointer<AccountantNotificationProvider> holder = m_holder;
    // A snapshot of the ids, marked one after another. With three ids and the second refused, the
    // first and third are applied and the error bar shows. With none, the loop is skipped and the
    // success bar shows.
    const QStringList ids = state()->unreadIds();
    QStringList accepted;
    bool everyMarkTaken = true;
    for (const QString &id : std::as_const(ids)) {
        if (!holder) {
            everyMarkTaken = false;
            break;
        }
        bool taken = false;
        try {
            auto marking = holder->markNotificationAsRead(id);
            taken = co_await std::move(marking);
        } catch (...) {
            taken = false;
        }
        if (taken)
            accepted << id;
        else
            everyMarkTaken = false;
    }
    if (!self)
        co_return;
    applyRead(accepted);
    const NotificationTexts texts(catalogueOf(this));
    if (everyMarkTaken)
        PlainMessageBar::show(this, texts.allMarked(), NotificationRules::kReadGreen);
    else
        AppMessage::snackBar(this, AppMessageKind::error, texts.couldNotConnect());
}

void AccountantNotificationsScreen::frameBuilt()
{
    const AppTheme &theme = AppThemeApplier::current();
    const NotificationTexts texts(catalogueOf(this));
    connect(bell(), &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, refreshNotifications(), "refreshNotifications"); });
    m_model = new NotificationListModel(body());
    // The button is a child of the screen and not of the body, so an earlier one is deleted by
    // hand before a new one is made. On the first call the pointer is null and nothing happens.
    delete m_fab;
    m_fab = new QToolButton(this);
    m_fab->setObjectName(QStringLiteral("accountant-notifications-mark-all"));
    m_fab->setToolTip(texts.markAllAsRead());
    m_fab->setAccessibleName(texts.markAllAsRead());
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setFixedSize(56, 56);
    m_fab->setIcon(QIcon(NotificationScreenFrame::glyphPixmap(
        [&](QPainter &p, const QRectF &r) { paintDoubleCheck(p, r, Qt::white); }, 26)));
    m_fab->setIconSize(QSize(26, 26));
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; }")
                             .arg(cssColor(theme.scheme.primary)));
    connect(m_fab, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, markAllAsRead(), "markAllAsRead"); });
}

void AccountantNotificationsScreen::refreshBell()
{
    if (bell())
        bell()->setBadge(NotificationRules::accountantBadge(m_holder ? m_holder->unreadCount() : 0));
}

void AccountantNotificationsScreen::addPinnedHeading(QVBoxLayout *column, QLabel *heading,
                                                     QWidget *page)
{
    auto *header = new QHBoxLayout;
    header->addWidget(heading, 1);
    header->setSpacing(8);
    const QList<UserNotification> &pinned = state()->pinned();
    const bool pinnedUnread = std::any_of(pinned.cbegin(), pinned.cend(),
                                          [](const UserNotification &n) { return !n.isRead; });
    if (pinnedUnread) {
        const NotificationTexts texts(catalogueOf(this));
        auto *markPinned =
            new WrappingButton(texts.markAllAsRead(), AppButtonVariant::tertiary, page, false);
        markPinned->setObjectName(QStringLiteral("accountant-notifications-pinned-mark-all"));
        QPointer<AccountantNotificationsScreen> self(this);
        markPinned->setOnPressed([self] {
            if (!self)
                return;
            // Each unread pinned notification gets its own task, with no summary message at the
            // end, unlike markAllAsRead.
            for (const UserNotification &n : self->state()->pinned()) {
                if (!n.isRead)
                    OwnedTask::start(self, self->markAsRead(n), "markAsRead");
            }
        });
        header->addWidget(markPinned, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);
}

QListView *AccountantNotificationsScreen::makeList(QWidget *page, const AppLocalizations &l10n)
{
    const QList<UserNotification> shown =
        NotificationRules::withoutPinned(state()->notifications(), state()->pinned());
    // The model is updated before the empty check, so that it holds no old rows when null is
    // returned and no list is made.
    m_model->setNotifications(shown);
    if (shown.isEmpty())
        return nullptr;
    const NotificationTexts texts(l10n);
    auto *list = new FullHeightList(page);
    list->setModel(m_model);
    // A view does not own its delegate, so the list is also made its parent.
    list->setItemDelegate(new NotificationCardDelegate(texts.important(), texts.read(), list));
    list->setUniformItemSizes(true);
    list->viewport()->setAutoFillBackground(false);
    return list;
}

void AccountantNotificationsScreen::openRow(int row)
{
    // The row counts within the model, which leaves out the pinned ones. The copy serves both
    // tasks, and the details open without waiting for the mark.
    const UserNotification tapped = m_model->at(row);
    OwnedTask::start(this, markAsRead(tapped), "markAsRead");
    OwnedTask::start(this, showNotificationDetails(tapped), "showNotificationDetails");
}

void AccountantNotificationsScreen::contentRebuilt()
{
    bool anyUnread = false;
    // While the state is loading nothing counts as unread, which hides the button.
    if (!state()->isLoading()) {
        for (const QList<UserNotification> *list : {&state()->notifications(), &state()->pinned()})
            for (const UserNotification &n : *list)
                anyUnread = anyUnread || !n.isRead;
    }
    m_fab->setVisible(anyUnread);
    placeFab();
}

void AccountantNotificationsScreen::placeFab()
{
    if (!m_fab)
        return;
    const int margin = 20;
    // The button sits at the reading end: at a width of 400 its x is 400 - 56 - 20 = 324, or 20 in
    // a right-to-left layout.
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_fab->width() - margin;
    m_fab->move(x, height() - m_fab->height() - margin);
    m_fab->raise();
}

void AccountantNotificationsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
}
