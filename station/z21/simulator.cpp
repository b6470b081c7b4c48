#include "station/z21/simulator.h"

#include <algorithm>

namespace station::z21 {

std::uint8_t Simulator::centralStateBits() const
{
    std::uint8_t state = 0;
    if (!m_trackPowerOn)
        state |= centralState::trackVoltageOff;
    if (m_programming || m_busy)
        state |= centralState::programmingMode;
    return state;
}

void Simulator::answerCv(bool write, int cv, std::uint8_t value, std::vector<Bytes>& out)
{
    ++m_cvRequests;
    const simulation::Outcome outcome = write ? m_card.write(cv, value) : m_card.read(cv);
    using Kind = simulation::Outcome::Kind;
    if (outcome.kind == Kind::Silence)
        return;
    if (outcome.kind == Kind::Busy) {
        m_busy = true;
        return;
    }
    m_busy = false;
    // The station enters programming mode and says so before its answer.
    m_programming = true;
    out.push_back(reply::programmingMode());
    switch (outcome.kind) {
    case Kind::Done:
        // After a write the station confirms the value it sent; only a read shows what the card holds.
        out.push_back(reply::cvResult(cv, write ? value : outcome.value));
        break;
    case Kind::NoAcknowledge:
        out.push_back(reply::cvNack());
        break;
    case Kind::ShortCircuit:
        out.push_back(reply::cvNackShortCircuit());
        break;
    case Kind::Busy:
    case Kind::Silence:
        break;
    }
}

void Simulator::answerXBus(std::span<const std::uint8_t> m, std::vector<Bytes>& out)
{
    // A Z21 ignores an X-bus message whose check byte is wrong.
    if (!validXBus(m))
        return;
    const auto is = [&](std::initializer_list<std::uint8_t> start) {
        return m.size() >= start.size() && std::equal(start.begin(), start.end(), m.begin());
    };
    if (is({0x21, 0x81})) {
        ++m_trackPowerOnRequests;
        m_programming = false;
        m_trackPowerOn = true;
        out.push_back(reply::trackPowerOn());
    } else if (is({0x21, 0x80})) {
        m_programming = false;
        m_trackPowerOn = false;
        out.push_back(reply::trackPowerOff());
    } else if (is({0x21, 0x24})) {
        out.push_back(reply::statusChanged(centralStateBits()));
    } else if (is({0x23, 0x11})) {
        answerCv(false, ((m[2] << 8) | m[3]) + 1, 0, out);
    } else if (is({0x24, 0x12})) {
        answerCv(true, ((m[2] << 8) | m[3]) + 1, m[4], out);
    } else {
        out.push_back(reply::unknownCommand());
    }
}

std::vector<Bytes> Simulator::receive(std::span<const std::uint8_t> datagram)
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
            answerXBus(set.data, answers);
            break;
        case header::serialNumber:
            if (set.data.empty())
                answers.push_back(reply::serialNumber(serialNumber));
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
