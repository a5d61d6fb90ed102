// A clock that only moves when a test advances it. Scheduled callbacks run in due order
// during advance(), on the test's thread.
#pragma once

#include "platform/clock.h"

#include <QTimeZone>

#include <map>
#include <memory>

class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 21), QTime(6, 0), Qt::UTC));
    ~FakeClock() override;

    QDateTime nowUtc() const override { return m_now; }
    std::unique_ptr<Handle> schedule(int ms, std::function<void()> callback) override;

    // Moves time forward, firing every callback due on the way (in order of due time).
    void advance(qint64 ms);
    void setNow(const QDateTime &now) { m_now = now; }
    int pendingCount() const;

private:
    class FakeHandle;
    QDateTime m_now;
    qint64 m_nextId = 0;
    std::shared_ptr<std::multimap<QDateTime, std::pair<qint64, std::function<void()>>>> m_queue;
};
