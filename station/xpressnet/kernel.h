#pragma once

#include "station/kernel.h"
#include "station/xpressnet/messages.h"

#include <optional>

namespace station::xpressnet {

// An XpressNet command station through its computer interface: an LI-USB on a serial port (57600
// baud) or an LI-USB-Ethernet on TCP (port 5550), as JMRI's jmrix/lenz drives them.
//
// The station gives its version (63 21, or 62 21 from an XpressNet 2 station) and its status: the
// track power as it was before the run. A service-mode request starts an operation; once the
// interface reports it passed on (01 04, after the station is done with it), its outcome is asked
// for with « request for service mode results ». While it programs, an LZV100 withdraws the
// interface's timeslot (01 05 until 01 07): nothing is sent meanwhile, since a message then is lost
// (01 08) and the LI-USB-Ethernet does not recover well from it (JMRI issue #2878). « Resume
// operations » at the end leaves service mode and powers the track, only when the power was on
// before the run.
//
// Its steps within the kernel's states (station/kernel.h), as JMRI's XNetProgrammer names its own:
//
//   step       state      sent                       moved on by                        next
//   Version    Greeting   21 21 (again every retry)  63 21 / 62 21                      Status
//   Status     Greeting   21 24 (at most twice)      62 22, 61 82, or both unanswered   Idle (ready)
//   Requested  Operating  the read or write          01 04 passed on                    Polling
//                                                    61 81 busy, 61 82                  Idle (failed)
//   Polling    Operating  21 10 (again every retry,  63 14 / 61 11 result, 61 13        Idle (done, failed)
//                         every poll when busy)      61 12 short circuit                Idle (failed)
//   PowerOn    Operating  21 81 resume operations    61 01 and 01 04 passed on          Idle (done)
//                         (asked by the person)      61 82, 61 81 busy                  Idle (failed)
//   Leaving    Leaving    21 81 resume operations    sent; closed()                     Closed
//
// In any step: 01 05 withdraws the timeslot and 01 08 says the last message was lost; nothing goes
// until 01 07, when the lost message goes again. An accessory « off » that falls in the gap is kept
// and goes first when the timeslot comes back, whatever the run is doing by then, and leaving waits
// for it (within an operation's bound). 61 00, 81 00 and 61 01 are another device's doing, but for the 61 01 that
// answers the person's power-on.
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);
    ~Kernel() override;

    void read(int cv) override;
    void write(int cv, int value) override;
    QString name() const override;

private:
    enum class Step { Version, Status, Requested, Polling, PowerOn };

    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    // The accessory decoder operation request, on or off; each passed on (01 04) before the next,
    // as JMRI's XNetTurnout does.
    void sendSwitching(int address, bool droite, bool on) override;
    bool confirmsSwitching() const override { return true; }
    void sendPowerOn() override;
    void onMessage(const Message& message);
    void onInterface(std::uint8_t code);
    void onGreeting(const Message& message);
    void onTimeslotBack();
    void onAgain();
    // The message goes out, or waits for the interface's timeslot.
    void send(const Bytes& bytes);
    void sendNow(const Bytes& bytes);
    void start(int cv, int value, const Bytes& request);
    void poll();
    void finishLeaving();
    void onLongGap();
    void leavingTimedOut() override;

    StreamParser m_parser;
    std::unique_ptr<Timer> m_again; // the greeting, or the request for results, asked again
    Step m_step = Step::Version;
    int m_statusRequests = 0;
    int m_cv = 0;
    int m_value = -1;
    bool m_busy = false; // the station said it was busy with the operation
    Bytes m_last;        // the last message sent, sent again when the interface lost it
    bool m_timeslot = true;
    bool m_lost = false;                // m_last was lost, or held back, for want of a timeslot
    bool m_noServiceMode = false;       // the station refused service mode: nothing to leave
    std::optional<Bytes> m_heldOff;     // an accessory « off » held back for the timeslot
    bool m_leavingWhenTimeslot = false; // leaving waits for the timeslot, or for the operation to end
    bool m_resumeOnLeaving = false;
    bool m_resumeSentInGap = false; // resume operations sent in a long gap, and not reported lost
    bool m_inProgress = false;      // the station may still be working on the last read or write
    // The person's power-on: 61 01 comes twice, as a broadcast and as the answer, and the interface
    // says it passed the request on (01 04), in either order.
    int m_resumedCopies = 0;
    bool m_powerOnPassed = false;
    bool m_resumeEcho = false;    // the power-on done on one 61 01: its copy is still to come
    std::unique_ptr<Timer> m_gap; // the timeslot withdrawn for long: the result asked for all the same
};

} // namespace station::xpressnet
