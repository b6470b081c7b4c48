/*
 * Turns typed XpressNet requests and replies into framed bytes and turns received bytes back into
 * typed messages. Going out, a builder range-checks its CV or accessory address, lays out header
 * and data, and passes through one framing step that adds prefix, mark and check byte. Coming in,
 * a reader cuts complete frames out of the stream and keeps any unfinished tail for the next call;
 * each frame is then decoded into one alternative of Message. Header length, XOR and CV split
 * follow the same conventions in both directions, so a change to one side needs its counterpart.
 */
#include "station/xpressnet/messages.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace station::xpressnet {

namespace {

// Serves both to make and to verify the check byte: 21 24 gives 05, and running it again over 21
// 24 05 gives 0, which is what the two receiving checks look for.
std::uint8_t xorOf(std::span<const std::uint8_t> bytes)
{
    std::uint8_t check = 0;
    for (const std::uint8_t byte : bytes)
        check ^= byte;
    return check;
}

// Requests and direct answers share the default mark; the replies that announce something to every
// device pass broadcastMark instead.
Bytes framed(std::initializer_list<std::uint8_t> message, std::uint8_t mark = answerMark)
{
    return frame(std::span<const std::uint8_t>(message.begin(), message.size()), mark);
}

// Must run before high() and low(), which mask silently: CV 1025 would otherwise go out with the
// same bits as CV 1. Kernel::read and Kernel::write build the request before start() runs, so a
// refused CV throws before the operation's state changes.
void checkCv(int cv)
{
    if (cv < firstCv || cv > lastCv)
        throw std::out_of_range("CV " + std::to_string(cv) + " hors de 1..1024");
}

// XpressNet 3.6 carries a CV as ten bits: its two high bits in the instruction, CV1024 as 0.
std::uint8_t high(int cv)
{
    return static_cast<std::uint8_t>((cv >> 8) & 0x03);
}

std::uint8_t low(int cv)
{
    return static_cast<std::uint8_t>(cv & 0xFF);
}

// Here the message includes its check byte, hence + 2 (header and check) where frame() has + 1.
// The empty test comes first because m[0] is read next.
bool wellFormed(std::span<const std::uint8_t> m)
{
    return !m.empty() && m.size() == static_cast<std::size_t>((m[0] & 0x0F) + 2) && xorOf(m) == 0;
}

} // namespace

// The header's low nibble counts the data bytes after it, and the receiver finds the end of the
// frame from it alone: 22 15 08 has two data bytes and a size of 3. A mismatch throws, since it
// would make the other side cut the frame in the wrong place.
Bytes frame(std::span<const std::uint8_t> message, std::uint8_t mark)
{
    if (message.empty() || message.size() != static_cast<std::size_t>((message[0] & 0x0F) + 1))
        throw std::invalid_argument("longueur du message XpressNet différente de son en-tête");
    Bytes out{prefix, mark};
    out.insert(out.end(), message.begin(), message.end());
    out.push_back(xorOf(message));
    return out;
}

Bytes cvReadDirect(int cv)
{
    checkCv(cv);
    // CVs up to 255 use the one-byte form. Above that, the high bits join the instruction: CV 300
    // (0x12C) goes out as 22 19 2C, and CV 1024 as 22 18 00.
    if (cv <= 0xFF)
        return framed({0x22, 0x15, low(cv)});
    return framed({0x22, static_cast<std::uint8_t>(0x18 | high(cv)), low(cv)});
}

Bytes cvWriteDirect(int cv, std::uint8_t value)
{
    checkCv(cv);
    // Same split as for reading, with the value last: CV 300 goes out as 23 1D 2C and the value,
    // CV 1024 as 23 1C 00 and the value.
    if (cv <= 0xFF)
        return framed({0x23, 0x16, low(cv), value});
    return framed({0x23, static_cast<std::uint8_t>(0x1C | high(cv)), low(cv), value});
}

Bytes requestServiceModeResults()
{
    return framed({0x21, 0x10});
}

Bytes resumeOperations()
{
    return framed({0x21, 0x81});
}

Bytes stopOperations()
{
    return framed({0x21, 0x80});
}

Bytes requestCommandStationVersion()
{
    return framed({0x21, 0x21});
}

Bytes requestCommandStationStatus()
{
    return framed({0x21, 0x24});
}

Bytes requestInterfaceVersion()
{
    return framed({0xF0});
}

