/*
 * Keeps two notification lists and their figures in step with the admin service. The request
 * methods are coroutines: they await a reply, check that the object still exists, then store the
 * outcome and emit changed(). All but createNotification() also remember m_generation and drop the
 * reply when clearForSignOut() has raised it meanwhile. Both lists share m_isLoading, m_error and
 * m_paging, so a load of one tab affects what the other may do. Edits touch the loaded lists only
 * after the service has accepted them.
 */
#include "admin/providers/notification_provider.h"

#include "admin/models/admin_readers.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"
#include "platform/clock.h"
#include "platform/local_notification_service.h"
#include "utils/value_readers.h"

#include <QLoggingCategory>
#include <QPointer>

#include <stdexcept>

namespace admin {

namespace {

// Takes the failures that follow an accepted send, which are logged instead of turning the answer
// into false.
Q_LOGGING_CATEGORY(lcNotices, "vandrimel.admin.notifications")

const QString kGeneralFailed = QStringLiteral("خطا در دریافت اعلان\u200Cها");
const QString kSystemFailed = QStringLiteral("خطا در دریافت اعلان\u200Cهای سیستم");
const QString kGeneralStatsFailed = QStringLiteral("خطا در دریافت آمار اعلان\u200Cها");
const QString kSystemStatsFailed = QStringLiteral("خطا در دریافت آمار اعلان\u200Cهای سیستم");
const QString kReadFailed = QStringLiteral("خطا در علامت\u200Cگذاری اعلان");
const QString kCreateFailed = QStringLiteral("خطا در ایجاد اعلان");
const QString kUpdateFailed = QStringLiteral("خطا در بروزرسانی اعلان");
const QString kSendFailed = QStringLiteral("خطا در ارسال اعلان");
const QString kDeleteFailed = QStringLiteral("خطا در حذف اعلان");

using Reply::list;
using Reply::messageOr;
using Reply::object;
using Reply::succeeded;

} // namespace

// Silent when the value stays the same. The list loads do not use it to end loading: they write
// m_isLoading directly, so that list, error and flag go out in one signal.
void NotificationProvider::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT changed();
}

void NotificationProvider::setError(const std::optional<QString> &value)
{
    if (m_error == value)
        return;
    m_error = value;
    Q_EMIT changed();
}

// Switches the index only. Nothing is loaded and m_paging keeps describing the last load, so a
// refreshCurrentTab() is needed before the new tab's paging means anything.
void NotificationProvider::setActiveTab(int index)
{
    if (m_activeTab == index)
        return;
    m_activeTab = index;
    Q_EMIT changed();
}

// Searches the loaded records only, so -1 means "not loaded", not "unknown to the service".
// Callers look the index up after their co_await, because the list can be replaced while they
// wait.
int NotificationProvider::indexOfGeneral(const QString &id) const
{
    for (int i = 0; i < m_general.size(); ++i) {
        if (m_general.at(i).id == id)
            return i;
    }
    return -1;
}

QCoro::Task<bool> NotificationProvider::loadGeneralNotifications(int page, QString type,
                                                                 QString audience, bool activeOnly,
                                                                 bool loadMore)
{
    // Comes before the loading check, so a refused first page still puts paging back to page 1
    // with hasMore true.
    if (!loadMore)
        m_paging.restart();
    // The flag is shared with the system list and createNotification(), so either of those refuses
    // this load as well. No error text is set: false does not always mean a failed request.
    if (m_isLoading)
        co_return false;
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::getAllNotifications(activeOnly, audience, page, type);
    const QVariantMap reply = co_await call;
    // self must be tested first, because m_generation is a member and cannot be read once the
    // object is gone. A dropped reply leaves m_isLoading alone: sign-out has already lowered it,
    // and a newer load may have raised it again.
    if (!self || generation != m_generation)
        co_return false;
    bool ok = false;
    try {
        if (succeeded(reply)) {
            const QVariantMap data = object(reply.value(QStringLiteral("data")));
            // The page is read in full before takePage() runs, so one unreadable record leaves
            // list and paging as they were. Taking page 3 with loadMore appends its records and
            // sets paging.page to 3; without a pagination object hasMore becomes false.
            takePage(m_general, m_paging,
                     readPage<AppNotification>(data, QStringLiteral("notifications")), page, loadMore);
            ok = true;
        } else {
            m_error = messageOr(reply, kGeneralFailed);
        }
    } catch (const std::exception &) {
        m_error = kGeneralFailed;
    }
    m_isLoading = false;
    Q_EMIT changed();
    co_return ok;
}

