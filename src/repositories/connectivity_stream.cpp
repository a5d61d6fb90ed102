/*
 * Holds back each flag until the wait passes without a newer one, then emits it if it differs from
 * the last emitted; closing drops whatever is pending.
 */
#include "repositories/connectivity_stream.h"

ConnectivityStream::ConnectivityStream(QObject *parent) : QObject(parent) {}

ConnectivityStream::~ConnectivityStream() = default;

void ConnectivityStream::feed(bool online)
{
    if (m_closed)
        return;
    m_pending = online;
    // Replacing the handle cancels the earlier, not yet due delivery.
    m_timer = Clock::instance().schedule(kDebounceMs, [this] { deliver(); });
}

void ConnectivityStream::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.reset();
    m_pending.reset();
    Q_EMIT closed();
}

void ConnectivityStream::deliver()
{
    // With true already delivered, false then true within 500 ms emits nothing.
    const std::optional<bool> flag = std::exchange(m_pending, std::nullopt);
    if (!flag || flag == m_delivered)
        return;
    m_delivered = flag;
    Q_EMIT onlineChanged(*flag);
}
