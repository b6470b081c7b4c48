#pragma once

// A DCC-EX command station as its serial port or TCP socket shows it, around a simulated card on
// its programming track: bytes in, bytes out. The outcome of each operation comes from the card;
// the answers' forms, the diagnostics and the tracks' power follow the firmware's version, after
// DCC-EX/CommandStation-EX (DCCEXParser.cpp, DCC.cpp and DCCACK.cpp, MotorDriver.cpp,
// CommandDistributor.cpp, StringFormatter.cpp), versions 3.0 to 5.6.

#include "station/dccex/codec.h"
#include "station/simulation/accessory.h"
#include "station/simulation/card.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace station::dccex {

struct SimulatorOptions
{
    Version version;
    // Every service-mode operation ends with this value instead of the card's outcome (0: none).
    // -2: the programming track's driver cannot measure current (DCC.cpp, from 3.1; DCCACK.cpp);
    // -3: no track is set to PROG (DCCACK.cpp, from 4.2); -4: a long address the decoder cannot take
    // (DCCACK.cpp, from 5.4.9); any other value a later firmware may add.
    int negativeAnswer = 0;
    // The board's diagnostics <* ... *> reach this link: true on its USB port, false on WiFi or
    // Ethernet (StringFormatter::diag writes to the USB serial port only).
    bool diagnostics = true;
    // The main track overloads during each service-mode operation (a locomotive on a wrong turnout).
    bool mainTrackOverload = false;
    // The main track overloads as an accessory output is switched on (a motor's coil or its wiring
    // shorted): the overload's diagnostic, then the track's power off, as the firmware printed them
    // against a shorted booster (« TRACK A POWER OVERLOAD … », then <p0 A>).
    bool accessoryOverload = false;
    // The tracks were powered before the run (someone sent <1>).
    bool powerOn = false;
    // The track letter set to PROG, as <=> lists it (from 4.2; A is MAIN).
    char programmingTrack = 'B';
    // Frames nobody asked for (diagnostics, power and sensor broadcasts, another CV's answer)
    // before each answer, as a busy layout sends them.
    bool chatty = false;
    // Each service-mode operation takes the firmware's own time, its answer coming through due(): a
    // read about 1 s (a little more for each bit the card acknowledges), a write 0.3 s, and one that
    // gets no acknowledgement tried three times, each retry announced (DCCACK.cpp: ackRetry = 2,
    // callback()'s « Retry CV N Sum=S », as <@ 0 0 "…"> from 5.0 and <* LCD0:… *> before), then
    // answered -1 after about 1.3 s. The times are those of v5.6.0 and v4.1.6 in
    // ../shared/dccex-station. Off: every answer comes within receive().
    bool firmwareTimes = false;
};

class Simulator
{
public:
    explicit Simulator(simulation::Card& card, SimulatorOptions options = {});

    // The answers to the bytes received at now (milliseconds on the caller's clock); a frame cut
    // between two calls is completed by the next. What comes later comes through due().
    std::string receive(std::string_view bytes, std::int64_t now = 0);
    // What the board sends by itself up to now: the answers of operations that took their time, the
    // overload diagnostics of a short that lasts, the banner after a restart.
    std::string due(std::int64_t now);
    // When due() next has something to send, if ever.
    std::optional<std::int64_t> nextDue() const;
    // The board restarts (a Mega's USB port opened resets it: SerialManager.cpp): the tracks off, the
    // operation in progress lost, and its whole banner printed unprompted from startsAt on, as
    // CommandStation-EX.ino's setup() prints it (v5.6.0's order and times).
    void restart(std::int64_t startsAt);

    // The accessory commands taken (<a ...>), in order, untimed; each an « on », the station switching
    // the output off by itself.
    const std::vector<simulation::AccessoryCommand>& accessories() const { return m_accessories; }

    bool programmingTrackPowered() const { return m_programmingPower; }
    bool mainTrackPowered() const { return m_mainPower; }
    int serviceModeRequests() const { return m_requests; }
    // Bytes of a request not complete yet.
    std::size_t unfinished() const { return m_input.size(); }

private:
    std::string answer(std::string_view command);
    char mainTrack() const;
    std::string identity() const;
    std::string power(std::string_view command);
    std::string serviceMode(char opcode, const std::vector<int>& p);
    std::string accessory(const std::vector<int>& p);
    std::string overload(char track, bool onMain) const;
    std::string diagnostic(const std::string& text) const;
    std::string noise() const;
    // The lines of an operation that takes the firmware's time, from `at` on; the time it ends.
    std::int64_t schedule(std::int64_t at, const std::vector<std::pair<int, std::string>>& lines);
    std::string retry(int cv, int left, int sum) const;
    // A short on the programming track, from 5.0: the track cut and restored again and again with
    // growing pauses, never answered.
    void scheduleShort(std::int64_t at);

    simulation::Card& m_card;
    SimulatorOptions m_options;
    std::string m_input;
    bool m_mainPower = false;
    bool m_programmingPower = false;
    int m_requests = 0;
    std::vector<simulation::AccessoryCommand> m_accessories;
    std::multimap<std::int64_t, std::string> m_scheduled; // what goes out later, by its time
    std::int64_t m_now = 0;
    std::int64_t m_busyUntil = 0; // the programming track's operation in progress ends then
    int m_retries = 0;            // DCCACK's ackRetrySum
};

} // namespace station::dccex
