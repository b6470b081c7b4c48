#include "station/xpressnet/kernel.h"

#include <variant>

namespace station::xpressnet {

namespace {

// The interface's errors, as Lenz's LI-USB documentation names them (quoted in JMRI's
// jmrix/lenz/XNetReply.java and XNetMessageFormattersBundle.properties), with what to check.
struct InterfaceError
{
    std::uint8_t code;
    const char* text;
};
constexpr InterfaceError interfaceErrors[] = {
    {interfaceCode::computerLinkError, "erreur de transmission entre l’ordinateur et l’interface (vérifiez le câble "
                                       "USB ou le réseau, puis recommencez)"},
    {interfaceCode::stationLinkError, "erreur de transmission entre l’interface et la centrale (vérifiez le câble "
                                      "XpressNet, puis recommencez)"},
    {interfaceCode::unknownError, "erreur de communication inconnue (recommencez ; si elle revient, débranchez puis "
                                  "rebranchez l’interface)"},
    {interfaceCode::bufferOverflow, "la mémoire de l’interface a débordé (recommencez)"},
};

} // namespace

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent)
{
    m_again = timer([this] { onAgain(); });
    m_gap = timer([this] { onLongGap(); });
}

Kernel::~Kernel() = default;

QString Kernel::name() const
{
    return QStringLiteral("la centrale XpressNet sur %1").arg(transport().where());
}

