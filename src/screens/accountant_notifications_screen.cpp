#include "screens/accountant_notifications_screen.h"
#include "platform/clock.h"

#include "l10n/app_localizations.h"
#include "providers/accountant_notification_provider.h"
#include "providers/notification_screen_rules.h"
#include "screens/notification_details_sheet.h"
#include "screens/notification_list_model.h"
#include "screens/notification_screen_frame.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_glyphs.h"
#include "widgets/notification_widgets.h"
#include "widgets/pinned_notification_card.h"
#include "widgets/plain_message_bar.h"
#include "widgets/start_alignment.h"
#include "widgets/themed_text.h"
#include "widgets/wrapping_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

using NotificationScreenFrame::glyphPixmap;
using NotificationScreenFrame::parsed;

// A list that is as tall as its rows: the page around it scrolls, the delegate paints only
// the rows in view.
class FullHeightList : public QListView
{
public:
    using QListView::QListView;
    QSize sizeHint() const override
    {
        const int rows = model() ? model()->rowCount() : 0;
        return {QListView::sizeHint().width(), rows * NotificationCardDelegate::kRowHeight + 2};
    }
    QSize minimumSizeHint() const override { return {1, sizeHint().height()}; }
};

} // namespace

AccountantNotificationsScreen::AccountantNotificationsScreen(
    AccountantNotificationProvider *holder, QWidget *parent)
    : Page(parent), m_holder(holder)
{
    setObjectName(QStringLiteral("accountantNotificationsScreen"));
    m_state = new NotificationListState(NotificationListState::Sources::accountant(), this);
    connect(m_state, &NotificationListState::changed, this,
            &AccountantNotificationsScreen::rebuildContent);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    build();
    if (m_holder)
        connect(m_holder, &AccountantNotificationProvider::changed, this, [this] { refreshBell(); });
    OwnedTask::start(this, loadInitialData(), "loadInitialData");
}

QCoro::Task<void> AccountantNotificationsScreen::loadInitialData()
{
    return m_state->loadInitial();
}

QCoro::Task<void> AccountantNotificationsScreen::loadMoreNotifications()
{
    return m_state->loadMore();
}

QCoro::Task<void> AccountantNotificationsScreen::refreshNotifications()
{
    QPointer<AccountantNotificationsScreen> self(this);
    if (m_scroll)
        m_scroll->setRefreshing(true);
    QCoro::Task<void> refreshing = m_state->refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    if (m_holder) {
        auto count = m_holder->loadUnreadCount();
        co_await std::move(count);
    }
    if (self && m_scroll)
        m_scroll->setRefreshing(false);
}

void AccountantNotificationsScreen::toggleUnreadFilter()
{
    OwnedTask::start(this, m_state->toggleUnreadOnly(), "toggleUnreadOnly");
}

void AccountantNotificationsScreen::applyRead(const QStringList &ids)
{
    m_state->applyRead(ids, Clock::instance().nowUtc().toLocalTime());
}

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
        accepted = false;
    }
    if (!self || !accepted)
        co_return;
    applyRead({notification.id});
}

