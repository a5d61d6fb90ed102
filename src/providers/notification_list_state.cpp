#include "providers/notification_list_state.h"

#include "net/notification_api_service.h"
#include "platform/clock.h"
#include "providers/notification_screen_rules.h"
#include "utils/service_reply.h"

#include <QPointer>

NotificationListState::Sources NotificationListState::Sources::accountant()
{
    return {[](bool unreadOnly, int page) {
                return NotificationApiService::getAccountantNotifications(unreadOnly, page);
            },
            [] { return NotificationApiService::getPinnedNotifications(); }};
}

NotificationListState::Sources NotificationListState::Sources::client()
{
    Sources sources;
    sources.page = [](bool unreadOnly, int page) {
        return NotificationApiService::getClientNotifications(unreadOnly, page);
    };
    sources.pinned = [] { return NotificationApiService::getClientPinnedNotifications(); };
    sources.mark = [](QString id) {
        return NotificationApiService::markClientNotificationAsRead(std::move(id));
    };
    return sources;
}

NotificationListState::NotificationListState(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

QCoro::Task<void> NotificationListState::loadInitial()
{
    QPointer<NotificationListState> self(this);
    m_loading = true;
    QCoro::Task<bool> page = loadPage();
    QCoro::Task<void> pinned = loadPinned();
    QCoro::Task<void> third = loadAlongside();
    co_await std::move(page);
    co_await std::move(pinned);
    co_await std::move(third);
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> NotificationListState::loadAlongside()
{
    if (!m_sources.alongside)
        co_return;
    QCoro::Task<void> load = m_sources.alongside();
    co_await std::move(load);
}

QCoro::Task<bool> NotificationListState::loadPage()
{
    QPointer<NotificationListState> self(this);
    const int generation = m_generation;
    // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
    QCoro::Task<QVariantMap> call = m_sources.page(m_unreadOnly, m_page);
    const QVariantMap answer = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return false;
    const std::optional<QList<UserNotification>> page = NotificationRules::parsedList(answer);
    if (!page)
        co_return false;
    // Merged by the page current when the answer arrives.
    m_notifications = NotificationRules::mergePage(m_notifications, *page, m_page);
    m_morePages = NotificationRules::morePagesAfter(page->size());
    if (!m_loading)
        Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> NotificationListState::loadPinned()
{
    QPointer<NotificationListState> self(this);
    QCoro::Task<QVariantMap> call = m_sources.pinned();
    const QVariantMap answer = co_await std::move(call);
    if (!self)
        co_return;
    if (const auto list = NotificationRules::parsedList(answer)) {
        m_pinned = *list;
        if (!m_loading)
            Q_EMIT changed();
    }
}

QCoro::Task<void> NotificationListState::loadMore()
{
    if (m_loadingMore || !m_morePages)
        co_return;
    QPointer<NotificationListState> self(this);
    m_loadingMore = true;
    const int asked = ++m_page;
    Q_EMIT changed();
    QCoro::Task<bool> loading = loadPage();
    const bool merged = co_await std::move(loading);
    if (!self)
        co_return;
    // A page that did not arrive is asked for again at the next press.
    if (!merged && m_page == asked)
        --m_page;
    m_loadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<void> NotificationListState::refresh()
{
    QPointer<NotificationListState> self(this);
    ++m_generation;
    m_page = 1;
    if (m_sources.alongside) {
        QCoro::Task<bool> page = loadPage();
        QCoro::Task<void> pinned = loadPinned();
        QCoro::Task<void> third = loadAlongside();
        co_await std::move(page);
        co_await std::move(pinned);
        co_await std::move(third);
        co_return;
    }
    QCoro::Task<bool> page = loadPage();
    co_await std::move(page);
    if (!self)
        co_return;
    QCoro::Task<void> pinned = loadPinned();
    co_await std::move(pinned);
}

QCoro::Task<bool> NotificationListState::toggleUnreadOnly()
{
    m_unreadOnly = !m_unreadOnly;
    ++m_generation;
    m_page = 1;
    Q_EMIT changed();
    QCoro::Task<bool> loading = loadPage();
    co_return co_await std::move(loading);
}

void NotificationListState::applyRead(const QStringList &ids, const QDateTime &readAt)
{
    for (const QString &id : ids) {
        for (QList<UserNotification> *list : {&m_notifications, &m_pinned}) {
            for (UserNotification &n : *list) {
                if (n.id == id) {
                    n = NotificationRules::readCopy(n, readAt);
                    break;
                }
            }
        }
    }
    Q_EMIT changed();
}

QCoro::Task<bool> NotificationListState::markRead(QString id)
{
    if (!m_sources.mark)
        co_return false;
    // An earlier mark may already have been accepted: nothing to send.
    for (const UserNotification &n : std::as_const(m_notifications)) {
        if (n.id == id && n.isRead)
            co_return false;
    }
    QPointer<NotificationListState> self(this);
    QCoro::Task<QVariantMap> call = m_sources.mark(id);
    const QVariantMap answer = co_await std::move(call);
    if (!self || !ServiceReply::isTrue(answer.value(QStringLiteral("success"))))
        co_return false;
    for (UserNotification &n : m_notifications) {
        if (n.id == id) {
            n = NotificationRules::readCopy(n, Clock::instance().nowUtc().toLocalTime());
            break;
        }
    }
    Q_EMIT changed();
    co_return true;
}

QStringList NotificationListState::unreadIds() const
{
    QStringList ids;
    for (const QList<UserNotification> *list : {&m_notifications, &m_pinned}) {
        for (const UserNotification &n : *list) {
            if (!n.isRead && !ids.contains(n.id))
                ids << n.id;
        }
    }
    return ids;
}