// Not refused while another load runs; it then only skips raising the flag and clearing the error.
// List and unread count come from the same reply and are stored together or not at all.
QCoro::Task<bool> NotificationProvider::loadSystemNotifications(int page, QString type)
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    if (!m_isLoading) {
        setLoading(true);
        setError(std::nullopt);
    }
    auto call = AdminApiService::getAdminSystemNotifications(page, type);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    bool ok = false;
    try {
        if (succeeded(reply)) {
            const QVariantMap data = object(reply.value(QStringLiteral("data")));
            const QVariantList read = list(data.value(QStringLiteral("notifications")));
            const QVariant unread = data.value(QStringLiteral("unread_count"));
            int count = 0;
            // An absent or null count reads as 0. A text form of 12 gives 12, while one such as
            // 12.5 is no integer and fails the whole page.
            if (unread.isValid() && !unread.isNull()) {
                bool isInt = false;
                count = ValueReaders::textForm(unread).toInt(&isInt);
                // Thrown before m_system is touched, so the old list and count stay. The handler
                // below turns it into kSystemFailed.
                if (!isInt)
                    throw std::invalid_argument("FormatException: unread_count");
            }
            // Page 1 replaces the list and other pages join its end. append() with a QVariantList
            // adds its elements one by one, not the list as a single nested value.
            if (page == 1)
                m_system = read;
            else
                m_system.append(read);
            m_unread = count;
            m_unreadKnown = true;
            m_paging.page = page;
            ok = true;
        } else {
            m_error = messageOr(reply, kSystemFailed);
        }
    } catch (const std::exception &) {
        m_error = kSystemFailed;
    }
    m_isLoading = false;
    Q_EMIT changed();
    co_return ok;
}

QCoro::Task<bool> NotificationProvider::loadMoreNotifications(QString type, QString audience,
                                                              bool activeOnly)
{
    // After page 2 this yields 3. It yields nothing when hasMore is false or a load is running,
    // and the answer is then false without an error text.
    const std::optional<int> next = m_paging.nextPage(m_isLoading);
    if (!next)
        co_return false;
    // Only announcements can be filtered by audience and activeOnly; on tab 0 both are ignored.
    // The system load needs no loadMore flag, since it appends for a page number other than 1.
    if (m_activeTab != 0) {
        auto load = loadGeneralNotifications(*next, type, audience, activeOnly, true);
        co_return co_await load;
    }
    auto load = loadSystemNotifications(*next, type);
    co_return co_await load;
}

// Reloads page 1 without filters, then the figures. On tab 0 both replies carry an unread count,
// and the later statistics reply has the last word when it succeeds.
QCoro::Task<void> NotificationProvider::refreshCurrentTab()
{
    if (m_activeTab == 0) {
        auto list = loadSystemNotifications();
        co_await list;
        auto stats = loadSystemNotificationStats();
        co_await stats;
        co_return;
    }
    auto list = loadGeneralNotifications();
    co_await list;
    auto stats = loadGeneralNotificationStats();
    co_await stats;
}

