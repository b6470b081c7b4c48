#include "station/z21/kernel.h"

#include "station/z21/messages.h"

#include <algorithm>
#include <variant>

namespace station::z21 {

// Why one request at a time, and when a request goes again.
//
// A Z21 keeps the CV requests it has not served yet in a queue and serves them one after the other,
// a second or more each (ZIMO-Elektronik/Z21, include/z21/server/base.hpp: lanXCvRead/lanXCvWrite
// push the client on _cv_request_deque, cvAck()/cvNack() answer its front). Its answers name no
// request: a write is confirmed by a LAN_X_CV_RESULT of the same form as a read's, carrying the value
// written, and LAN_X_CV_NACK names no CV at all. A copy of a request sent while the first still waits
// in the queue is carried out after it and answered a whole operation later, where its answer looks
// like the answer to whatever was sent next: a copy of a write, answered after the read-back was sent,
// passes for the read-back, and a card that kept another value is reported checked.
//
// So a request goes alone, and goes again only after bounds().resend without any answer, a bound
// longer than the station's slowest operation: by then a request that reached the station would have
// been answered, so it or its answer was lost. An answer to an older request (another CV) shows the
// station still at work on its queue, and the silence starts again. JMRI sends each request once and
// waits up to 90 s (jmrix/roco/z21/Z21XNetProgrammer over jmrix/lenz/XNetProgrammer,
// XNetProgrammerTimeout); here a lost datagram costs a resend rather than the run.
//
// Once a request went twice, the answer that comes may be either copy's, and the other copy may still
// be answered. The station serves its queue in order, so a copy still waiting is served right after:
// after the first answer the run waits, taking every answer as this request's, until each copy was
// answered or no answer came for longer than the bound and than the first answer took. Only then does
// the next request go. When every copy was answered, none was lost: the station is slower than the
// bound, and the bound grows to twice the time it took.
//
// That wait trusts the bound to be longer than the station's operation. A read that follows a
// request sent twice for the same CV does not: its value counts only when two reads one after the
// other give the same value. One stale answer can fake one of them, never both: if the first is a
// stale write confirmation, the second is the first read's own answer, and they agree only when the
// card holds what the confirmation said.
//
// Asking the station (LAN_X_GET_STATUS) whether its queue is empty tells nothing: its programming
// mode bit stays set from the first CV request until the track power is switched on (base.hpp,
// lanXBcProgrammingMode and lanXBcTrackPowerOn).

namespace {

// The power as the station gave it: on only when neither off, stopped, nor cut by a short circuit.
bool trackPowered(std::uint8_t state)
{
    return (state & (centralState::trackVoltageOff | centralState::emergencyStop | centralState::shortCircuit)) == 0;
}

// What another device did to the layout, from the broadcasts subscribed to (LAN_SET_BROADCASTFLAGS
// 0x00000001); base.hpp sends them to every subscribed client when any client or handset acts.
std::optional<QString> interruption(const Message& message)
{
    if (std::holds_alternative<TrackPowerOff>(message))
        return QStringLiteral("l’alimentation de la voie a été coupée depuis un autre appareil, et la centrale a "
                              "abandonné l’opération en cours ; le programme ne l’a pas rétablie");
    if (std::holds_alternative<Stopped>(message))
        return QStringLiteral("un arrêt d’urgence a été demandé depuis un autre appareil ; le programme ne l’a pas "
                              "levé");
    if (std::holds_alternative<TrackPowerOn>(message))
        return QStringLiteral("l’alimentation de la voie a été remise depuis un autre appareil, ce qui a fait quitter "
                              "le mode programmation à la centrale");
    return std::nullopt;
}

} // namespace

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent)
{
    m_repeat = timer([this] {
        m_repeat->start(this->bounds().retry);
        send(m_request);
    });
    m_silence = timer([this] {
        if (phase() == Phase::Operating && m_step != Step::Settling)
            sendRequest();
    });
    m_settle = timer([this] {
        // The other copies can no longer be answered: they or their answers were lost.
        m_step = Step::Asked;
        complete(m_value);
    });
}

Kernel::~Kernel() = default;

QString Kernel::name() const
{
    return QStringLiteral("la centrale Z21 à %1").arg(transport().where());
}

void Kernel::send(const std::vector<std::uint8_t>& datagram)
{
    station::Kernel::send(QByteArray(reinterpret_cast<const char*>(datagram.data()), qsizetype(datagram.size())));
}

void Kernel::repeat(const std::vector<std::uint8_t>& request)
{
    m_request = request;
    m_repeat->start(bounds().retry);
    send(m_request);
}

