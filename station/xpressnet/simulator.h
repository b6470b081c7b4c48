#pragma once

// A computer interface (LI-USB, LI-USB-Ethernet) and its XpressNet command station with a card on the
// programming track, as their byte stream shows them: the computer's bytes go in, in pieces of any
// size, and the interface's bytes come out, as answers or by themselves as time passes. No serial
// port, socket or clock here: a transport puts it behind a pseudo-terminal or a TCP socket and tells
// it the time, or a test calls it directly.
//
// A programming request puts the command station in service mode, which it announces to every
// device (61 02, broadcast, and again to the asker); the interface reports the request passed on
// (01 04) once the station has taken it, after the operation, as a Lenz LZV100 does (JMRI issues
// #4666 and #6471 show both in this order). The outcome comes as the answer to « request for service
// mode results »: the value, ready (61 11), no acknowledgement (61 13) or short circuit (61 12).
// Silence is a station that answers nothing at all. « Resume operations » leaves service mode and
// switches the track power on (61 01).

#include "station/simulation/accessory.h"
#include "station/simulation/card.h"
#include "station/xpressnet/messages.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace station::xpressnet {

// How the interface and its command station behave, each as a real one does.
struct Behaviour
{
    // What a finished write answers to « request for service mode results »: command stations say
    // « ready » (61 11), some give the value written back (63 14).
    enum class WriteAnswer { Ready, Result };
    WriteAnswer writeAnswer = WriteAnswer::Ready;

    // OpenDCC answers « busy » (61 1F) to the first requests for the result of each operation
    // (JMRI's jmrix/lenz/XNetProgrammer.java: « Currently only sent by OpenDCC »); a Lenz station
    // never does. That many requests are answered so.
    int busyPolls = 0;

    // Milliseconds the station spends on each operation on the card; 0: done as soon as asked. A
    // request for the result meanwhile is answered when it is done.
    int operationTime = 0;

    // An LZV100 withdraws the interface's timeslot while it programs: 01 05 this many milliseconds
    // after the request (1.35 s in JMRI issue #4666), 01 07 when it is done (JMRI issue #2878). A
    // message the computer sends meanwhile is answered 01 08 and lost. -1: the timeslot stays.
    int withdrawTimeslotAfter = -1;
    // The LI-USB-Ethernet of JMRI issue #4666 follows 01 05 with an error between the station and
    // itself (01 02): the station has stopped addressing it.
    bool stationLinkErrorInGap = true;
    // An LZV100 behind an LI-USB-Ethernet, as the trace of JMRI issue #4666 shows it with no card on
    // the programming track: after 61 02 (twice) the timeslot is withdrawn (01 05, 01 02), and when
    // the operation has found no card the station does not give it back by itself: 01 07 comes only
    // with the computer's next message, which is then passed on. After an operation that found the
    // card the timeslot comes back by itself (JMRI issue #2878).
    bool timeslotBackWhenAsked = false;
    // The station is programming for a handset when the computer comes: the timeslot is withdrawn
    // from the start, without a word, for that many milliseconds, then restored (01 07).
    int timeslotWithdrawnAtStart = 0;

    // A command station without service mode answers its requests « instruction not supported »
    // (61 82; JMRI's XNetProgrammer reports it as « not implemented »).
    bool serviceMode = true;

    // The XpressNet version the station gives, in BCD: 0x36 for 3.6. A version 2 station answers
    // its version as 62 21 with no id (JMRI's « X-Bus V1 or V2 » answer); one before 3.6 does not
    // know the ten-bit CV forms (JMRI's XNetProgrammer: CVs above 256 from 3.6 only).
    std::uint8_t version = 0x36;

    // The track power at the start; off, the station still programs on its programming track.
    bool trackPowerOn = true;
    // An emergency stop at the start (status 62 22 02): the track powered, every locomotive stopped,
    // until resume operations (21 81) ends it.
    bool emergencyStopAtStart = false;
    // A station that goes quiet: a link that passes the computer's bytes on and drops the station's
    // once the interface has heard this many messages (-1: never). The station still carries out what
    // it hears.
    int quietAfter = -1;

    // The interface answers the n-th programming request with its own error (01 01, 01 02 or
    // 01 03) and does not pass it on; 0: never.
    std::uint8_t interfaceError = 0;
    int interfaceErrorAt = 1;