void Kernel::sendNow(const Bytes& bytes)
{
    station::Kernel::send(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Kernel::send(const Bytes& bytes)
{
    m_last = bytes;
    m_lost = !m_timeslot;
    if (!m_lost)
        sendNow(bytes);
}

void Kernel::sendSwitching(int address, bool droite, bool on)
{
    m_resumeEcho = false;
    const Bytes request = accessoryOperation(address, droite, on);
    // An « off » outlives the wait it belonged to: kept apart, it is not forgotten with that wait.
    if (!on && !m_timeslot) {
        m_heldOff = request;
        return;
    }
    send(request);
}

// The station broadcasts 61 01 to every device once its track is powered, the answer JMRI's
// XNetPowerManager waits for.
void Kernel::sendPowerOn()
{
    m_step = Step::PowerOn;
    m_resumedCopies = 0;
    m_powerOnPassed = false;
    m_resumeEcho = false;
    send(resumeOperations());
}

void Kernel::greet()
{
    // The interface answers for itself; the command station's version shows the station is there.
    m_timeslot = true;
    m_lost = false;
    m_noServiceMode = false;
    m_heldOff.reset();
    m_leavingWhenTimeslot = false;
    m_resumeSentInGap = false;
    m_inProgress = false;
    m_step = Step::Version;
    m_statusRequests = 0;
    send(requestCommandStationVersion());
    m_again->start(bounds().retry);
}

void Kernel::stopWaiting()
{
    // A message held back for the timeslot belonged to the wait that ends; an « off » is kept apart.
    m_again->stop();
    m_gap->stop();
    m_lost = false;
}

void Kernel::onAgain()
{
    if (!m_timeslot)
        return;
    switch (m_step) {
    case Step::Version:
        if (phase() != Phase::Greeting)
            return;
        send(requestCommandStationVersion());
        m_again->start(bounds().retry);
        break;
    case Step::Status:
        if (phase() != Phase::Greeting)
            return;
        // A station that gives its version but not its status is a station: its power is not known.
        if (m_statusRequests >= 2)
            return greeted();
        ++m_statusRequests;
        send(requestCommandStationStatus());
        m_again->start(bounds().retry);
        break;
    case Step::Polling:
        if (phase() == Phase::Operating)
            poll();
        break;
    case Step::Requested:
    case Step::PowerOn:
        break;
    }
}

void Kernel::start(int cv, int value, const Bytes& request)
{
    m_step = Step::Requested;
    m_resumeEcho = false;
    m_cv = cv;
    m_value = value;
    m_busy = false;
    operating();
    if (endsInterrupted())
        return;
    m_inProgress = true;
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
    m_again->start(bounds().retry);
}

void Kernel::takeLeave(bool programming)
{
    // Resuming operations switches the track power on: not when it was off before the run, nor when
    // another device changed it meanwhile (JMRI issue #12212: the layout's power is the person's),
    // nor when the station never entered service mode.
    // Nor after an emergency stop: resuming operations would end it, and start the locomotives.
    m_resumeOnLeaving = programming && !interruptedByOthers() && !m_noServiceMode && trackPowerAtStart() != false &&
                        !emergencyStopAtStart();
    m_resumeSentInGap = false;
    if (!m_resumeOnLeaving && !m_heldOff)
        return closeLink(bounds().close);
    // Cancelled while the station works on the card: it is left once that operation has ended (01 04,
    // or the timeslot back), as JMRI's programmer waits for its operation before leaving service mode.
    if (m_timeslot && !(m_inProgress && m_resumeOnLeaving))
        return finishLeaving();
    // The station is still busy with the card: what is left to send waits for the interface's timeslot,
    // or for the operation's end; a gap that lasts is asked all the same.
    // A station that never says its operation ended is left all the same after a few seconds.
    m_leavingWhenTimeslot = true;
    m_gap->start(bounds().timeslot);
    startBound(bounds().operation);
}

void Kernel::leavingTimedOut()
{
    // The station never said it was done: resume operations goes all the same, then the link closes.
    if (m_leavingWhenTimeslot)
        return finishLeaving();
    station::Kernel::leavingTimedOut();
}

// The timeslot withdrawn for a few seconds: an LZV100 that found no card gives it back only when the
// computer sends its next message (JMRI issue #4666), so the result is asked for all the same, or,
// leaving, resume operations is sent. A station still programming answers 01 08: the message goes
// again when the timeslot is back.
void Kernel::onLongGap()
{
    // Leaving, the timeslot there: the station never said its operation ended.
    if (m_timeslot && phase() == Phase::Leaving && m_leavingWhenTimeslot)
        return finishLeaving();
    if (m_timeslot)
        return;
    if (phase() == Phase::Operating && accessoryStep() == AccessoryStep::None && !poweringOn()) {
        m_step = Step::Polling;
        m_last = requestServiceModeResults();
        m_lost = false;
        sendNow(m_last);
    } else if (phase() == Phase::Leaving && m_leavingWhenTimeslot && m_resumeOnLeaving) {
        m_resumeSentInGap = true;
        m_last = resumeOperations();
        m_lost = false;
        sendNow(m_last);
    } else {
        return;
    }
    m_gap->start(bounds().timeslot);
}

void Kernel::finishLeaving()
{
    m_leavingWhenTimeslot = false;
    m_gap->stop();
    if (m_heldOff)
        sendNow(*std::exchange(m_heldOff, std::nullopt));
    // Resume operations sent in the gap and not lost went through with the timeslot that came back.
    if (m_resumeOnLeaving && !(m_resumeSentInGap && !m_lost))
        sendNow(resumeOperations());
    closeLink(bounds().close);
}

void Kernel::receive(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (const Message& message : m_parser.feed({data, static_cast<std::size_t>(bytes.size())}))
        onMessage(message);
}

void Kernel::onInterface(std::uint8_t code)
{
    switch (code) {
    case interfaceCode::noTimeslot:
        m_timeslot = false;
        m_again->stop();
        if ((phase() == Phase::Operating && accessoryStep() == AccessoryStep::None) ||
            (phase() == Phase::Leaving && m_leavingWhenTimeslot))
            m_gap->start(bounds().timeslot);
        return;
    case interfaceCode::sentWithoutTimeslot:
        // The last message did not reach the station: it goes again once the timeslot is back.
        m_timeslot = false;
        m_lost = true;
        m_again->stop();
        return;
    case interfaceCode::timeslotRestored:
        m_timeslot = true;
        m_inProgress = false;
        m_gap->stop();
        return onTimeslotBack();
    case interfaceCode::sent:
        // Passed on once the station took it: an LZV100 says so when it is done with the card (JMRI
        // issue #6471), and its result can be asked for.
        if (std::exchange(m_inProgress, false) && phase() == Phase::Leaving && m_leavingWhenTimeslot)
            return finishLeaving();
        if (phase() != Phase::Operating)
            return;
        if (accessoryStep() != AccessoryStep::None)
            return switchingTaken();
        if (poweringOn()) {
            m_powerOnPassed = true;
            if (m_resumedCopies > 0) {
                m_resumeEcho = m_resumedCopies == 1;
                poweredOn();
            }
            return;
        }
        if (m_step == Step::Requested)
            poll();
        return;
    default:
        break;
    }
    // The interface reports an error between the station and itself when the station withdraws its
    // timeslot to program (JMRI issue #4666): part of the gap, not a failure.
    if (!m_timeslot || phase() != Phase::Operating)
        return;
    for (const InterfaceError& error : interfaceErrors) {
        if (error.code != code)
            continue;
        // The interface did not pass the request on: the station is not working on it.
        m_inProgress = false;
        return fail(Failure::InterfaceError, QString::fromUtf8(error.text));
    }
}

void Kernel::onTimeslotBack()
{
    // An output left on since its wait ended is switched off before anything else.
    if (m_heldOff && phase() != Phase::Leaving) {
        const bool awaited = phase() == Phase::Operating && accessoryStep() == AccessoryStep::Off;
        send(*std::exchange(m_heldOff, std::nullopt));
        if (awaited)
            return;
    }
    if (m_leavingWhenTimeslot && phase() == Phase::Leaving)
        return finishLeaving();
    if (m_lost) {
        send(m_last);
        if (phase() == Phase::Greeting || (phase() == Phase::Operating && m_step == Step::Polling))
            m_again->start(bounds().retry);
        return;
    }
    if (phase() == Phase::Greeting) {
        send(m_last);
        m_again->start(bounds().retry);
    } else if (phase() == Phase::Operating && accessoryStep() == AccessoryStep::None && m_step == Step::Requested) {
        // The station took the request before it withdrew the timeslot, and is done with it.
        poll();
    } else if (phase() == Phase::Operating && accessoryStep() == AccessoryStep::None && m_step == Step::Polling) {
        // A request for the result sent before the gap is answered now, or asked again later.
        m_again->start(bounds().retry);
    }
}

void Kernel::onGreeting(const Message& message)
{
    if (m_step == Step::Version && std::holds_alternative<CommandStationVersion>(message)) {
        // Then its status: whether the layout runs, so that the run leaves it as it found it.
        m_step = Step::Status;
        m_statusRequests = 1;
        send(requestCommandStationStatus());
        m_again->start(bounds().retry);
        return;
    }
    if (m_step != Step::Status)
        return;
    if (const auto* status = std::get_if<CommandStationStatus>(&message)) {
        // Emergency off or service mode: the layout is not running, and resuming
        // operations at the end would start it.
        // An emergency stop (62 22 02) leaves the track powered, every locomotive stopped: it is said
        // as such, accessories still switch, and resuming operations would end it.
        constexpr std::uint8_t stopped = commandStationStatus::emergencyOff | commandStationStatus::serviceMode;
        setTrackPowerAtStart((status->status & stopped) == 0);
        setEmergencyStopAtStart((status->status & commandStationStatus::emergencyStop) != 0);
        return greeted();
    }
    // Older stations do not know the status request: the power is not known.
    if (std::holds_alternative<InstructionNotSupported>(message))
        return greeted();
}

void Kernel::onMessage(const Message& message)
{
    if (const auto* status = std::get_if<InterfaceStatus>(&message))
        return onInterface(status->code);
    if (phase() == Phase::Greeting)
        return onGreeting(message);
    if (phase() == Phase::Leaving || phase() == Phase::Closed)
        return;
    if (phase() == Phase::Operating && poweringOn()) {
        if (std::holds_alternative<NormalOperationResumed>(message)) {
            ++m_resumedCopies;
            if (!m_powerOnPassed)
                return;
            m_resumeEcho = m_resumedCopies == 1;
            return poweredOn();
        }
        if (std::holds_alternative<InstructionNotSupported>(message))
            return fail(Failure::StationError, QStringLiteral("61 82"));
        if (std::holds_alternative<CommandStationBusy>(message))
            return fail(Failure::Busy, {});
    }
    if (std::holds_alternative<NormalOperationResumed>(message) && std::exchange(m_resumeEcho, false))
        return;
    // From another handset or computer, in the middle of the run.
    if (std::holds_alternative<TrackPowerOff>(message))
        return interrupted(Failure::Interrupted,
                           QStringLiteral("l’alimentation de la voie a été coupée depuis un autre appareil, ou par un "
                                          "court-circuit sur la voie principale"));
    if (std::holds_alternative<EmergencyStop>(message))
        return interrupted(Failure::Interrupted,
                           QStringLiteral("un arrêt d’urgence a été demandé depuis un autre appareil"));
    if (std::holds_alternative<NormalOperationResumed>(message)) {
        // Resumed from a handset: the track is powered again.
        setTrackPowerRestoredByOthers();
        return interrupted(Failure::ServiceModeLeft, {});
    }
    if (phase() != Phase::Operating)
        return;
    if (accessoryStep() != AccessoryStep::None) {
        // A station that does not know the request, or is busy, says so at once.
        if (std::holds_alternative<InstructionNotSupported>(message))
            return fail(Failure::StationError, QStringLiteral("61 82"));
        if (std::holds_alternative<CommandStationBusy>(message))
            return fail(Failure::Busy, {});
        return;
    }
    // An outcome: the station is done with the card.
    if (std::holds_alternative<ShortCircuit>(message) || std::holds_alternative<DataNotFound>(message) ||
        std::holds_alternative<ServiceModeResult>(message) || std::holds_alternative<CommandStationReady>(message))
        m_inProgress = false;
    // Feedback broadcasts, other devices' traffic and the announcement of service mode answer nothing.
    if (std::holds_alternative<ShortCircuit>(message))
        return fail(Failure::ShortCircuit, {});
    if (std::holds_alternative<InstructionNotSupported>(message)) {
        m_inProgress = false;
        m_noServiceMode = true;
        return fail(Failure::NoServiceMode, {});
    }
    if (std::holds_alternative<CommandStationBusy>(message)) {
        // Refused at once: the station is busy with something else. Busy while it works on the
        // card (OpenDCC): its result is asked for again a little later.
        if (m_step == Step::Requested) {
            m_inProgress = false;
            return fail(Failure::Busy, {});
        }
        m_busy = true;
        m_again->start(bounds().poll);
        return;
    }
    if (m_step != Step::Polling)
        return;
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
