#include "screens/client_notifications_screen.h"
#include "platform/clock.h"

#include "l10n/app_localizations.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "screens/client_notification_list_model.h"
#include "screens/notification_details_sheet.h"
#include "screens/notification_screen_frame.h"
#include "utils/app_colors.h"
#include "utils/app_theme.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/app_icons.h"
#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/content_width.h"
#include "widgets/dialog_presenter.h"
#include "widgets/notification_glyphs.h"
#include "widgets/notification_widgets.h"
#include "widgets/pinned_notification_card.h"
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

// As tall as its rows, which differ in height: the page around it scrolls.
class ClientList : public QListView
{
public:
    using QListView::QListView;
    QSize sizeHint() const override
    {
        int height = 2;
        if (const auto *m = qobject_cast<const ClientNotificationListModel *>(model())) {
            for (int row = 0; row < m->rowCount(); ++row)
                height += ClientNotificationDelegate::heightOf(m->at(row));
        }
        return {QListView::sizeHint().width(), height};
    }
    QSize minimumSizeHint() const override { return {1, sizeHint().height()}; }
};

} // namespace

ClientNotificationsScreen::ClientNotificationsScreen(ClientNotificationProvider *counts,
                                                     ClientProvider *portal, QWidget *parent)
    : Page(parent), m_counts(counts), m_portal(portal)
{
    setObjectName(QStringLiteral("clientNotificationsScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    NotificationListState::Sources sources = NotificationListState::Sources::client();
    sources.alongside = [this] { return loadTransactionNotifications(); };
    m_state = new NotificationListState(std::move(sources), this);
    connect(m_state, &NotificationListState::changed, this, [this] { rebuildContent(); });
    build();
    if (m_counts)
        connect(m_counts, &ClientNotificationProvider::changed, this, [this] { refreshBell(); });
    OwnedTask::start(this, m_state->loadInitial(), "loadInitial");
}

QList<NotificationRules::ClientEntry> ClientNotificationsScreen::allNotifications() const
{
    return NotificationRules::mergedClientList(m_transactions, m_state->notifications());
}

void ClientNotificationsScreen::takeTransactions()
{
    m_transactions.clear();
    if (!m_portal)
        return;
    // Entries without a text id, title, message or time cannot be ordered or marked.
    for (const QVariant &item : m_portal->notifications()) {
        if (auto notice = NotificationRules::TransactionNotice::fromJson(item.toMap()))
            m_transactions << *notice;
    }
}

QCoro::Task<void> ClientNotificationsScreen::loadTransactionNotifications()
{
    QPointer<ClientNotificationsScreen> self(this);
    QPointer<ClientProvider> portal = m_portal;
    if (!portal)
        co_return;
    auto fetch = portal->fetchTransactionNotifications();
    co_await std::move(fetch);
    if (!self)
        co_return;
    takeTransactions();
    if (!m_state->isLoading())
        rebuildContent();
}

QCoro::Task<void> ClientNotificationsScreen::loadMoreNotifications()
{
    return m_state->loadMore();
}

QCoro::Task<void> ClientNotificationsScreen::refreshNotifications()
{
    QPointer<ClientNotificationsScreen> self(this);
    m_scroll->setRefreshing(true);
    QCoro::Task<void> refreshing = m_state->refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    m_scroll->setRefreshing(false);
    if (m_counts) {
        OwnedTask::start(this, m_counts->loadUnreadCount(), "loadUnreadCount");
    }
}

void ClientNotificationsScreen::toggleUnreadFilter()
{
    OwnedTask::start(this, m_state->toggleUnreadOnly(), "toggleUnreadOnly");
}

QCoro::Task<void> ClientNotificationsScreen::markAsRead(UserNotification notification)
{
    if (notification.isRead)
        co_return;
    QPointer<ClientNotificationsScreen> self(this);
    QCoro::Task<bool> marking = m_state->markRead(notification.id);
    const bool marked = co_await std::move(marking);
    if (!self || !marked)
        co_return;
    followOpenSheet();
    if (m_counts)
        m_counts->decrementUnreadCount();
}

QCoro::Task<void> ClientNotificationsScreen::markTransactionNotificationAsRead(QString id)
{
    QPointer<ClientNotificationsScreen> self(this);
    QPointer<ClientProvider> portal = m_portal;
    if (!portal)
        co_return;
    bool accepted = false;
    try {
        auto marking = portal->markTransactionNotificationAsRead(id);
        accepted = co_await std::move(marking);
    } catch (...) {
        accepted = false;
    }
    if (!self || !accepted)
        co_return;
    auto reload = loadTransactionNotifications();
    co_await std::move(reload);
    if (!self)
        co_return;
    followOpenSheet();
    if (m_counts) {
        OwnedTask::start(this, m_counts->loadUnreadCount(), "loadUnreadCount");
    }
}

void ClientNotificationsScreen::followOpenSheet()
{
    if (!m_openSheet)
        return;
    bool read = false;
    if (m_openSheetTransaction) {
        for (const auto &t : std::as_const(m_transactions))
            read = read || (t.id == m_openSheetId && t.isRead);
    } else {
        for (const auto &n : m_state->notifications())
            read = read || (n.id == m_openSheetId && n.isRead);
    }
    if (!read)
        return;
    if (auto *button = m_openSheet->findChild<AppButton *>("notification-details-button")) {
        button->setLabel(NotificationTexts(catalogueOf(this)).read());
        button->setVariant(AppButtonVariant::secondary);
    }
}

QCoro::Task<void> ClientNotificationsScreen::showNotificationDetails(UserNotification notification)
{
    QPointer<ClientNotificationsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    // The list's current state, which may be newer than the tapped copy.
    bool read = notification.isRead;
    for (const UserNotification &n : m_state->notifications())
        read = read || (n.id == notification.id && n.isRead);
    NotificationDetailsSheet::Content content;
    content.header = texts.notificationDetails();
    content.badge = NotificationRules::typeLabel(notification.type, l10n);
    content.accent = NotificationRules::typeStyle(notification.type).accent;
    content.title = notification.title;
    content.message = notification.message;
    content.receiptStyle = notification.type == QLatin1String("transaction");
    content.rows << qMakePair(texts.sent(), NotificationRules::clientDate(notification.createdAt));
    if (notification.deliveredAt)
        content.rows << qMakePair(texts.delivered(),
                                  NotificationRules::clientDate(*notification.deliveredAt));
    if (notification.readAt)
        content.rows << qMakePair(texts.readAt(), NotificationRules::clientDate(*notification.readAt));
    if (notification.expiresAt)
        content.rows << qMakePair(texts.expires(),
                                  NotificationRules::clientDate(*notification.expiresAt));
    content.button = read ? texts.read() : texts.markAsRead();
    content.buttonMuted = read;
    auto *sheet = new NotificationDetailsSheet(this, content);
    connect(this, &QObject::destroyed, sheet, &QDialog::reject);
    m_openSheet = sheet;
    m_openSheetId = notification.id;
    m_openSheetTransaction = false;
    bool pressed = false;
    QCoro::Task<int> shown =
        presentAndDispose(sheet, [&pressed, sheet] { pressed = sheet->buttonPressed(); });
    co_await std::move(shown);
    if (!self || !pressed)
        co_return;
    auto marking = markAsRead(notification);
    co_await std::move(marking);
}

QCoro::Task<void> ClientNotificationsScreen::showTransactionNotificationDetails(
    NotificationRules::TransactionNotice notice)
{
    QPointer<ClientNotificationsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    bool read = notice.isRead;
    for (const auto &t : std::as_const(m_transactions))
        read = read || (t.id == notice.id && t.isRead);
    NotificationDetailsSheet::Content content;
    content.header = texts.transactionDetails();
    content.badge = NotificationRules::transactionTypeLabel(notice.notificationType, l10n);
    content.accent = NotificationRules::transactionTypeStyle(notice.notificationType).accent;
    content.title = notice.title;
    content.message = notice.message;
    content.receiptStyle = true;
    if (notice.accountantName)
        content.rows << qMakePair(texts.accountant(), *notice.accountantName);
    if (notice.shopName)
        content.rows << qMakePair(texts.business(), *notice.shopName);
    content.rows << qMakePair(texts.transactionDate(), NotificationRules::clientDate(notice.createdAt));
    if (notice.transactionType)
        content.rows << qMakePair(texts.transactionType(),
                                  NotificationRules::transactionTypeLabel(notice.transactionType, l10n));
    content.button = read ? texts.read() : texts.markAsRead();
    content.buttonMuted = read;
    auto *sheet = new NotificationDetailsSheet(this, content);
    connect(this, &QObject::destroyed, sheet, &QDialog::reject);
    m_openSheet = sheet;
    m_openSheetId = notice.id;
    m_openSheetTransaction = true;
    bool pressed = false;
    QCoro::Task<int> shown =
        presentAndDispose(sheet, [&pressed, sheet] { pressed = sheet->buttonPressed(); });
    co_await std::move(shown);
    if (!self || !pressed)
        co_return;
    auto marking = markTransactionNotificationAsRead(notice.id);
    co_await std::move(marking);
}

void ClientNotificationsScreen::build()
{
    m_builtDark = AppThemeApplier::current().isDark();
    const NotificationScreenFrame::Parts parts = NotificationScreenFrame::build(
        this, m_column, m_body, QStringLiteral("clientNotificationsAppBar"),
        QStringLiteral("client-notifications"),
        {[this] { Q_EMIT backRequested(); }, [this] { toggleUnreadFilter(); },
         [this] { OwnedTask::start(this, refreshNotifications(), "refreshNotifications"); }});
    m_body = parts.body;
    m_bell = parts.bell;
    m_filter = parts.filter;
    m_scroll = parts.scroll;
    m_model = new ClientNotificationListModel(m_body);
    rebuildContent();
    refreshBell();
}

void ClientNotificationsScreen::refreshBell()
{
    if (m_bell)
        m_bell->setBadge(NotificationRules::clientBadge(m_counts ? m_counts->totalUnreadCount() : 0));
}

void ClientNotificationsScreen::rebuildContent()
{
    const AppTheme &theme = AppThemeApplier::current();
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    NotificationScreenFrame::showFilter(m_filter, m_state->unreadOnly(), texts);

    const int scrollValue = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("client-notifications-page"));
    page->setLocale(locale());
    page->setLayoutDirection(layoutDirection());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);

    if (m_state->isLoading()) {
        auto *ring = new AppBusyRing(32, theme.scheme.primary, page);
        ring->setObjectName(QStringLiteral("client-notifications-loading"));
        column->addStretch(1);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        if (!m_state->pinned().isEmpty()) {
            auto *heading = new QLabel(texts.importantNotifications(), page);
            heading->setObjectName(QStringLiteral("client-notifications-pinned-title"));
            heading->setFont(themedFont(16, 700));
            heading->setWordWrap(true);
            setLabelColour(heading, theme.scheme.onSurface);
            StartAlignment::apply(heading);
            column->addWidget(heading);
            for (const UserNotification &n : m_state->pinned()) {
                QPointer<ClientNotificationsScreen> self(this);
                column->addWidget(new PinnedNotificationCard(n, [self, n] {
                    if (self) {
                        OwnedTask::start(self, self->showNotificationDetails(n),
                                         "showNotificationDetails");
                    }
                }, page));
            }
        }
        const QList<NotificationRules::ClientEntry> all = allNotifications();
        m_model->setLanguage(textLanguageForLocaleName(l10n.localeName()));
        m_model->setEntries(all);
        if (!all.isEmpty()) {
            auto *list = new ClientList(page);
            list->setObjectName(QStringLiteral("client-notifications-list"));
            list->setModel(m_model);
            list->setItemDelegate(new ClientNotificationDelegate(l10n, list));
            list->setFrameShape(QFrame::NoFrame);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setTabKeyNavigation(false);
            list->setMouseTracking(true);
            list->setSelectionMode(QAbstractItemView::NoSelection);
            list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
            QPointer<ClientNotificationsScreen> self(this);
            auto open = [self](const QModelIndex &index) {
                if (!self || !index.isValid())
                    return;
                const NotificationRules::ClientEntry entry = self->m_model->at(index.row());
                if (entry.isTransaction) {
                    OwnedTask::start(self,
                                     self->markTransactionNotificationAsRead(entry.transaction.id),
                                     "markTransactionNotificationAsRead");
                    OwnedTask::start(self,
                                     self->showTransactionNotificationDetails(entry.transaction),
                                     "showTransactionNotificationDetails");
                } else {
                    OwnedTask::start(self, self->markAsRead(entry.regular), "markAsRead");
                    OwnedTask::start(self, self->showNotificationDetails(entry.regular),
                                     "showNotificationDetails");
                }
            };
            connect(list, &QListView::clicked, this, open);
            connect(list, &QListView::activated, this, [open, list](const QModelIndex &index) {
                if (list->window()->testAttribute(Qt::WA_KeyboardFocusChange))
                    open(index);
            });
            column->addWidget(list);
        } else if (m_state->pinned().isEmpty()) {
            auto *empty = new QWidget(page);
            empty->setObjectName(QStringLiteral("client-notifications-empty"));
            auto *emptyColumn = new QVBoxLayout(empty);
            emptyColumn->addStretch(1);
            auto *bell = new QLabel(empty);
            bell->setPixmap(glyphPixmap([](QPainter &p, const QRectF &r) {
                paintBellGlyph(p, r, QColor(0xBD, 0xBD, 0xBD), false);
            }, 80));
            emptyColumn->addWidget(bell, 0, Qt::AlignHCenter);
            auto *heading = new QLabel(m_state->unreadOnly() ? texts.noUnreadTitle() : texts.noneTitle(), empty);
            heading->setObjectName(QStringLiteral("client-notifications-empty-title"));
            heading->setFont(themedFont(17, 700));
            heading->setWordWrap(true);
            heading->setAlignment(Qt::AlignCenter);
            setLabelColour(heading, theme.scheme.onSurface);
            emptyColumn->addWidget(heading);
            auto *line = new QLabel(m_state->unreadOnly() ? texts.noUnreadLine() : texts.noneLine(), empty);
            line->setObjectName(QStringLiteral("client-notifications-empty-line"));
            line->setFont(themedFont(13, 400));
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignCenter);
            setLabelColour(line, AppColors::textSecondaryThemed(theme.brightness));
            emptyColumn->addWidget(line);
            emptyColumn->addStretch(1);
            empty->setMinimumHeight(qMax(240, m_scroll->viewport()->height() - 60));
            column->addWidget(empty);
        }
        if (m_state->hasMorePages() && !m_state->notifications().isEmpty()) {
            if (m_state->isLoadingMore()) {
                auto *ring = new AppBusyRing(24, theme.scheme.primary, page);
                ring->setObjectName(QStringLiteral("client-notifications-loading-more"));
                column->addWidget(ring, 0, Qt::AlignHCenter);
            } else {
                auto *more = new WrappingButton(texts.loadMore(), AppButtonVariant::secondary, page);
                more->setObjectName(QStringLiteral("client-notifications-load-more"));
                QPointer<ClientNotificationsScreen> self(this);
                more->setOnPressed([self] {
                    if (self) {
                        OwnedTask::start(self, self->loadMoreNotifications(),
                                         "loadMoreNotifications");
                    }
                });
                column->addWidget(more);
            }
        }
        column->addStretch(1);
    }
    m_scroll->setWidget(new CenteredContent(page, 760));
    QTimer::singleShot(0, m_scroll, [scroll = QPointer<PullRefreshArea>(m_scroll), scrollValue] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrollValue);
    });
}

void ClientNotificationsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange &&
         AppThemeApplier::current().isDark() != m_builtDark) ||
        event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        build();
}
