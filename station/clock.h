#pragma once

// The time the station code waits by. A kernel and a run never start a QTimer of their own: they ask
// their clock for timers, so that the same code runs on the wall clock against a real station and on a
// clock a test moves, where a wait of twenty seconds passes in a call and every answer comes exactly
// when the table says.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace station {

// One-shot: rings once, interval milliseconds after start(), unless stopped or started again.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The interval of the last start().
    virtual int interval() const = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed start.
    virtual qint64 now() const = 0;
    // A timer on this clock that calls ring when it runs out; it belongs to the caller.
    virtual std::unique_ptr<Timer> timer(std::function<void()> ring) = 0;

    // The event loop's clock.
    static Clock& wall();
};

// A clock that stands still until the test moves it: advance() rings, in order of their time (and of
// their start for the same time), every timer that runs out meanwhile, those the rings start
// included. Nothing here needs an event loop.
class ManualClock : public Clock
{
public:
    ManualClock();
    ~ManualClock() override;

    qint64 now() const override { return m_now; }
    std::unique_ptr<Timer> timer(std::function<void()> ring) override;

    // Moves the time on by that many milliseconds; advance(0) rings what is due now.
    void advance(qint64 milliseconds);
    // Moves the time on, timer after timer, until none is left or until `limit` milliseconds from
    // now have passed; gives the time it stopped at.
    qint64 runUntilIdle(qint64 limit);
    // The time the next timer runs out; -1 when none is running.
    qint64 nextRing() const;

private:
    class ManualTimer;
    friend class ManualTimer;

    qint64 m_now = 0;
    quint64 m_sequence = 0;
    std::vector<ManualTimer*> m_timers;
};

} // namespace station
