// The simulated Z21: a card written then read back, each fault as a Z21 shows it, and the ways
// datagrams go astray, seen through the station's own datagrams.

#include "station/z21/simulator.h"

#include "tests/station/test_z21_print.h"

#include <gtest/gtest.h>

#include <limits>

using namespace station::z21;
using station::simulation::Card;
using station::simulation::Fault;

namespace {

// Everything the station sent back, taken apart.
std::vector<Message> messages(const std::vector<Bytes>& datagrams)
{
    std::vector<Message> all;
    for (const Bytes& datagram : datagrams)
        for (Message& message : parse(datagram))
            all.push_back(std::move(message));
    return all;
}

class Z21Station : public testing::Test
{
protected:
    std::vector<Message> send(const Bytes& datagram) { return messages(station.receive(datagram)); }

    Card card;
    Simulator station{card};
};

TEST_F(Z21Station, WritesThenReadsACard)
{
    EXPECT_EQ(send(cvWrite(37, 18)), (std::vector<Message>{ProgrammingMode{}, CvResult{37, 18}}));
    EXPECT_EQ(send(cvWrite(1, 3)), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 3}}));
    EXPECT_EQ(send(cvRead(37)), (std::vector<Message>{ProgrammingMode{}, CvResult{37, 18}}));
    EXPECT_EQ(send(cvRead(1)), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 3}}));
    EXPECT_EQ(card.cv(37), 18);
    EXPECT_EQ(card.cv(1), 3);
    EXPECT_TRUE(station.programmingMode());

    EXPECT_EQ(send(setTrackPowerOn()), std::vector<Message>{TrackPowerOn{}});
    EXPECT_FALSE(station.programmingMode());
    EXPECT_EQ(send(logoff()), std::vector<Message>{});
    EXPECT_TRUE(station.loggedOff());
    EXPECT_EQ(station.trackPowerOnRequests(), 1);
}

struct FaultCase
{
    const char* name;
    Fault fault;
    bool write;
    std::vector<Message> expected;
    int writesReachingTheCard;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class Z21Fault : public Z21Station, public testing::WithParamInterface<FaultCase>
{};

TEST_P(Z21Fault, ShowsAsAZ21ShowsIt)
{
    const FaultCase& c = GetParam();
    card.setCv(37, 0x01);
    card.setFault(c.fault, 37);
    EXPECT_EQ(send(c.write ? cvWrite(37, 0x12) : cvRead(37)), c.expected);
    EXPECT_EQ(card.writes(), c.writesReachingTheCard);
    // The other CVs are not struck.
    EXPECT_EQ(send(cvRead(38)), (std::vector<Message>{ProgrammingMode{}, CvResult{38, 0}}));
}

const std::vector<Message> noAnswer;

INSTANTIATE_TEST_SUITE_P(
    Faults, Z21Fault,
    testing::Values(
        FaultCase{"no acknowledgement on read", Fault::NoAcknowledge, false, {ProgrammingMode{}, CvNack{}}, 0},
        FaultCase{"no acknowledgement on write", Fault::NoAcknowledge, true, {ProgrammingMode{}, CvNack{}}, 0},
        FaultCase{"short circuit on read", Fault::ShortCircuit, false, {ProgrammingMode{}, CvNackShortCircuit{}}, 0},
        FaultCase{"short circuit on write", Fault::ShortCircuit, true, {ProgrammingMode{}, CvNackShortCircuit{}}, 0},
        FaultCase{"silence on read", Fault::Silence, false, noAnswer, 0},
        FaultCase{"silence on write", Fault::Silence, true, noAnswer, 0},
        FaultCase{"busy on read", Fault::Busy, false, noAnswer, 0},
        FaultCase{"busy on write", Fault::Busy, true, noAnswer, 0},
        // The write is confirmed with the value sent, whatever the card kept.
        FaultCase{"stuck bit on write", Fault::StuckBit, true, {ProgrammingMode{}, CvResult{37, 0x12}}, 1},
        FaultCase{"stuck bit on read", Fault::StuckBit, false, {ProgrammingMode{}, CvResult{37, 0x01}}, 0}));

TEST_F(Z21Station, AStuckBitShowsWhenTheValueIsReadBack)
{
    card.setCv(37, 0x01);
    card.setFault(Fault::StuckBit, 37, 0x01);
    send(cvWrite(37, 0x12));
    EXPECT_EQ(send(cvRead(37)), (std::vector<Message>{ProgrammingMode{}, CvResult{37, 0x13}}));
}

TEST_F(Z21Station, ABusyStationShowsProgrammingModeInItsStatus)
{
    EXPECT_EQ(send(getStatus()), std::vector<Message>{StatusChanged{0}});
    card.setFault(Fault::Busy);
    send(cvRead(1));
    EXPECT_EQ(send(getStatus()), std::vector<Message>{StatusChanged{centralState::programmingMode}});
}

TEST_F(Z21Station, LostRequestsAreNotCarriedOut)
{
    station.loseRequests(1);
    EXPECT_EQ(send(cvWrite(1, 3)), noAnswer);
    EXPECT_EQ(card.writes(), 0);
    EXPECT_EQ(send(cvWrite(1, 3)), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 3}}));
    EXPECT_EQ(card.writes(), 1);
}