namespace reply {

// One instruction range covers every CV here, with no separate form below 256: CV 8 gives 14 08,
// CV 300 gives 15 2C and CV 1024 gives 14 00, which decode() reads back as lastCv.
Bytes serviceModeResult(int cv, std::uint8_t value)
{
    checkCv(cv);
    return framed({0x63, static_cast<std::uint8_t>(0x14 | high(cv)), low(cv), value});
}

Bytes trackPowerOff()
{
    return framed({0x61, 0x00}, broadcastMark);
}

Bytes normalOperationResumed()
{
    return framed({0x61, 0x01}, broadcastMark);
}

Bytes serviceModeEntry()
{
    return framed({0x61, 0x02}, broadcastMark);
}

Bytes commandStationReady()
{
    return framed({0x61, 0x11});
}

Bytes shortCircuit()
{
    return framed({0x61, 0x12});
}

Bytes dataNotFound()
{
    return framed({0x61, 0x13});
}

Bytes commandStationBusy()
{
    return framed({0x61, 0x1F});
}

// Differs on the wire from commandStationBusy(), but decode() gives the same CommandStationBusy
// for both.
Bytes stationBusy()
{
    return framed({0x61, 0x81});
}

Bytes instructionNotSupported()
{
    return framed({0x61, 0x82});
}

Bytes emergencyStop()
{
    return framed({0x81, 0x00}, broadcastMark);
}

Bytes commandStationVersion(std::uint8_t version, std::uint8_t id)
{
    return framed({0x63, 0x21, version, id});
}

Bytes commandStationVersion2(std::uint8_t version)
{
    return framed({0x62, 0x21, version});
}

Bytes commandStationStatus(std::uint8_t status)
{
    return framed({0x62, 0x22, status});
}

Bytes interfaceVersion(std::uint8_t hardware, std::uint8_t software)
{
    return framed({0x02, hardware, software});
}

Bytes interfaceStatus(std::uint8_t code)
{
    return framed({0x01, code});
}

} // namespace reply

// Expects the message from its header to its check byte, without prefix and mark. Anything
// malformed or unrecognised comes back as Unknown with its bytes, never as an exception.
Message decode(std::span<const std::uint8_t> m)
{
    const Unknown unknown{Bytes(m.begin(), m.end())};
    if (!wellFormed(m))
        return unknown;
    // wellFormed() has tied the size to the header, so the indexes below stay in bounds: 61
    // implies three bytes, 62 four and 63 five, check included.
    switch (m[0]) {
    case 0x01:
        return InterfaceStatus{m[1]};
    case 0x02:
        return InterfaceVersion{m[1], m[2]};
    case 0x61:
        switch (m[1]) {
        case 0x00:
            return TrackPowerOff{};
        case 0x01:
            return NormalOperationResumed{};
        case 0x02:
            return ServiceModeEntry{};
        case 0x11:
            return CommandStationReady{};
        case 0x12:
            return ShortCircuit{};
        case 0x13:
            return DataNotFound{};
        case 0x1F:
        case 0x81:
            return CommandStationBusy{};
        case 0x80:
            return TransferError{};
        case 0x82:
            return InstructionNotSupported{};
        default:
            return unknown;
        }
    case 0x62:
        // A 62 21 answer carries no id, so the id stays empty; the 63 21 form below fills it in.
        if (m[1] == 0x21)
            return CommandStationVersion{m[2], std::nullopt};
        if (m[1] == 0x22)
            return CommandStationStatus{m[2]};
        return unknown;
    case 0x63:
        if (m[1] >= 0x14 && m[1] <= 0x17) {
            // Rebuilds the ten bits: 15 2C gives 0x100 + 0x2C = CV 300. A result of 0 can only
            // stand for CV 1024, whose bits were all masked away.
            const int cv = ((m[1] & 0x03) << 8) | m[2];
            return ServiceModeResult{cv == 0 ? lastCv : cv, m[3]};
        }
        if (m[1] == 0x21)
            return CommandStationVersion{m[2], m[3]};
        return unknown;
    case 0x81:
        if (m[1] == 0x00)
            return EmergencyStop{};
        return unknown;
    default:
        return unknown;
    }
}

