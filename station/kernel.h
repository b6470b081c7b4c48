#pragma once

// What every protocol's kernel shares: the link to the station, the bound on each wait, what a link
// that fails or closes means for the run, an interruption by another device, and the accessory
// command's « on, hold, off ». Each protocol says how it greets its station, reads and writes a CV,
// sends a switching, recognises the answers, and leaves programming mode.
//
// The states, whatever the protocol (each kernel names its own steps within them at its top):
//
//   state       sent on entering it             moved on by                        next
//   Closed      -                               open()                             Connecting
//   Connecting  the link opened                 opened()                           Greeting
//                                               the connection's bound, failed()   Closed (failed)
//                                               abandon()                          Closed
//   Greeting    the protocol's hello            the station known: greeted()       Idle (ready)
//                                               the bound                          Idle (failed NoStation)
//   Idle        -                               read(), write(), accessory()       Operating
//   Operating   the request                     its answer: answered(), fail()     Idle (done, failed)
//                                               the operation's bound              Idle (failed Silence)
//                                               another device's doing             Idle (failed Interrupted)
//                                               abandon()                          Idle
//   Operating   the power-on (powerOn())        the station's track powered:       Idle (done)
//                                               poweredOn()
//   Leaving     the protocol's farewell         closed(), its bound, failed()      Closed (left)
//
// An accessory command is an operation in four steps (AccessoryStep): the « on » sent and, where
// the protocol confirms each switching, passed on; the output held on for bounds().hold; the « off »
// sent and passed on; the position checked where the protocol can, the command sent again up to
// bounds().switchings times while the station shows the turnout elsewhere. Whatever ends the wait
// (a failure, a cancel, the bound, leaving), an output on gets its « off »: a coil left powered burns.
//
// Another device switching the power off or stopping the layout fails the operation waiting; between
// two operations, the next fails with it, unsent, and the run does not undo it when it leaves.

#include "station/io/transport.h"
#include "station/station.h"

#include <memory>
#include <optional>

namespace station {

class Kernel : public Station
{
    Q_OBJECT
public:
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);
    ~Kernel() override;

    void open() final;
    void abandon() final;
    void leave() final;
    void accessory(int address, bool droite) override;
    void powerOn() final;
    std::optional<bool> trackPowerAtStart() const final { return m_trackPowerAtStart; }
    bool emergencyStopAtStart() const final { return m_emergencyStopAtStart; }
    bool trackPowerRestoredByOthers() const final { return m_powerRestoredByOthers; }
    bool programmingModeAtStart() const final { return m_programmingModeAtStart; }
    bool outputMayBeOn() const final { return m_outputLeftOn; }
    Clock& clock() const final { return m_transport->clock(); }

protected:
    enum class Phase {
        Closed,
        Connecting, // the link is being opened
        Greeting,   // the link is open; the station has not said who it is yet
        Idle,
        Operating, // a read, a write or an accessory command is waiting for its answer
        Leaving,   // out of programming mode, then the link closes
    };
    enum class AccessoryStep {
        None,      // no accessory command: a CV operation, or nothing
        On,        // the « on » sent, not yet passed on to the station
        Held,      // the output on, until its « off »
        Off,       // the « off » sent, not yet passed on
        Confirming // the position asked for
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

    // The protocol's accessory command for that output, on or off.
    virtual void sendSwitching(int address, bool droite, bool on);
    // Whether the protocol says when the station took each switching (switchingTaken()); otherwise
    // the station took it once sent.
    virtual bool confirmsSwitching() const { return false; }
    // The « off » went: the protocol asks where the turnout is and calls positionFound(), or the
    // command is done.
    virtual void confirmPosition();
    // The protocol's command that switches the main track's power on; poweredOn() once the station
    // says so.
    virtual void sendPowerOn() = 0;

