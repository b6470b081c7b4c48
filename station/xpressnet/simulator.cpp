#include "station/xpressnet/simulator.h"

#include <algorithm>

namespace station::xpressnet {

namespace {

void append(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A broadcast reaches the asker twice: as a broadcast and as a message to it (JMRI's
// XNetProgrammer: « we get this message as both a broadcast and a directed message »; the traces
// of JMRI issues #4666 and #6471 show 61 02 and 61 01 twice).
void broadcast(Bytes& out, const Bytes& framed)
{
    append(out, framed);
    Bytes directed = framed;
    directed[1] = answerMark;
    append(out, directed);
}

// The ten-bit CV of a 3.6 instruction, or the byte of the older one; 0 stands for the last CV of its range.
int cvOf(std::uint8_t instruction, std::uint8_t low, std::uint8_t older)
{
    if (instruction == older)
        return low == 0 ? 256 : low;
    const int cv = ((instruction & 0x03) << 8) | low;
    return cv == 0 ? lastCv : cv;
}

// The journal keeps the last messages only, for a station that serves for hours.
constexpr std::size_t journalLength = 4096;

} // namespace

bool Simulator::leftAsFound() const
{
    if (m_behaviour.trackPowerOn)
        return !m_serviceMode && m_trackPowerOn;
    return !m_trackPowerOn && m_resumeRequests == 0;
}

void Simulator::program(bool write, int cv, std::uint8_t value, Bytes& out)
{
    const int request = ++m_programmingRequests;
    if (m_behaviour.interfaceError != 0 && request == m_behaviour.interfaceErrorAt)
        return append(out, reply::interfaceStatus(m_behaviour.interfaceError));
    if (!m_behaviour.serviceMode)
        return append(out, reply::instructionNotSupported());
    if (m_operation && !m_operation->done)
        return append(out, reply::stationBusy());
    Operation operation{write, cv, value, write ? m_card.write(cv, value) : m_card.read(cv), m_behaviour.busyPolls};
    using Kind = simulation::Outcome::Kind;
    switch (operation.outcome.kind) {
    case Kind::Silence:
        operation.done = true;
        m_operation = operation;
        break;
    case Kind::Busy:
        // Taken by something else, the station refuses the request outright.
        operation.done = true;
        m_operation = operation;
        append(out, reply::stationBusy());
        break;
    case Kind::Done:
    case Kind::NoAcknowledge:
    case Kind::ShortCircuit:
        if (!m_serviceMode) {
            m_serviceMode = true;
            broadcast(out, reply::serviceModeEntry());
        }
        operation.endsAt = m_now + m_behaviour.operationTime;
        if (m_behaviour.withdrawTimeslotAfter >= 0 && m_behaviour.withdrawTimeslotAfter < m_behaviour.operationTime)
            operation.withdrawsAt = m_now + m_behaviour.withdrawTimeslotAfter;
        operation.interrupted =
            m_behaviour.interruption != Behaviour::Interruption::None && request == m_behaviour.interruptionAt;
        m_operation = operation;
        settle(out);
        break;
    }
}

std::int64_t Simulator::nextEvent() const
{
    if (m_timeslotOnNextMessage)
        return -1;
    if (!m_timeslot && (!m_operation || m_operation->done))
        return m_behaviour.timeslotWithdrawnAtStart;
    if (!m_operation || m_operation->done)
        return -1;
    if (m_timeslot && m_operation->withdrawsAt >= 0)
        return m_operation->withdrawsAt;
    return m_operation->endsAt;
}

void Simulator::settle(Bytes& out)
{
    if (!m_timeslot && !m_timeslotOnNextMessage && (!m_operation || m_operation->done) &&
        m_behaviour.timeslotWithdrawnAtStart <= m_now) {
        m_timeslot = true;
        append(out, reply::interfaceStatus(interfaceCode::timeslotRestored));
    }
    if (!m_operation || m_operation->done)
        return;
    Operation& operation = *m_operation;
    if (m_timeslot && operation.withdrawsAt >= 0 && operation.withdrawsAt <= m_now) {
        m_timeslot = false;
        ++m_withdrawals;
        append(out, reply::interfaceStatus(interfaceCode::noTimeslot));
        if (m_behaviour.stationLinkErrorInGap)
            append(out, reply::interfaceStatus(interfaceCode::stationLinkError));
    }
    if (operation.endsAt <= m_now)
        finish(out);
}

void Simulator::finish(Bytes& out)
{
    Operation& operation = *m_operation;
    operation.done = true;
    operation.withdrawsAt = -1;
    if (!m_timeslot && m_behaviour.timeslotBackWhenAsked &&
        operation.outcome.kind == simulation::Outcome::Kind::NoAcknowledge) {
        // JMRI issue #4666: no card found, nothing comes until the computer says something.
        m_timeslotOnNextMessage = true;
        return;
    }
    if (!m_timeslot) {
        m_timeslot = true;
        append(out, reply::interfaceStatus(interfaceCode::timeslotRestored));
    } else {
        append(out, reply::interfaceStatus(interfaceCode::sent));
    }
    if (operation.interrupted)
        return interrupt(out);
    if (operation.resultAsked)
        results(out);
}

void Simulator::interrupt(Bytes& out)
{
    m_operation.reset();
    m_serviceMode = false;
    switch (m_behaviour.interruption) {
    case Behaviour::Interruption::ServiceModeLeft:
        m_trackPowerOn = true;
        broadcast(out, reply::normalOperationResumed());
        break;
    case Behaviour::Interruption::TrackPowerOff:
        m_trackPowerOn = false;
        append(out, reply::trackPowerOff());
        break;
    case Behaviour::Interruption::EmergencyStop:
        m_emergencyStop = true;
        append(out, reply::emergencyStop());
        break;
    case Behaviour::Interruption::None:
        break;
    }
}

void Simulator::results(Bytes& out)
{
    if (!m_operation) {
        append(out, m_serviceMode ? reply::commandStationReady() : reply::instructionNotSupported());
        return;
    }
    Operation& operation = *m_operation;
    using Kind = simulation::Outcome::Kind;
    if (operation.outcome.kind == Kind::Silence)
        return;
    if (operation.outcome.kind == Kind::Busy || operation.busyPollsLeft > 0) {
        if (operation.busyPollsLeft > 0)
            --operation.busyPollsLeft;
        append(out, reply::commandStationBusy());
        return;
    }
    if (!operation.done) {
        operation.resultAsked = true;
        return;
    }
    switch (operation.outcome.kind) {
    case Kind::Done:
        if (!operation.write)
            append(out, reply::serviceModeResult(operation.cv, operation.outcome.value));
        else if (m_behaviour.writeAnswer == Behaviour::WriteAnswer::Result)
            append(out, reply::serviceModeResult(operation.cv, operation.value));
        else
            append(out, reply::commandStationReady());
        break;
    case Kind::NoAcknowledge:
        append(out, reply::dataNotFound());
        break;
    case Kind::ShortCircuit:
        append(out, reply::shortCircuit());
        break;
    case Kind::Busy:
    case Kind::Silence:
        break;
    }
}

void Simulator::resume(Bytes& out)
{
    ++m_resumeRequests;
    m_serviceMode = false;
    m_trackPowerOn = true;
    m_emergencyStop = false;
    m_operation.reset();
    // As the LI-USB-Ethernet and LZV100 of JMRI issue #4666 answer it.
    broadcast(out, reply::normalOperationResumed());
    append(out, reply::interfaceStatus(interfaceCode::sent));
}

void Simulator::answer(std::span<const std::uint8_t> m, Bytes& out)
{
    const bool tenBitForm = (m[1] & 0xF8) == 0x18;
    if (m[0] == 0x22 && (m[1] == 0x15 || (m[1] & 0xFC) == 0x18)) {
        if (tenBitForm && m_behaviour.version < 0x36)
            return append(out, reply::instructionNotSupported());
        program(false, cvOf(m[1], m[2], 0x15), 0, out);
    } else if (m[0] == 0x23 && (m[1] == 0x16 || (m[1] & 0xFC) == 0x1C)) {
        if (tenBitForm && m_behaviour.version < 0x36)
            return append(out, reply::instructionNotSupported());
        program(true, cvOf(m[1], m[2], 0x16), m[3], out);
    } else if (m[0] == 0x21 && m[1] == 0x10) {
        if (!m_behaviour.serviceMode)
            return append(out, reply::instructionNotSupported());
        results(out);
    } else if (m[0] == 0x21 && m[1] == 0x81) {
        resume(out);
    } else if (m[0] == 0x21 && m[1] == 0x80) {
        m_trackPowerOn = false;
        append(out, reply::trackPowerOff());
    } else if (m[0] == 0x21 && m[1] == 0x21) {
        if (m_behaviour.version < 0x30)
            append(out, reply::commandStationVersion2(m_behaviour.version));
        else
            append(out, reply::commandStationVersion(m_behaviour.version, stationId));
    } else if (m[0] == 0x21 && m[1] == 0x24) {
        std::uint8_t status = 0;
        if (!m_trackPowerOn)
            status |= commandStationStatus::emergencyOff;
        if (m_emergencyStop)
            status |= commandStationStatus::emergencyStop;
        if (m_serviceMode)
            status |= commandStationStatus::serviceMode;
        append(out, reply::commandStationStatus(status));
    } else if (m[0] == 0x52) {
        // The accessory decoder operation request: the station answers nothing, the interface says it
        // passed it on (01 04), as an LI101 or LI-USB does for every request without an answer.
        m_accessories.push_back({m_now, m[1] * 4 + ((m[2] >> 1) & 0x03) + 1, (m[2] & 0x01) != 0, (m[2] & 0x08) != 0});
        append(out, reply::interfaceStatus(interfaceCode::sent));
    } else if (m[0] == 0xF0) {
        append(out, reply::interfaceVersion(0x01, 0x09));
    } else {
        append(out, reply::instructionNotSupported());
    }
}

Bytes Simulator::receive(std::span<const std::uint8_t> bytes)
{
    Bytes out;
    const int badChecksBefore = m_reader.badChecks();
    const std::vector<FrameReader::Frame> frames = m_reader.feed(bytes);
    // The interface reports each garbled message it was sent.
    for (int i = badChecksBefore; i < m_reader.badChecks(); ++i)
        append(out, reply::interfaceStatus(interfaceCode::computerLinkError));
    for (const FrameReader::Frame& frame : frames) {
        if (m_heard.size() == journalLength)
            m_heard.erase(m_heard.begin());
        m_heard.push_back({m_now, frame.message, !m_timeslot});
        ++m_messagesHeard;
        // JMRI issue #4666: the computer's message brings the timeslot back, and goes on.
        if (!m_timeslot && m_timeslotOnNextMessage) {
            m_timeslot = true;
            m_timeslotOnNextMessage = false;
            append(out, reply::interfaceStatus(interfaceCode::timeslotRestored));
        }
        // Without its timeslot the interface cannot pass the message on: it says so, and the
        // message is lost (JMRI issue #2878).
        if (!m_timeslot) {
            append(out, reply::interfaceStatus(interfaceCode::sentWithoutTimeslot));
            continue;
        }
        Bytes answers;
        answer(frame.message, answers);
        if (answers.empty())
            continue;
        append(out, m_unsolicited);
        append(out, answers);
    }
    if (quiet())
        return {};
    return out;
}

Bytes Simulator::advance(int milliseconds)
{
    Bytes out;
    const std::int64_t until = m_now + std::max(0, milliseconds);
    for (std::int64_t next = nextEvent(); next >= 0 && next <= until; next = nextEvent()) {
        m_now = std::max(m_now, next);
        settle(out);
    }
    m_now = until;
    if (quiet())
        return {};
    return out;
}

int Simulator::untilNext() const
{
    const std::int64_t next = nextEvent();
    return next < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, next - m_now));
}

} // namespace station::xpressnet
