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
    } else if (m_options.protocol == QLatin1String("xpressnet")) {
        m_xpressnet = std::make_unique<xpressnet::Simulator>(m_card, m_options.xpressnet);
        if (m_options.chatty) {
            xpressnet::Bytes noise = xpressnet::reply::serviceModeResult(99, 3);
            const xpressnet::Bytes version = xpressnet::reply::interfaceVersion(1, 9);
            noise.insert(noise.end(), version.begin(), version.end());
            m_xpressnet->setUnsolicited(noise);
        }
    } else {
        const DccExOptions& dccex = m_options.dccex;
        dccex::SimulatorOptions options;
        options.version = dccex::Version::parse(dccex.version.toStdString()).value_or(dccex::Version());
        options.negativeAnswer = dccex.negativeAnswer;
        options.diagnostics = m_options.link != QLatin1String("tcp");
        options.mainTrackOverload = dccex.mainTrackOverload;
        options.powerOn = dccex.powerOn;
        options.programmingTrack = dccex.programmingTrack;
        options.chatty = m_options.chatty;
        options.firmwareTimes = dccex.firmwareTimes;
        m_dccex = std::make_unique<dccex::Simulator>(m_card, options);
    }
    m_server = std::make_unique<Server>(
        [this](std::string_view bytes) {
            std::vector<std::string> out = answer(bytes);
            recordAccessories();
            return out;
        },
        [this] { return serviceModeRequests(); }, m_options.linkFaults);
    // The XpressNet station's and the Z21's clock runs from here; what they send by themselves goes out
    // when it is due.
    m_clock.start();
    m_nextXpressNet.setSingleShot(true);
    m_nextXpressNet.setTimerType(Qt::PreciseTimer);
    connect(&m_nextXpressNet, &QTimer::timeout, this, [this] {
        const xpressnet::Bytes out = catchUpXpressNet();
        scheduleXpressNet();
        m_server->push(QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size())));
    });
    m_nextDccEx.setSingleShot(true);
    m_nextDccEx.setTimerType(Qt::PreciseTimer);
    connect(&m_nextDccEx, &QTimer::timeout, this, [this] {
        const std::string out = m_dccex->due(m_clock.elapsed());
        scheduleDccEx();
        recordAccessories();
        m_server->push(QByteArray::fromStdString(out));
    });
    if (m_dccex && m_options.dccex.restartOnOpen) {
        connect(m_server.get(), &Server::clientStarted, this, [this] {
            m_dccex->restart(m_clock.elapsed() + m_options.linkFaults.startDelay);
            scheduleDccEx();
        });
    }
    m_nextZ21.setSingleShot(true);
    m_nextZ21.setTimerType(Qt::PreciseTimer);
    connect(&m_nextZ21, &QTimer::timeout, this, [this] {
        const std::vector<z21::Bytes> out = m_z21->due(m_clock.elapsed());
        scheduleZ21();
        for (const z21::Bytes& datagram : out)
            m_server->push(
                QByteArray(reinterpret_cast<const char*>(datagram.data()), static_cast<qsizetype>(datagram.size())));
    });
}

xpressnet::Bytes SimulatedStation::catchUpXpressNet()
{
    return m_xpressnet->advance(static_cast<int>(m_clock.elapsed() - m_xpressnet->now()));
}

void SimulatedStation::scheduleXpressNet()
{
    const int next = m_xpressnet->untilNext();
    if (next < 0)
        m_nextXpressNet.stop();
    else
        m_nextXpressNet.start(next);
}

void SimulatedStation::scheduleZ21()
{
    if (const std::optional<std::int64_t> next = m_z21->nextDue())
        m_nextZ21.start(static_cast<int>(std::max<std::int64_t>(0, *next - m_clock.elapsed())));
    else
        m_nextZ21.stop();
}

void SimulatedStation::scheduleDccEx()
{
    if (const std::optional<std::int64_t> next = m_dccex->nextDue())
        m_nextDccEx.start(static_cast<int>(std::max<std::int64_t>(0, *next - m_clock.elapsed())));
    else
        m_nextDccEx.stop();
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
    if (m_dccex && !dccex::Version::parse(m_options.dccex.version.toStdString())) {
        *error = QStringLiteral("version DCC-EX illisible : %1").arg(m_options.dccex.version);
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
        *error = QStringLiteral("impossible d’ouvrir la liaison %1").arg(link);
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
        return m_z21->leftAsFound();
    if (m_xpressnet)
        return m_xpressnet->leftAsFound();
    // DCC-EX powers its programming track for each operation and restores it after: as it was found.
    return m_dccex->programmingTrackPowered() == m_options.dccex.powerOn;
}

bool SimulatedStation::mainTrackPowered() const
{
    return m_dccex && m_dccex->mainTrackPowered();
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
    if (m_xpressnet) {
        xpressnet::Bytes out = catchUpXpressNet();
        const xpressnet::Bytes answers = m_xpressnet->receive({data, bytes.size()});
        out.insert(out.end(), answers.begin(), answers.end());
        scheduleXpressNet();
        return {text(out)};
    }
    std::string out = m_dccex->receive(bytes, m_clock.elapsed());
    scheduleDccEx();
    return {out};
}

// The accessory commands the protocol's simulator took since the last bytes, timed now.
void SimulatedStation::recordAccessories()
{
    const auto take = [this](const auto& taken) {
        const qint64 now = m_clock.elapsed();
        for (std::size_t i = m_accessoriesSeen; i < taken.size(); ++i) {
            m_accessories.push_back(taken[i]);
            m_accessories.back().at = now;
            emit accessoryCommandTaken(m_accessories.back());
        }
        m_accessoriesSeen = taken.size();
    };
    if (m_dccex)
        take(m_dccex->accessories());
    else if (m_z21)
        take(m_z21->accessories());
    else if (m_xpressnet)
        take(m_xpressnet->accessories());
}

} // namespace station::simulation