    Phase phase() const { return m_phase; }
    AccessoryStep accessoryStep() const { return m_accessoryStep; }
    const Bounds& bounds() const { return m_bounds; }
    io::Transport& transport() { return *m_transport; }
    const io::Transport& transport() const { return *m_transport; }
    void send(const QByteArray& bytes) { m_transport->send(bytes); }
    // A timer on the link's clock, which rings ring.
    std::unique_ptr<Timer> timer(std::function<void()> ring) { return clock().timer(std::move(ring)); }

    // The current wait: in the Greeting phase the connection's, in Operating an operation's.
    void startBound(int milliseconds) { m_bound->start(milliseconds); }
    void stopBound() { m_bound->stop(); }
    bool bounded() const { return m_bound->isActive(); }
    // A read or a write was sent: its answer is awaited within the operation's bound. The station may
    // now be in programming mode, and leave() asks it out.
    void operating();
    bool programming() const { return m_programming; }
    // An accessory command of the protocol's own making was sent: its answer is awaited within the
    // operation's bound, and the station is not in programming mode for it.
    void operatingOnMain();

    // A power-on the person asked for is awaited: the station's word that its track is powered is
    // its answer, not another device's doing.
    bool poweringOn() const { return m_poweringOn; }
    void poweredOn();

    // The endings of a wait.
    void greeted();
    void answered(int value);
    void fail(Failure failure, const QString& detail);
    // The track power as the station gave it before the first operation; unknown otherwise.
    void setTrackPowerAtStart(bool on) { m_trackPowerAtStart = on; }
    void setEmergencyStopAtStart(bool stopped) { m_emergencyStopAtStart = stopped; }
    // Another device switched the track power on during the run.
    void setTrackPowerRestoredByOthers() { m_powerRestoredByOthers = true; }
    void setProgrammingModeAtStart(bool on) { m_programmingModeAtStart = on; }
    void closeLink(int flushBound);

    // Another device acted: the operation waiting fails with it; between two operations, the next.
    void interrupted(Failure failure, const QString& detail);
    // Whether another device acted during this run: the run then leaves the layout as the device left it.
    bool interruptedByOthers() const { return m_interruption.has_value(); }
    // An operation starts: when another device acted since the last, it fails with that, unsent, at
    // the next ring of the clock (after its caller is back); true then.
    bool endsInterrupted();

    // The accessory command in progress.
    int accessoryAddress() const { return m_accessory; }
    bool accessoryDroite() const { return m_droite; }
    // The station took the last switching sent (confirmsSwitching()).
    void switchingTaken();
    // confirmPosition()'s answer: the turnout is where it was asked, or the command goes again.
    void positionFound(bool asAsked, const QString& detail);

private:
    void onOpened();
    void onTimeout();
    void onLinkFailed(Failure failure, const QString& detail);
    void stopAll();
    void switchOn();
    void switchOff();
    void hold();

    std::unique_ptr<io::Transport> m_transport;
    Bounds m_bounds;
    Phase m_phase = Phase::Closed;
    std::unique_ptr<Timer> m_bound;
    bool m_programming = false;
    bool m_poweringOn = false;
    std::optional<bool> m_trackPowerAtStart;
    bool m_emergencyStopAtStart = false;
    bool m_powerRestoredByOthers = false;
    bool m_programmingModeAtStart = false;
    bool m_outputLeftOn = false; // the link was lost with an output on
    struct Interruption
    {
        Failure failure;
        QString detail;
    };
    std::optional<Interruption> m_interruption;
    std::unique_ptr<Timer> m_interruptionEnds;

    AccessoryStep m_accessoryStep = AccessoryStep::None;
    int m_accessory = 0;
    bool m_droite = true;
    bool m_outputOn = false; // an « on » went out without its « off » yet
    int m_switchings = 0;    // « on » sent for this command
    int m_untaken = 0;       // switchings sent that the station has not yet said it took
    std::unique_ptr<Timer> m_held;
};

// « 2.5 » for 2500 milliseconds: a bound as the messages give it.
QString seconds(int milliseconds);

} // namespace station
