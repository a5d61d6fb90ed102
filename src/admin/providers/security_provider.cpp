/*
 * Holds the console's security data: counters, audit log, security events, sessions and the IP
 * allow-list. Each area has its own loading flag and error text, except that active sessions and
 * session history share one pair. A request remembers m_generation, awaits its reply and drops it
 * if the object is gone or clearForSignOut() has run since. The two paged lists go through
 * loadPage(), while the other loads follow the same steps themselves. Loads also record in
 * m_failed, one bit per Load value, whether their last attempt failed.
 */
#include "admin/providers/security_provider.h"

#include "admin/models/admin_readers.h"
#include "admin/providers/paged_load.h"
#include "admin/services/admin_api_service.h"

#include <QPointer>

#include <stdexcept>

namespace admin {

namespace {

// These go to messageOr() along with a refused reply. Where an accepted answer cannot be read, the
// text is shown as it stands.
const QString kStatsFailed = QStringLiteral("خطا در دریافت آمار امنیتی");
const QString kAuditFailed = QStringLiteral("خطا در دریافت لاگ‌های حسابرسی");
const QString kEventsFailed = QStringLiteral("خطا در دریافت رویدادهای امنیتی");
const QString kResolveFailed = QStringLiteral("خطا در بروزرسانی رویداد امنیتی");
const QString kActiveFailed = QStringLiteral("خطا در دریافت سشن‌های فعال");
const QString kHistoryFailed = QStringLiteral("خطا در دریافت تاریخچه سشن‌ها");
const QString kTerminateFailed = QStringLiteral("خطا در پایان دادن به سشن");
const QString kTerminateAllFailed = QStringLiteral("خطا در پایان دادن به سشن‌ها");
const QString kIpListFailed = QStringLiteral("خطا در دریافت لیست IPهای مجاز");
const QString kIpAddFailed = QStringLiteral("خطا در افزودن IP");
const QString kIpDeleteFailed = QStringLiteral("خطا در حذف IP");

using Reply::messageOr;
using Reply::object;
using Reply::succeeded;

// Used inside try blocks throughout, so whatever is thrown while reading the data ends as the
// area's error text.
QVariantMap dataOf(const QVariantMap &reply)
{
    return object(reply.value(QStringLiteral("data")));
}

// A list that is not paged.
template <typename Record> QList<Record> listOf(const QVariantMap &data, const QString &key)
{
    // Drops the paging result. An empty list is a valid answer, but a missing one throws
    // std::invalid_argument, so callers can tell "none" from "not answered".
    return readPage<Record>(data, key).records;
}

// Takes one page of a paged reply into the holder's list and paging; yields the error text to
// show, if any. A page without paging data is the last one, but the page is still kept.
template <typename Record>
std::optional<QString> takeReplyPage(const QVariantMap &reply, const QString &key,
                                const QString &failure, bool loadMore, int page,
                                QList<Record> &list, Paging &paging, bool &taken)
{
    // Kept apart from the returned text, because a page without paging data gives both: an error
    // to show and records that were taken.
    taken = false;
    if (!succeeded(reply))
        return messageOr(reply, failure);
    try {
        // Reads the whole page before the list is touched; if a record throws, list and paging
        // stay as they were.
        PageOf<Record> read = readPage<Record>(dataOf(reply), key);
        // Has to be read before the page is moved into takePage().
        const bool paged = read.hasNext.has_value();
        takePage(list, paging, std::move(read), page, loadMore);
        taken = true;
        if (!paged)
            return failure;
    } catch (const std::exception &) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

SecurityProvider::SecurityProvider(QObject *parent) : QObject(parent) {}

// Takes the field by reference so that one helper serves all loading flags. It signals only on a
// real change, so code that altered other data must emit changed() itself.
void SecurityProvider::setFlag(bool &field, bool value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

// Tests the load's own bit: a Load with value 2 has the mask 1u << 2, which is 4.
bool SecurityProvider::loadFailed(Load load) const
{
    return m_failed & (1u << unsigned(load));
}

// Sets or clears one bit and leaves the others: with m_failed at 5, clearing value 2 gives 5 & ~4
// = 1. It emits nothing, so callers signal afterwards.
void SecurityProvider::noteLoad(Load load, bool failed)
{
    if (failed)
        m_failed |= 1u << unsigned(load);
    else
        m_failed &= ~(1u << unsigned(load));
}

// Compares the optionals as a whole, so clearing an error that is already empty sends no signal.
void SecurityProvider::setText(std::optional<QString> &field, const std::optional<QString> &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

// --- Counters --------------------------------------------------------------------------------

QCoro::Task<bool> SecurityProvider::loadSecurityStats()
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setFlag(m_statsLoading, true);
    setText(m_statsError, std::nullopt);
    auto request = AdminApiService::getSecurityStats();
    const QVariantMap reply = co_await request;
    // self comes first, since m_generation cannot be read from a destroyed object. Returning
    // without lowering the flag is right here: sign-out has already reset it.
    if (!self || generation != m_generation)
        co_return false;
    std::optional<QString> error;
    if (succeeded(reply)) {
        try {
            // A throw leaves the previous figures in place, so the error text can stand beside
            // older numbers.
            m_stats = SecurityStats::fromJson(object(dataOf(reply).value(QStringLiteral("stats"))));
        } catch (const std::exception &) {
            error = kStatsFailed;
        }
    } else {
        error = messageOr(reply, kStatsFailed);
    }
    if (error)
        setText(m_statsError, error);
    noteLoad(Load::stats, error.has_value());
    setFlag(m_statsLoading, false);
    // setFlag() stays silent when the flag is already down, for instance after an overlapping load
    // has ended, so the new figures and the failure bit are announced here in any case.
    Q_EMIT changed();
    co_return !error.has_value();
}

// --- Audit log -------------------------------------------------------------------------------

template <class Record>
QCoro::Task<bool> SecurityProvider::loadPage(Paged<Record> paged,
                                             std::function<QCoro::Task<AdminApiService::Reply>()> request,
                                             QString key, QString failure, int page, bool loadMore)
{
    // Runs before the refusal below, so asking for a first page starts paging over even when a
    // load is already running.
    if (!loadMore)
        paged.paging.restart();
    // A refusal sets no error and leaves the failure bit alone, so false on its own does not mean
    // that the service failed.
    if (paged.loading)
        co_return false;
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setFlag(paged.loading, true);
    setText(paged.error, std::nullopt);
    // The request comes as a function because a QCoro task starts as soon as it is created.
    // Calling it only here means that a refused load sends nothing.
    auto call = request();
    const QVariantMap reply = co_await call;
    if (!self || generation != m_generation)
        co_return false;
    bool taken = false;
    const std::optional<QString> error = takeReplyPage(reply, key, failure, loadMore, page,
                                                       paged.list, paged.paging, taken);
    // Can apply to a page that was kept: records without a pagination object are in the list, yet
    // the text is shown and the answer is false.
    if (error)
        setText(paged.error, error);
    // Only a first page decides the failure bit, and it does so by whether records were taken, not
    // by the error text. A failed "load more" leaves the earlier pages usable, so it does not mark
    // the area as failed.
    if (!loadMore)
        noteLoad(paged.load, !taken);
    setFlag(paged.loading, false);
    Q_EMIT changed();
    co_return !error.has_value();
}

QCoro::Task<bool> SecurityProvider::loadAuditLogs(int page, QString actionType, QString tableName,
                                                  bool loadMore)
{
    // Hands loadPage() the audit log's own state and returns its task directly. The lambda
    // captures copies, because the function lives on in the coroutine after this method has
    // returned.
    return loadPage<AuditLog>(
        {m_auditLogs, m_auditPaging, m_auditLoading, m_auditError, Load::auditLogs},
        [page, actionType, tableName] {
            return AdminApiService::getAuditLogs(page, actionType, tableName);
        },
        QStringLiteral("logs"), kAuditFailed, page, loadMore);
}

// The filters are not remembered from the first page. The caller must pass the same ones again, or
// the list will mix rows of different filters.
QCoro::Task<bool> SecurityProvider::loadMoreAuditLogs(QString actionType, QString tableName)
{
    // With page 2 loaded this yields 3; it yields nothing when the last page is in or a load is
    // running.
    const std::optional<int> next = m_auditPaging.nextPage(m_auditLoading);
    if (!next)
        co_return false;
    auto load = loadAuditLogs(*next, actionType, tableName, true);
    co_return co_await load;
}

// --- Security events -------------------------------------------------------------------------

QCoro::Task<bool> SecurityProvider::loadSecurityEvents(int page, QString severity, QString resolved,
                                                       bool loadMore)
{
    // The same path as the audit log, with its own flag and paging, so the two lists can load side
    // by side.
    return loadPage<SecurityEvent>(
        {m_events, m_eventsPaging, m_eventsLoading, m_eventsError, Load::securityEvents},
        [page, severity, resolved] {
            return AdminApiService::getSecurityEvents(page, severity, resolved);
        },
        QStringLiteral("events"), kEventsFailed, page, loadMore);
}

// Takes resolved before severity, while loadSecurityEvents() takes severity first. Both are
// QString, so the compiler would not notice a swap.
QCoro::Task<bool> SecurityProvider::loadMoreSecurityEvents(QString resolved, QString severity)
{
    const std::optional<int> next = m_eventsPaging.nextPage(m_eventsLoading);
    if (!next)
        co_return false;
    auto load = loadSecurityEvents(*next, severity, resolved, true);
    co_return co_await load;
}

QCoro::Task<bool> SecurityProvider::resolveSecurityEvent(QString id)
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    // Shares the error text with the event list, but not its failure bit: a failed resolve does
    // not mark the list as failed to load.
    setText(m_eventsError, std::nullopt);
    auto request = AdminApiService::resolveSecurityEvent(id);
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setText(m_eventsError, messageOr(reply, kResolveFailed));
        co_return false;
    }
    for (SecurityEvent &event : m_events) {
        if (event.id != id)
            continue;
        try {
            // The event takes the form the service answered with. If that cannot be read, the old
            // record stays and the answer is false. An id that is not loaded changes nothing and
            // still answers true.
            event = SecurityEvent::fromJson(object(dataOf(reply).value(QStringLiteral("event"))));
        } catch (const std::exception &) {
            setText(m_eventsError, kResolveFailed);
            co_return false;
        }
        Q_EMIT changed();
        // Leaves right after the signal: a listener may have changed m_events, and the loop must
        // not step on through it.
        break;
    }
    co_return true;
}

// --- Sessions --------------------------------------------------------------------------------

QCoro::Task<bool> SecurityProvider::loadActiveSessions()
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    // This flag and m_sessionsError also serve loadSessionHistory(), which is refused for as long
    // as the flag is up.
    setFlag(m_sessionsLoading, true);
    setText(m_sessionsError, std::nullopt);
    auto request = AdminApiService::getActiveSessions();
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    std::optional<QString> error;
    if (succeeded(reply)) {
        try {
            // Replaces the whole list, and only after every session has been read; a throw keeps
            // the old one.
            m_activeSessions = listOf<AdminSession>(dataOf(reply), QStringLiteral("sessions"));
        } catch (const std::exception &) {
            error = kActiveFailed;
        }
    } else {
        error = messageOr(reply, kActiveFailed);
    }
    if (error)
        setText(m_sessionsError, error);
    // Active sessions and history have separate bits although they share flag and text, so it
    // stays known which of the two failed.
    noteLoad(Load::activeSessions, error.has_value());
    setFlag(m_sessionsLoading, false);
    Q_EMIT changed();
    co_return !error.has_value();
}

QCoro::Task<bool> SecurityProvider::loadSessionHistory()
{
    // Also true while the active sessions load. To get both lists, await loadActiveSessions()
    // first; a history load started beside it returns false without sending a request.
    if (m_sessionsLoading)
        co_return false;
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setFlag(m_sessionsLoading, true);
    setText(m_sessionsError, std::nullopt);
    auto request = AdminApiService::getSessionHistory();
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    std::optional<QString> error;
    if (succeeded(reply)) {
        try {
            m_sessionHistory = listOf<AdminSession>(dataOf(reply), QStringLiteral("sessions"));
        } catch (const std::exception &) {
            error = kHistoryFailed;
        }
    } else {
        error = messageOr(reply, kHistoryFailed);
    }
    if (error)
        setText(m_sessionsError, error);
    noteLoad(Load::sessionHistory, error.has_value());
    setFlag(m_sessionsLoading, false);
    Q_EMIT changed();
    co_return !error.has_value();
}

QCoro::Task<bool> SecurityProvider::terminateSession(QString id)
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setText(m_sessionsError, std::nullopt);
    auto request = AdminApiService::terminateSession(id);
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setText(m_sessionsError, messageOr(reply, kTerminateFailed));
        co_return false;
    }
    // Removed by the requested id before the answer is read: the service has accepted, so the
    // session leaves the active list even if the record below cannot be used.
    m_activeSessions.removeIf([&id](const AdminSession &s) { return s.id == id; });
    bool ok = true;
    try {
        const AdminSession ended =
            AdminSession::fromJson(object(dataOf(reply).value(QStringLiteral("session"))));
        // The history already lists the session while it was live: the ended form takes its
        // place instead of standing beside it.
        m_sessionHistory.removeIf([&ended](const AdminSession &s) { return s.id == ended.id; });
        // Goes to the front of the history. If fromJson() throws, neither this nor the removal
        // above happens and the history stays as it was.
        m_sessionHistory.prepend(ended);
    } catch (const std::exception &) {
        ok = false;
    }
    Q_EMIT changed();
    // Follows the signal for the shortened list and sends its own if the text changes. The answer
    // is false here although the session has left the active list.
    if (!ok)
        setText(m_sessionsError, kTerminateFailed);
    co_return ok;
}

