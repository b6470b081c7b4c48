#pragma once

// A DCC-EX command station as its serial port or TCP socket shows it, around a simulated card on
// its programming track: bytes in, bytes out. The outcome of each operation comes from the card.

#include "station/simulation/card.h"

#include <string>
#include <string_view>

namespace station::dccex {

class Simulator
{
public:
    explicit Simulator(simulation::Card& card) : m_card(card) {}

    // Frames nobody asked for (diagnostics, power and sensor broadcasts, another CV's answer)
    // before each answer, as a busy layout sends them.
    void setChatty(bool chatty) { m_chatty = chatty; }

    // The answers to the bytes received; a frame cut between two calls is completed by the next.
    std::string receive(std::string_view bytes);

    bool programmingTrackPowered() const { return m_programmingPower; }
    int serviceModeRequests() const { return m_requests; }
    // Bytes of a request not complete yet.
    std::size_t unfinished() const { return m_input.size(); }

private:
    std::string answer(std::string_view command);
    std::string noise() const;

    simulation::Card& m_card;
    std::string m_input;
    bool m_chatty = false;
    bool m_programmingPower = false;
    int m_requests = 0;
};

} // namespace station::dccex
