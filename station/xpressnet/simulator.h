#pragma once

// A computer interface (LI-USB, LI-USB-Ethernet) and its XpressNet command station with a card on the
// programming track, as their byte stream shows them: the computer's bytes go in, in pieces of any
// size, and the interface's bytes come out. No serial port or socket here: a transport puts it behind
// a pseudo-terminal or a TCP socket, or a test calls it directly.
//
// A programming request is acknowledged by the interface (01 04), and the command station announces
// service mode to every device (61 02); the outcome comes as the answer to "request for service mode
// results": the value, no acknowledgement (61 13), short circuit (61 12), busy (61 1F). Silence is a
// station that answers nothing at all. "Resume operations" leaves service mode (61 01).

#include "station/simulation/card.h"
#include "station/xpressnet/messages.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace station::xpressnet {

class Simulator
{
public:
    explicit Simulator(simulation::Card& card) : m_reader(false), m_card(card) {}

    // The bytes the interface sends back for the bytes given.
    Bytes receive(std::span<const std::uint8_t> bytes);

    // What a finished write answers to "request for service mode results": command stations say
    // "ready" (61 11), some give the value written back (63 14).
    enum class WriteAnswer { Ready, Result };
    void setWriteAnswer(WriteAnswer answer) { m_writeAnswer = answer; }
    // While it programs the card the station answers "busy" to that many requests for the result of
    // each operation, as a real one does when asked too soon.
    void setBusyPolls(int polls) { m_busyPolls = polls; }
    // Bytes the interface sends unasked before each of its next answers (broadcasts, feedback...).
    void setUnsolicited(Bytes bytes) { m_unsolicited = std::move(bytes); }

    // What the station has seen.
    bool serviceMode() const { return m_serviceMode; }
    bool trackPowerOn() const { return m_trackPowerOn; }
    int resumeRequests() const { return m_resumeRequests; }
    int programmingRequests() const { return m_programmingRequests; }

    static constexpr std::uint8_t version = 0x36; // XpressNet 3.6
    static constexpr std::uint8_t stationId = 0x00;

private:
    struct Operation
    {
        bool write = false;
        int cv = 0;
        std::uint8_t value = 0;
        simulation::Outcome outcome;
        int busyPollsLeft = 0;
    };

    void answer(std::span<const std::uint8_t> message, Bytes& out);
    void program(bool write, int cv, std::uint8_t value, Bytes& out);
    void results(Bytes& out);

    FrameReader m_reader;
    simulation::Card& m_card;
    WriteAnswer m_writeAnswer = WriteAnswer::Ready;
    int m_busyPolls = 0;
    Bytes m_unsolicited;
    std::optional<Operation> m_operation;
    bool m_serviceMode = false;
    bool m_trackPowerOn = true;
    int m_resumeRequests = 0;
    int m_programmingRequests = 0;
};

} // namespace station::xpressnet