TEST_F(Z21Station, LostAnswersFollowAWriteThatWasCarriedOut)
{
    station.loseAnswers(1);
    EXPECT_EQ(send(cvWrite(1, 3)), noAnswer);
    EXPECT_EQ(card.cv(1), 3);
    EXPECT_EQ(send(cvRead(1)), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 3}}));
}

TEST_F(Z21Station, SendsUnsolicitedDatagramsBeforeItsAnswers)
{
    SystemState state;
    state.centralState = centralState::programmingMode;
    station.setUnsolicited({reply::systemState(state), reply::trackPowerOff()});
    EXPECT_EQ(send(cvRead(9)), (std::vector<Message>{state, TrackPowerOff{}, ProgrammingMode{}, CvResult{9, 0}}));
}

TEST_F(Z21Station, PacksItsAnswersIntoOneDatagramWhenAsked)
{
    station.setPackAnswers(true);
    const std::vector<Bytes> datagrams = station.receive(cvRead(9));
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(parse(datagrams[0]), (std::vector<Message>{ProgrammingMode{}, CvResult{9, 0}}));
}

TEST_F(Z21Station, AnswersEachDataSetOfADatagram)
{
    const std::uint32_t flags = broadcast::drivingAndSwitching | broadcast::systemState | 0x80000000;
    Bytes datagram = setBroadcastFlags(flags);
    for (const Bytes& request : {getSerialNumber(), getBroadcastFlags(), getStatus()})
        datagram.insert(datagram.end(), request.begin(), request.end());
    EXPECT_EQ(send(datagram),
              (std::vector<Message>{SerialNumber{Simulator::serialNumber}, BroadcastFlags{flags}, StatusChanged{0}}));
    EXPECT_EQ(station.broadcastFlags(), flags);
}

TEST_F(Z21Station, IgnoresABadCheckByteAndRefusesAnUnknownCommand)
{
    Bytes request = cvWrite(1, 3);
    request.back() ^= 0x01;
    EXPECT_EQ(send(request), noAnswer);
    EXPECT_EQ(card.writes(), 0);
    EXPECT_EQ(send(Bytes{0x07, 0x00, 0x40, 0x00, 0x21, 0x55, 0x74}), std::vector<Message>{UnknownCommand{}});
}

TEST_F(Z21Station, TrackPowerOnLeavesProgrammingMode)
{
    send(cvRead(1));
    ASSERT_TRUE(station.programmingMode());
    EXPECT_EQ(send(setTrackPowerOff()), std::vector<Message>{TrackPowerOff{}});
    EXPECT_FALSE(station.trackPowerOn());
    EXPECT_EQ(send(setTrackPowerOn()), std::vector<Message>{TrackPowerOn{}});
    EXPECT_TRUE(station.trackPowerOn());
    EXPECT_FALSE(station.programmingMode());
}

