#pragma once

// A whole simulated command station: a card on its programming track, the protocol's simulator,
// served on a real link of this machine (a TCP or UDP port of the loopback, or a pseudo-terminal).
// The tests start it in their own process; kzr-station-simulee starts it for a person.

#include "station/simulation/accessory.h"
#include "station/simulation/card.h"
#include "station/simulation/server.h"
#include "station/xpressnet/simulator.h"
#include "station/z21/simulator.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace station::dccex {
class Simulator;
}

namespace station::simulation {

// What a DCC-EX station's firmware does beyond the card's own answers (station/dccex/simulator.h
// names the firmware's files each follows). Its diagnostics reach the pseudo-terminal, as they reach
// a board's USB port, and never a TCP client.
struct DccExOptions
{
    QString version = QStringLiteral("5.4.0"); // as <s> names it: 3.0.0 ... 5.6.0
    int negativeAnswer = 0;                    // -2, -3, -4...: every operation's answer (0: the card's)
    bool mainTrackOverload = false;            // the main track overloads during each operation
    bool powerOn = false;                      // the tracks are powered when the station starts
    char programmingTrack = 'B';               // the track set to PROG, the other being MAIN
    // Each operation takes the firmware's time, with its retries announced (dccex::SimulatorOptions).
    bool firmwareTimes = false;
    // The board restarts when a client's first bytes come, as a Mega does when its USB port is
    // opened: what comes during LinkFaults::startDelay is lost, then the banner comes unprompted.
    bool restartOnOpen = false;
};

struct StationOptions
{
    QString protocol = QStringLiteral("dcc-ex"); // dcc-ex, z21 or xpressnet
    QString link = QStringLiteral("tcp");        // tcp, udp (z21) or pty
    quint16 port = 0;                            // 0: any free port
    Fault fault = Fault::None;
    int faultCv = 0;   // 0: every CV
    int faultFrom = 1; // the fault strikes from this service-mode request on
    std::uint8_t stuckMask = 0x02;
    bool chatty = false; // frames nobody asked for between the answers
    LinkFaults linkFaults;
    xpressnet::Behaviour xpressnet; // the interface and command station, when the protocol is xpressnet
    DccExOptions dccex;
    // A Z21's own ways: its time per operation and its queue, its write confirmations, its serial
    // number, its track power at start, another client's doing.
    z21::Behaviour z21;
};

class SimulatedStation : public QObject
{
    Q_OBJECT
public:
    explicit SimulatedStation(StationOptions options, QObject* parent = nullptr);
    ~SimulatedStation() override;

    // False, with the reason in *error, when the link cannot be served.
    bool start(QString* error);

    Card& card() { return m_card; }
    QString url() const;
    int serviceModeRequests() const;
    // The programming track is off or back to normal operation, as the station was told at the end.
    bool programmingLeft() const;
    // The main track's power (DCC-EX): a programming run leaves it as it found it.
    bool mainTrackPowered() const;
    // Bytes of a request not complete yet.
    std::size_t unfinished() const;
    Server& server() { return *m_server; }
    // The accessory commands the station took, each timed when its bytes came. A DCC-EX station
    // switches the output off by itself: only its « on » is recorded.
    using AccessoryCommand = simulation::AccessoryCommand;
    const std::vector<AccessoryCommand>& accessoryCommands() const { return m_accessories; }

signals:
    // Each accessory command as the station takes it, for a person watching the simulated station.
    void accessoryCommandTaken(const station::simulation::AccessoryCommand& command);

public:
    // The XpressNet interface and its command station, when that is the protocol; null otherwise.
    const xpressnet::Simulator* xpressnet() const { return m_xpressnet.get(); }
    // The Z21, when that is the protocol; null otherwise.
    const z21::Simulator* z21() const { return m_z21.get(); }

private:
    std::vector<std::string> answer(std::string_view bytes);
    // The XpressNet station's clock brought to now: what it sent by itself meanwhile.
    xpressnet::Bytes catchUpXpressNet();
    // Wakes up when the XpressNet station next sends something by itself.
    void scheduleXpressNet();
    void recordAccessories();
    // Wakes up when the Z21 next ends an operation or sees another client's doing.
    void scheduleZ21();
    // Wakes up when the DCC-EX board next sends something by itself.
    void scheduleDccEx();

    StationOptions m_options;
    Card m_card;
    std::unique_ptr<dccex::Simulator> m_dccex;
    std::unique_ptr<z21::Simulator> m_z21;
    std::unique_ptr<xpressnet::Simulator> m_xpressnet;
    std::unique_ptr<Server> m_server;
    QElapsedTimer m_clock;
    QTimer m_nextXpressNet;
    std::vector<AccessoryCommand> m_accessories;
    std::size_t m_accessoriesSeen = 0; // of the protocol simulator's own list
    QTimer m_nextZ21;
    QTimer m_nextDccEx;
};

} // namespace station::simulation
