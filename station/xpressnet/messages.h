#pragma once

// XpressNet through a Lenz-type computer interface (LI-USB on a serial port, LI-USB-Ethernet on
// TCP): the messages this program sends, and a stream parser for what comes back.
//
// An XpressNet message is a header byte whose low nibble counts the data bytes that follow, the data,
// and an XOR check byte over header and data. The interface wants every message from the computer
// prefixed with FF FE; it prefixes its own with FF FE (an answer to this computer) or FF FD (a
// broadcast to every device on the bus). The bytes arrive in pieces, so the parser is fed and gives
// the complete messages; garbage is skipped, a message whose check byte is wrong is dropped. A prefix
// followed by garbage holds back what comes after it until the length its header claims has come:
// a frame is never made up from the inside of another.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace station::xpressnet {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t defaultTcpPort = 5550;
inline constexpr int serialBaudRate = 57600;
inline constexpr int firstCv = 1;
inline constexpr int lastCv = 1024;

inline constexpr std::uint8_t prefix = 0xFF;
inline constexpr std::uint8_t answerMark = 0xFE;    // FF FE: to or from this computer
inline constexpr std::uint8_t broadcastMark = 0xFD; // FF FD: the interface passes on a broadcast
// Prefix, header, up to 15 data bytes, check byte.
inline constexpr std::size_t maxFrame = 2 + 1 + 15 + 1;

// A message with its FF FE or FF FD prefix and its check byte added; the header's low nibble must
// count the data bytes (std::invalid_argument otherwise).
Bytes frame(std::span<const std::uint8_t> message, std::uint8_t mark = answerMark);

// Requests, framed for the interface. CVs 1..255 go in the direct-mode form every command station
// knows; CVs 256..1024 in the form of XpressNet 3.6. A CV outside 1..1024 throws std::out_of_range.
Bytes cvReadDirect(int cv);
Bytes cvWriteDirect(int cv, std::uint8_t value);
Bytes requestServiceModeResults();
Bytes resumeOperations(); // leaves service mode, track power on
Bytes stopOperations();   // emergency off: track power off
Bytes requestCommandStationVersion();
Bytes requestCommandStationStatus(); // 21 24: track power, emergency stop, service mode
Bytes requestInterfaceVersion();

// The answers and broadcasts, framed as the interface sends them, for a simulated station.
namespace reply {
Bytes serviceModeResult(int cv, std::uint8_t value);                // 63 14..17
Bytes trackPowerOff();                                              // 61 00, broadcast
Bytes normalOperationResumed();                                     // 61 01, broadcast
Bytes serviceModeEntry();                                           // 61 02, broadcast
Bytes commandStationReady();                                        // 61 11
Bytes shortCircuit();                                               // 61 12
Bytes dataNotFound();                                               // 61 13
Bytes commandStationBusy();                                         // 61 1F, still programming
Bytes stationBusy();                                                // 61 81, refusing any request
Bytes instructionNotSupported();                                    // 61 82
Bytes emergencyStop();                                              // 81 00, broadcast
Bytes commandStationVersion(std::uint8_t version, std::uint8_t id); // 63 21, XpressNet 3
Bytes commandStationVersion2(std::uint8_t version);                 // 62 21, XpressNet 2: no id
Bytes commandStationStatus(std::uint8_t status);                    // 62 22, commandStationStatus bits
Bytes interfaceVersion(std::uint8_t hardware, std::uint8_t software);
Bytes interfaceStatus(std::uint8_t code); // 01 0N
} // namespace reply

// The interface's own reports (01 0N), as Lenz's LI-USB documentation names them (quoted in JMRI's
// jmrix/lenz/XNetConstants.java and XNetReply.java).
namespace interfaceCode {
inline constexpr std::uint8_t computerLinkError = 0x01; // between the interface and the computer
inline constexpr std::uint8_t stationLinkError = 0x02;  // between the interface and the command station
inline constexpr std::uint8_t unknownError = 0x03;      // an unknown communication error
inline constexpr std::uint8_t sent = 0x04;              // the message went to the command station
inline constexpr std::uint8_t noTimeslot = 0x05;        // the command station no longer gives it a timeslot
inline constexpr std::uint8_t bufferOverflow = 0x06;
inline constexpr std::uint8_t timeslotRestored = 0x07;    // LI-USB: the command station gives it one again
inline constexpr std::uint8_t sentWithoutTimeslot = 0x08; // LI-USB: a message came meanwhile, and is lost
} // namespace interfaceCode

// The status byte of 62 22 (XpressNet 3, « command station status request »).
namespace commandStationStatus {
inline constexpr std::uint8_t emergencyOff = 0x01;  // track power off
inline constexpr std::uint8_t emergencyStop = 0x02; // power on, every locomotive stopped
inline constexpr std::uint8_t automaticStart = 0x04;
inline constexpr std::uint8_t serviceMode = 0x08;
inline constexpr std::uint8_t poweringUp = 0x40;
inline constexpr std::uint8_t ramCheckError = 0x80;
} // namespace commandStationStatus

