#pragma once

// A DCC-EX command station as its serial port or TCP socket shows it, around a simulated card on
// its programming track: bytes in, bytes out. The outcome of each operation comes from the card;
// the answers' forms, the diagnostics and the tracks' power follow the firmware's version, after
// DCC-EX/CommandStation-EX (DCCEXParser.cpp, DCC.cpp and DCCACK.cpp, MotorDriver.cpp,
// CommandDistributor.cpp, StringFormatter.cpp), versions 3.0 to 5.6.

#include "station/dccex/codec.h"
#include "station/simulation/accessory.h"
#include "station/simulation/card.h"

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
    // The tracks were powered before the run (someone sent <1>).
    bool powerOn = false;
    // The track letter set to PROG, as <=> lists it (from 4.2; A is MAIN).
    char programmingTrack = 'B';
    // Frames nobody asked for (diagnostics, power and sensor broadcasts, another CV's answer)
    // before each answer, as a busy layout sends them.
    bool chatty = false;
};

class Simulator
{
public:
    explicit Simulator(simulation::Card& card, SimulatorOptions options = {});

    // The answers to the bytes received; a frame cut between two calls is completed by the next.
    std::string receive(std::string_view bytes);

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

    simulation::Card& m_card;
    SimulatorOptions m_options;
    std::string m_input;
    bool m_mainPower = false;
    bool m_programmingPower = false;
    int m_requests = 0;
    std::vector<simulation::AccessoryCommand> m_accessories;
};

} // namespace station::dccex