// A Z21 with a clock: requests sent at given times, everything the station sends, with its time.
namespace timed {

struct Sent
{
    std::int64_t at = 0;
    Bytes request;
};

struct Heard
{
    std::int64_t at = 0;
    Message message;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << heard.at << " ms: " << describe(heard.message);
}

std::vector<Heard> run(Simulator& station, const std::vector<Sent>& requests)
{
    std::vector<Heard> heard;
    const auto hear = [&](std::int64_t at, const std::vector<Bytes>& datagrams) {
        for (const Message& message : messages(datagrams))
            heard.push_back({at, message});
    };
    const auto until = [&](std::int64_t now) {
        while (const std::optional<std::int64_t> next = station.nextDue()) {
            if (*next > now)
                break;
            hear(*next, station.due(*next));
        }
    };
    for (const Sent& sent : requests) {
        until(sent.at);
        hear(sent.at, station.receive(sent.request, sent.at));
    }
    until(std::numeric_limits<std::int64_t>::max());
    return heard;
}

struct ServingCase
{
    const char* name;
    Serving serving;
    std::vector<Sent> requests;
    std::vector<Heard> expected;
    int mostQueued;
};

void PrintTo(const ServingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Z21Serving : public testing::TestWithParam<ServingCase>
{};

TEST_P(Z21Serving, AnswersEachRequestWhenItsOperationEnds)
{
    const ServingCase& c = GetParam();
    Card card;
    card.setCv(9, 4);
    Simulator station(card, {.serving = c.serving, .operationTime = 2500});
    EXPECT_EQ(run(station, c.requests), c.expected);
    EXPECT_EQ(station.mostQueued(), c.mostQueued);
}

INSTANTIATE_TEST_SUITE_P(Queue, Z21Serving,
                         testing::Values(
                             // A Z21 serves its queue one request after the other: a copy of a request sent while the
                             // first waits is carried out after it, and its answer comes a whole operation later.
                             ServingCase{"one at a time",
                                         Serving::OneAtATime,
                                         {{0, cvWrite(37, 18)}, {2000, cvWrite(37, 18)}, {2100, cvRead(37)}},
                                         {{2500, CvResult{37, 18}}, {5000, CvResult{37, 18}}, {7500, CvResult{37, 18}}},
                                         3},
                             // ZIMO's simulator answers each request 2.5 s after its own arrival: the copy of the
                             // write, sent 2 s after it, is answered 2.1 s after the read that follows it was sent.
                             ServingCase{"each on arrival",
                                         Serving::EachOnArrival,
                                         {{0, cvWrite(37, 18)}, {2000, cvWrite(37, 18)}, {2600, cvRead(9)}},
                                         {{2500, CvResult{37, 18}}, {4500, CvResult{37, 18}}, {5100, CvResult{9, 4}}},
                                         2},
                             ServingCase{"a status asked meanwhile is answered at once",
                                         Serving::OneAtATime,
                                         {{0, cvRead(9)}, {100, getStatus()}},
                                         {{100, StatusChanged{centralState::programmingMode}}, {2500, CvResult{9, 4}}},
                                         1}));

struct ConfirmationCase
{
    const char* name;
    bool confirmStored;
    std::uint8_t confirmed;
};

void PrintTo(const ConfirmationCase& c, std::ostream* out)
{
    *out << c.name;
}

class Z21Confirmation : public testing::TestWithParam<ConfirmationCase>
{};

TEST_P(Z21Confirmation, AWriteIsConfirmedInTheFormOfARead)
{
    const ConfirmationCase& c = GetParam();
    Card card;
    card.setFault(Fault::StuckBit, 37, 0x04); // bit 2 kept at 0
    Simulator station(card, {.serving = Serving::OneAtATime, .operationTime = 1000, .confirmStored = c.confirmStored});
    EXPECT_EQ(run(station, {{0, cvWrite(37, 0x16)}, {1000, cvRead(37)}}),
              (std::vector<Heard>{{1000, CvResult{37, c.confirmed}}, {2000, CvResult{37, 0x12}}}));
}

INSTANTIATE_TEST_SUITE_P(Write, Z21Confirmation,
                         testing::Values(ConfirmationCase{"value asked for", false, 0x16},
                                         ConfirmationCase{"value stored", true, 0x12}));

TEST(Z21Behaviour, ProgrammingModeGoesToTheSubscribedClientsWhenTheRequestIsTaken)
{
    Card card;
    Simulator station(card, {.serving = Serving::OneAtATime, .operationTime = 1000});
    EXPECT_EQ(run(station, {{0, cvRead(1)}}), (std::vector<Heard>{{1000, CvResult{1, 0}}}));
    EXPECT_EQ(run(station, {{2000, setBroadcastFlags(broadcast::drivingAndSwitching)}, {2000, cvRead(1)}}),
              (std::vector<Heard>{{2000, ProgrammingMode{}}, {3000, CvResult{1, 0}}}));
}

TEST(Z21Behaviour, ASerialNumberOfZeroGoesUnansweredButTheStationAnswersTheRest)
{
    Card card;
    Simulator station(card, {.serialNumber = 0});
    EXPECT_EQ(messages(station.receive(getSerialNumber())), std::vector<Message>{});
    EXPECT_EQ(messages(station.receive(getStatus())), std::vector<Message>{StatusChanged{0}});
    EXPECT_EQ(messages(station.receive(cvRead(1))), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 0}}));
}

