#include "station/xpressnet/simulator.h"

namespace station::xpressnet {

namespace {

void append(Bytes& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The ten-bit CV of a 3.6 instruction, or the byte of the older one; 0 stands for the last CV of its range.
int cvOf(std::uint8_t instruction, std::uint8_t low, std::uint8_t older)
{
    if (instruction == older)
        return low == 0 ? 256 : low;
    const int cv = ((instruction & 0x03) << 8) | low;
    return cv == 0 ? lastCv : cv;
}

} // namespace

void Simulator::program(bool write, int cv, std::uint8_t value, Bytes& out)
{
    ++m_programmingRequests;
    m_operation = Operation{write, cv, value, write ? m_card.write(cv, value) : m_card.read(cv), m_busyPolls};
    using Kind = simulation::Outcome::Kind;
    switch (m_operation->outcome.kind) {
    case Kind::Silence:
        break;
    case Kind::Busy:
        // Taken by something else, the station refuses the request outright.
        append(out, reply::stationBusy());
        break;
    case Kind::Done:
    case Kind::NoAcknowledge:
    case Kind::ShortCircuit:
        m_serviceMode = true;
        append(out, reply::interfaceStatus(interfaceCode::sent));
        append(out, reply::serviceModeEntry());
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
    switch (operation.outcome.kind) {
    case Kind::Done:
        if (!operation.write)
            append(out, reply::serviceModeResult(operation.cv, operation.outcome.value));
        else if (m_writeAnswer == WriteAnswer::Result)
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

void Simulator::answer(std::span<const std::uint8_t> m, Bytes& out)
{
    if (m[0] == 0x22 && (m[1] == 0x15 || (m[1] & 0xFC) == 0x18)) {
        program(false, cvOf(m[1], m[2], 0x15), 0, out);
    } else if (m[0] == 0x23 && (m[1] == 0x16 || (m[1] & 0xFC) == 0x1C)) {
        program(true, cvOf(m[1], m[2], 0x16), m[3], out);
    } else if (m[0] == 0x21 && m[1] == 0x10) {
        results(out);
    } else if (m[0] == 0x21 && m[1] == 0x81) {
        ++m_resumeRequests;
        m_serviceMode = false;
        m_trackPowerOn = true;
        m_operation.reset();
        append(out, reply::normalOperationResumed());
    } else if (m[0] == 0x21 && m[1] == 0x80) {
        m_trackPowerOn = false;
        append(out, reply::trackPowerOff());
    } else if (m[0] == 0x21 && m[1] == 0x21) {
        append(out, reply::commandStationVersion(version, stationId));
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
        Bytes answers;
        answer(frame.message, answers);
        if (answers.empty())
            continue;
        append(out, m_unsolicited);
        append(out, answers);
    }
    return out;
}

} // namespace station::xpressnet
