/*
 * Polls the service for unread notifications and turns recent ones into desktop notifications,
 * unread counts and delivery marks. initialize() starts a self-renewing timer and a first check; a
 * check reads the list, drops rows that are too old or already raised, and handles the rest one
 * after another. Checks are coroutines that can outlive a restart or the object itself, so a check
 * compares m_generation with the value it began with and stops writing once it differs.
 * m_checkRunning keeps the checks of one poll from overlapping.
 */
#include "providers/realtime_notification_service.h"

#include "models/service_answer.h"
#include "net/notification_api_service.h"
#include "platform/local_notification_service.h"
#include "providers/accountant_notification_provider.h"
#include "providers/client_notification_provider.h"
#include "utils/owned_task.h"

#include <stdexcept>

namespace {
const QString kAccountant = QStringLiteral("accountant");
const QString kClient = QStringLiteral("client");
} // namespace

RealtimeNotificationService::RealtimeNotificationService(
    AccountantNotificationProvider *accountant, ClientNotificationProvider *client,
    QObject *parent)
    : QObject(parent), m_accountant(accountant), m_client(client)
{
}

RealtimeNotificationService::~RealtimeNotificationService()
{
    disconnect();
}

// Calling this again restarts the poll: the new generation cuts off a check still waiting, and
// clearing m_checkRunning lets the first tick run although that check has not ended. m_raised is
// kept, so ids it still remembers are not raised again.
void RealtimeNotificationService::initialize(QObject *context, const QString &userType)
{
    m_timer.reset();
    m_context = context;
    m_userType = userType;
    ++m_generation;
    m_checkRunning = false;
    scheduleTick();
    tick();
}

void RealtimeNotificationService::disconnect()
{
    m_timer.reset();
    m_context.clear();
    ++m_generation;
    m_checkRunning = false;
}

void RealtimeNotificationService::scheduleTick()
{
    QPointer<RealtimeNotificationService> self(this);
    m_timer = Clock::instance().schedule(PeriodMs, [self] {
        // disconnect() leaves m_timer null, so a callback arriving after it neither re-arms nor
        // checks.
        if (!self || !self->m_timer)
            return;
        // The next tick is armed first, so the chain goes on even when tick() skips its round.
        self->scheduleTick();
        self->tick();
    });
}

void RealtimeNotificationService::tick()
{
    // A check still waiting for the service owns this round.
    if (m_checkRunning)
        return;
    m_checkRunning = true;
    OwnedTask::start(this, checkForNewNotifications(), "checkForNewNotifications");
}

QCoro::Task<void> RealtimeNotificationService::checkForNewNotifications()
{
    QPointer<RealtimeNotificationService> self(this);
    const quint64 generation = m_generation;
    // After a restart the flag belongs to the newer check, so an outdated one must neither clear
    // it nor report an end.
    auto finish = [self, generation] {
        if (self && self->m_generation == generation) {
            self->m_checkRunning = false;
            Q_EMIT self->checkFinished();
        }
    };
    try {
        const bool accountant = m_userType == kAccountant;
        auto list = accountant ? NotificationApiService::getAccountantNotifications(true, 1, 5)
                               : NotificationApiService::getClientNotifications(true, 1, 5);
        const QVariantMap replied = co_await list;
        // Rows are taken in the service's order up to the first whose time does not read: it
        // ends the check, so the rows after it wait for the next one.
        const Reply<QList<PolledNotification>> answer = ServiceAnswer::read<
            QList<PolledNotification>>(replied, [](const QVariantMap &agreed) {
            const QVariant rows = agreed.value(QStringLiteral("data"))
                                      .toMap()
                                      .value(QStringLiteral("notifications"));
            if (rows.typeId() != QMetaType::QVariantList)
                throw std::invalid_argument("notifications: not a list");
            QList<PolledNotification> polled;
            for (const QVariant &row : rows.toList()) {
                auto n = PolledNotification::fromJson(row.toMap());
                if (!n)
                    break;
                polled << std::move(*n);
            }
            return polled;
        });
        if (!self || self->m_generation != generation || !self->mounted() || !answer.value) {
            finish();
            co_return;
        }
        const QDateTime now = Clock::instance().nowUtc();
        const QDateTime windowStart = now.addSecs(-WindowSeconds);
        // Forgetting uses the same bound as the age test below. At 12:02:00 the bound is 12:00:00:
        // an id created then is forgotten, and its row is also too old to be raised again.
        for (auto it = m_raised.begin(); it != m_raised.end();) {
            if (it.value() <= windowStart)
                it = m_raised.erase(it);
            else
                ++it;
        }
        for (const PolledNotification &n : *answer.value) {
            if (!(n.createdAt > windowStart))
                continue;
            if (!n.id.isEmpty() && m_raised.contains(n.id))
                continue;
            auto handle = handleNewNotification(n);
            const bool raised = co_await handle;
            // finish() would do nothing in either case, so the check just ends.
            if (!self || self->m_generation != generation)
                co_return;
            if (raised && !n.id.isEmpty())
                m_raised.insert(n.id, n.createdAt);
        }
    } catch (...) {
    }
    // Failures arrive here too; otherwise the flag would stay set and later ticks would skip their
    // rounds.
    finish();
}

QCoro::Task<bool> RealtimeNotificationService::handleNewNotification(PolledNotification n)
{
    QPointer<RealtimeNotificationService> self(this);
    // The remainder is at most 99999 and fits an int: 1700000123456 gives 23456.
    const int id = int(Clock::instance().nowUtc().toMSecsSinceEpoch() % 100000);
    const QString title = n.title.value_or(QStringLiteral("اعلان جدید"));
    const QString body = n.message.value_or(QStringLiteral("شما یک اعلان جدید دارید"));
    try {
        auto raise =
            LocalNotificationService::instance().showNotification(id, title, body, n.payload);
        co_await raise;
    } catch (...) {
        co_return false;
    }
    // The notification is already raised, so the answer is true even though nothing can be counted
    // any more.
    if (!self)
        co_return true;
    // Counted before the service is asked, so a slow mark does not delay the count.
    updateUnreadCount();
    if (n.idIsText && !n.id.isEmpty()) {
        auto mark = NotificationApiService::markNotificationAsDelivered(n.id);
        co_await mark;
    }
    co_return true;
}

void RealtimeNotificationService::updateUnreadCount()
{
    if (!mounted())
        return;
    if (m_userType == kAccountant && m_accountant)
        m_accountant->incrementUnreadCount();
    else if (m_userType == kClient && m_client)
        m_client->incrementUnreadCount();
}
