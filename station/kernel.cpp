#include "station/kernel.h"

namespace station {

QString seconds(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : Station(parent), m_transport(std::move(transport)), m_bounds(bounds)
{
    m_transport->setParent(this);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &Kernel::onTimeout);
    connect(m_transport.get(), &io::Transport::opened, this, &Kernel::onOpened);
    connect(m_transport.get(), &io::Transport::received, this, [this](const QByteArray& bytes) {
        if (m_phase != Phase::Closed)
            receive(bytes);
    });
    connect(m_transport.get(), &io::Transport::failed, this, &Kernel::onLinkFailed);
    connect(m_transport.get(), &io::Transport::closed, this, [this] {
        if (m_phase != Phase::Leaving)
            return;
        m_phase = Phase::Closed;
        emit left();
    });
}

void Kernel::open()
{
    m_phase = Phase::Connecting;
    m_programming = false;
    m_trackPowerAtStart.reset();
    m_bound.start(m_bounds.connect);
    m_transport->open();
}

void Kernel::onOpened()
{
    if (m_phase != Phase::Connecting)
        return;
    m_phase = Phase::Greeting;
    m_bound.start(m_bounds.connect);
    greet();
}

void Kernel::stopAll()
{
    m_bound.stop();
    stopWaiting();
}

void Kernel::operating()
{
    m_phase = Phase::Operating;
    m_programming = true;
    m_bound.start(m_bounds.operation);
}

void Kernel::operatingOnMain()
{
    m_phase = Phase::Operating;
    m_bound.start(m_bounds.operation);
}

void Kernel::greeted()
{
    stopAll();
    m_phase = Phase::Idle;
    emit ready();
}

void Kernel::answered(int value)
{
    stopAll();
    m_phase = Phase::Idle;
    emit done(value);
}

void Kernel::fail(Failure failure, const QString& detail)
{
    stopAll();
    m_phase = Phase::Idle;
    emit failed(failure, detail);
}

void Kernel::abandon()
{
    stopAll();
    if (m_phase != Phase::Closed && m_phase != Phase::Leaving)
        m_phase = Phase::Idle;
}

void Kernel::leave()
{
    stopAll();
    const bool linked = m_phase != Phase::Closed && m_phase != Phase::Connecting;
    m_phase = Phase::Leaving;
    if (!linked)
        return m_transport->close(0);
    const bool programming = m_programming;
    m_programming = false;
    takeLeave(programming);
}

void Kernel::closeLink(int flushBound)
{
    stopAll();
    m_transport->close(flushBound);
}

void Kernel::operationTimedOut()
{
    fail(Failure::Silence, seconds(m_bounds.operation));
}

void Kernel::leavingTimedOut()
{
    closeLink(m_bounds.close);
}

void Kernel::onTimeout()
{
    stopWaiting();
    switch (m_phase) {
    case Phase::Connecting:
        m_phase = Phase::Closed;
        emit failed(Failure::Unreachable, m_transport->where() + '\n' +
                                              QStringLiteral("pas de réponse en %1 s").arg(seconds(m_bounds.connect)));
        break;
    case Phase::Greeting:
        m_phase = Phase::Idle;
        // The bound that ran out: a protocol may give a starting board longer than the connection's.
        emit failed(Failure::NoStation, seconds(m_bound.interval()));
        break;
    case Phase::Operating:
        operationTimedOut();
        break;
    case Phase::Leaving:
        leavingTimedOut();
        break;
    case Phase::Closed:
    case Phase::Idle:
        break;
    }
}

void Kernel::onLinkFailed(Failure failure, const QString& detail)
{
    stopAll();
    // Leaving, the link is closed whatever it says, so that left() comes.
    if (m_phase == Phase::Leaving)
        return m_transport->close(0);
    const bool inRun = m_phase != Phase::Closed;
    m_phase = Phase::Closed;
    m_programming = false;
    if (inRun)
        emit failed(failure, detail);
}

} // namespace station
