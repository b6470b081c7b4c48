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
    m_bound = timer([this] { onTimeout(); });
    m_interruptionEnds = timer([this] {
        if (m_phase == Phase::Operating && m_interruption)
            fail(m_interruption->failure, m_interruption->detail);
    });
    // The hold counts from the « on » sent, whether or not the station said it took it: a station
    // that goes quiet, or an interface without its timeslot, never keeps an output on longer.
    m_held = timer([this] {
        if (m_phase == Phase::Operating &&
            (m_accessoryStep == AccessoryStep::Held || m_accessoryStep == AccessoryStep::On))
            switchOff();
    });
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

// The timers go before the link they may send on, and what the link says as it goes is not heard.
Kernel::~Kernel()
{
    disconnect(m_transport.get(), nullptr, this, nullptr);
    m_held.reset();
    m_interruptionEnds.reset();
    m_bound.reset();
}

void Kernel::open()
{
    m_phase = Phase::Connecting;
    m_programming = false;
    m_trackPowerAtStart.reset();
    m_emergencyStopAtStart = false;
    m_powerRestoredByOthers = false;
    m_programmingModeAtStart = false;
    m_interruption.reset();
    m_accessoryStep = AccessoryStep::None;
    m_outputOn = false;
    m_bound->start(m_bounds.connect);
    m_transport->open();
}

void Kernel::onOpened()
{
    // A link that opens after abandon() is only closed again, by leave().
    if (m_phase != Phase::Connecting)
        return;
    m_phase = Phase::Greeting;
    m_bound->start(m_bounds.connect);
    greet();
}

void Kernel::stopAll()
{
    m_bound->stop();
    m_interruptionEnds->stop();
    m_held->stop();
    // Before the protocol's own timers stop: its « off » may have to wait for them.
    if (std::exchange(m_outputOn, false))
        sendSwitching(m_accessory, m_droite, false);
    m_accessoryStep = AccessoryStep::None;
    m_poweringOn = false;
    stopWaiting();
}

void Kernel::operating()
{
    m_phase = Phase::Operating;
    m_programming = true;
    m_accessoryStep = AccessoryStep::None;
    m_bound->start(m_bounds.operation);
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
    switch (m_phase) {
    case Phase::Connecting:
        // The link never opened for the run: leave() closes it without a farewell, and an opened()
        // that still comes is ignored.
        m_phase = Phase::Closed;
        break;
    case Phase::Greeting:
    case Phase::Operating:
        m_phase = Phase::Idle;
        break;
    case Phase::Closed:
    case Phase::Idle:
    case Phase::Leaving:
        break;
    }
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

void Kernel::interrupted(Failure failure, const QString& detail)
{
    if (!m_interruption)
        m_interruption = Interruption{failure, detail};
    if (m_phase == Phase::Operating)
        fail(failure, detail);
}

bool Kernel::endsInterrupted()
{
    if (!m_interruption)
        return false;
    m_interruptionEnds->start(0);
    return true;
}

void Kernel::operatingOnMain()
{
    m_phase = Phase::Operating;
    m_accessoryStep = AccessoryStep::None;
    m_bound->start(m_bounds.operation);
}

void Kernel::accessory(int address, bool droite)
{
    operatingOnMain();
    m_accessory = address;
    m_droite = droite;
    m_switchings = 0;
    m_untaken = 0;
    m_outputLeftOn = false;
    if (!endsInterrupted())
        switchOn();
}

void Kernel::sendSwitching(int, bool, bool) {}

void Kernel::powerOn()
{
    operatingOnMain();
    m_poweringOn = true;
    if (!endsInterrupted())
        sendPowerOn();
}

void Kernel::poweredOn()
{
    m_trackPowerAtStart = true;
    answered(1);
}

void Kernel::switchOn()
{
    ++m_switchings;
    m_accessoryStep = AccessoryStep::On;
    m_outputOn = true;
    if (confirmsSwitching())
        ++m_untaken;
    m_held->start(m_bounds.hold);
    sendSwitching(m_accessory, m_droite, true);
    if (!confirmsSwitching() && m_accessoryStep == AccessoryStep::On)
        hold();
}

void Kernel::hold()
{
    m_accessoryStep = AccessoryStep::Held;
}

void Kernel::switchOff()
{
    m_accessoryStep = AccessoryStep::Off;
    m_outputOn = false;
    if (confirmsSwitching())
        ++m_untaken;
    sendSwitching(m_accessory, m_droite, false);
    if (!confirmsSwitching() && m_accessoryStep == AccessoryStep::Off) {
        m_accessoryStep = AccessoryStep::Confirming;
        confirmPosition();
    }
}

void Kernel::switchingTaken()
{
    if (m_untaken > 0)
        --m_untaken;
    if (m_phase != Phase::Operating)
        return;
    if (m_accessoryStep == AccessoryStep::On)
        return hold();
    // The « off » is taken once the station said so of each switching sent: the « on »'s own word may
    // come after its hold.
    if (m_accessoryStep == AccessoryStep::Off && m_untaken == 0) {
        m_accessoryStep = AccessoryStep::Confirming;
        confirmPosition();
    }
}

void Kernel::confirmPosition()
{
    answered(m_accessory);
}

void Kernel::positionFound(bool asAsked, const QString& detail)
{
    if (m_phase != Phase::Operating || m_accessoryStep != AccessoryStep::Confirming)
        return;
    if (asAsked)
        return answered(m_accessory);
    // The « on » was lost on its way: the turnout is switched again, a few times at most.
    if (m_switchings >= m_bounds.switchings)
        return fail(Failure::StationError, detail);
    switchOn();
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
    switch (m_phase) {
    case Phase::Connecting:
        stopAll();
        m_phase = Phase::Closed;
        emit failed(Failure::Unreachable, m_transport->where() + '\n' +
                                              QStringLiteral("pas de réponse en %1 s").arg(seconds(m_bounds.connect)));
        break;
    case Phase::Greeting: {
        // The bound that ran out: a protocol may give a starting board longer than the connection's.
        const int bound = m_bound->interval();
        stopAll();
        m_phase = Phase::Idle;
        emit failed(Failure::NoStation, seconds(bound));
        break;
    }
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
    // The link is gone: nothing more can be sent on it, not even an « off ».
    m_outputLeftOn = std::exchange(m_outputOn, false);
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
