// The notification preferences of the running session. Loads and saves only wait their
// 500 ms on the process clock; nothing is stored or sent.
#pragma once

#include "models/notification_preferences.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class NotificationPreferencesProvider : public QObject
{
    Q_OBJECT
public:
    explicit NotificationPreferencesProvider(QObject *parent = nullptr);

    const NotificationPreferences &preferences() const { return m_preferences; }
    bool isLoading() const { return m_loading; }
    QCoro::Task<void> loadPreferences();
    QCoro::Task<void> savePreferences(NotificationPreferences preferences);
    // Saves a copy with the flag of this JSON key changed, without waiting.
    void updatePreference(const QString &key, bool value);

Q_SIGNALS:
    void changed();

private:
    void setLoading(bool loading);
    NotificationPreferences m_preferences;
    bool m_loading = false;
};
