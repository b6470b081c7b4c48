// The simulated Z21: a card written then read back, each fault as a Z21 shows it, and the ways
// datagrams go astray, seen through the station's own datagrams.

#include "station/z21/simulator.h"

#include "tests/station/test_z21_print.h"

#include <gtest/gtest.h>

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

} // namespace
