/*
 * Joins two sources into one page: the notifications in the base page's state and the transaction
 * notices copied from the portal into m_transactions. The base page gets the second source through
 * the alongside hook and the list through makeList(). A tap starts two tasks, one that marks the
 * entry and one that shows its sheet; followOpenSheet() joins them when a mark is accepted while
 * the sheet is open. Coroutines that go on after a wait hold a QPointer to the screen and test it
 * first, since the screen may be gone by then.
 */
#include "screens/client_notifications_screen.h"

#include "l10n/app_localizations.h"
#include "providers/client_notification_provider.h"
#include "providers/client_provider.h"
#include "screens/client_notification_list_model.h"
#include "screens/notification_details_sheet.h"
#include "utils/owned_task.h"
#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/notification_widgets.h"

#include <QListView>

namespace {

// As tall as its rows, which differ in height: the page around it scrolls.
class ClientList : public QListView
{
public:
    using QListView::QListView;
    // Adds up the same heights that the delegate's sizeHint() gives the rows, so the list has
    // nothing to scroll by itself. Two plain messages of 124 make 2 + 248 = 250.
    QSize sizeHint() const override
    {
        int height = 2;
        if (const auto *m = qobject_cast<const ClientNotificationListModel *>(model())) {
            for (int row = 0; row < m->rowCount(); ++row)
                height += ClientNotificationDelegate::heightOf(m->at(row));
        }
        return {QListView::sizeHint().width(), height};
    }
    // The full height is also the minimum, so a layout cannot squeeze the list. The width of 1
    // leaves the page free to become narrow.
    QSize minimumSizeHint() const override { return {1, sizeHint().height()}; }
};

NotificationPage::Look clientLook()
{
    NotificationPage::Look look;
    look.prefix = QStringLiteral("client-notifications");
    look.appBarName = QStringLiteral("clientNotificationsAppBar");
    look.date = [](const QDateTime &time) { return NotificationRules::clientDate(time); };
    look.transactionsAsReceipts = true;
    return look;
}

} // namespace

ClientNotificationsScreen::ClientNotificationsScreen(ClientNotificationProvider *counts,
                                                     ClientProvider *portal, QWidget *parent)
    : NotificationPage(clientLook(),
                       [this] {
                           // Runs while the base class is being built, before m_counts and
                           // m_portal are initialised. It just stores the inner lambda, which
                           // reads m_portal and so must not be called until the constructor's
                           // body.
                           NotificationListState::Sources sources =
                               NotificationListState::Sources::client();
                           sources.alongside = [this] { return loadTransactionNotifications(); };
                           return sources;
                       }(),
                       parent),
      m_counts(counts), m_portal(portal)
{
    setObjectName(QStringLiteral("clientNotificationsScreen"));
    if (m_counts)
        connect(m_counts, &ClientNotificationProvider::changed, this, [this] { refreshBell(); });
    // Comes last: the members a load reads are set by now, and virtual calls reach this class's
    // overrides, which they do not from the base constructor.
    start();
}

QList<NotificationRules::ClientEntry> ClientNotificationsScreen::allNotifications() const
{
    return NotificationRules::mergedClientList(m_transactions, state()->notifications());
}

void ClientNotificationsScreen::takeTransactions()
{
    // Rebuilt from the portal's list every time, so a notice that is gone there goes here too.
    // Without a portal the list ends up empty.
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
    // Takes what the portal holds after the fetch, without looking at how the fetch went. While
    // the page's own load is running, the content is not rebuilt here.
    takeTransactions();
    if (!state()->isLoading())
        rebuildContent();
}

QCoro::Task<void> ClientNotificationsScreen::refreshCount()
{
    // Not awaited: the count loads in a task of its own, and a caller waiting for this coroutine
    // does not wait for the count.
    if (m_counts)
        OwnedTask::start(this, m_counts->loadUnreadCount(), "loadUnreadCount");
    co_return;
}

QCoro::Task<void> ClientNotificationsScreen::markAsRead(UserNotification notification)
{
    // For an entry already read, the service is not asked and the count is not lowered.
    if (notification.isRead)
        co_return;
    QPointer<ClientNotificationsScreen> self(this);
    QCoro::Task<bool> marking = state()->markRead(notification.id);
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
        // An exception counts as a refusal: the notice stays unread and the sheet's button keeps
        // its label.
        accepted = false;
    }
    if (!self || !accepted)
        co_return;
    // The mark is not written into m_transactions by hand, the notices are fetched again.
    // followOpenSheet() has to come after that, because it reads isRead from them.
    auto reload = loadTransactionNotifications();
    co_await std::move(reload);
    if (!self)
        co_return;
    followOpenSheet();
    // Loaded afresh instead of lowered by one as in markAsRead(): this method does not check
    // whether the notice was read before, so a tap on a read one gets here too.
    if (m_counts) {
        OwnedTask::start(this, m_counts->loadUnreadCount(), "loadUnreadCount");
    }
}