QCoro::Task<bool> SecurityProvider::terminateAllSessions()
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setText(m_sessionsError, std::nullopt);
    auto request = AdminApiService::terminateAllSessions();
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setText(m_sessionsError, messageOr(reply, kTerminateAllFailed));
        co_return false;
    }
    // Empties only the active list. The history is not touched, so the ended sessions show there
    // after a loadSessionHistory().
    m_activeSessions.clear();
    Q_EMIT changed();
    co_return true;
}

// --- IP allow-list ---------------------------------------------------------------------------

QCoro::Task<bool> SecurityProvider::loadIpWhitelist()
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setFlag(m_ipLoading, true);
    setText(m_ipError, std::nullopt);
    auto request = AdminApiService::getIpWhitelist();
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    std::optional<QString> error;
    if (succeeded(reply)) {
        try {
            // The allow-list comes unpaged, so each load replaces it whole.
            m_ipWhitelist = listOf<IpWhitelist>(dataOf(reply), QStringLiteral("whitelist"));
        } catch (const std::exception &) {
            error = kIpListFailed;
        }
    } else {
        error = messageOr(reply, kIpListFailed);
    }
    if (error)
        setText(m_ipError, error);
    noteLoad(Load::ipWhitelist, error.has_value());
    setFlag(m_ipLoading, false);
    Q_EMIT changed();
    co_return !error.has_value();
}

