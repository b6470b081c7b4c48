#pragma once

// A Z21-family station with a card on its programming track, as its datagrams show it: each request
// datagram goes in, the datagrams the station sends back come out. No network here: a transport puts
// it behind a UDP socket, or a test calls it directly.
//
// The card's faults come out as a Z21 shows them: no acknowledgement as LAN_X_CV_NACK, a short circuit
// as LAN_X_CV_NACK_SC, silence as no answer at all. A Z21 has no answer meaning "busy": a station
// whose programming track is taken by another operation lets the request go unanswered, and its
// central state shows programming mode when asked (LAN_X_GET_STATUS).
//
// A real Z21 takes a second or more per CV operation and keeps the requests it has not served yet in
// a queue (ZIMO-Elektronik/Z21, include/z21/server/base.hpp: _cv_request_deque, answered front first
// by cvAck()/cvNack()). The station's clock is the caller's: receive() and due() take the time in
// milliseconds, nextDue() says when an answer will be ready.

#include "station/simulation/accessory.h"
#include "station/simulation/card.h"
#include "station/z21/messages.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace station::z21 {

// How the station serves its CV requests.
enum class Serving {
    // Answered within receive(), for the tests that want no clock.
    AtOnce,
    // Queued, each begun when the one before it ends: a real Z21, and ZIMO's base.hpp behind a card
    // that does one operation at a time.
    OneAtATime,
    // Each answered operationTime after its own arrival, whatever came before it: ZIMO's own simulator
    // (examples/sim/src/server.cpp, one QTimer::singleShot per LAN_X_CV_READ/WRITE), its answers still
    // going out in the order of the requests.
    EachOnArrival,
};

// What another client (a handset, another program) does to the station during the run.
enum class Interference {
    None,
    // LAN_X_SET_TRACK_POWER_OFF from elsewhere: LAN_X_BC_TRACK_POWER_OFF to the subscribed clients,
    // the pending CV requests dropped (base.hpp, lanXBcTrackPowerOff: _cv_request_deque.clear()).
    TrackPowerOff,
    // LAN_X_SET_STOP from elsewhere: LAN_X_BC_STOPPED to the subscribed clients; base.hpp keeps the
    // pending requests (lanXBcStopped leaves the deque alone).
    EmergencyStop,
    // LAN_X_SET_TRACK_POWER_ON from elsewhere: LAN_X_BC_TRACK_POWER_ON to the subscribed clients,
    // programming mode left and the pending requests dropped (base.hpp, lanXBcTrackPowerOn).
    TrackPowerOn,
};

struct Behaviour
{
    Serving serving = Serving::AtOnce;
    int operationTime = 0; // milliseconds per CV operation, when not served at once
    // What a write's LAN_X_CV_RESULT carries: the value asked for, or the value the card kept (ZIMO's
    // simulator calls cvAck(cv, _cvs[cv] = byte)). A read's answer always carries what the card holds.
    bool confirmStored = false;
    // base.hpp's replyToLanGetSerialNumber sends nothing when the serialNumber() hook gives 0, and its
    // POSIX example keeps 0.
    std::uint32_t serialNumber = 123456;
    // base.hpp starts with TrackVoltageOff; a Z21 keeps the state it had.
    bool trackPowerOn = true;
    // Another client left the station in programming mode (its central state 0x20, LAN_X_STATUS_CHANGED
    // 62 22 20): base.hpp keeps it there until the track power is switched on.
    bool programmingModeAtStart = false;
    Interference interference = Interference::None;
    // The interference strikes while this CV request (1 for the first) is pending: half-way through
    // its operation when served with a clock, before it is served when served at once.
    int interferenceAt = 0;
    // Every n-th answer to a CV request is lost on its way back (0: none).
    int loseAnswerEvery = 0;
    // And these answers to CV requests (1 for the first), whatever their operation.
    std::vector<int> lostAnswers = {};
};

class Simulator
{
public:
    explicit Simulator(simulation::Card& card, Behaviour behaviour = {});

    // The datagrams the station sends in answer to one datagram received at now, in order.
    std::vector<Bytes> receive(std::span<const std::uint8_t> datagram, std::int64_t now = 0);
    // The datagrams the station sends by itself up to now: the answers of the operations that ended,
    // the broadcasts of another client's doing.
    std::vector<Bytes> due(std::int64_t now);
    // When due() will next have something to send, if ever.
    std::optional<std::int64_t> nextDue() const;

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
    bool emergencyStop() const { return m_emergencyStop; }
    bool loggedOff() const { return m_loggedOff; }
    int trackPowerOnRequests() const { return m_trackPowerOnRequests; }
    int trackPowerOffRequests() const { return m_trackPowerOffRequests; }
    std::uint32_t broadcastFlags() const { return m_broadcastFlags; }
    int cvRequests() const { return m_cvRequests; }
    // The client logged off and left the track power as the station had it: on and out of programming
    // mode, or still off.
    bool leftAsFound() const
    {
        return m_loggedOff && m_trackPowerOn == m_behaviour.trackPowerOn && (!m_trackPowerOn || !m_programming);
    }
    // The LAN_X_SET_TURNOUT requests taken, in order; their function address less 3 is the output of
    // RCN-213's numbering.
    const std::vector<simulation::AccessoryCommand>& accessories() const { return m_accessories; }
    // Whether a request was queued (Q = 1): a Z21 must never be given both kinds.
    bool queuedTurnouts() const { return m_queuedTurnouts; }

    // The most CV requests the station held at once, the one being served included.
    int mostQueued() const { return m_mostQueued; }

    static constexpr std::uint32_t serialNumber = 123456;

private:
    struct Operation
    {
        bool write = false;
        int cv = 0;
        std::uint8_t value = 0;
        std::int64_t due = 0;
    };

    void answerXBus(std::span<const std::uint8_t> message, std::int64_t now, std::vector<Bytes>& out);
    void acceptCv(bool write, int cv, std::uint8_t value, std::int64_t now, std::vector<Bytes>& out);
    void answerCv(const Operation& operation, std::vector<Bytes>& out);
    void interfere(std::vector<Bytes>& out);
    void trackPower(bool on);
    bool subscribed() const { return (m_broadcastFlags & broadcast::drivingAndSwitching) != 0; }
    std::uint8_t centralStateBits() const;

    simulation::Card& m_card;
    Behaviour m_behaviour;
    std::deque<Operation> m_queue;
    std::optional<std::int64_t> m_interferenceDue;
    std::vector<Bytes> m_unsolicited;
    int m_lostRequests = 0;
    int m_lostAnswers = 0;
    bool m_packAnswers = false;
    bool m_programming = false;
    bool m_busy = false;
    bool m_trackPowerOn = true;
    bool m_emergencyStop = false;
    bool m_loggedOff = false;
    std::vector<simulation::AccessoryCommand> m_accessories;
    std::map<int, int> m_turnouts; // each function address's position, as LAN_X_TURNOUT_INFO gives it
    bool m_queuedTurnouts = false;
    int m_trackPowerOnRequests = 0;
    int m_trackPowerOffRequests = 0;
    int m_cvRequests = 0;
    int m_cvAnswers = 0;
    int m_mostQueued = 0;
    std::uint32_t m_broadcastFlags = 0;
};

} // namespace station::z21
