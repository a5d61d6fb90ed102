/*
 * Runs a load or a save as a coroutine that raises the loading flag, waits and lowers it again.
 * updatePreference() goes through savePreferences(), so a changed flag can be read only once the
 * wait is over.
 */
#include "providers/notification_preferences_provider.h"

#include "platform/clock.h"
#include "utils/owned_task.h"

#include <QPointer>

namespace {
constexpr int kWaitMs = 500;
}

NotificationPreferencesProvider::NotificationPreferencesProvider(QObject *parent)
    : QObject(parent)
{
}

void NotificationPreferencesProvider::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

QCoro::Task<void> NotificationPreferencesProvider::loadPreferences()
{
    QPointer<NotificationPreferencesProvider> self(this);
    setLoading(true);
    auto wait = Clock::instance().sleep(kWaitMs);
    co_await wait;
    if (self)
        setLoading(false);
}

QCoro::Task<void> NotificationPreferencesProvider::savePreferences(
    NotificationPreferences preferences)
{
    QPointer<NotificationPreferencesProvider> self(this);
    setLoading(true);
    auto wait = Clock::instance().sleep(kWaitMs);
    co_await wait;
    if (!self)
        co_return;
    // Stored before setLoading(false) raises changed(), so a listener that sees loading end
    // already reads the new values. The check above matters because the provider may be destroyed
    // during the wait.
    m_preferences = preferences;
    setLoading(false);
    Q_EMIT changed();
}

void NotificationPreferencesProvider::updatePreference(const QString &key, bool value)
{
    OwnedTask::start(this, savePreferences(m_preferences.withKey(key, value)), "savePreferences");
}