QCoro::Task<bool> SecurityProvider::addIpToWhitelist(QString ipAddress, QString description)
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setText(m_ipError, std::nullopt);
    auto request = AdminApiService::addIpToWhitelist(ipAddress, description);
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setText(m_ipError, messageOr(reply, kIpAddFailed));
        co_return false;
    }
    try {
        // The entry is built before prepend() runs, so an unreadable answer adds nothing; the call
        // then answers false with kIpAddFailed.
        m_ipWhitelist.prepend(
            IpWhitelist::fromJson(object(dataOf(reply).value(QStringLiteral("ip")))));
    } catch (const std::exception &) {
        setText(m_ipError, kIpAddFailed);
        co_return false;
    }
    Q_EMIT changed();
    co_return true;
}

// Leaves m_ipWhitelist and m_ipError alone and emits nothing: the outcome goes to the caller
// alone. The loaded entry keeps its old status until loadIpWhitelist() runs again.
QCoro::Task<PageOutcome> SecurityProvider::setIpWhitelistStatus(QString id, bool active)
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    auto request = AdminApiService::updateIpWhitelistStatus(id, active);
    const QVariantMap reply = co_await request;
    // A reply dropped after sign-out or destruction is given as closed(), which keeps it apart
    // from an outcome made from a real reply.
    if (!self || generation != m_generation)
        co_return PageOutcome::closed();
    co_return PageOutcome::of(reply);
}

