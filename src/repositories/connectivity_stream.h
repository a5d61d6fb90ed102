// One listener's view of the online/offline flags: it first gets the latest flag, then each
// change, every one only after 500 ms without a newer one, and never the same flag twice
// in a row. The owner deletes it (or gives it a parent) to stop listening.
#pragma once

#include "platform/clock.h"

#include <QObject>

#include <memory>
#include <optional>

class ConnectivityStream : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 500;

    explicit ConnectivityStream(QObject *parent = nullptr);
    ~ConnectivityStream() override;

    // The last flag handed to listeners, or nothing yet.
    std::optional<bool> latest() const { return m_delivered; }
    bool isClosed() const { return m_closed; }

    // Called by the shared source of flags.
    void feed(bool online);
    void close();

Q_SIGNALS:
    void onlineChanged(bool online);
    // No further flags will come.
    void closed();

private:
    void deliver();

    std::optional<bool> m_pending;
    std::optional<bool> m_delivered;
    std::unique_ptr<Clock::Handle> m_timer;
    bool m_closed = false;
};
