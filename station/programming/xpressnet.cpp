#include "station/programming/xpressnet.h"

#include <variant>

namespace station::programming {

XpressNet::XpressNet(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Station(parent), m_transport(std::move(transport)), m_bounds(bounds)
{
    m_transport->setParent(this);
    m_bound.setSingleShot(true);
    m_again.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &XpressNet::onTimeout);
    connect(&m_again, &QTimer::timeout, this, [this] {
        if (m_state == State::Greeting) {
            send(xpressnet::requestCommandStationVersion());
            m_again.start(m_bounds.retry);
        } else if (m_state == State::Polling) {
            poll();
        }
    });
    connect(m_transport.get(), &io::Transport::opened, this, [this] {
        if (m_state != State::Connecting)
            return;
        // The interface answers for itself; the command station's version shows the station is there.
        m_state = State::Greeting;
        m_bound.start(m_bounds.connect);
        send(xpressnet::requestCommandStationVersion());
        m_again.start(m_bounds.retry);
    });
    connect(m_transport.get(), &io::Transport::received, this, &XpressNet::onReceived);
    connect(m_transport.get(), &io::Transport::failed, this, &XpressNet::onLinkFailed);
    connect(m_transport.get(), &io::Transport::closed, this, [this] {
        if (m_state == State::Leaving) {
            m_state = State::Closed;
            emit left();
        }
    });
}

QString XpressNet::name() const
{
    return QStringLiteral("la centrale XpressNet sur %1").arg(m_transport->where());
}

void XpressNet::send(const xpressnet::Bytes& bytes)
{
    m_transport->send(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void XpressNet::open()
{
    m_state = State::Connecting;
    m_bound.start(m_bounds.connect);
    m_transport->open();
}

void XpressNet::start(int cv, int value, const xpressnet::Bytes& request)
{
    m_state = State::Requested;
    m_cv = cv;
    m_value = value;
    m_busy = false;
    m_serviceMode = true;
    m_bound.start(m_bounds.operation);
    send(request);
}

void XpressNet::read(int cv)
{
    start(cv, -1, xpressnet::cvReadDirect(cv));
}

void XpressNet::write(int cv, int value)
{
    start(cv, value, xpressnet::cvWriteDirect(cv, static_cast<std::uint8_t>(value)));
}

void XpressNet::poll()
{
    m_state = State::Polling;
    send(xpressnet::requestServiceModeResults());
    // An unanswered request for results is asked again; a station that never answers meets the bound.
    m_again.start(m_bounds.retry);
}

void XpressNet::abandon()
{
    m_bound.stop();
    m_again.stop();
    if (m_state != State::Closed && m_state != State::Leaving)
        m_state = State::Idle;
}

void XpressNet::leave()
{
    m_bound.stop();
    m_again.stop();
    const bool linked = m_state != State::Closed && m_state != State::Connecting;
    m_state = State::Leaving;
    if (linked && m_serviceMode)
        send(xpressnet::resumeOperations());
    m_serviceMode = false;
    m_transport->close(linked ? m_bounds.close : 0);
}

void XpressNet::onReceived(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (const xpressnet::Message& message : m_parser.feed({data, static_cast<std::size_t>(bytes.size())}))
        onMessage(message);
}

void XpressNet::onMessage(const xpressnet::Message& message)
{
    if (m_state == State::Greeting && std::holds_alternative<xpressnet::CommandStationVersion>(message)) {
        m_bound.stop();
        m_again.stop();
        m_state = State::Idle;
        emit ready();
        return;
    }
    if (m_state != State::Requested && m_state != State::Polling)
        return;
    // Feedback broadcasts, other devices' traffic and the interface's « sent » report answer nothing.
    if (std::holds_alternative<xpressnet::ShortCircuit>(message))
        return fail(Failure::ShortCircuit, {});
    if (std::holds_alternative<xpressnet::CommandStationBusy>(message)) {
        // Refused at once: the station is busy with something else. Busy while it works on the
        // card: its result is asked for again a little later.
        if (m_state == State::Requested)
            return fail(Failure::Busy, {});
        m_busy = true;
        m_again.start(m_bounds.poll);
        return;
    }
    if (m_state == State::Requested) {
        if (std::holds_alternative<xpressnet::ServiceModeEntry>(message) ||
            (std::holds_alternative<xpressnet::InterfaceStatus>(message) &&
             std::get<xpressnet::InterfaceStatus>(message).code == xpressnet::interfaceCode::sent))
            poll();
        return;
    }
    if (const auto* result = std::get_if<xpressnet::ServiceModeResult>(&message); result && result->cv == m_cv)
        return finish(result->value);
    if (std::holds_alternative<xpressnet::CommandStationReady>(message) && m_value >= 0)
        return finish(m_value);
    if (std::holds_alternative<xpressnet::DataNotFound>(message))
        return fail(Failure::NoAcknowledge, {});
}

void XpressNet::finish(int value)
{
    m_bound.stop();
    m_again.stop();
    m_state = State::Idle;
    emit done(value);
}

void XpressNet::onTimeout()
{
    m_again.stop();
    switch (m_state) {
    case State::Connecting:
        m_state = State::Closed;
        emit failed(Failure::Unreachable, m_transport->where() + '\n' +
                                              QStringLiteral("pas de réponse en %1 s").arg(m_bounds.connect / 1000.0));
        break;
    case State::Greeting:
        m_state = State::Idle;
        emit failed(Failure::NoStation, QString::number(m_bounds.connect / 1000.0));
        break;
    case State::Requested:
    case State::Polling:
        if (m_busy)
            fail(Failure::Busy, {});
        else
            fail(Failure::Silence, QString::number(m_bounds.operation / 1000.0));
        break;
    case State::Closed:
    case State::Idle:
    case State::Leaving:
        break;
    }
}

void XpressNet::onLinkFailed(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_again.stop();
    if (m_state == State::Leaving)
        return;
    const bool inRun = m_state != State::Closed;
    m_state = State::Closed;
    m_serviceMode = false;
    if (inRun)
        emit failed(failure, detail);
}

void XpressNet::fail(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_again.stop();
    m_state = State::Idle;
    emit failed(failure, detail);
}

} // namespace station::programming