void Kernel::stopWaiting()
{
    // The settling step outlives the timers: the operation's bound running out while the copies settle ends
    // the wait, not the operation.
    m_repeat->stop();
    m_silence->stop();
    m_settle->stop();
}

void Kernel::greet()
{
    m_doubtful.clear();
    m_silenceBound = bounds().resend;
    m_slowest = -1;
    // UDP has no connection: a station is what answers. Its status says so, whatever its serial
    // number (base.hpp leaves LAN_GET_SERIAL_NUMBER unanswered when the number is 0), and gives the
    // power before the first operation. The subscription goes in the same datagram, so that the power
    // broadcasts come from the moment the station is known.
    std::vector<std::uint8_t> hello = setBroadcastFlags(broadcast::drivingAndSwitching);
    const std::vector<std::uint8_t> status = getStatus();
    hello.insert(hello.end(), status.begin(), status.end());
    repeat(hello);
}

void Kernel::read(int cv)
{
    m_cv = cv;
    m_write = false;
    m_previousRead.reset();
    // Two stale answers in a row, then two that agree: beyond that the card itself does not hold still.
    m_readsLeft = 4;
    begin(cvRead(cv));
}

void Kernel::write(int cv, int value)
{
    m_cv = cv;
    m_write = true;
    begin(cvWrite(cv, static_cast<std::uint8_t>(value)));
}

void Kernel::sendSwitching(int address, bool droite, bool on)
{
    const std::vector<std::uint8_t> request = setTurnout(address, droite, on);
    send(request);
    // Nothing tells whether the « off » arrived, and a datagram may be lost on the way: it goes twice,
    // as the log-off does. Switching off an output that is off changes nothing.
    if (!on)
        send(request);
}

// The station answers every subscribed client with LAN_X_BC_TRACK_POWER_ON (base.hpp,
// lanXBcTrackPowerOn); a lost datagram costs a retry.
void Kernel::sendPowerOn()
{
    repeat(setTrackPowerOn());
}

void Kernel::confirmPosition()
{
    // The position asked, again every retry: a datagram or its answer may be lost on the way.
    repeat(getTurnoutInfo(accessoryAddress()));
}

void Kernel::onTurnoutInfo(const std::vector<std::uint8_t>& datagram)
{
    for (const TurnoutInfo& info : turnoutInfos(datagram)) {
        if (info.functionAddress != functionAddress(accessoryAddress()))
            continue;
        m_repeat->stop();
        return positionFound(
            info.position == (accessoryDroite() ? 2 : 1),
            QStringLiteral("LAN_X_TURNOUT_INFO %1 en position %2").arg(info.functionAddress).arg(info.position));
    }
}

void Kernel::begin(const std::vector<std::uint8_t>& request)
{
    m_request = request;
    m_sends = 0;
    m_answers = 0;
    m_step = Step::Asked;
    operating();
    m_startedAt = clock().now();
    if (!endsInterrupted())
        sendRequest();
}

void Kernel::sendRequest()
{
    if (++m_sends > 1) {
        m_doubtful.insert(m_cv);
        // A lost datagram costs this resend, not the run: the operation's bound starts again with the
        // copy, up to mostCopies of them (two losses in a row are not a station gone quiet).
        if (m_sends < mostCopies)
            startBound(bounds().operation);
    } else {
        m_sentAt = clock().now();
    }
    m_lastSentAt = clock().now();
    m_silence->start(m_silenceBound);
    send(m_request);
}

// An answer to the current request: the value it carries, or the failure it names.
void Kernel::onCvAnswer(std::variant<int, Failure> answer)
{
    ++m_answers;
    if (m_step == Step::Settling) {
        if (m_answers < m_sends)
            return m_settle->start(m_settleBound);
        // Every copy was answered: the first was not lost, the station was only slower than the bound,
        // which now leaves it twice the time it took.
        m_silenceBound = std::max(m_silenceBound, 2 * m_firstAnswer);
        m_settle->stop();
        m_step = Step::Asked;
        return complete(m_value);
    }
    m_silence->stop();
    if (const auto* failure = std::get_if<Failure>(&answer))
        return fail(*failure, {});
    m_value = std::get<int>(answer);
    m_firstAnswer = static_cast<int>(clock().now() - m_sentAt);
    const int sinceLast = static_cast<int>(clock().now() - m_lastSentAt);
    if (m_sends == 1)
        m_slowest = std::max(m_slowest, m_firstAnswer);
    if (m_sends > 1 && m_answers < m_sends) {
        // The answer came, only its copies are awaited, each served after the one before it and taking
        // no longer than this answer took to come; however long the station goes on answering older
        // requests, no longer than one operation's bound. Once the station has shown its time on a
        // request sent once, a copy still to come would come within half as long again as the
        // slowest of those, or as this answer took from the last copy: a lost datagram then costs the
        // silence before its resend, and no second one. Before that, the time from the first copy
        // counts, which includes that silence.
        startBound(bounds().operation);
        m_step = Step::Settling;
        m_settleBound =
            m_slowest >= 0 ? std::max(m_slowest, sinceLast) * 3 / 2 : std::max(m_silenceBound, m_firstAnswer * 3 / 2);
        m_settle->start(m_settleBound);
        return;
    }
    complete(m_value);
}

