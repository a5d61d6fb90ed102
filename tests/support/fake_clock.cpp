#include "support/fake_clock.h"

#include "platform/monotonic_clock.h"

#include <QCoreApplication>
#include <QList>

using Queue = std::multimap<QDateTime, std::pair<qint64, std::function<void()>>>;

namespace {

// The monotonic time of each live fake clock: it moves with advance() and stays where it is
// when a test corrects the wall clock with setNow(). The newest live clock is the monotonic
// source.
struct LiveClock
{
    const FakeClock *clock;
    qint64 monotonicMs;
};

QList<LiveClock> &liveClocks()
{
    static QList<LiveClock> clocks;
    return clocks;
}

void installNewest()
{
    if (liveClocks().isEmpty())
        MonotonicClock::setSourceForTesting({});
    else
        MonotonicClock::setSourceForTesting([] { return liveClocks().last().monotonicMs; });
}

void moveMonotonic(const FakeClock *clock, qint64 ms)
{
    for (LiveClock &live : liveClocks()) {
        if (live.clock == clock)
            live.monotonicMs += ms;
    }
}

} // namespace

class FakeClock::FakeHandle final : public Clock::Handle
{
public:
    FakeHandle(std::weak_ptr<Queue> queue, qint64 id) : m_queue(std::move(queue)), m_id(id) {}
    ~FakeHandle() override
    {
        if (auto q = m_queue.lock()) {
            for (auto it = q->begin(); it != q->end(); ++it) {
                if (it->second.first == m_id) {
                    q->erase(it);
                    break;
                }
            }
        }
    }

private:
    std::weak_ptr<Queue> m_queue;
    qint64 m_id;
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)), m_queue(std::make_shared<Queue>())
{
    liveClocks().append({this, 0});
    installNewest();
}

FakeClock::~FakeClock()
{
    liveClocks().removeIf([this](const LiveClock &live) { return live.clock == this; });
    installNewest();
}

std::unique_ptr<Clock::Handle> FakeClock::schedule(int ms, std::function<void()> callback)
{
    const qint64 id = ++m_nextId;
    m_queue->emplace(m_now.addMSecs(ms), std::make_pair(id, std::move(callback)));
    return std::make_unique<FakeHandle>(m_queue, id);
}

void FakeClock::advance(qint64 ms)
{
    const QDateTime target = m_now.addMSecs(ms);
    while (!m_queue->empty() && m_queue->begin()->first <= target) {
        auto it = m_queue->begin();
        moveMonotonic(this, m_now.msecsTo(it->first));
        m_now = it->first;
        auto callback = std::move(it->second.second);
        m_queue->erase(it);
        callback();
        // Let coroutines resumed by the callback run before the next one is due.
        QCoreApplication::processEvents();
    }
    moveMonotonic(this, m_now.msecsTo(target));
    m_now = target;
}

int FakeClock::pendingCount() const
{
    return static_cast<int>(m_queue->size());
}
