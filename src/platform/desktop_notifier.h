// The operating system's desktop notifications. initialize prepares the facility; show raises
// one notification and completes when the facility took it. Both throw on failure.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

class DesktopNotifierError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<void> show(int id, QString title, QString body, QString payload) = 0;
};

// The freedesktop Notifications interface on the session bus (Linux). Calls are
// asynchronous with a 5-second time-out.
class DbusDesktopNotifier final : public DesktopNotifier
{
public:
    explicit DbusDesktopNotifier(QString appName, int timeoutMs = 5000);
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override;

private:
    QString m_appName;
    int m_timeoutMs;
};