    // Something elsewhere ends the n-th operation before the station is done with it: a handset
    // resumes operations (61 01), switches the track power off (61 00) or stops everything (81 00).
    // The operation is lost and service mode left.
    enum class Interruption { None, ServiceModeLeft, TrackPowerOff, EmergencyStop };
    Interruption interruption = Interruption::None;
    int interruptionAt = 1;
};

class Simulator
{
public:
    explicit Simulator(simulation::Card& card, Behaviour behaviour = {})
        : m_reader(false), m_card(card), m_behaviour(behaviour), m_timeslot(behaviour.timeslotWithdrawnAtStart <= 0),
          m_trackPowerOn(behaviour.trackPowerOn), m_emergencyStop(behaviour.emergencyStopAtStart)
    {}

    // The bytes the interface sends back for the bytes given.
    Bytes receive(std::span<const std::uint8_t> bytes);
    // Lets that many milliseconds pass: what the interface sends by itself meanwhile.
    Bytes advance(int milliseconds);
    // Milliseconds until the interface next sends something by itself; -1 when nothing is to come.
    int untilNext() const;

    // Bytes the interface sends unasked before each of its next answers (broadcasts, feedback...).
    void setUnsolicited(Bytes bytes) { m_unsolicited = std::move(bytes); }

    // Each message the station was sent, when, and whether the interface had its timeslot then.
    struct Heard
    {
        std::int64_t at = 0; // milliseconds from the start
        Bytes message;       // header, data, check byte
        bool withoutTimeslot = false;
    };
    const std::vector<Heard>& heard() const { return m_heard; }
    // The accessory decoder operation requests passed on (52 ...), in order.
    const std::vector<simulation::AccessoryCommand>& accessories() const { return m_accessories; }
    int timeslotWithdrawals() const { return m_withdrawals; }

    // What the station has seen.
    bool serviceMode() const { return m_serviceMode; }
    bool trackPowerOn() const { return m_trackPowerOn; }
    bool emergencyStop() const { return m_emergencyStop; }
    int resumeRequests() const { return m_resumeRequests; }
    int programmingRequests() const { return m_programmingRequests; }
    std::int64_t now() const { return m_now; }
    // The station was left as it was found: back in normal operation when its track was powered
    // at the start, still unpowered and never resumed when it was not.
    bool leftAsFound() const;

    static constexpr std::uint8_t stationId = 0x00;

private:
    struct Operation
    {
        bool write = false;
        int cv = 0;
        std::uint8_t value = 0;
        simulation::Outcome outcome;
        int busyPollsLeft = 0;
        bool done = false;
        std::int64_t endsAt = 0;
        std::int64_t withdrawsAt = -1; // -1: the timeslot stays
        bool interrupted = false;
        bool resultAsked = false; // a request for the result came while the station programmed
    };

    void answer(std::span<const std::uint8_t> message, Bytes& out);
    void program(bool write, int cv, std::uint8_t value, Bytes& out);
    void results(Bytes& out);
    void resume(Bytes& out);
    // Carries out what the time now reached brings: the timeslot withdrawn, the operation done.
    void settle(Bytes& out);
    void finish(Bytes& out);
    void interrupt(Bytes& out);
    // When the interface next sends something by itself; -1: never.
    std::int64_t nextEvent() const;

    FrameReader m_reader;
    simulation::Card& m_card;
    Behaviour m_behaviour;
    Bytes m_unsolicited;
    std::optional<Operation> m_operation;
    std::int64_t m_now = 0;
    bool m_timeslot = true;
    bool m_timeslotOnNextMessage = false; // timeslotBackWhenAsked, after an operation without a card
    bool m_serviceMode = false;
    bool m_trackPowerOn = true;
    bool m_emergencyStop = false;
    int m_resumeRequests = 0;
    int m_programmingRequests = 0;
    int m_withdrawals = 0;
    int m_messagesHeard = 0;
    bool quiet() const { return m_behaviour.quietAfter >= 0 && m_messagesHeard > m_behaviour.quietAfter; }
    std::vector<Heard> m_heard;
    std::vector<simulation::AccessoryCommand> m_accessories;
};

} // namespace station::xpressnet