// std::visit needs an overload for each alternative, so a type added to Message does not compile
// until it is described here.
std::string describe(const Message& message)
{
    struct Describe
    {
        std::string operator()(const ServiceModeResult& m) const
        {
            return "service mode result CV" + std::to_string(m.cv) + "=" + std::to_string(m.value);
        }
        std::string operator()(const TrackPowerOff&) const { return "track power off"; }
        std::string operator()(const NormalOperationResumed&) const { return "normal operation resumed"; }
        std::string operator()(const ServiceModeEntry&) const { return "service mode entry"; }
        std::string operator()(const CommandStationReady&) const { return "command station ready"; }
        std::string operator()(const ShortCircuit&) const { return "short circuit"; }
        std::string operator()(const DataNotFound&) const { return "data byte not found"; }
        std::string operator()(const CommandStationBusy&) const { return "command station busy"; }
        std::string operator()(const InstructionNotSupported&) const { return "instruction not supported"; }
        std::string operator()(const TransferError&) const { return "transfer errors"; }
        std::string operator()(const EmergencyStop&) const { return "emergency stop"; }
        std::string operator()(const CommandStationVersion& m) const
        {
            return "command station version " + hex(m.version) + (m.id ? " id " + hex(*m.id) : " (XpressNet 2)");
        }
        std::string operator()(const CommandStationStatus& m) const
        {
            return "command station status " + hex(m.status);
        }
        std::string operator()(const InterfaceVersion& m) const
        {
            return "interface version " + hex(m.hardware) + " " + hex(m.software);
        }
        std::string operator()(const InterfaceStatus& m) const { return "interface 01 " + hex(m.code); }
        // The bytes listed include the check byte when the message came from the stream.
        std::string operator()(const Unknown& m) const
        {
            std::string text = "unknown";
            for (const std::uint8_t byte : m.message)
                text += " " + hex(byte);
            return text;
        }

        static std::string hex(std::uint8_t value)
        {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
            return text;
        }
    };
    return std::visit(Describe{}, message);
}

// Bytes may arrive split or joined in any way: a call returns the frames completed so far, in
// order, and leaves the rest in m_buffer.
std::vector<FrameReader::Frame> FrameReader::feed(std::span<const std::uint8_t> bytes)
{
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    std::vector<Frame> frames;
    const std::size_t size = m_buffer.size();
    std::size_t start = 0;
    for (;;) {
        // The next place a prefix begins, or a last FF whose mark has not come yet.
        std::size_t at = start;
        while (at < size && !(m_buffer[at] == prefix && (at + 1 == size || accepted(m_buffer[at + 1]))))
            ++at;
        start = at;
        // Prefix, mark and header are needed before the length can be known. A header of 63 then
        // calls for 5 more bytes counting itself and the check, 7 for the whole frame.
        if (size - at < 3)
            break;
        const std::size_t length = static_cast<std::size_t>((m_buffer[at + 2] & 0x0F) + 2);
        if (size - at < 2 + length)
            break;
        const std::span<const std::uint8_t> message(m_buffer.data() + at + 2, length);
        // Only a frame that checks out is skipped whole. The message is copied because the span
        // points into m_buffer, which is erased below.
        if (xorOf(message) == 0) {
            frames.push_back({m_buffer[at + 1], Bytes(message.begin(), message.end())});
            start = at + 2 + length;
        } else {
            // Not a message after all: look for a prefix past this one's first byte.
            ++m_badChecks;
            start = at + 1;
        }
    }
    // Drops the frames taken and the noise before the next possible prefix; an incomplete frame
    // stays at the front of the buffer.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(start));
    return frames;
}

// The mark is dropped here, so callers cannot tell a broadcast from an answer except by the
// message's type.
std::vector<Message> StreamParser::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Message> messages;
    for (const FrameReader::Frame& frame : m_reader.feed(bytes))
        messages.push_back(decode(frame.message));
    return messages;
}

} // namespace station::xpressnet

#include "station/accessory.h"

namespace station::xpressnet {

Bytes accessoryOperation(int address, bool droite, bool activate)
{
    if (address < firstAccessory || address > 1024)
        throw std::out_of_range("adresse d’accessoire " + std::to_string(address) + " hors de 1..1024");
    const AccessoryOutput output = accessoryOutput(address);
    // Bit 3 switches the output on or off, bits 1 and 2 pick the output within the decoder, and
    // bit 0 is the direction. Output 2 to the right gives 8D for on and 85 for off, so the « off »
    // must repeat the same address and direction.
    const auto data =
        static_cast<std::uint8_t>(0x80 | (activate ? 0x08 : 0x00) | (output.output << 1) | (droite ? 0x01 : 0x00));
    // The decoder number is sent counting from zero: decoder 1 goes out as 00.
    return framed({0x52, static_cast<std::uint8_t>(output.decoder - 1), data});
}

} // namespace station::xpressnet
