#include "station/dccex/station.h"

namespace station::dccex {

Station::Station(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Station(parent), m_transport(std::move(transport)), m_bounds(bounds)
{
    m_transport->setParent(this);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &Station::onTimeout);
    connect(&m_greeting, &QTimer::timeout, this, [this] { request(status()); });
    connect(m_transport.get(), &io::Transport::opened, this, [this] {
        if (m_state != State::Connecting)
            return;
        // Opening a USB port resets most boards: nothing is sent before the station says who it is.
        m_state = State::Greeting;
        m_bound.start(m_bounds.connect);
        m_greeting.start(m_bounds.retry);
        request(status());
    });
    connect(m_transport.get(), &io::Transport::received, this, &Station::onReceived);
    connect(m_transport.get(), &io::Transport::failed, this, &Station::onLinkFailed);
    connect(m_transport.get(), &io::Transport::closed, this, [this] {
        if (m_state == State::Leaving) {
            m_state = State::Closed;
            emit left();
        }
    });
}

QString Station::name() const
{
    return QStringLiteral("la centrale DCC-EX sur %1").arg(m_transport->where());
}

void Station::request(const std::string& command)
{
    m_transport->send(QByteArray::fromStdString(command + "\n"));
}

void Station::open()
{
    m_state = State::Connecting;
    m_bound.start(m_bounds.connect);
    m_transport->open();
}

void Station::read(int cv)
{
    m_state = State::Waiting;
    m_cv = cv;
    m_value = -1;
    m_overload = false;
    m_programming = true;
    m_bound.start(m_bounds.operation);
    request(readCv(cv));
}

void Station::write(int cv, int value)
{
    m_state = State::Waiting;
    m_cv = cv;
    m_value = value;
    m_overload = false;
    m_programming = true;
    m_bound.start(m_bounds.operation);
    request(writeCv(cv, value));
}

void Station::abandon()
{
    m_bound.stop();
    m_greeting.stop();
    if (m_state != State::Closed && m_state != State::Leaving)
        m_state = State::Idle;
}

void Station::leave()
{
    m_bound.stop();
    m_greeting.stop();
    if (m_state == State::Closed || m_state == State::Connecting) {
        m_state = State::Leaving;
        m_transport->close(0);
        return;
    }
    // A station told to read or write powers its programming track; it is switched off at the end
    // even if a request is still being worked on, so the card never stays powered on that track.
    if (m_programming)
        request(programmingTrackOff());
    m_programming = false;
    m_state = State::Leaving;
    m_transport->close(m_bounds.close);
}

void Station::onReceived(const QByteArray& bytes)
{
    m_parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (const std::optional<Frame> frame = m_parser.next())
        onFrame(*frame);
}

void Station::onFrame(const Frame& frame)
{
    if (m_state == State::Greeting && frame.kind == Frame::Kind::Identity) {
        m_bound.stop();
        m_greeting.stop();
        m_state = State::Idle;
        emit ready();
        return;
    }
    if (m_state != State::Waiting)
        return;
    // Diagnostics, broadcasts and answers to other CVs arrive at any time and answer nothing.
    if (frame.overload())
        m_overload = true;
    if (frame.kind == Frame::Kind::Refused)
        return fail(Failure::Busy, {});
    if (frame.kind != Frame::Kind::CvResult || frame.cv != m_cv)
        return;
    if (frame.value < 0)
        return fail(m_overload ? Failure::ShortCircuit : Failure::NoAcknowledge, {});
    m_bound.stop();
    m_state = State::Idle;
    emit done(frame.value);
}

void Station::onTimeout()
{
    m_greeting.stop();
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
    case State::Closed:
    case State::Idle:
    case State::Leaving:
        break;
    }
}

void Station::onLinkFailed(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_greeting.stop();
    if (m_state == State::Leaving)
        return;
    const bool inRun = m_state != State::Closed;
    m_state = State::Closed;
    m_programming = false;
    if (inRun)
        emit failed(failure, detail);
}

void Station::fail(Failure failure, const QString& detail)
{
    m_bound.stop();
    m_state = State::Idle;
    emit failed(failure, detail);
}

} // namespace station::dccex
