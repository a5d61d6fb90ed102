// The notification poll of an open home (the accountant's dashboard, the client's home):
// a check at once, then every 30 seconds. A check lists the five newest unread
// notifications and raises a desktop notification for each one created in the last
// 120 seconds, adds one to the role's unread count and marks it delivered.
//
// Each notification id is raised, counted and marked once: raised ids are remembered until
// they are older than the 120-second window (a failed raise is not remembered, so the next
// check retries it), and a tick is skipped while a check still runs, so a slow service
// cannot make two checks raise the same notification.
#pragma once

#include "models/notification_models.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class AccountantNotificationProvider;
class ClientNotificationProvider;
class LocalNotificationService;

class RealtimeNotificationService : public QObject
{
    Q_OBJECT
public:
    static constexpr int PeriodMs = 30000;
    static constexpr int WindowSeconds = 120;

    RealtimeNotificationService(AccountantNotificationProvider *accountant,
                                ClientNotificationProvider *client, QObject *parent = nullptr);
    ~RealtimeNotificationService() override;

    // context: the screen that started the poll; "mounted" while it is alive.
    void initialize(QObject *context, const QString &userType);
    void disconnect();
    bool mounted() const { return !m_context.isNull(); }
    bool isPolling() const { return m_timer != nullptr; }

Q_SIGNALS:
    // A check has ended (tests wait on it).
    void checkFinished();

private:
    void scheduleTick();
    void tick();
    QCoro::Task<void> checkForNewNotifications();
    QCoro::Task<bool> handleNewNotification(PolledNotification notification);
    void updateUnreadCount();

    QPointer<AccountantNotificationProvider> m_accountant;
    QPointer<ClientNotificationProvider> m_client;
    QPointer<QObject> m_context;
    QString m_userType;
    std::unique_ptr<Clock::Handle> m_timer;
    bool m_checkRunning = false;
    quint64 m_generation = 0;
    QHash<QString, QDateTime> m_raised; // id -> creation time
};