void Kernel::operationTimedOut()
{
    // The bound started again with each copy but the first and the last: the silence is told as long
    // as it lasted.
    if (m_step != Step::Settling) {
        const int restarts = std::max(0, std::min(m_sends, mostCopies - 1) - 1);
        return fail(Failure::Silence, seconds(restarts * m_silenceBound + bounds().operation));
    }
    // The copies were not all accounted for: a read that follows on this CV is confirmed.
    m_settle->stop();
    m_step = Step::Asked;
    complete(m_value);
}

void Kernel::complete(int value)
{
    if (m_write || !m_doubtful.contains(m_cv) || m_previousRead == value || --m_readsLeft <= 0)
        return answered(value);
    // A read of a doubtful CV: read again, until two answers in a row agree.
    m_previousRead = value;
    m_sends = 0;
    m_answers = 0;
    operating();
    sendRequest();
}

void Kernel::takeLeave(bool programming)
{
    // Track power on ends programming mode; it goes only to a layout whose power was on and that no
    // other device switched or stopped since. A layout left off keeps the station in programming mode
    // until its power comes back.
    if (!programming || interruptedByOthers() || trackPowerAtStart() != true)
        return logOff();
    startBound(std::max(bounds().close, 3 * bounds().retry));
    repeat(setTrackPowerOn());
}

void Kernel::leavingTimedOut()
{
    // The station did not confirm the power: the log-off goes all the same.
    logOff();
}

void Kernel::logOff()
{
    stopBound();
    stopWaiting();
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
        if (phase() == Phase::Greeting) {
            if (const auto* status = std::get_if<StatusChanged>(&message)) {
                setTrackPowerAtStart(trackPowered(status->state));
                setProgrammingModeAtStart((status->state & centralState::programmingMode) != 0);
                return greeted();
            }
            continue;
        }
        if (phase() == Phase::Leaving) {
            if (std::holds_alternative<TrackPowerOn>(message) && bounded())
                return logOff();
            continue;
        }
        if (phase() != Phase::Operating && phase() != Phase::Idle)
            continue;
        if (phase() == Phase::Operating && poweringOn()) {
            if (std::holds_alternative<TrackPowerOn>(message))
                return poweredOn();
            if (std::holds_alternative<ShortCircuit>(message))
                return fail(Failure::ShortCircuit, {});
        }
        if (const std::optional<QString> why = interruption(message)) {
            const bool waiting = phase() == Phase::Operating;
            if (std::holds_alternative<TrackPowerOn>(message))
                setTrackPowerRestoredByOthers();
            interrupted(Failure::Interrupted, *why);
            if (waiting)
                return;
            continue;
        }
        // A CV answer while no request is out is a late one, from a request given up: it answers nothing.
        if (phase() != Phase::Operating)
            continue;
        if (accessoryStep() == AccessoryStep::Confirming)
            return onTurnoutInfo(std::vector<std::uint8_t>(bytes, bytes + datagram.size()));
        if (accessoryStep() != AccessoryStep::None)
            continue;
        if (const auto* result = std::get_if<CvResult>(&message)) {
            if (result->cv == m_cv)
                return onCvAnswer(result->value);
            // The station is still serving older requests: the silence that would show a lost one
            // starts again, and so does the wait for this request's copies.
            if (m_step == Step::Settling)
                m_settle->start(m_settleBound);
            else
                m_silence->start(m_silenceBound);
            continue;
        }
        if (std::holds_alternative<CvNack>(message))
            return onCvAnswer(Failure::NoAcknowledge);
        if (std::holds_alternative<CvNackShortCircuit>(message))
            return onCvAnswer(Failure::ShortCircuit);
        if (std::holds_alternative<ShortCircuit>(message))
            return fail(Failure::ShortCircuit, {});
    }
}

} // namespace station::z21
