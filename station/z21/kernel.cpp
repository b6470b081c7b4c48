#include "station/z21/kernel.h"

#include "station/z21/messages.h"

#include <algorithm>
#include <variant>

namespace station::z21 {

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent)
{
    connect(&m_resend, &QTimer::timeout, this, [this] { send(m_request); });
}

QString Kernel::name() const
{
    return QStringLiteral("la centrale Z21 à %1").arg(transport().where());
}

void Kernel::send(const std::vector<std::uint8_t>& datagram)
{
    station::Kernel::send(QByteArray(reinterpret_cast<const char*>(datagram.data()), qsizetype(datagram.size())));
}

void Kernel::start(const std::vector<std::uint8_t>& request)
{
    m_request = request;
    m_resend.start(bounds().resend);
    send(m_request);
}

void Kernel::stopWaiting()
{
    m_resend.stop();
}

void Kernel::greet()
{
    // UDP has no connection: the station's serial number shows that it is there.
    start(getSerialNumber());
}

void Kernel::read(int cv)
{
    m_cv = cv;
    operating();
    start(cvRead(cv));
}

void Kernel::write(int cv, int value)
{
    m_cv = cv;
    operating();
    start(cvWrite(cv, static_cast<std::uint8_t>(value)));
}

void Kernel::takeLeave(bool programming)
{
    if (!programming)
        return logOff();
    // Track power on ends programming mode; it is sent again until the station says the power is on.
    startBound(std::max(bounds().close, 3 * bounds().resend));
    start(setTrackPowerOn());
}

void Kernel::leavingTimedOut()
{
    // The station did not confirm the power: the log-off goes all the same.
    logOff();
}

void Kernel::logOff()
{
    stopBound();
    m_resend.stop();
    // The log-off has no answer: it goes twice, so that one lost datagram does not keep the
    // station sending its broadcasts to this computer.
    send(z21::logoff());
    send(z21::logoff());
    closeLink(bounds().close);
}

void Kernel::receive(const QByteArray& datagram)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    for (const Message& message : parse({bytes, static_cast<std::size_t>(datagram.size())})) {
        if (phase() == Phase::Greeting && std::holds_alternative<SerialNumber>(message))
            return greeted();
        if (phase() == Phase::Leaving && std::holds_alternative<TrackPowerOn>(message) && bounded())
            return logOff();
        if (phase() != Phase::Operating)
            continue;
        // Broadcasts (power, system state, other throttles' traffic) answer nothing.
        if (const auto* result = std::get_if<CvResult>(&message); result && result->cv == m_cv)
            return answered(result->value);
        if (std::holds_alternative<CvNack>(message))
            return fail(Failure::NoAcknowledge, {});
        if (std::holds_alternative<CvNackShortCircuit>(message) || std::holds_alternative<ShortCircuit>(message))
            return fail(Failure::ShortCircuit, {});
    }
}

} // namespace station::z21
