#pragma once

// A KZR-310 alone on the programming track of a simulated command station: its CVs, and the ways a
// card and its track fail in service mode. Each protocol's simulated station asks it what happens
// to a read or a write and puts the outcome into that protocol's own answers.

#include <array>
#include <cstdint>

namespace station::simulation {

enum class Fault {
    None,
    NoAcknowledge, // no card, an unpowered card, or several decoders on the track
    ShortCircuit,  // short circuit on the programming track
    Busy,          // the station is busy with something else
    Silence,       // the station never answers the request
    StuckBit,      // a write is acknowledged but one bit of the CV does not change
};

struct Outcome
{
    enum class Kind {
        Done,
        NoAcknowledge,
        ShortCircuit,
        Busy,
        Silence,
    };
    Kind kind = Kind::Done;
    std::uint8_t value = 0; // the CV's value after the operation, when it is Done
};

class Card
{
public:
    static constexpr int lastCv = 1024;

    // Every CV reads 0 until written or set.
    Card() = default;

    std::uint8_t cv(int number) const { return m_cvs.at(static_cast<std::size_t>(number)); }
    void setCv(int number, std::uint8_t value) { m_cvs.at(static_cast<std::size_t>(number)) = value; }

    // The fault strikes the operations on this CV only, or on every CV when cv is 0. A stuck bit
    // keeps the bits of stuckMask at their current value whatever is written.
    void setFault(Fault fault, int cv = 0, std::uint8_t stuckMask = 0x01);

    // Service mode on the programming track, as the card and the station see it.
    Outcome read(int number) const;
    Outcome write(int number, std::uint8_t value);

    // How many writes reached the card, all CVs together.
    int writes() const { return m_writes; }

private:
    Outcome failure(int number) const;

    std::array<std::uint8_t, lastCv + 1> m_cvs = {};
    Fault m_fault = Fault::None;
    int m_faultCv = 0;
    std::uint8_t m_stuckMask = 0;
    int m_writes = 0;
};

} // namespace station::simulation