void ClientNotificationsScreen::sheetOpened(NotificationDetailsSheet *sheet, const QString &id)
{
    // For sheets of regular notifications. showTransactionNotificationDetails() fills the same
    // fields itself, with the flag set to true.
    m_openSheet = sheet;
    m_openSheetId = id;
    m_openSheetTransaction = false;
}

void ClientNotificationsScreen::followOpenSheet()
{
    if (!m_openSheet)
        return;
    bool read = false;
    // The flag chooses the list to search, as the id alone does not tell a notice from a regular
    // notification. An id that is no longer in its list counts as unread.
    if (m_openSheetTransaction) {
        for (const auto &t : std::as_const(m_transactions))
            read = read || (t.id == m_openSheetId && t.isRead);
    } else {
        for (const auto &n : state()->notifications())
            read = read || (n.id == m_openSheetId && n.isRead);
    }
    // Works one way: the button turns to "read" and is not turned back here.
    if (!read)
        return;
    if (auto *button = m_openSheet->findChild<AppButton *>("notification-details-button")) {
        button->setLabel(NotificationTexts(catalogueOf(this)).read());
        button->setVariant(AppButtonVariant::secondary);
    }
}

QCoro::Task<void> ClientNotificationsScreen::showTransactionNotificationDetails(
    NotificationRules::TransactionNotice notice)
{
    QPointer<ClientNotificationsScreen> self(this);
    const AppLocalizations l10n = catalogueOf(this);
    const NotificationTexts texts(l10n);
    // The notice is a copy from the moment of the tap, and m_transactions may have been reloaded
    // since. Either of them being read is enough.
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
    // Recorded before the wait, so that a mark accepted while the sheet is open finds it in
    // followOpenSheet().
    m_openSheet = sheet;
    m_openSheetId = notice.id;
    m_openSheetTransaction = true;
    QCoro::Task<bool> shown = presentSheet(sheet);
    const bool pressed = co_await std::move(shown);
    if (!self || !pressed)
        co_return;
    auto marking = markTransactionNotificationAsRead(notice.id);
    co_await std::move(marking);
}

void ClientNotificationsScreen::frameBuilt()
{
    // Has to run before makeList() and openRow(), which use m_model unchecked. The model is kept
    // while makeList() creates new views for it.
    m_model = new ClientNotificationListModel(body());
}

void ClientNotificationsScreen::refreshBell()
{
    // Without a count provider the badge is worked out for 0.
    if (bell())
        bell()->setBadge(NotificationRules::clientBadge(m_counts ? m_counts->totalUnreadCount() : 0));
}

QListView *ClientNotificationsScreen::makeList(QWidget *page, const AppLocalizations &l10n)
{
    const QList<NotificationRules::ClientEntry> all = allNotifications();
    m_model->setLanguage(textLanguageForLocaleName(l10n.localeName()));
    // Filled before the test for an empty list, so the model drops its old rows even when no view
    // is made.
    m_model->setEntries(all);
    if (all.isEmpty())
        return nullptr;
    auto *list = new ClientList(page);
    list->setModel(m_model);
    // A view does not own its delegate, so the list is made its parent. A new delegate for each
    // list also brings in the current language.
    list->setItemDelegate(new ClientNotificationDelegate(l10n, list));
    return list;
}

void ClientNotificationsScreen::openRow(int row)
{
    // Copied, since marking can replace the model's rows while the entry is still needed. The mark
    // is started first, and the sheet opens without waiting for its result.
    const NotificationRules::ClientEntry entry = m_model->at(row);
    if (entry.isTransaction) {
        OwnedTask::start(this, markTransactionNotificationAsRead(entry.transaction.id),
                         "markTransactionNotificationAsRead");
        OwnedTask::start(this, showTransactionNotificationDetails(entry.transaction),
                         "showTransactionNotificationDetails");
    } else {
        OwnedTask::start(this, markAsRead(entry.regular), "markAsRead");
        OwnedTask::start(this, showNotificationDetails(entry.regular), "showNotificationDetails");
    }
}