struct ServiceModeResult
{
    int cv = 0; // 1..1024
    std::uint8_t value = 0;
    bool operator==(const ServiceModeResult&) const = default;
};
struct TrackPowerOff
{
    bool operator==(const TrackPowerOff&) const = default;
};
struct NormalOperationResumed
{
    bool operator==(const NormalOperationResumed&) const = default;
};
struct ServiceModeEntry
{
    bool operator==(const ServiceModeEntry&) const = default;
};
struct CommandStationReady
{
    bool operator==(const CommandStationReady&) const = default;
};
struct ShortCircuit
{
    bool operator==(const ShortCircuit&) const = default;
};
// No acknowledgement from the decoder: "data byte not found".
struct DataNotFound
{
    bool operator==(const DataNotFound&) const = default;
};
// 61 1F (service mode busy) and 61 81 (command station busy) alike.
struct CommandStationBusy
{
    bool operator==(const CommandStationBusy&) const = default;
};
struct InstructionNotSupported
{
    bool operator==(const InstructionNotSupported&) const = default;
};
struct TransferError
{
    bool operator==(const TransferError&) const = default;
};
struct EmergencyStop
{
    bool operator==(const EmergencyStop&) const = default;
};
// 63 21 from an XpressNet 3 station, 62 21 (no id) from an XpressNet 2 one.
struct CommandStationVersion
{
    std::uint8_t version = 0; // 0x36 for 3.6, 0x23 for 2.3
    std::optional<std::uint8_t> id;
    bool operator==(const CommandStationVersion&) const = default;
};
struct CommandStationStatus
{
    std::uint8_t status = 0; // commandStationStatus bits
    bool operator==(const CommandStationStatus&) const = default;
};
struct InterfaceVersion
{
    std::uint8_t hardware = 0;
    std::uint8_t software = 0;
    bool operator==(const InterfaceVersion&) const = default;
};
struct InterfaceStatus
{
    std::uint8_t code = 0; // interfaceCode
    bool operator==(const InterfaceStatus&) const = default;
};
// A well-formed message not known here: header, data and check byte.
struct Unknown
{
    Bytes message;
    bool operator==(const Unknown&) const = default;
};

using Message =
    std::variant<ServiceModeResult, TrackPowerOff, NormalOperationResumed, ServiceModeEntry, CommandStationReady,
                 ShortCircuit, DataNotFound, CommandStationBusy, InstructionNotSupported, TransferError, EmergencyStop,
                 CommandStationVersion, CommandStationStatus, InterfaceVersion, InterfaceStatus, Unknown>;

// One message, header to check byte, whose check byte is right and whose length agrees with its header.
Message decode(std::span<const std::uint8_t> message);

// The message under its XpressNet name, with its values, for logs and test reports.
std::string describe(const Message& message);

// Cuts a byte stream into messages behind their prefix. It keeps at most one message's worth of bytes:
// whatever cannot begin a prefix is dropped as soon as it comes.
class FrameReader
{
public:
    struct Frame
    {
        std::uint8_t mark = 0; // answerMark or broadcastMark
        Bytes message;         // header, data, check byte
    };

    // Accepts the marks given: the computer's side takes FF FE and FF FD, the interface's FF FE only.
    explicit FrameReader(bool acceptBroadcasts = true) : m_acceptBroadcasts(acceptBroadcasts) {}

    std::vector<Frame> feed(std::span<const std::uint8_t> bytes);

    // Bytes kept for a message not yet complete.
    std::size_t pending() const { return m_buffer.size(); }
    // Messages dropped so far for a wrong check byte.
    int badChecks() const { return m_badChecks; }

private:
    bool accepted(std::uint8_t mark) const
    {
        return mark == answerMark || (m_acceptBroadcasts && mark == broadcastMark);
    }

    Bytes m_buffer;
    bool m_acceptBroadcasts;
    int m_badChecks = 0;
};

// The computer's side: bytes from the interface in, the messages they complete out.
class StreamParser
{
public:
    std::vector<Message> feed(std::span<const std::uint8_t> bytes);
    std::size_t pending() const { return m_reader.pending(); }
    int badChecks() const { return m_reader.badChecks(); }

private:
    FrameReader m_reader;
};

} // namespace station::xpressnet

// Accessory outputs on the main track, in operation mode.
namespace station::xpressnet {

// The accessory decoder operation request (52 ADDR 1000CBBD XOR), framed, for an accessory output of
// RCN-213's numbering (station/accessory.h): ADDR = (N − 1) / 4, BB = (N − 1) mod 4, the mapping of
// JMRI (jmrix/lenz XNetMessage.getTurnoutCommandMsg) and traintastic (xpressnet/messages.hpp,
// AccessoryDecoderOperationRequestOLD), for which the command station sends output N to DCC decoder
// address ADDR + 1. « Droite » is D = 1, « Gauche » D = 0; activate C = 1, then deactivate C = 0. An
// interface answers 01 04 once the command station has the request. Raises std::out_of_range for an
// address outside 1..1024, all that one address byte reaches.
Bytes accessoryOperation(int address, bool droite, bool activate);

} // namespace station::xpressnet
