#pragma once

// The Z21 LAN protocol over UDP: the datagrams this program sends to a Z21-family station, and the
// station's datagrams taken apart into typed messages. A datagram holds one or more data sets, each
// DataLen (2 bytes, little-endian, counting its own 4 header bytes), Header (2 bytes, little-endian),
// then the data. The LAN_X data sets carry an X-bus message: X-header, data bytes, XOR check byte.
//
// The station's datagrams are outside input: a data set that is malformed, fails its check or is not
// known here is reported as Ignored and never taken for an answer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace station::z21 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t defaultPort = 21105;
inline constexpr int firstCv = 1;
inline constexpr int lastCv = 1024;
// No Z21 sends more in one datagram than fits one Ethernet frame.
inline constexpr std::size_t maxDatagram = 1472;

// The data sets' headers.
namespace header {
inline constexpr std::uint16_t serialNumber = 0x10;
inline constexpr std::uint16_t logoff = 0x30;
inline constexpr std::uint16_t xBus = 0x40;
inline constexpr std::uint16_t setBroadcastFlags = 0x50;
inline constexpr std::uint16_t getBroadcastFlags = 0x51;
inline constexpr std::uint16_t systemStateDataChanged = 0x84;
inline constexpr std::uint16_t systemStateGetData = 0x85;
} // namespace header

// What the station sends unasked, chosen by LAN_SET_BROADCASTFLAGS.
namespace broadcast {
inline constexpr std::uint32_t drivingAndSwitching = 0x00000001; // track power, programming mode, short circuit
inline constexpr std::uint32_t systemState = 0x00000100;         // LAN_SYSTEMSTATE_DATACHANGED
} // namespace broadcast

// The bits of the station's central state (LAN_X_STATUS_CHANGED, LAN_SYSTEMSTATE_DATACHANGED).
namespace centralState {
inline constexpr std::uint8_t emergencyStop = 0x01;
inline constexpr std::uint8_t trackVoltageOff = 0x02;
inline constexpr std::uint8_t shortCircuit = 0x04;
inline constexpr std::uint8_t programmingMode = 0x20;
} // namespace centralState

// Requests to the station. A CV outside firstCv..lastCv throws std::out_of_range.
Bytes cvRead(int cv);                      // LAN_X_CV_READ
Bytes cvWrite(int cv, std::uint8_t value); // LAN_X_CV_WRITE
Bytes setTrackPowerOn();                   // LAN_X_SET_TRACK_POWER_ON: also leaves programming mode
Bytes setTrackPowerOff();                  // LAN_X_SET_TRACK_POWER_OFF
Bytes getStatus();                         // LAN_X_GET_STATUS
Bytes getSerialNumber();                   // LAN_GET_SERIAL_NUMBER
Bytes setBroadcastFlags(std::uint32_t flags);
Bytes getBroadcastFlags();
Bytes systemStateGetData(); // LAN_SYSTEMSTATE_GETDATA
Bytes logoff();             // LAN_LOGOFF

// The station's system state, as LAN_SYSTEMSTATE_DATACHANGED gives it.
struct SystemState
{
    std::int16_t mainCurrent = 0; // mA
    std::int16_t programmingCurrent = 0;
    std::int16_t filteredMainCurrent = 0;
    std::int16_t temperature = 0;    // °C
    std::uint16_t supplyVoltage = 0; // mV
    std::uint16_t vccVoltage = 0;    // mV
    std::uint8_t centralState = 0;   // centralState bits
    std::uint8_t centralStateEx = 0;
    std::uint8_t capabilities = 0;
    bool operator==(const SystemState&) const = default;
};

// The station's answers and broadcasts, as a simulated station builds them.
namespace reply {
Bytes cvResult(int cv, std::uint8_t value); // LAN_X_CV_RESULT
Bytes cvNack();                             // LAN_X_CV_NACK
Bytes cvNackShortCircuit();                 // LAN_X_CV_NACK_SC
Bytes programmingMode();                    // LAN_X_BC_PROGRAMMING_MODE
Bytes trackPowerOn();                       // LAN_X_BC_TRACK_POWER_ON
Bytes trackPowerOff();                      // LAN_X_BC_TRACK_POWER_OFF
Bytes trackShortCircuit();                  // LAN_X_BC_TRACK_SHORT_CIRCUIT
Bytes stopped();                            // LAN_X_BC_STOPPED
Bytes unknownCommand();                     // LAN_X_UNKNOWN_COMMAND
Bytes statusChanged(std::uint8_t state);    // LAN_X_STATUS_CHANGED
Bytes serialNumber(std::uint32_t number);
Bytes broadcastFlags(std::uint32_t flags);
Bytes systemState(const SystemState& state); // LAN_SYSTEMSTATE_DATACHANGED
} // namespace reply

