/*
 * Keeps a paged notification list and a pinned list, filled from sources that differ between
 * accountant and client. Answers pass through the NotificationAnswer readers; loadPage() then
 * merges a page into the list, while loadPinned() replaces the pinned rows. refresh() and
 * toggleUnreadOnly() go back to page 1 and raise m_generation, which makes page answers still
 * under way outdated. Coroutines that touch members after an await test a QPointer first, as the
 * state may be destroyed while they wait.
 */
#include "providers/notification_list_state.h"

#include "models/service_answer.h"
#include "net/notification_api_service.h"
#include "platform/clock.h"
#include "providers/notification_screen_rules.h"

#include <QPointer>

#include <stdexcept>

namespace NotificationAnswer {

Reply<QList<UserNotification>> list(const QVariantMap &answer)
{
    return ServiceAnswer::read<QList<UserNotification>>(answer, [](const QVariantMap &a) {
        const QVariant data = a.value(QStringLiteral("data"));
        // Missing data or rows count as an empty list, whereas a value of the wrong type throws.
        if (ValueReaders::isNull(data))
            return QList<UserNotification>();
        if (data.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("\"data\" is not an object");
        const QVariant rows = data.toMap().value(QStringLiteral("notifications"));
        if (ValueReaders::isNull(rows))
            return QList<UserNotification>();
        if (rows.typeId() != QMetaType::QVariantList)
            throw std::invalid_argument("\"notifications\" is not a list");
        QList<UserNotification> list;
        for (const QVariant &row : rows.toList()) {
            // One row of the wrong kind gives up the whole answer, so a partly read list is never
            // returned.
            if (row.typeId() != QMetaType::QVariantMap)
                throw std::invalid_argument("a notification is not an object");
            list << UserNotification::fromJson(row.toMap());
        }
        return list;
    });
}

Reply<NotificationListPage> page(const QVariantMap &answer)
{
    Reply<QList<UserNotification>> rows = list(answer);
    if (!rows.value)
        return Reply<NotificationListPage>::refused(std::move(rows.message), std::move(rows.code));
    // Must come before the move below, after which the size of the list can no longer be relied
    // on.
    const bool more = NotificationRules::morePagesAfter(rows.value->size());
    return Reply<NotificationListPage>::agreed({std::move(*rows.value), more});
}

Reply<Done> mark(const QVariantMap &answer)
{
    return ServiceAnswer::read<Done>(answer, [](const QVariantMap &) { return Done{}; });
}

} // namespace NotificationAnswer

namespace {

// Tasks are named before they are awaited (GCC 12 and capturing temporaries).
template <typename T, typename Read>
QCoro::Task<Reply<T>> readAnswer(QCoro::Task<QVariantMap> call, Read read)
{
    // The task was taken by value, so this coroutine's frame keeps it alive until the answer
    // arrives.
    const QVariantMap answer = co_await std::move(call);
    co_return read(answer);
}

} // namespace

NotificationListState::Sources NotificationListState::Sources::accountant()
{
    // mark stays unset for accountants, which makes markRead() return false without a request.
    // alongside is unset in both factories, so a third load runs only if the owner supplies one.
    Sources sources;
    sources.page = [](bool unreadOnly, int page) {
        return readAnswer<NotificationListPage>(
            NotificationApiService::getAccountantNotifications(unreadOnly, page),
            NotificationAnswer::page);
    };
    sources.pinned = [] {
        return readAnswer<QList<UserNotification>>(NotificationApiService::getPinnedNotifications(),
                                                   NotificationAnswer::list);
    };
    return sources;
}

NotificationListState::Sources NotificationListState::Sources::client()
{
    Sources sources;
    sources.page = [](bool unreadOnly, int page) {
        return readAnswer<NotificationListPage>(
            NotificationApiService::getClientNotifications(unreadOnly, page),
            NotificationAnswer::page);
    };
    sources.pinned = [] {
        return readAnswer<QList<UserNotification>>(
            NotificationApiService::getClientPinnedNotifications(), NotificationAnswer::list);
    };
    sources.mark = [](QString id) {
        return readAnswer<Done>(
            NotificationApiService::markClientNotificationAsRead(std::move(id)),
            NotificationAnswer::mark);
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
    // Set before the tasks are created, because a QCoro task starts running when it is called.
    // While it is true, loadPage() and loadPinned() hold back their own changed(), and the one at
    // the end covers them.
    m_loading = true;
    // All three are started before the first await, so their requests overlap instead of queueing.
    // Between the awaits no member is touched, so one test of self after the last is enough.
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
    // Remembers which list the request belongs to. If the filter is toggled while page 3 is under
    // way, the generation moves from, say, 4 to 5 and the late page is not mixed into the new
    // list.
    const int generation = m_generation;
    // Tasks are named before they are awaited (GCC 12 and capturing temporaries).
    QCoro::Task<Reply<NotificationListPage>> call = m_sources.page(m_unreadOnly, m_page);
    const Reply<NotificationListPage> answer = co_await std::move(call);
    if (!self || generation != m_generation)
        co_return false;
    // A refused page leaves the rows and m_morePages as they were; false tells loadMore() to take
    // its page number back.
    if (!answer.value)
        co_return false;
    // Merged by the page current when the answer arrives.
    m_notifications = NotificationRules::mergePage(m_notifications, answer.value->items, m_page);
    m_morePages = answer.value->morePages;
    if (!m_loading)
        Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> NotificationListState::loadPinned()
{
    QPointer<NotificationListState> self(this);
    QCoro::Task<Reply<QList<UserNotification>>> call = m_sources.pinned();
    // No generation is compared here, since the pinned request depends on neither the filter nor
    // the page. A refusal keeps the former pinned rows.
    const Reply<QList<UserNotification>> answer = co_await std::move(call);
    if (!self)
        co_return;
    if (answer.value) {
        m_pinned = *answer.value;
        if (!m_loading)
            Q_EMIT changed();
    }
}

QCoro::Task<void> NotificationListState::loadMore()
{
    // One extra page at a time: a second press while one is loading would raise m_page again and
    // could skip a page if the first failed.
    if (m_loadingMore || !m_morePages)
        co_return;
    QPointer<NotificationListState> self(this);
    m_loadingMore = true;
    // Raised before the request because loadPage() reads m_page. If page 3 fails, the number
    // returns to 2; if a refresh has set it to 1 meanwhile, it no longer equals asked and is left
    // alone.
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
    // The old rows stay in place until the new first page arrives, and the unread filter is kept.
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
    // Without a third load the requests run one after the other, and the pinned rows are asked for
    // even if the page failed. self is tested between them because loadPinned() is called on this
    // object.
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
    // Lets the page show the switched filter at once, while the rows are still those of the
    // previous one. The result says whether the new first page was merged.
    Q_EMIT changed();
    QCoro::Task<bool> loading = loadPage();
    co_return co_await std::move(loading);
}

void NotificationListState::applyRead(const QStringList &ids, const QDateTime &readAt)
{
    // Changes only the local copies and sends no request. A notification may be in both lists, so
    // each is searched; the break ends the search of one list only.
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
    QCoro::Task<Reply<Done>> call = m_sources.mark(id);
    const Reply<Done> answer = co_await std::move(call);
    if (!self || !answer.value)
        co_return false;
    // The row is looked up again by id because the list may have been replaced during the await,
    // so a reference taken earlier could dangle.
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
    // List rows come first, then pinned ones, each id once. With a unread and b read in the list,
    // and a and c unread among the pinned, the result is a, c.
    QStringList ids;
    for (const QList<UserNotification> *list : {&m_notifications, &m_pinned}) {
        for (const UserNotification &n : *list) {
            if (!n.isRead && !ids.contains(n.id))
                ids << n.id;
        }
    }
    return ids;
}
