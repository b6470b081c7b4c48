#include "station/z21/simulator.h"

#include <algorithm>

namespace station::z21 {

Simulator::Simulator(simulation::Card& card, Behaviour behaviour)
    : m_card(card), m_behaviour(behaviour), m_programming(behaviour.programmingModeAtStart),
      m_trackPowerOn(behaviour.trackPowerOn)
{}

std::uint8_t Simulator::centralStateBits() const
{
    std::uint8_t state = 0;
    if (m_emergencyStop)
        state |= centralState::emergencyStop;
    if (!m_trackPowerOn)
        state |= centralState::trackVoltageOff;
    if (m_programming || m_busy)
        state |= centralState::programmingMode;
    return state;
}

void Simulator::trackPower(bool on)
{
    // Switching the track power either way ends the programming track's operations (base.hpp,
    // lanXBcTrackPowerOn/Off: _cv_request_deque.clear()); only power on leaves programming mode.
    m_queue.clear();
    m_busy = false;
    m_trackPowerOn = on;
    if (on) {
        m_programming = false;
        m_emergencyStop = false;
    }
}

void Simulator::interfere(std::vector<Bytes>& out)
{
    // Another client's doing reaches this one only through the broadcasts it subscribed to.
    switch (m_behaviour.interference) {
    case Interference::TrackPowerOff:
        trackPower(false);
        if (subscribed())
            out.push_back(reply::trackPowerOff());
        break;
    case Interference::EmergencyStop:
        m_emergencyStop = true;
        if (subscribed())
            out.push_back(reply::stopped());
        break;
    case Interference::TrackPowerOn:
        trackPower(true);
        if (subscribed())
            out.push_back(reply::trackPowerOn());
        break;
    case Interference::None:
        break;
    }
}

void Simulator::answerCv(const Operation& operation, std::vector<Bytes>& out)
{
    const simulation::Outcome outcome =
        operation.write ? m_card.write(operation.cv, operation.value) : m_card.read(operation.cv);
    using Kind = simulation::Outcome::Kind;
    if (outcome.kind == Kind::Silence)
        return;
    if (outcome.kind == Kind::Busy) {
        m_busy = true;
        return;
    }
    m_busy = false;
    if (m_behaviour.serving == Serving::AtOnce) {
        // The station enters programming mode and says so before its answer.
        m_programming = true;
        out.push_back(reply::programmingMode());
    }
    Bytes answer;
    switch (outcome.kind) {
    case Kind::Done:
        // Only a read is sure to show what the card holds: a write's confirmation may carry the value
        // asked for.
        answer = reply::cvResult(operation.cv,
                                 operation.write && !m_behaviour.confirmStored ? operation.value : outcome.value);
        break;
    case Kind::NoAcknowledge:
        answer = reply::cvNack();
        break;
    case Kind::ShortCircuit:
        answer = reply::cvNackShortCircuit();
        break;
    case Kind::Busy:
    case Kind::Silence:
        return;
    }
    ++m_cvAnswers;
    if (m_behaviour.loseAnswerEvery > 0 && m_cvAnswers % m_behaviour.loseAnswerEvery == 0)
        return;
    if (std::find(m_behaviour.lostAnswers.begin(), m_behaviour.lostAnswers.end(), m_cvAnswers) !=
        m_behaviour.lostAnswers.end())
        return;
    out.push_back(std::move(answer));
}

void Simulator::acceptCv(bool write, int cv, std::uint8_t value, std::int64_t now, std::vector<Bytes>& out)
{
    ++m_cvRequests;
    const bool interfering =
        m_behaviour.interference != Interference::None && m_cvRequests == m_behaviour.interferenceAt;
    if (m_behaviour.serving == Serving::AtOnce) {
        if (interfering) {
            interfere(out);
            if (m_behaviour.interference != Interference::EmergencyStop)
                return;
        }
        return answerCv({write, cv, value, now}, out);
    }
    const std::int64_t start =
        m_behaviour.serving == Serving::OneAtATime && !m_queue.empty() ? std::max(now, m_queue.back().due) : now;
    m_queue.push_back({write, cv, value, start + m_behaviour.operationTime});
    m_mostQueued = std::max(m_mostQueued, static_cast<int>(m_queue.size()));
    if (interfering)
        m_interferenceDue = start + m_behaviour.operationTime / 2;
    // base.hpp broadcasts LAN_X_BC_PROGRAMMING_MODE when it takes the request, to the subscribed
    // clients only (lanXCvRead/lanXCvWrite call lanXBcProgrammingMode() with no socket).
    m_programming = true;
    if (subscribed())
        out.push_back(reply::programmingMode());
}

std::optional<std::int64_t> Simulator::nextDue() const
{
    std::optional<std::int64_t> next = m_interferenceDue;
    if (!m_queue.empty() && (!next || m_queue.front().due < *next))
        next = m_queue.front().due;
    return next;
}

std::vector<Bytes> Simulator::due(std::int64_t now)
{
    std::vector<Bytes> out;
    // In the order of their times; the answers go out in the order of the requests (base.hpp answers
    // the front of its deque).
    while (const std::optional<std::int64_t> next = nextDue()) {
        if (*next > now)
            break;
        if (m_interferenceDue && *m_interferenceDue == *next) {
            m_interferenceDue.reset();
            interfere(out);
            continue;
        }
        const Operation operation = m_queue.front();
        m_queue.pop_front();
        answerCv(operation, out);
    }
    return out;
}

void Simulator::answerXBus(std::span<const std::uint8_t> m, std::int64_t now, std::vector<Bytes>& out)
{
    // A Z21 ignores an X-bus message whose check byte is wrong. LAN_X_GET_TURNOUT_INFO alone carries
    // two data bytes under an X-header that counts three (base.hpp takes its data set at 8 bytes).
    const bool turnoutInfoRequest = m.size() == 4 && m[0] == 0x43 && (m[0] ^ m[1] ^ m[2] ^ m[3]) == 0;
    if (!validXBus(m) && !turnoutInfoRequest)
        return;
    const auto is = [&](std::initializer_list<std::uint8_t> start) {
        return m.size() >= start.size() && std::equal(start.begin(), start.end(), m.begin());
    };
    if (is({0x21, 0x81})) {
        ++m_trackPowerOnRequests;
        trackPower(true);
        out.push_back(reply::trackPowerOn());
    } else if (is({0x21, 0x80})) {
        ++m_trackPowerOffRequests;
        trackPower(false);
        out.push_back(reply::trackPowerOff());
    } else if (is({0x21, 0x24})) {
        out.push_back(reply::statusChanged(centralStateBits()));
    } else if (is({0x23, 0x11})) {
        acceptCv(false, ((m[2] << 8) | m[3]) + 1, 0, now, out);
    } else if (is({0x24, 0x12})) {
        acceptCv(true, ((m[2] << 8) | m[3]) + 1, m[4], now, out);
    } else if (is({0x53}) && m.size() == 5) {
        // LAN_X_SET_TURNOUT: the position follows P on each « on », and a change goes to every client
        // subscribed to the driving and switching broadcasts (ZIMO-Elektronik/Z21, base.hpp,
        // lanXSetTurnout and lanXTurnoutInfo; its sim broadcasts on a change only).
        const int address = ((m[1] << 8) | m[2]) & 0x7FF;
        const bool droite = (m[3] & 0x01) != 0;
        const bool on = (m[3] & 0x08) != 0;
        m_queuedTurnouts = m_queuedTurnouts || (m[3] & 0x20) != 0;
        m_accessories.push_back({now, address - 3, droite, on});
        const int position = droite ? 2 : 1;
        if (on && m_turnouts[address] != position) {
            m_turnouts[address] = position;
            if (subscribed())
                out.push_back(reply::turnoutInfo({address, position}));
        }
    } else if (is({0x43}) && m.size() == 4) {
        // LAN_X_GET_TURNOUT_INFO: 0 for a turnout never switched.
        const int address = ((m[1] << 8) | m[2]) & 0x7FF;
        const auto known = m_turnouts.find(address);
        out.push_back(reply::turnoutInfo({address, known == m_turnouts.end() ? 0 : known->second}));
    } else {
        out.push_back(reply::unknownCommand());
    }
}

std::vector<Bytes> Simulator::receive(std::span<const std::uint8_t> datagram, std::int64_t now)
{
    if (m_lostRequests > 0) {
        --m_lostRequests;
        return {};
    }
    std::vector<Bytes> answers;
    for (const DataSet& set : dataSets(datagram)) {
        if (!set.complete)
            break;
        switch (set.header) {
        case header::xBus:
            answerXBus(set.data, now, answers);
            break;
        case header::serialNumber:
            if (set.data.empty() && m_behaviour.serialNumber != 0)
                answers.push_back(reply::serialNumber(m_behaviour.serialNumber));
            break;
        case header::logoff:
            if (set.data.empty())
                m_loggedOff = true;
            break;
        case header::setBroadcastFlags:
            if (set.data.size() == 4) {
                m_broadcastFlags = 0;
                for (std::size_t i = 0; i < 4; ++i)
                    m_broadcastFlags |= static_cast<std::uint32_t>(set.data[i]) << (8 * i);
            }
            break;
        case header::getBroadcastFlags:
            if (set.data.empty())
                answers.push_back(reply::broadcastFlags(m_broadcastFlags));
            break;
        case header::systemStateGetData:
            if (set.data.empty()) {
                SystemState state;
                state.centralState = centralStateBits();
                state.supplyVoltage = 18000;
                state.vccVoltage = 17500;
                state.temperature = 35;
                answers.push_back(reply::systemState(state));
            }
            break;
        default:
            break;
        }
    }
    if (answers.empty())
        return {};
    if (m_lostAnswers > 0) {
        --m_lostAnswers;
        return {};
    }
    std::vector<Bytes> out = m_unsolicited;
    if (m_packAnswers) {
        Bytes packed;
        for (const Bytes& answer : answers)
            packed.insert(packed.end(), answer.begin(), answer.end());
        out.push_back(std::move(packed));
    } else {
        out.insert(out.end(), answers.begin(), answers.end());
    }
    return out;
}

} // namespace station::z21
