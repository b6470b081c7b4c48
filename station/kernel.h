#pragma once

// What every protocol's kernel shares: the link to the station, the bound on each wait, and what a
// link that fails or closes means for the run. Each protocol says how it greets its station, reads
// and writes a CV, recognises the answers, and leaves programming mode.

#include "station/io/transport.h"
#include "station/station.h"

#include <QTimer>

#include <memory>

namespace station {

class Kernel : public Station
{
    Q_OBJECT
public:
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void open() final;
    void abandon() final;
    void leave() final;
    std::optional<bool> trackPowerAtStart() const final { return m_trackPowerAtStart; }

protected:
    enum class Phase {
        Closed,
        Connecting, // the link is being opened
        Greeting,   // the link is open; the station has not said who it is yet
        Idle,
        Operating, // a read or a write is waiting for its answer
        Leaving,   // out of programming mode, then the link closes
    };

    // The link is open: say hello, then greeted() once the station is known.
    virtual void greet() = 0;
    virtual void receive(const QByteArray& bytes) = 0;
    // The run is over: a station told to read or write (programming) is asked out of programming
    // mode, then closeLink().
    virtual void takeLeave(bool programming) = 0;
    // The protocol's own timers (greetings, resends, polls) stop with the current wait.
    virtual void stopWaiting() {}
    // The current operation's bound ran out.
    virtual void operationTimedOut();
    // The station did not confirm that it left programming mode within the bound: the link closes anyway.
    virtual void leavingTimedOut();

    Phase phase() const { return m_phase; }
    const Bounds& bounds() const { return m_bounds; }
    io::Transport& transport() { return *m_transport; }
    const io::Transport& transport() const { return *m_transport; }
    void send(const QByteArray& bytes) { m_transport->send(bytes); }

    // The current wait: in the Greeting phase the connection's, in Operating an operation's.
    void startBound(int milliseconds) { m_bound.start(milliseconds); }
    void stopBound() { m_bound.stop(); }
    bool bounded() const { return m_bound.isActive(); }
    // A read or a write was sent: its answer is awaited within the operation's bound. The station may
    // now be in programming mode, and leave() asks it out.
    void operating();
    // An accessory command was sent on the main track, in operation mode: its answer is awaited within
    // the operation's bound, and the station is not in programming mode for it.
    void operatingOnMain();
    bool programming() const { return m_programming; }

    // The endings of a wait.
    void greeted();
    void answered(int value);
    void fail(Failure failure, const QString& detail);
    // The track power as the station gave it before the first operation; unknown otherwise.
    void setTrackPowerAtStart(bool on) { m_trackPowerAtStart = on; }
    void closeLink(int flushBound);

private:
    void onOpened();
    void onTimeout();
    void onLinkFailed(Failure failure, const QString& detail);
    void stopAll();

    std::unique_ptr<io::Transport> m_transport;
    Bounds m_bounds;
    Phase m_phase = Phase::Closed;
    QTimer m_bound;
    bool m_programming = false;
    std::optional<bool> m_trackPowerAtStart;
};

// « 2.5 » for 2500 milliseconds: a bound as the messages give it.
QString seconds(int milliseconds);

} // namespace station
