#include "station/xpressnet/kernel.h"

#include <variant>

namespace station::xpressnet {

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent)
{
    m_again.setSingleShot(true);
    connect(&m_again, &QTimer::timeout, this, [this] {
        if (phase() == Phase::Greeting) {
            send(requestCommandStationVersion());
            m_again.start(this->bounds().retry);
        } else if (phase() == Phase::Operating && m_step == Step::Polling) {
            poll();
        }
    });
}

QString Kernel::name() const
{
    return QStringLiteral("la centrale XpressNet sur %1").arg(transport().where());
}

void Kernel::send(const Bytes& bytes)
{
    station::Kernel::send(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Kernel::greet()
{
    // The interface answers for itself; the command station's version shows the station is there.
    send(requestCommandStationVersion());
    m_again.start(bounds().retry);
}

void Kernel::stopWaiting()
{
    m_again.stop();
}

void Kernel::start(int cv, int value, const Bytes& request)
{
    m_step = Step::Requested;
    m_cv = cv;
    m_value = value;
    m_busy = false;
    operating();
    send(request);
}

void Kernel::read(int cv)
{
    start(cv, -1, cvReadDirect(cv));
}

void Kernel::write(int cv, int value)
{
    start(cv, value, cvWriteDirect(cv, static_cast<std::uint8_t>(value)));
}

void Kernel::poll()
{
    m_step = Step::Polling;
    send(requestServiceModeResults());
    // An unanswered request for results is asked again; a station that never answers meets the bound.
    m_again.start(bounds().retry);
}

void Kernel::takeLeave(bool programming)
{
    if (programming)
        send(resumeOperations());
    closeLink(bounds().close);
}

void Kernel::receive(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (const Message& message : m_parser.feed({data, static_cast<std::size_t>(bytes.size())}))
        onMessage(message);
}

void Kernel::onMessage(const Message& message)
{
    if (phase() == Phase::Greeting && std::holds_alternative<CommandStationVersion>(message))
        return greeted();
    if (phase() != Phase::Operating)
        return;
    // Feedback broadcasts, other devices' traffic and the interface's « sent » report answer nothing.
    if (std::holds_alternative<ShortCircuit>(message))
        return fail(Failure::ShortCircuit, {});
    if (std::holds_alternative<CommandStationBusy>(message)) {
        // Refused at once: the station is busy with something else. Busy while it works on the
        // card: its result is asked for again a little later.
        if (m_step == Step::Requested)
            return fail(Failure::Busy, {});
        m_busy = true;
        m_again.start(bounds().poll);
        return;
    }
    if (m_step == Step::Requested) {
        if (std::holds_alternative<ServiceModeEntry>(message) ||
            (std::holds_alternative<InterfaceStatus>(message) &&
             std::get<InterfaceStatus>(message).code == interfaceCode::sent))
            poll();
        return;
    }
    if (const auto* result = std::get_if<ServiceModeResult>(&message); result && result->cv == m_cv)
        return answered(result->value);
    if (std::holds_alternative<CommandStationReady>(message) && m_value >= 0)
        return answered(m_value);
    if (std::holds_alternative<DataNotFound>(message))
        return fail(Failure::NoAcknowledge, {});
}

void Kernel::operationTimedOut()
{
    if (m_busy)
        fail(Failure::Busy, {});
    else
        station::Kernel::operationTimedOut();
}

} // namespace station::xpressnet