// The messages that come from the station.
struct CvResult
{
    int cv = 0; // firstCv..lastCv
    std::uint8_t value = 0;
    bool operator==(const CvResult&) const = default;
};
struct CvNack
{
    bool operator==(const CvNack&) const = default;
};
struct CvNackShortCircuit
{
    bool operator==(const CvNackShortCircuit&) const = default;
};
struct ProgrammingMode
{
    bool operator==(const ProgrammingMode&) const = default;
};
struct TrackPowerOn
{
    bool operator==(const TrackPowerOn&) const = default;
};
struct TrackPowerOff
{
    bool operator==(const TrackPowerOff&) const = default;
};
struct ShortCircuit
{
    bool operator==(const ShortCircuit&) const = default;
};
struct Stopped
{
    bool operator==(const Stopped&) const = default;
};
struct UnknownCommand
{
    bool operator==(const UnknownCommand&) const = default;
};
struct StatusChanged
{
    std::uint8_t state = 0; // centralState bits
    bool operator==(const StatusChanged&) const = default;
};
struct SerialNumber
{
    std::uint32_t number = 0;
    bool operator==(const SerialNumber&) const = default;
};
struct BroadcastFlags
{
    std::uint32_t flags = 0;
    bool operator==(const BroadcastFlags&) const = default;
};
// A data set that is malformed, fails its check, or is not known here; header is its header (0 when
// the data set is too short to have one).
struct Ignored
{
    std::uint16_t header = 0;
    bool operator==(const Ignored&) const = default;
};

using Message =
    std::variant<CvResult, CvNack, CvNackShortCircuit, ProgrammingMode, TrackPowerOn, TrackPowerOff, ShortCircuit,
                 Stopped, UnknownCommand, StatusChanged, SerialNumber, BroadcastFlags, SystemState, Ignored>;

// Every data set of one datagram from the station, in order. A datagram larger than maxDatagram
// gives one Ignored; a data set cut short by the end of the datagram gives one Ignored and ends it.
std::vector<Message> parse(std::span<const std::uint8_t> datagram);

// The message under its name in the LAN protocol, with its values, for logs and test reports.
std::string describe(const Message& message);

// One data set of a datagram, as the station and the simulated station both split them.
struct DataSet
{
    std::uint16_t header = 0;
    std::span<const std::uint8_t> data; // after the 4 header bytes
    bool complete = true;               // false: its DataLen is below 4 or runs past the datagram
};
std::vector<DataSet> dataSets(std::span<const std::uint8_t> datagram);

// An X-bus message (X-header, data, XOR byte) whose length agrees with its X-header and whose check
// byte is right. LAN_X_LOCO_INFO (X-header 0xEF), whose length varies, passes on its check byte alone.
bool validXBus(std::span<const std::uint8_t> message);

} // namespace station::z21

// Turnouts on the main track, in operation mode.
namespace station::z21 {

// The Z21's function address of an accessory output of RCN-213's numbering (station/accessory.h):
// 4 × decoder address + output, so output N is FAdr N + 3 (the LAN protocol's own example, as the Z21
// emulation of Philipp Gahtow's DCCInterfaceMaster quotes it: FAdr 4 is DCC decoder address 1, port 0;
// JMRI's Z21XNetMessage sends its turnout T as FAdr T − 1). The Z21's app and handsets show FAdr + 1,
// which is why the same output carries a number 4 higher there. The packet on the rails depends on
// the FAdr alone, never on the number a person types.
int functionAddress(int address);

// LAN_X_SET_TURNOUT for that output: « Droite » is P = 1, « Gauche » P = 0; activate A = 1, then
// deactivate A = 0. Always unqueued (Q = 0): a Z21 must never be given both kinds. Raises
// std::out_of_range for an address outside 1..2040.
Bytes setTurnout(int address, bool droite, bool activate);
// LAN_X_GET_TURNOUT_INFO: the station answers LAN_X_TURNOUT_INFO. Published as 08 00 40 00 43 FAdr_MSB
// FAdr_LSB XOR: two data bytes under an X-header that counts three, the only such request.
Bytes getTurnoutInfo(int address);

// LAN_X_TURNOUT_INFO, the answer to LAN_X_GET_TURNOUT_INFO and the broadcast of a turnout's change
// (broadcast::drivingAndSwitching).
struct TurnoutInfo
{
    int functionAddress = 0;
    // 0: never switched since the station started, 1: P = 0 (« Gauche »), 2: P = 1 (« Droite »),
    // 3: not valid.
    int position = 0;
    bool operator==(const TurnoutInfo&) const = default;
};

// Every LAN_X_TURNOUT_INFO of one datagram from the station, in order; parse() reports them as
// Ignored. A data set that is malformed or fails its check gives none.
std::vector<TurnoutInfo> turnoutInfos(std::span<const std::uint8_t> datagram);

namespace reply {
Bytes turnoutInfo(const TurnoutInfo& info); // LAN_X_TURNOUT_INFO
} // namespace reply

} // namespace station::z21