QCoro::Task<void> AccountantNotificationsScreen::markAllAsRead()
{
    QPointer<AccountantNotificationsScreen> self(this);
    QPointer<AccountantNotificationProvider> holder = m_holder;
    const QStringList ids = m_state->unreadIds();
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

QCoro::Task<void> AccountantNotificationsScreen::showNotificationDetails(
    UserNotification notification)
{
    QPointer<AccountantNotificationsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    NotificationDetailsSheet::Content content;
    content.header = texts.notificationDetails();
    content.badge = NotificationRules::typeLabel(notification.type, l10n);
    content.accent = NotificationRules::typeStyle(notification.type).accent;
    content.title = notification.title;
    content.message = notification.message;
    content.rows << qMakePair(texts.sent(), notification.formattedDate());
    if (notification.deliveredAt)
        content.rows << qMakePair(texts.delivered(), NotificationDate::format(*notification.deliveredAt));
    if (notification.readAt)
        content.rows << qMakePair(texts.readAt(), NotificationDate::format(*notification.readAt));
    if (notification.expiresAt)
        content.rows << qMakePair(texts.expires(), NotificationDate::format(*notification.expiresAt));
    content.button = notification.isRead ? texts.read() : texts.markAsRead();
    content.buttonMuted = notification.isRead;
    auto *sheet = new NotificationDetailsSheet(this, content);
    // The sheet goes with the screen.
    connect(this, &QObject::destroyed, sheet, &QDialog::reject);
    bool pressed = false;
    QCoro::Task<int> shown =
        presentAndDispose(sheet, [&pressed, sheet] { pressed = sheet->buttonPressed(); });
    co_await std::move(shown);
    if (!self || !pressed)
        co_return;
    auto marking = markAsRead(notification);
    co_await std::move(marking);
}

void AccountantNotificationsScreen::build()
{
    const AppTheme &theme = AppThemeApplier::current();
    const NotificationTexts texts(catalogueOf(this));
    m_builtDark = theme.isDark();
    const NotificationScreenFrame::Parts parts = NotificationScreenFrame::build(
        this, m_column, m_body, QStringLiteral("accountantNotificationsAppBar"),
        QStringLiteral("accountant-notifications"),
        {[this] { Q_EMIT backRequested(); }, [this] { toggleUnreadFilter(); },
         [this] { OwnedTask::start(this, refreshNotifications(), "refreshNotifications"); }});
    m_body = parts.body;
    m_bell = parts.bell;
    m_filter = parts.filter;
    m_scroll = parts.scroll;
    connect(m_bell, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, refreshNotifications(), "refreshNotifications"); });

    m_model = new NotificationListModel(m_body);
    delete m_fab;
    m_fab = new QToolButton(this);
    m_fab->setObjectName(QStringLiteral("accountant-notifications-mark-all"));
    m_fab->setToolTip(texts.markAllAsRead());
    m_fab->setAccessibleName(texts.markAllAsRead());
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setFixedSize(56, 56);
    m_fab->setIcon(QIcon(glyphPixmap(
        [&](QPainter &p, const QRectF &r) { paintDoubleCheck(p, r, Qt::white); }, 26)));
    m_fab->setIconSize(QSize(26, 26));
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; }")
                             .arg(cssColor(theme.scheme.primary)));
    connect(m_fab, &QToolButton::clicked, this,
            [this] { OwnedTask::start(this, markAllAsRead(), "markAllAsRead"); });
    rebuildContent();
    refreshBell();
}

void AccountantNotificationsScreen::refreshBell()
{
    if (m_bell)
        m_bell->setBadge(NotificationRules::accountantBadge(m_holder ? m_holder->unreadCount() : 0));
}