QCoro::Task<bool> SecurityProvider::deleteIpFromWhitelist(QString id)
{
    QPointer<SecurityProvider> self(this);
    const quint64 generation = m_generation;
    setText(m_ipError, std::nullopt);
    auto request = AdminApiService::deleteIpFromWhitelist(id);
    const QVariantMap reply = co_await request;
    if (!self || generation != m_generation)
        co_return false;
    if (!succeeded(reply)) {
        setText(m_ipError, messageOr(reply, kIpDeleteFailed));
        co_return false;
    }
    // Does nothing when the entry is not loaded; the answer is still true, because the service has
    // accepted.
    m_ipWhitelist.removeIf([&id](const IpWhitelist &w) { return w.id == id; });
    Q_EMIT changed();
    co_return true;
}

// --- Sign-out --------------------------------------------------------------------------------

void SecurityProvider::clearForSignOut()
{
    // Makes every waiting request drop its reply. Since those return before lowering their loading
    // flags, the flags have to be reset here.
    ++m_generation;
    m_stats.reset();
    m_statsLoading = false;
    m_statsError.reset();
    m_auditLogs.clear();
    m_auditLoading = false;
    m_auditError.reset();
    m_auditPaging.restart();
    m_events.clear();
    m_eventsLoading = false;
    m_eventsError.reset();
    m_eventsPaging.restart();
    m_activeSessions.clear();
    m_sessionHistory.clear();
    // If this stayed up, loadSessionHistory() would go on refusing after the next sign-in.
    m_sessionsLoading = false;
    m_sessionsError.reset();
    m_ipWhitelist.clear();
    m_ipLoading = false;
    m_ipError.reset();
    // Clears all failure bits at once, so loadFailed() answers false for every load until one
    // fails again.
    m_failed = 0;
    // Sent once, after everything is reset, so listeners do not see a half-cleared state.
    Q_EMIT changed();
}

} // namespace admin
