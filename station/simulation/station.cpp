#include "station/simulation/station.h"

#include "station/dccex/simulator.h"
#include "station/xpressnet/simulator.h"
#include "station/z21/simulator.h"

namespace station::simulation {

SimulatedStation::SimulatedStation(StationOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.protocol == QLatin1String("z21")) {
        m_z21 = std::make_unique<z21::Simulator>(m_card, m_options.z21);
        if (m_options.chatty) {
            // What a Z21 sends every client between the answers: its system state, and the answers
            // to other clients' requests (a CV result for another CV). A track power broadcast is not
            // noise: a Z21 sends one only when the power changes.
            z21::SystemState state;
            state.mainCurrent = 120;
            state.temperature = 31;
            state.centralState = m_options.z21.trackPowerOn ? 0 : z21::centralState::trackVoltageOff;
            m_z21->setUnsolicited({z21::reply::systemState(state), z21::reply::cvResult(99, 3)});
        }
        m_clock.start();
        m_z21Timer.setSingleShot(true);
        connect(&m_z21Timer, &QTimer::timeout, this, [this] {
            const auto text = [](const z21::Bytes& out) { return std::string(out.begin(), out.end()); };
            std::vector<std::string> out;
            for (const z21::Bytes& datagram : m_z21->due(m_clock.elapsed()))
                out.push_back(text(datagram));
            m_server->tell(out);
            scheduleZ21();
        });
    } else if (m_options.protocol == QLatin1String("xpressnet")) {
        m_xpressnet = std::make_unique<xpressnet::Simulator>(m_card);
        if (m_options.chatty) {
            xpressnet::Bytes noise = xpressnet::reply::serviceModeResult(99, 3);
            const xpressnet::Bytes version = xpressnet::reply::interfaceVersion(1, 9);
            noise.insert(noise.end(), version.begin(), version.end());
            m_xpressnet->setUnsolicited(noise);
        }
    } else {
        m_dccex = std::make_unique<dccex::Simulator>(m_card);
        m_dccex->setChatty(m_options.chatty);
    }
    m_server = std::make_unique<Server>([this](std::string_view bytes) { return answer(bytes); },
                                        [this] { return serviceModeRequests(); }, m_options.linkFaults);
}

SimulatedStation::~SimulatedStation() = default;

bool SimulatedStation::start(QString* error)
{
    const QString& link = m_options.link;
    const bool datagrams = m_z21 != nullptr;
    if ((link == QLatin1String("udp")) != datagrams) {
        *error = QStringLiteral("une centrale Z21 se joint en UDP, les autres en TCP ou sur un port série");
        return false;
    }
    bool ok = false;
    if (link == QLatin1String("tcp"))
        ok = m_server->listenTcp(m_options.port);
    else if (link == QLatin1String("udp"))
        ok = m_server->listenUdp(m_options.port);
    else if (link == QLatin1String("pty"))
        ok = m_server->openTerminal();
    if (!ok)
        *error = QStringLiteral("impossible d'ouvrir la liaison %1").arg(link);
    return ok;
}

QString SimulatedStation::url() const
{
    return m_server->url(m_options.protocol);
}

int SimulatedStation::serviceModeRequests() const
{
    if (m_z21)
        return m_z21->cvRequests();
    if (m_xpressnet)
        return m_xpressnet->programmingRequests();
    return m_dccex->serviceModeRequests();
}

bool SimulatedStation::programmingLeft() const
{
    if (m_z21)
        return !m_z21->programmingMode() && m_z21->trackPowerOn() && m_z21->loggedOff();
    if (m_xpressnet)
        return !m_xpressnet->serviceMode() && m_xpressnet->trackPowerOn();
    return !m_dccex->programmingTrackPowered();
}

void SimulatedStation::scheduleZ21()
{
    if (const std::optional<std::int64_t> next = m_z21->nextDue())
        m_z21Timer.start(static_cast<int>(std::max<std::int64_t>(0, *next - m_clock.elapsed())));
    else
        m_z21Timer.stop();
}

std::size_t SimulatedStation::unfinished() const
{
    return m_dccex ? m_dccex->unfinished() : 0;
}

std::vector<std::string> SimulatedStation::answer(std::string_view bytes)
{
    if (m_options.fault != Fault::None && serviceModeRequests() + 1 >= m_options.faultFrom)
        m_card.setFault(m_options.fault, m_options.faultCv, m_options.stuckMask);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto text = [](const std::vector<std::uint8_t>& out) { return std::string(out.begin(), out.end()); };
    if (m_z21) {
        std::vector<std::string> out;
        for (const z21::Bytes& datagram : m_z21->receive({data, bytes.size()}, m_clock.elapsed()))
            out.push_back(text(datagram));
        scheduleZ21();
        return out;
    }
    if (m_xpressnet)
        return {text(m_xpressnet->receive({data, bytes.size()}))};
    return {m_dccex->receive(bytes)};
}

} // namespace station::simulation
