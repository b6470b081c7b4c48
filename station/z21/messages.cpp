/*
 * Builds the datagrams exchanged with a Z21 station and takes received ones apart into typed
 * messages. Outgoing requests and simulated replies are assembled from the inside out: payload,
 * XOR byte for X-bus messages, then the length and header that dataSet puts in front. Incoming
 * bytes go the other way: dataSets splits a datagram, and parse or turnoutInfos checks and decodes
 * the pieces. Both directions share the same header constants and byte order, so a layout changed
 * on one side must change on the other. The functions hold no state and can be called in any
 * order.
 */
#include "station/z21/messages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace station::z21 {

namespace {

// Run over a message without its check byte, this gives the byte to append; run over the message
// with it, the result is 0, which is what validXBus tests. For 21 24 it gives 05, and 21 24 05
// gives 00.
std::uint8_t xorOf(std::span<const std::uint8_t> bytes)
{
    std::uint8_t check = 0;
    for (const std::uint8_t byte : bytes)
        check ^= byte;
    return check;
}

void putLe16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// No bounds check here or in le32: callers have already established that the bytes from at onwards
// exist.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
    // 0x80 or more shifted by 24 would reach the sign bit.
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

Bytes dataSet(std::uint16_t header, std::span<const std::uint8_t> data)
{
    // Sized at once: growing it byte by byte makes GCC 12's optimiser see overflows that are not.
    Bytes out(4 + data.size());
    // The length counts the four header bytes too, so the three X-bus bytes 21 24 05 go out as 07
    // 00 40 00 21 24 05. It is a 16-bit field, so data must stay below 65532 bytes.
    const auto length = static_cast<std::uint16_t>(out.size());
    out[0] = static_cast<std::uint8_t>(length & 0xFF);
    out[1] = static_cast<std::uint8_t>(length >> 8);
    out[2] = static_cast<std::uint8_t>(header & 0xFF);
    out[3] = static_cast<std::uint8_t>(header >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

// Lets a caller pass {} for a data set with no data, which is then four bytes long with length 4.
// The span only views the list, which lives until the call returns.
Bytes dataSet(std::uint16_t header, std::initializer_list<std::uint8_t> data)
{
    return dataSet(header, std::span<const std::uint8_t>(data.begin(), data.size()));
}

// LAN_X: the X-bus message followed by its XOR byte.
Bytes xBus(std::initializer_list<std::uint8_t> message)
{
    Bytes data(message);
    data.push_back(xorOf(data));
    return dataSet(header::xBus, data);
}

// The CV goes out as its number minus one, most significant byte first.
std::uint16_t cvAddress(int cv)
{
    // Checked before the cast: CV 0 would otherwise become -1 and wrap to address 65535.
    if (cv < firstCv || cv > lastCv)
        throw std::out_of_range("CV " + std::to_string(cv) + " hors de 1..1024");
    return static_cast<std::uint16_t>(cv - 1);
}

std::uint8_t msb(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t lsb(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

Message parseXBus(std::span<const std::uint8_t> m)
{
    const Ignored ignored{header::xBus};
    if (!validXBus(m))
        return ignored;
    // validXBus has tied the size to the low half of m[0], so the indexes below stay in bounds:
    // 0x61 and 0x81 mean 3 bytes, 0x62 means 4 and 0x64 means 6. A new case must index within the
    // size its own X-header implies.
    switch (m[0]) {
    case 0x61:
        switch (m[1]) {
        case 0x00:
            return TrackPowerOff{};
        case 0x01:
            return TrackPowerOn{};
        case 0x02:
            return ProgrammingMode{};
        case 0x08:
            return ShortCircuit{};
        case 0x12:
            return CvNackShortCircuit{};
        case 0x13:
            return CvNack{};
        case 0x82:
            return UnknownCommand{};
        default:
            return ignored;
        }
    case 0x62:
        if (m[1] == 0x22)
            return StatusChanged{m[2]};
        return ignored;
    // The address is turned back into a CV number by adding one: 64 14 00 1C gives 28 + 1 = CV 29.
    // The largest address let through, 03 FF, gives 1024.
    case 0x64:
        // CV numbers 1..1024 are sent as 0..1023: anything above is not a CV.
        if (m[1] == 0x14 && m[2] <= 0x03)
            return CvResult{((m[2] << 8) | m[3]) + 1, m[4]};
        return ignored;
    case 0x81:
        if (m[1] == 0x00)
            return Stopped{};
        return ignored;
    default:
        return ignored;
    }
}

Message parseDataSet(const DataSet& set)
{
    // Keeps the header, so that a log can still tell which kind of data set was dropped.
    const Ignored ignored{set.header};
    if (!set.complete)
        return ignored;
    const auto& data = set.data;
    switch (set.header) {
    case header::xBus:
        return parseXBus(data);
    // The request and its answer share this header, and only the size tells them apart: the
    // request has no data, the answer four bytes. The broadcast flags below work the same way.
    case header::serialNumber:
        if (data.size() == 4)
            return SerialNumber{le32(data, 0)};
        return ignored;
    case header::getBroadcastFlags:
        if (data.size() == 4)
            return BroadcastFlags{le32(data, 0)};
        return ignored;
    case header::systemStateDataChanged:
        // Exactly 16 bytes, so each fixed offset below exists. The first four values are signed:
        // FF FF reads as -1, not 65535. Byte 14 is reserved and skipped.
        if (data.size() == 16) {
            SystemState state;
            state.mainCurrent = static_cast<std::int16_t>(le16(data, 0));
            state.programmingCurrent = static_cast<std::int16_t>(le16(data, 2));
            state.filteredMainCurrent = static_cast<std::int16_t>(le16(data, 4));
            state.temperature = static_cast<std::int16_t>(le16(data, 6));
            state.supplyVoltage = le16(data, 8);
            state.vccVoltage = le16(data, 10);
            state.centralState = data[12];
            state.centralStateEx = data[13];
            state.capabilities = data[15];
            return state;
        }
        return ignored;
    default:
        return ignored;
    }
}

} // namespace

// CV 29 becomes 23 11 00 1C with check byte 2E, nine bytes in all once the data set header is in
// front.
Bytes cvRead(int cv)
{
    const std::uint16_t address = cvAddress(cv);
    return xBus({0x23, 0x11, msb(address), lsb(address)});
}

Bytes cvWrite(int cv, std::uint8_t value)
{
    const std::uint16_t address = cvAddress(cv);
    return xBus({0x24, 0x12, msb(address), lsb(address), value});
}

Bytes setTrackPowerOn()
{
    return xBus({0x21, 0x81});
}

Bytes setTrackPowerOff()
{
    return xBus({0x21, 0x80});
}

Bytes getStatus()
{
    return xBus({0x21, 0x24});
}

Bytes getSerialNumber()
{
    return dataSet(header::serialNumber, {});
}

// The flags travel least significant byte first, unlike a CV address: 0x00000001 goes out as 01 00
// 00 00.
Bytes setBroadcastFlags(std::uint32_t flags)
{
    Bytes data;
    putLe32(data, flags);
    return dataSet(header::setBroadcastFlags, data);
}

Bytes getBroadcastFlags()
{
    return dataSet(header::getBroadcastFlags, {});
}

Bytes systemStateGetData()
{
    return dataSet(header::systemStateGetData, {});
}

Bytes logoff()
{
    return dataSet(header::logoff, {});
}

namespace reply {

// The exact inverse of the 0x64 case in parseXBus. The same form answers a read and a write, so
// nothing in it tells which request it belongs to.
Bytes cvResult(int cv, std::uint8_t value)
{
    const std::uint16_t address = cvAddress(cv);
    return xBus({0x64, 0x14, msb(address), lsb(address), value});
}

Bytes cvNack()
{
    return xBus({0x61, 0x13});
}

Bytes cvNackShortCircuit()
{
    return xBus({0x61, 0x12});
}

Bytes programmingMode()
{
    return xBus({0x61, 0x02});
}

Bytes trackPowerOn()
{
    return xBus({0x61, 0x01});
}

Bytes trackPowerOff()
{
    return xBus({0x61, 0x00});
}

Bytes trackShortCircuit()
{
    return xBus({0x61, 0x08});
}

Bytes stopped()
{
    return xBus({0x81, 0x00});
}

Bytes unknownCommand()
{
    return xBus({0x61, 0x82});
}

Bytes statusChanged(std::uint8_t state)
{
    return xBus({0x62, 0x22, state});
}

Bytes serialNumber(std::uint32_t number)
{
    Bytes data;
    putLe32(data, number);
    return dataSet(header::serialNumber, data);
}

Bytes broadcastFlags(std::uint32_t flags)
{
    Bytes data;
    putLe32(data, flags);
    return dataSet(header::getBroadcastFlags, data);
}

// The order and widths must match the offsets parseDataSet reads: six 16-bit values, then four
// single bytes, 16 in all. One byte more or less and the parser reports the set as Ignored.
Bytes systemState(const SystemState& state)
{
    Bytes data;
    putLe16(data, static_cast<std::uint16_t>(state.mainCurrent));
    putLe16(data, static_cast<std::uint16_t>(state.programmingCurrent));
    putLe16(data, static_cast<std::uint16_t>(state.filteredMainCurrent));
    putLe16(data, static_cast<std::uint16_t>(state.temperature));
    putLe16(data, state.supplyVoltage);
    putLe16(data, state.vccVoltage);
    data.push_back(state.centralState);
    data.push_back(state.centralStateEx);
    data.push_back(0x00); // reserved
    data.push_back(state.capabilities);
    return dataSet(header::systemStateDataChanged, data);
}

} // namespace reply

bool validXBus(std::span<const std::uint8_t> message)
{
    // The size is tested first, so message[0] exists below. Including the check byte in the XOR
    // makes a correct message come to 0.
    if (message.size() < 2 || xorOf(message) != 0)
        return false;
    // This case promises only two bytes; code that decodes such a message has to check its length
    // before indexing further.
    if (message[0] == 0xEF)
        return true;
    // The low half of the X-header counts the data bytes; the 2 adds the X-header and the XOR
    // byte. 0x64 thus needs 4 + 2 = 6 bytes.
    return message.size() == static_cast<std::size_t>((message[0] & 0x0F) + 2);
}

// The spans returned point into the datagram and copy nothing, so its bytes must outlive them. An
// 8-byte set followed by a 7-byte one moves at from 0 to 8 to 15, where the loop ends.
std::vector<DataSet> dataSets(std::span<const std::uint8_t> datagram)
{
    std::vector<DataSet> sets;
    std::size_t at = 0;
    while (at < datagram.size()) {
        const std::size_t left = datagram.size() - at;
        if (left < 4) {
            sets.push_back({0, {}, false});
            break;
        }
        const std::size_t length = le16(datagram, at);
        const std::uint16_t head = le16(datagram, at + 2);
        // A length below 4 would make length - 4 wrap around, and a length of 0 would never
        // advance the loop. Once a length is wrong, the start of the next set is unknown, so
        // splitting stops here.
        if (length < 4 || length > left) {
            sets.push_back({head, {}, false});
            break;
        }
        sets.push_back({head, datagram.subspan(at + 4, length - 4), true});
        at += length;
    }
    return sets;
}

std::string describe(const Message& message)
{
    // One overload for each alternative of Message: a type added to the variant without one here
    // does not compile.
    struct Describe
    {
        std::string operator()(const CvResult& m) const
        {
            return "LAN_X_CV_RESULT CV" + std::to_string(m.cv) + "=" + std::to_string(m.value);
        }
        std::string operator()(const CvNack&) const { return "LAN_X_CV_NACK"; }
        std::string operator()(const CvNackShortCircuit&) const { return "LAN_X_CV_NACK_SC"; }
        std::string operator()(const ProgrammingMode&) const { return "LAN_X_BC_PROGRAMMING_MODE"; }
        std::string operator()(const TrackPowerOn&) const { return "LAN_X_BC_TRACK_POWER_ON"; }
        std::string operator()(const TrackPowerOff&) const { return "LAN_X_BC_TRACK_POWER_OFF"; }
        std::string operator()(const ShortCircuit&) const { return "LAN_X_BC_TRACK_SHORT_CIRCUIT"; }
        std::string operator()(const Stopped&) const { return "LAN_X_BC_STOPPED"; }
        std::string operator()(const UnknownCommand&) const { return "LAN_X_UNKNOWN_COMMAND"; }
        std::string operator()(const StatusChanged& m) const { return "LAN_X_STATUS_CHANGED " + hex(m.state); }
        std::string operator()(const SerialNumber& m) const
        {
            return "LAN_GET_SERIAL_NUMBER " + std::to_string(m.number);
        }
        std::string operator()(const BroadcastFlags& m) const { return "LAN_GET_BROADCASTFLAGS " + hex(m.flags); }
        std::string operator()(const SystemState& m) const
        {
            return "LAN_SYSTEMSTATE_DATACHANGED " + hex(m.centralState);
        }
        std::string operator()(const Ignored& m) const { return "ignored data set (header " + hex(m.header) + ")"; }

        static std::string hex(std::uint32_t value)
        {
            // At least two digits, more when needed: 5 gives 0x05 and 256 gives 0x100. The longest
            // 32-bit result takes 11 characters with its terminator.
            char text[16];
            std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
            return text;
        }
    };
    return std::visit(Describe{}, message);
}

std::vector<Message> parse(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() > maxDatagram)
        return {Ignored{}};
    std::vector<Message> messages;
    for (const DataSet& set : dataSets(datagram))
        messages.push_back(parseDataSet(set));
    return messages;
}

} // namespace station::z21

#include "station/accessory.h"

namespace station::z21 {

namespace {

// LAN_X with a function address: X-header, FAdr_MSB, FAdr_LSB, then the data bytes and the XOR byte.
Bytes turnoutMessage(std::uint8_t xHeader, int functionAddress, std::initializer_list<std::uint8_t> data)
{
    // Only the low 16 bits of the function address are kept, most significant byte first.
    Bytes message{xHeader, static_cast<std::uint8_t>(functionAddress >> 8),
                  static_cast<std::uint8_t>(functionAddress & 0xFF)};
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(xorOf(message));
    return dataSet(header::xBus, message);
}

} // namespace

int functionAddress(int address)
{
    const AccessoryOutput output = accessoryOutput(address);
    return 4 * output.decoder + output.output;
}

Bytes setTurnout(int address, bool droite, bool activate)
{
    // The direction is sent with the « off » as well: 0x89 then 0x81 for « Droite », 0x88 then
    // 0x80 for « Gauche ». The « off » must therefore be given the same droite as its « on ».
    const auto command = static_cast<std::uint8_t>(0x80 | (activate ? 0x08 : 0x00) | (droite ? 0x01 : 0x00));
    return turnoutMessage(0x53, functionAddress(address), {command});
}

// The message is four bytes long where validXBus expects five for 0x43, so this request does not
// pass that check, while the five-byte answer does.
Bytes getTurnoutInfo(int address)
{
    return turnoutMessage(0x43, functionAddress(address), {});
}

std::vector<TurnoutInfo> turnoutInfos(std::span<const std::uint8_t> datagram)
{
    std::vector<TurnoutInfo> infos;
    if (datagram.size() > maxDatagram)
        return infos;
    for (const DataSet& set : dataSets(datagram)) {
        // The size is tested before any byte is read. 43 00 04 02 45 gives function address 4 in
        // position 2.
        const auto& m = set.data;
        // 43 FAdr_MSB FAdr_LSB 000000ZZ XOR: the upper bits of the state are zero.
        if (set.complete && set.header == header::xBus && m.size() == 5 && m[0] == 0x43 && validXBus(m) &&
            (m[3] & 0xFC) == 0)
            infos.push_back({(m[1] << 8) | m[2], m[3]});
    }
    return infos;
}

namespace reply {

// Masking the position to two bits keeps the upper bits zero, without which turnoutInfos would
// skip the message.
Bytes turnoutInfo(const TurnoutInfo& info)
{
    return turnoutMessage(0x43, info.functionAddress, {static_cast<std::uint8_t>(info.position & 0x03)});
}

} // namespace reply

} // namespace station::z21
