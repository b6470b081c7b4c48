#include "station/programming/z21.h"

#include "station/z21/messages.h"

#include <algorithm>
#include <variant>

namespace station::programming {

Z21::Z21(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Station(parent), m_transport(std::move(transport)), m_bounds(bounds)
{
    m_transport->setParent(this);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &Z21::onTimeout);
    connect(&m_resend, &QTimer::timeout, this, [this] { send(m_request); });
    connect(m_transport.get(), &io::Transport::opened, this, [this] {
        if (m_state != State::Connecting)
            return;
        // UDP has no connection: the station's serial number shows that it is there.
        m_state = State::Greeting;
        start(z21::getSerialNumber(), m_bounds.connect);
    });
    connect(m_transport.get(), &io::Transport::received, this, &Z21::onReceived);
    connect(m_transport.get(), &io::Transport::failed, this, &Z21::onLinkFailed);
    connect(m_transport.get(), &io::Transport::closed, this, [this] {
        if (m_state == State::Leaving) {
            m_state = State::Closed;
            emit left();
        }
    });
}

QString Z21::name() const
{
    return QStringLiteral("la centrale Z21 à %1").arg(m_transport->where());
}

void Z21::send(const std::vector<std::uint8_t>& datagram)
{
    m_transport->send(QByteArray(reinterpret_cast<const char*>(datagram.data()), qsizetype(datagram.size())));
}

void Z21::start(const std::vector<std::uint8_t>& request, int bound)
{
    m_request = request;
    m_bound.start(bound);
    m_resend.start(m_bounds.resend);
    send(m_request);
}

void Z21::open()
{
    m_state = State::Connecting;
    m_bound.start(m_bounds.connect);
    m_transport->open();
}

void Z21::read(int cv)
{
    m_state = State::Waiting;
    m_cv = cv;
    m_value = -1;
    m_programming = true;
    start(z21::cvRead(cv), m_bounds.operation);
}

void Z21::write(int cv, int value)
{
    m_state = State::Waiting;
    m_cv = cv;
    m_value = value;
    m_programming = true;
    start(z21::cvWrite(cv, static_cast<std::uint8_t>(value)), m_bounds.operation);
}

void Z21::abandon()
{
    m_bound.stop();
    m_resend.stop();
    if (m_state != State::Closed && m_state != State::Leaving)
        m_state = State::Idle;
}

void Z21::leave()
{
    m_bound.stop();
    m_resend.stop();
    if (m_state == State::Closed || m_state == State::Connecting) {
        m_state = State::Leaving;
        m_transport->close(0);
        return;
    }
    m_state = State::Leaving;
    if (!m_programming)
        return logOff();
    // Track power on ends programming mode; it is sent again until the station says the power is on.
    m_programming = false;
    start(z21::setTrackPowerOn(), std::max(m_bounds.close, 3 * m_bounds.resend));
}

void Z21::logOff()
{
    m_bound.stop();
    m_resend.stop();
    // The log-off has no answer: it goes twice, so that one lost datagram does not keep the
    // station sending its broadcasts to this computer.
    send(z21::logoff());
    send(z21::logoff());
    m_transport->close(m_bounds.close);
}

void Z21::onReceived(const QByteArray& datagram)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    for (const z21::Message& message : z21::parse({bytes, static_cast<std::size_t>(datagram.size())})) {
        if (m_state == State::Greeting && std::holds_alternative<z21::SerialNumber>(message)) {
            m_bound.stop();
            m_resend.stop();
            m_state = State::Idle;
            emit ready();
            return;
        }
        if (m_state == State::Leaving && std::holds_alternative<z21::TrackPowerOn>(message) && m_bound.isActive())
            return logOff();
        if (m_state != State::Waiting)
            continue;
        // Broadcasts (power, system state, other throttles' traffic) answer nothing.
        if (const auto* result = std::get_if<z21::CvResult>(&message); result && result->cv == m_cv) {
            m_bound.stop();
            m_resend.stop();
            m_state = State::Idle;
            emit done(result->value);
            return;
        }
        if (std::holds_alternative<z21::CvNack>(message))
            return fail(Failure::NoAcknowledge, {});
        if (std::holds_alternative<z21::CvNackShortCircuit>(message) ||
            std::holds_alternative<z21::ShortCircuit>(message))
            return fail(Failure::ShortCircuit, {});
    }
}

void Z21::onTimeout()
{
    m_resend.stop();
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
    case State::Waiting:
        fail(Failure::Silence, QString::number(m_bounds.operation / 1000.0));
        break;
    case State::Leaving:
        // The station did not confirm the power: the log-off goes all the same.
        logOff();
        break;
    case State::Closed:
    case State::Idle:
        break;
    }
}

void Z21::onLinkFailed(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_resend.stop();
    if (m_state == State::Leaving)
        return;
    const bool inRun = m_state != State::Closed;
    m_state = State::Closed;
    m_programming = false;
    if (inRun)
        emit failed(failure, detail);
}

void Z21::fail(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_resend.stop();
    m_state = State::Idle;
    emit failed(failure, detail);
}

} // namespace station::programming
