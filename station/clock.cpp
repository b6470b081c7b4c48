/*
 * Supplies the timers the station code waits by, on real time or on time moved by hand. The wall
 * clock wraps QTimer and QElapsedTimer. The manual clock keeps raw pointers to its timers, which
 * enter and leave that list in their constructor and destructor; advance() searches it for the
 * next one due, sets the time to that moment and rings it. A manual clock must therefore outlive
 * its timers.
 */
#include "station/clock.h"

#include <QTimer>

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

namespace station {

namespace {

class WallTimer : public Timer
{
public:
    explicit WallTimer(std::function<void()> ring)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(ring));
    }
    void start(int milliseconds) override { m_timer.start(milliseconds); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

class WallClock : public Clock
{
public:
    WallClock() { m_elapsed.start(); }
    qint64 now() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<Timer> timer(std::function<void()> ring) override
    {
        return std::make_unique<WallTimer>(std::move(ring));
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock& Clock::wall()
{
    static WallClock clock;
    return clock;
}

class ManualClock::ManualTimer : public Timer
{
public:
    ManualTimer(ManualClock& clock, std::function<void()> ring) : m_clock(clock), m_ring(std::move(ring))
    {
        m_clock.m_timers.push_back(this);
    }
    ~ManualTimer() override
    {
        auto& timers = m_clock.m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(int milliseconds) override
    {
        m_interval = milliseconds;
        // A negative wait is due at once, like 0, while interval() still gives the number asked
        // for. The fresh sequence number puts a restarted timer behind those already waiting for
        // the same time.
        m_due = m_clock.m_now + std::max(0, milliseconds);
        m_sequence = ++m_clock.m_sequence;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    ManualClock& m_clock;
    std::function<void()> m_ring;
    int m_interval = 0;
    qint64 m_due = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock()
{
    // Timers that outlive the clock must not reach back into it.
    Q_ASSERT(m_timers.empty());
}

std::unique_ptr<Timer> ManualClock::timer(std::function<void()> ring)
{
    return std::make_unique<ManualTimer>(*this, std::move(ring));
}

qint64 ManualClock::nextRing() const
{
    qint64 next = -1;
    for (const ManualTimer* timer : m_timers) {
        if (timer->m_active && (next < 0 || timer->m_due < next))
            next = timer->m_due;
    }
    return next;
}

void ManualClock::advance(qint64 milliseconds)
{
    const qint64 target = m_now + std::max<qint64>(0, milliseconds);
    for (;;) {
        // The search starts afresh after each ring, since a ring may have changed m_timers.
        ManualTimer* first = nullptr;
        for (ManualTimer* timer : m_timers) {
            if (!timer->m_active || timer->m_due > target)
                continue;
            if (!first || timer->m_due < first->m_due ||
                (timer->m_due == first->m_due && timer->m_sequence < first->m_sequence))
                first = timer;
        }
        if (!first)
            break;
        // The time is set before the ring, so that a timer started inside it counts from this
        // moment: one that restarts itself for 10 rings five times in advance(50).
        m_now = first->m_due;
        first->m_active = false;
        // The ring may start, stop or destroy timers, this one included: it is called last.
        const std::function<void()> ring = first->m_ring;
        // A copy is called because a ring that destroys its own timer would destroy m_ring while
        // it runs.
        ring();
    }
    m_now = target;
}

qint64 ManualClock::runUntilIdle(qint64 limit)
{
    const qint64 end = m_now + limit;
    // Time stops at the last ring, not at the limit: with timers due at 30 and 200, a limit of 100
    // from time 0 gives 30.
    for (qint64 next = nextRing(); next >= 0 && next <= end; next = nextRing())
        advance(next - m_now);
    return m_now;
}

} // namespace station