QCoro::Task<bool> NotificationProvider::loadGeneralNotificationStats()
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::getNotificationStats();
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (succeeded(reply)) {
            // Assigned only once fromJson() has returned, so figures that cannot be read leave the
            // earlier ones in place.
            m_generalStats = NotificationStats::fromJson(
                object(object(reply.value(QStringLiteral("data"))).value(QStringLiteral("stats"))));
            Q_EMIT changed();
            co_return true;
        }
        setError(messageOr(reply, kGeneralStatsFailed));
    } catch (const std::exception &) {
        setError(kGeneralStatsFailed);
    }
    co_return false;
}

QCoro::Task<bool> NotificationProvider::loadSystemNotificationStats()
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::getAdminSystemNotificationStats();
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setError(messageOr(reply, kSystemStatsFailed));
        co_return false;
    }
    const QVariant data = reply.value(QStringLiteral("data"));
    // toMap() gives an empty map for a value that cannot become one, so this lookup needs no check
    // of its own; the type test below decides whether the figures count.
    const QVariant stats = data.toMap().value(QStringLiteral("stats"));
    if (data.typeId() == QMetaType::QVariantMap && stats.typeId() == QMetaType::QVariantMap) {
        const QVariant unread = stats.toMap().value(QStringLiteral("unread_notifications"));
        // More lenient than the list load: absent, null or non-integer figures become 0 here and
        // fail nothing. A text form of 7 gives 7, one of 7.5 gives 0.
        const QString text = unread.isValid() && !unread.isNull() ? ValueReaders::textForm(unread)
                                                                  : QStringLiteral("0");
        bool ok = false;
        const int n = text.toInt(&ok);
        m_unread = ok ? n : 0;
    } else {
        m_unread = 0;
    }
    m_unreadKnown = true;
    Q_EMIT changed();
    co_return true;
}

// True means the service accepted and a loaded notice was changed. When no loaded notice has the
// id, the answer is false with no error text.
QCoro::Task<bool> NotificationProvider::markSystemNotificationAsRead(QString id)
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    auto call = AdminApiService::markSystemNotificationAsRead(id);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setError(messageOr(reply, kReadFailed));
        co_return false;
    }
    bool isNumber = false;
    const qlonglong numeric = id.toLongLong(&isNumber);
    for (QVariant &item : m_system) {
        QVariantMap notice = item.toMap();
        const QVariant noticeId = notice.value(QStringLiteral("id"));
        // The ids match as text, or as numbers when the notice's id is not a string. An id of 007
        // parses to 7 and can match the number 7, but not the string "7".
        const bool matches = ValueReaders::textForm(noticeId) == id ||
                             (isNumber && noticeId.typeId() != QMetaType::QString &&
                              ValueReaders::parseInt(noticeId) == numeric);
        if (!matches)
            continue;
        // Anything but a real bool true counts as unread, an absent value included. The test on
        // m_unread keeps the count from going below 0.
        const QVariant wasRead = notice.value(QStringLiteral("is_read"));
        // Only a notice that was unread lowers the count.
        if (!(wasRead.typeId() == QMetaType::Bool && wasRead.toBool()) && m_unread > 0)
            --m_unread;
        notice.insert(QStringLiteral("is_read"), true);
        // toMap() returned a copy, so the changed map has to be written back into the list.
        item = notice;
        Q_EMIT changed();
        co_return true;
    }
    co_return false;
}

// Does not add the new record to m_general; it appears with the next load. While the request runs,
// the raised flag refuses loadGeneralNotifications() and loadMoreNotifications().
QCoro::Task<bool> NotificationProvider::createNotification(QVariantMap fields)
{
    QPointer<NotificationProvider> self(this);
    setLoading(true);
    setError(std::nullopt);
    auto call = AdminApiService::createNotification(fields);
    const QVariantMap reply = co_await call;
    if (!self)
        co_return false;
    const bool ok = succeeded(reply);
    // Set before the flag drops, so a listener reacting to the end of loading already finds the
    // reason.
    if (!ok)
        setError(messageOr(reply, kCreateFailed));
    setLoading(false);
    co_return ok;
}

