// A notification list page apart from its widgets: the pages of notifications (all, or unread
// only) loaded so far, the pinned ones, and what is loading. A screen owns one and redraws on
// changed(); it dies with the screen, so an answer that arrives later is dropped.
#pragma once

#include "models/notification_models.h"
#include "models/reply.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>

// The notification service's answers, read once where they arrive. A list is "data" →
// "notifications" (none when either is absent or null); one row that does not read, or a
// "data" or list of another kind, refuses the whole answer as a refusal does, so a broken
// answer never replaces what a page shows.
namespace NotificationAnswer {
Reply<QList<UserNotification>> list(const QVariantMap &answer);
// A list answer as a page of the size the lists ask for: a full one may have a next.
Reply<NotificationListPage> page(const QVariantMap &answer);
Reply<Done> mark(const QVariantMap &answer);
} // namespace NotificationAnswer

class NotificationListState : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<QCoro::Task<Reply<NotificationListPage>>(bool unreadOnly, int page)> page;
        std::function<QCoro::Task<Reply<QList<UserNotification>>>()> pinned;
        // Marks one notification read; empty where marks are sent elsewhere.
        std::function<QCoro::Task<Reply<Done>>(QString id)> mark;
        // A third load the first view and a refresh wait for together with the other two
        // (the client's transaction notices); empty for none.
        std::function<QCoro::Task<void>()> alongside;

        // The accountant's notifications and pinned notices.
        static Sources accountant();
        // The signed-in client's notifications, pinned notices and read mark.
        static Sources client();
    };

    explicit NotificationListState(Sources sources, QObject *parent = nullptr);

    const QList<UserNotification> &notifications() const { return m_notifications; }
    const QList<UserNotification> &pinned() const { return m_pinned; }
    // Until the first page, the pinned ones and the third load have all ended.
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMorePages() const { return m_morePages; }
    bool unreadOnly() const { return m_unreadOnly; }
    int currentPage() const { return m_page; }

    // The first page, the pinned ones and the third load together.
    QCoro::Task<void> loadInitial();
    // The current page, merged by the page current when its answer arrives; true when it
    // arrived. An answer for a list since started over is dropped (false).
    QCoro::Task<bool> loadPage();
    QCoro::Task<void> loadPinned();
    // The next page, when there may be one and none is on its way; a page that did not arrive
    // is asked for again at the next call.
    QCoro::Task<void> loadMore();
    // Page 1, then the pinned ones; with a third load, the three together.
    QCoro::Task<void> refresh();
    // Switches between all and unread only and loads page 1 of the new list.
    QCoro::Task<bool> toggleUnreadOnly();
    // Marks the notifications read wherever they show, as of readAt.
    void applyRead(const QStringList &ids, const QDateTime &readAt);
    // Sends the mark of one notification; once the service accepts it the notification shows
    // as read, as of now, in the notifications (the pinned ones keep theirs). True when it was
    // accepted; false, sending nothing, when the list already holds it as read.
    QCoro::Task<bool> markRead(QString id);
    // The unread ones of both lists, each once.
    QStringList unreadIds() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadAlongside();

    Sources m_sources;
    QList<UserNotification> m_notifications;
    QList<UserNotification> m_pinned;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_morePages = true;
    bool m_unreadOnly = false;
    int m_page = 1;
    // Counts the lists started over (filter switched, refreshed): a page asked for an earlier
    // one is dropped when it answers late.
    int m_generation = 0;
};