void AccountantNotificationsScreen::rebuildContent()
{
    const AppTheme &theme = AppThemeApplier::current();
    const NotificationTexts texts(catalogueOf(this));
    NotificationScreenFrame::showFilter(m_filter, m_state->unreadOnly(), texts);
    m_filter->setChecked(m_state->unreadOnly());

    const int scrollValue = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    QWidget *old = m_scroll->takeWidget();
    if (old)
        old->deleteLater();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("accountant-notifications-page"));
    // Cards read the language and direction while they are built, before the page is placed.
    page->setLocale(locale());
    page->setLayoutDirection(layoutDirection());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 88);
    column->setSpacing(8);

    bool anyUnread = false;
    if (m_state->isLoading()) {
        auto *ring = new AppBusyRing(32, theme.scheme.primary, page);
        ring->setObjectName(QStringLiteral("accountant-notifications-loading"));
        column->addStretch(1);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        if (!m_state->pinned().isEmpty()) {
            auto *header = new QHBoxLayout;
            auto *heading = new QLabel(texts.importantNotifications(), page);
            heading->setObjectName(QStringLiteral("accountant-notifications-pinned-title"));
            heading->setFont(themedFont(16, 700));
            heading->setWordWrap(true);
            setLabelColour(heading, theme.scheme.onSurface);
            StartAlignment::apply(heading);
            header->addWidget(heading, 1);
            header->setSpacing(8);
            const bool pinnedUnread = std::any_of(m_state->pinned().cbegin(), m_state->pinned().cend(),
                                                  [](const UserNotification &n) { return !n.isRead; });
            if (pinnedUnread) {
                auto *markPinned =
                    new WrappingButton(texts.markAllAsRead(), AppButtonVariant::tertiary, page, false);
                markPinned->setObjectName(QStringLiteral("accountant-notifications-pinned-mark-all"));
                QPointer<AccountantNotificationsScreen> self(this);
                markPinned->setOnPressed([self] {
                    if (!self)
                        return;
                    for (const UserNotification &n : self->m_state->pinned()) {
                        if (!n.isRead) {
                            OwnedTask::start(self, self->markAsRead(n), "markAsRead");
                        }
                    }
                });
                header->addWidget(markPinned, 0, Qt::AlignVCenter);
            }
            column->addLayout(header);
            for (const UserNotification &n : std::as_const(m_state->pinned())) {
                QPointer<AccountantNotificationsScreen> self(this);
                auto *card = new PinnedNotificationCard(n, [self, n] {
                    if (self) {
                        OwnedTask::start(self, self->showNotificationDetails(n),
                                         "showNotificationDetails");
                    }
                }, page);
                column->addWidget(card);
            }
        }
        const QList<UserNotification> shown =
            NotificationRules::withoutPinned(m_state->notifications(), m_state->pinned());
        m_model->setNotifications(shown);
        if (!shown.isEmpty()) {
            auto *list = new FullHeightList(page);
            list->setObjectName(QStringLiteral("accountant-notifications-list"));
            list->setModel(m_model);
            list->setItemDelegate(new NotificationCardDelegate(texts.important(), texts.read(), list));
            list->setUniformItemSizes(true);
            list->setFrameShape(QFrame::NoFrame);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setTabKeyNavigation(false);
            list->setMouseTracking(true);
            list->setSelectionMode(QAbstractItemView::NoSelection);
            list->viewport()->setAutoFillBackground(false);
            list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
            QPointer<AccountantNotificationsScreen> self(this);
            auto open = [self](const QModelIndex &index) {
                if (!self || !index.isValid())
                    return;
                const UserNotification tapped = self->m_model->at(index.row());
                OwnedTask::start(self, self->markAsRead(tapped), "markAsRead");
                OwnedTask::start(self, self->showNotificationDetails(tapped),
                                 "showNotificationDetails");
            };
            connect(list, &QListView::clicked, this, open);
            connect(list, &QListView::activated, this, [open, list](const QModelIndex &index) {
                if (!list->window()->testAttribute(Qt::WA_KeyboardFocusChange))
                    return; // a click already opened it
                open(index);
            });
            column->addWidget(list);
        } else if (m_state->pinned().isEmpty()) {
            auto *empty = new QWidget(page);
            empty->setObjectName(QStringLiteral("accountant-notifications-empty"));
            auto *emptyColumn = new QVBoxLayout(empty);
            emptyColumn->addStretch(1);
            auto *bell = new QLabel(empty);
            bell->setPixmap(glyphPixmap([](QPainter &p, const QRectF &r) {
                paintBellGlyph(p, r, QColor(0xBD, 0xBD, 0xBD), false);
            }, 80));
            emptyColumn->addWidget(bell, 0, Qt::AlignHCenter);
            auto *heading = new QLabel(m_state->unreadOnly() ? texts.noUnreadTitle() : texts.noneTitle(), empty);
            heading->setObjectName(QStringLiteral("accountant-notifications-empty-title"));
            heading->setFont(themedFont(17, 700));
            heading->setWordWrap(true);
            heading->setAlignment(Qt::AlignCenter);
            setLabelColour(heading, theme.scheme.onSurface);
            emptyColumn->addWidget(heading);
            auto *line = new QLabel(m_state->unreadOnly() ? texts.noUnreadLine() : texts.noneLine(), empty);
            line->setObjectName(QStringLiteral("accountant-notifications-empty-line"));
            line->setFont(themedFont(13, 400));
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignCenter);
            setLabelColour(line, AppColors::textSecondaryThemed(theme.brightness));
            emptyColumn->addWidget(line);
            emptyColumn->addStretch(1);
            empty->setMinimumHeight(qMax(240, m_scroll->viewport()->height() - 120));
            column->addWidget(empty);
        }
        if (m_state->hasMorePages() && !m_state->notifications().isEmpty()) {
            if (m_state->isLoadingMore()) {
                auto *ring = new AppBusyRing(24, theme.scheme.primary, page);
                ring->setObjectName(QStringLiteral("accountant-notifications-loading-more"));
                column->addWidget(ring, 0, Qt::AlignHCenter);
            } else {
                auto *more =
                    new WrappingButton(texts.loadMore(), AppButtonVariant::secondary, page, false);
                more->setObjectName(QStringLiteral("accountant-notifications-load-more"));
                QPointer<AccountantNotificationsScreen> self(this);
                more->setOnPressed([self] {
                    if (self) {
                        OwnedTask::start(self, self->loadMoreNotifications(),
                                         "loadMoreNotifications");
                    }
                });
                column->addWidget(more, 0, Qt::AlignHCenter);
            }
        }
        for (const QList<UserNotification> *list : {&m_state->notifications(), &m_state->pinned()})
            for (const UserNotification &n : *list)
                anyUnread = anyUnread || !n.isRead;
        column->addStretch(1);
    }
    m_scroll->setWidget(new CenteredContent(page, 760));
    if (m_scroll->verticalScrollBar())
        QTimer::singleShot(0, m_scroll, [scroll = QPointer<PullRefreshArea>(m_scroll), scrollValue] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrollValue);
        });
    m_fab->setVisible(anyUnread);
    placeFab();
}

void AccountantNotificationsScreen::placeFab()
{
    if (!m_fab)
        return;
    const int margin = 20;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_fab->width() - margin;
    m_fab->move(x, height() - m_fab->height() - margin);
    m_fab->raise();
}

void AccountantNotificationsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void AccountantNotificationsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().isDark() != m_builtDark) ||
        event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}