TEST(Z21Behaviour, ProgramsWithTheTrackPowerOffAndKeepsItOff)
{
    Card card;
    Simulator station(card, {.trackPowerOn = false});
    EXPECT_EQ(messages(station.receive(getStatus())),
              std::vector<Message>{StatusChanged{centralState::trackVoltageOff}});
    EXPECT_EQ(messages(station.receive(cvWrite(1, 3))), (std::vector<Message>{ProgrammingMode{}, CvResult{1, 3}}));
    EXPECT_EQ(messages(station.receive(getStatus())),
              std::vector<Message>{StatusChanged{centralState::trackVoltageOff | centralState::programmingMode}});
    EXPECT_FALSE(station.trackPowerOn());
}

TEST(Z21Behaviour, TrackPowerOnEndsTheQueuedOperations)
{
    Card card;
    Simulator station(card, {.serving = Serving::OneAtATime, .operationTime = 1000});
    EXPECT_EQ(run(station, {{0, cvWrite(1, 3)}, {0, cvWrite(9, 3)}, {500, setTrackPowerOn()}}),
              (std::vector<Heard>{{500, TrackPowerOn{}}}));
    EXPECT_EQ(card.writes(), 0);
    EXPECT_FALSE(station.programmingMode());
}

struct InterferenceCase
{
    const char* name;
    Serving serving;
    Interference interference;
    bool subscribed;
    std::vector<Heard> expected;
    std::uint8_t stateAfter;
};

void PrintTo(const InterferenceCase& c, std::ostream* out)
{
    *out << c.name;
}

class Z21Interference : public testing::TestWithParam<InterferenceCase>
{};

// Another client acts while the second CV request is pending.
TEST_P(Z21Interference, ReachesTheSubscribedClients)
{
    const InterferenceCase& c = GetParam();
    Card card;
    card.setCv(9, 4);
    Simulator station(
        card, {.serving = c.serving, .operationTime = 1000, .interference = c.interference, .interferenceAt = 2});
    std::vector<Sent> requests{{0, cvRead(1)}, {1000, cvRead(9)}, {3000, getStatus()}};
    if (c.subscribed)
        requests.insert(requests.begin(), {0, setBroadcastFlags(broadcast::drivingAndSwitching)});
    std::vector<Heard> heard = run(station, requests);
    std::erase_if(heard, [](const Heard& h) { return std::holds_alternative<ProgrammingMode>(h.message); });
    EXPECT_EQ(heard, c.expected);
    EXPECT_EQ(messages(station.receive(getStatus(), 4000)), std::vector<Message>{StatusChanged{c.stateAfter}});
}

constexpr std::uint8_t offAndProgramming = centralState::trackVoltageOff | centralState::programmingMode;
constexpr std::uint8_t stoppedAndProgramming = centralState::emergencyStop | centralState::programmingMode;

INSTANTIATE_TEST_SUITE_P(
    OtherClient, Z21Interference,
    testing::Values(
        // The pending read of CV9 is dropped: it is never answered.
        InterferenceCase{"power off, subscribed",
                         Serving::OneAtATime,
                         Interference::TrackPowerOff,
                         true,
                         {{1000, CvResult{1, 0}}, {1500, TrackPowerOff{}}, {3000, StatusChanged{offAndProgramming}}},
                         offAndProgramming},
        InterferenceCase{"power off, not subscribed",
                         Serving::EachOnArrival,
                         Interference::TrackPowerOff,
                         false,
                         {{1000, CvResult{1, 0}}, {3000, StatusChanged{offAndProgramming}}},
                         offAndProgramming},
        InterferenceCase{"power off, served at once",
                         Serving::AtOnce,
                         Interference::TrackPowerOff,
                         true,
                         {{0, CvResult{1, 0}}, {1000, TrackPowerOff{}}, {3000, StatusChanged{offAndProgramming}}},
                         offAndProgramming},
        // An emergency stop leaves the pending request in the queue.
        InterferenceCase{"emergency stop, subscribed",
                         Serving::OneAtATime,
                         Interference::EmergencyStop,
                         true,
                         {{1000, CvResult{1, 0}},
                          {1500, Stopped{}},
                          {2000, CvResult{9, 4}},
                          {3000, StatusChanged{stoppedAndProgramming}}},
                         stoppedAndProgramming}));

TEST(Z21Behaviour, LosesEveryNthAnswerToACvRequest)
{
    Card card;
    Simulator station(card, {.serving = Serving::OneAtATime, .operationTime = 100, .loseAnswerEvery = 2});
    EXPECT_EQ(run(station, {{0, cvWrite(1, 3)}, {100, cvRead(1)}, {200, cvRead(1)}, {300, getStatus()}}),
              (std::vector<Heard>{
                  {100, CvResult{1, 3}}, {300, CvResult{1, 3}}, {300, StatusChanged{centralState::programmingMode}}}));
    EXPECT_EQ(card.cv(1), 3);
}

} // namespace timed

} // namespace