QCoro::Task<bool> NotificationProvider::updateNotification(QString id, QVariantMap fields)
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::updateNotification(id, fields);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    try {
        if (!succeeded(reply)) {
            setError(messageOr(reply, kUpdateFailed));
            co_return false;
        }
        const int at = indexOfGeneral(id);
        if (at >= 0) {
            // The record is built before the assignment, so an unreadable answer keeps the old
            // one. An id that is not loaded skips this step and still answers true.
            m_general[at] = AppNotification::fromJson(object(
                object(reply.value(QStringLiteral("data"))).value(QStringLiteral("notification"))));
            Q_EMIT changed();
        }
        co_return true;
    } catch (const std::exception &) {
        setError(kUpdateFailed);
    }
    co_return false;
}

QCoro::Task<bool> NotificationProvider::sendNotification(QString id)
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::sendNotification(id);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setError(messageOr(reply, kSendFailed));
        co_return false;
    }
    // The service has sent it: from here on nothing may report a failure that invites a
    // second send.
    const int at = indexOfGeneral(id);
    // Without a loaded record there is no title to show, so the desktop notice is skipped too.
    if (at < 0)
        co_return true;
    // C++ does not allow co_await inside a catch handler, so this flag carries the failure out to
    // where the reload can be awaited.
    bool readable = true;
    try {
        m_general[at] = AppNotification::fromJson(object(
            object(reply.value(QStringLiteral("data"))).value(QStringLiteral("notification"))));
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCWarning(lcNotices, "sent announcement answer unreadable: %s", e.what());
        readable = false;
    }
    if (!readable) {
        // The row still shows the state before the send; a reload fetches it afresh. Its result is
        // ignored, because the send itself stands.
        auto reload = loadGeneralNotifications();
        co_await reload;
        co_return true;
    }
    // Nothing has been awaited since the lookup, so the index still applies. Past a co_await it
    // would have to be searched again.
    const QString title = m_general.at(at).title;
    try {
        // The remainder keeps the id between 0 and 99999, which fits an int: 1700000012345 gives
        // 12345. Ids come round again every 100 seconds.
        const int noticeId = int(Clock::instance().nowUtc().toMSecsSinceEpoch() % 100000);
        auto show = LocalNotificationService::instance().showNotification(
            noticeId, QStringLiteral("اعلان ارسال شد"),
            QStringLiteral("اعلان \"") + title + QStringLiteral("\" با موفقیت ارسال شد"),
            QStringLiteral("notification_sent"));
        co_await show;
    } catch (const std::exception &e) {
        qCWarning(lcNotices, "desktop notice after a send failed: %s", e.what());
    }
    co_return true;
}

QCoro::Task<bool> NotificationProvider::deleteNotification(QString id)
{
    QPointer<NotificationProvider> self(this);
    const quint64 generation = m_generation;
    setError(std::nullopt);
    auto call = AdminApiService::deleteNotification(id);
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setError(messageOr(reply, kDeleteFailed));
        co_return false;
    }
    // Works by id, so it needs no index found before the wait, and it does nothing when the record
    // is not loaded.
    m_general.removeIf([&id](const AppNotification &n) { return n.id == id; });
    Q_EMIT changed();
    // The counters count the deleted one too: they follow the list. A failed reload keeps the
    // old figures and its own message; the delete itself is done.
    auto stats = loadGeneralNotificationStats();
    co_await stats;
    co_return true;
}

void NotificationProvider::clearForSignOut()
{
    // Makes the requests still waiting drop their replies, so nothing of the old session reaches
    // the cleared state.
    ++m_generation;
    m_general.clear();
    m_generalStats.reset();
    m_system.clear();
    m_unread = 0;
    m_unreadKnown = false;
    // Has to be lowered here: a dropped load returns before its own reset, and the flag would
    // otherwise refuse later loads.
    m_isLoading = false;
    m_error.reset();
    m_paging.restart();
    m_activeTab = 0;
    Q_EMIT changed();
}

} // namespace admin
