#pragma once

// A whole simulated command station: a card on its programming track, the protocol's simulator,
// served on a real link of this machine (a TCP or UDP port of the loopback, or a pseudo-terminal).
// The tests start it in their own process; kzr-station-simulee starts it for a person.

#include "station/simulation/card.h"
#include "station/simulation/server.h"
#include "station/xpressnet/simulator.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace station::dccex {
class Simulator;
}
namespace station::z21 {
class Simulator;
}

namespace station::simulation {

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
    // Bytes of a request not complete yet.
    std::size_t unfinished() const;
    Server& server() { return *m_server; }
    // The XpressNet interface and its command station, when that is the protocol; null otherwise.
    const xpressnet::Simulator* xpressnet() const { return m_xpressnet.get(); }

private:
    std::vector<std::string> answer(std::string_view bytes);
    // The XpressNet station's clock brought to now: what it sent by itself meanwhile.
    xpressnet::Bytes catchUpXpressNet();
    // Wakes up when the XpressNet station next sends something by itself.
    void scheduleXpressNet();

    StationOptions m_options;
    Card m_card;
    std::unique_ptr<dccex::Simulator> m_dccex;
    std::unique_ptr<z21::Simulator> m_z21;
    std::unique_ptr<xpressnet::Simulator> m_xpressnet;
    std::unique_ptr<Server> m_server;
    QElapsedTimer m_clock;
    QTimer m_nextXpressNet;
};

} // namespace station::simulation
