#pragma once

// A Z21-family station with a card on its programming track, as its datagrams show it: each request
// datagram goes in, the datagrams the station sends back come out. No network here: a transport puts
// it behind a UDP socket, or a test calls it directly.
//
// The card's faults come out as a Z21 shows them: no acknowledgement as LAN_X_CV_NACK, a short circuit
// as LAN_X_CV_NACK_SC, silence as no answer at all. A Z21 has no answer meaning "busy": a station
// whose programming track is taken by another operation lets the request go unanswered, and its
// central state shows programming mode when asked (LAN_X_GET_STATUS).

#include "station/simulation/card.h"
#include "station/z21/messages.h"

#include <cstdint>
#include <span>
#include <vector>

namespace station::z21 {

class Simulator
{
public:
    explicit Simulator(simulation::Card& card) : m_card(card) {}

    // The datagrams the station sends in answer to one datagram, in order.
    std::vector<Bytes> receive(std::span<const std::uint8_t> datagram);

    // Datagrams the station sends unasked before each of its next answers (a system state, a track
    // power broadcast...).
    void setUnsolicited(std::vector<Bytes> datagrams) { m_unsolicited = std::move(datagrams); }
    // The next n request datagrams are lost on their way to the station: nothing happens.
    void loseRequests(int n) { m_lostRequests = n; }
    // The station carries out the next n request datagrams, but their answers are lost on the way back.
    void loseAnswers(int n) { m_lostAnswers = n; }
    // The answers to one request go back together in one datagram rather than one datagram each.
    void setPackAnswers(bool pack) { m_packAnswers = pack; }

    // What the station has seen.
    bool programmingMode() const { return m_programming; }
    bool trackPowerOn() const { return m_trackPowerOn; }
    bool loggedOff() const { return m_loggedOff; }
    int trackPowerOnRequests() const { return m_trackPowerOnRequests; }
    std::uint32_t broadcastFlags() const { return m_broadcastFlags; }
    int cvRequests() const { return m_cvRequests; }

    static constexpr std::uint32_t serialNumber = 123456;

private:
    void answerXBus(std::span<const std::uint8_t> message, std::vector<Bytes>& out);
    void answerCv(bool write, int cv, std::uint8_t value, std::vector<Bytes>& out);
    std::uint8_t centralStateBits() const;

    simulation::Card& m_card;
    std::vector<Bytes> m_unsolicited;
    int m_lostRequests = 0;
    int m_lostAnswers = 0;
    bool m_packAnswers = false;
    bool m_programming = false;
    bool m_busy = false;
    bool m_trackPowerOn = true;
    bool m_loggedOff = false;
    int m_trackPowerOnRequests = 0;
    int m_cvRequests = 0;
    std::uint32_t m_broadcastFlags = 0;
};

} // namespace station::z21
