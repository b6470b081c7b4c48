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
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    static constexpr quint16 tcpPort = 5550;

    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void read(int cv) override;
    void write(int cv, int value) override;
    // The accessory decoder operation request, output on, then off 100 ms after the interface passed
    // it on, as JMRI's XNetTurnout does; done once the interface passed the « off » on too.
    void accessory(int address, bool droite) override;
    QString name() const override;

private:
    enum class Step {
        Version,   // greeting: who the station is
        Status,    // greeting: its track power
        Requested, // the read or write sent, not yet passed on to the station
        Polling,   // its result asked for
        // An accessory command: its « on » sent, held on, its « off » sent.
        AccessoryOn,
        AccessoryHeld,
        AccessoryOff,
    };

    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    void onMessage(const Message& message);
    void onInterface(std::uint8_t code);
    void onGreeting(const Message& message);
    void onTimeslotBack();
    void onAgain();
    // From elsewhere: the station's power or service mode changed under the run.
    void interrupted(Failure failure, const QString& detail);
    // The message goes out, or waits for the interface's timeslot.
    void send(const Bytes& bytes);
    void start(int cv, int value, const Bytes& request);
    // Another device acted since the last operation: the one starting fails with it, unsent.
    bool endsInterrupted();
    void poll();
    void resume();
    void switchOff();

    StreamParser m_parser;
    QTimer m_again; // the greeting, or the request for results, asked again
    Step m_step = Step::Version;
    int m_statusRequests = 0;
    int m_cv = 0;
    int m_value = -1;
    bool m_busy = false; // the station said it was busy with the operation
    Bytes m_last;        // the last message sent, sent again when the interface lost it
    bool m_timeslot = true;
    bool m_lost = false; // m_last was lost, or held back, for want of a timeslot
    bool m_leftByOthers = false;
    bool m_noServiceMode = false; // the station refused service mode: nothing to leave
    bool m_resumeWhenTimeslot = false;
    QTimer m_held;       // the output on, until its « off »
    int m_accessory = 0; // the accessory command's output and direction
    bool m_droite = true;
    bool m_outputOn = false; // an « on » went out without its « off » yet
    struct Interruption
    {
        Failure failure;
        QString detail;
    };
    std::optional<Interruption> m_interruption; // came between two operations: ends the next one
};

} // namespace station::xpressnet
