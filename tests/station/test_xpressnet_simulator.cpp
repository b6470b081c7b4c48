// The simulated LI-USB and its command station: a card written then read back, each fault as an
// XpressNet station shows it, and requests that arrive in pieces or garbled.

#include "station/xpressnet/simulator.h"

#include "tests/station/test_xpressnet_print.h"

#include <gtest/gtest.h>

using namespace station::xpressnet;
using station::simulation::Card;
using station::simulation::Fault;

namespace {

const std::vector<Message> nothing;
const std::vector<Message> entered{InterfaceStatus{interfaceCode::sent}, ServiceModeEntry{}};

class XpressNetStation : public testing::Test
{
protected:
    std::vector<Message> send(const Bytes& bytes) { return parser.feed(station.receive(bytes)); }

    Card card;
    Simulator station{card};
    StreamParser parser;
};

TEST_F(XpressNetStation, WritesThenReadsACard)
{
    EXPECT_EQ(send(cvWriteDirect(37, 18)), entered);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{CommandStationReady{}});
    EXPECT_EQ(send(cvWriteDirect(300, 7)), entered);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{CommandStationReady{}});
    EXPECT_EQ(send(cvReadDirect(37)), entered);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{37, 18})});
    EXPECT_EQ(send(cvReadDirect(300)), entered);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{300, 7})});
    EXPECT_EQ(card.cv(37), 18);
    EXPECT_EQ(card.cv(300), 7);
    EXPECT_TRUE(station.serviceMode());

    EXPECT_EQ(send(resumeOperations()), std::vector<Message>{NormalOperationResumed{}});
    EXPECT_FALSE(station.serviceMode());
    EXPECT_TRUE(station.trackPowerOn());
    EXPECT_EQ(station.resumeRequests(), 1);
}

TEST_F(XpressNetStation, MarksItsAnswersAndTheBroadcasts)
{
    EXPECT_EQ(station.receive(cvWriteDirect(1, 3)),
              (Bytes{0xFF, 0xFE, 0x01, 0x04, 0x05, 0xFF, 0xFD, 0x61, 0x02, 0x63}));
}

TEST_F(XpressNetStation, GivesTheValueWrittenWhenItAnswersWritesSo)
{
    station.setWriteAnswer(Simulator::WriteAnswer::Result);
    send(cvWriteDirect(9, 1));
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{9, 1})});
}

struct FaultCase
{
    const char* name;
    Fault fault;
    bool write;
    std::vector<Message> toTheRequest;
    std::vector<Message> toTheResultRequest;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class XpressNetFault : public XpressNetStation, public testing::WithParamInterface<FaultCase>
{};

TEST_P(XpressNetFault, ShowsAsAnXpressNetStationShowsIt)
{
    const FaultCase& c = GetParam();
    card.setCv(37, 0x01);
    card.setFault(c.fault, 37);
    EXPECT_EQ(send(c.write ? cvWriteDirect(37, 0x12) : cvReadDirect(37)), c.toTheRequest);
    EXPECT_EQ(send(requestServiceModeResults()), c.toTheResultRequest);
    EXPECT_EQ(send(requestServiceModeResults()), c.toTheResultRequest) << "asked again";
    // The other CVs are not struck, and resuming operations ends it all.
    send(cvReadDirect(38));
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{38, 0})});
    EXPECT_EQ(send(resumeOperations()), std::vector<Message>{NormalOperationResumed{}});
    EXPECT_FALSE(station.serviceMode());
}

const std::vector<Message> busy{CommandStationBusy{}};

INSTANTIATE_TEST_SUITE_P(
    Faults, XpressNetFault,
    testing::Values(FaultCase{"no acknowledgement on read", Fault::NoAcknowledge, false, entered, {DataNotFound{}}},
                    FaultCase{"no acknowledgement on write", Fault::NoAcknowledge, true, entered, {DataNotFound{}}},
                    FaultCase{"short circuit on read", Fault::ShortCircuit, false, entered, {ShortCircuit{}}},
                    FaultCase{"short circuit on write", Fault::ShortCircuit, true, entered, {ShortCircuit{}}},
                    FaultCase{"busy on read", Fault::Busy, false, busy, busy},
                    FaultCase{"busy on write", Fault::Busy, true, busy, busy},
                    FaultCase{"silence on read", Fault::Silence, false, nothing, nothing},
                    FaultCase{"silence on write", Fault::Silence, true, nothing, nothing},
                    FaultCase{"stuck bit on write", Fault::StuckBit, true, entered, {CommandStationReady{}}},
                    FaultCase{"stuck bit on read", Fault::StuckBit, false, entered, {(ServiceModeResult{37, 0x01})}}));

TEST_F(XpressNetStation, AStuckBitShowsWhenTheValueIsReadBack)
{
    card.setCv(37, 0x01);
    card.setFault(Fault::StuckBit, 37, 0x01);
    send(cvWriteDirect(37, 0x12));
    send(requestServiceModeResults());
    send(cvReadDirect(37));
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{37, 0x13})});
}

TEST_F(XpressNetStation, IsBusyWhenAskedTooSoon)
{
    station.setBusyPolls(2);
    card.setCv(1, 3);
    send(cvReadDirect(1));
    EXPECT_EQ(send(requestServiceModeResults()), busy);
    EXPECT_EQ(send(requestServiceModeResults()), busy);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{1, 3})});
}

TEST_F(XpressNetStation, TakesARequestThatComesInPieces)
{
    const Bytes request = cvWriteDirect(1, 3);
    for (std::size_t i = 0; i + 1 < request.size(); ++i)
        EXPECT_EQ(send(Bytes{request[i]}), nothing) << i;
    EXPECT_EQ(card.writes(), 0);
    EXPECT_EQ(send(Bytes{request.back()}), entered);
    EXPECT_EQ(card.cv(1), 3);
}

TEST_F(XpressNetStation, ReportsAGarbledRequestAndCarriesOutNothing)
{
    Bytes request = cvWriteDirect(1, 3);
    request.back() ^= 0x01;
    EXPECT_EQ(send(request), std::vector<Message>{InterfaceStatus{interfaceCode::computerLinkError}});
    EXPECT_EQ(card.writes(), 0);
    // Its own marks are not taken from the computer.
    EXPECT_EQ(send(Bytes{0xFF, 0xFD, 0x21, 0x81, 0xA0}), nothing);
    EXPECT_EQ(station.resumeRequests(), 0);
}

TEST_F(XpressNetStation, AnswersItsVersionsAndRefusesWhatItDoesNotKnow)
{
    EXPECT_EQ(send(requestCommandStationVersion()),
              std::vector<Message>{(CommandStationVersion{Simulator::version, Simulator::stationId})});
    EXPECT_EQ(send(requestInterfaceVersion()), std::vector<Message>{(InterfaceVersion{0x01, 0x09})});
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{InstructionNotSupported{}});
    EXPECT_EQ(send(frame(Bytes{0x20})), std::vector<Message>{InstructionNotSupported{}});
}

TEST_F(XpressNetStation, SendsUnsolicitedBytesBeforeItsAnswers)
{
    Bytes unsolicited = reply::trackPowerOff();
    const Bytes feedback{0xFF, 0xFD, 0x42, 0x00, 0x01, 0x43};
    unsolicited.insert(unsolicited.end(), feedback.begin(), feedback.end());
    station.setUnsolicited(unsolicited);
    EXPECT_EQ(send(cvReadDirect(1)), (std::vector<Message>{TrackPowerOff{}, Unknown{{0x42, 0x00, 0x01, 0x43}},
                                                           InterfaceStatus{interfaceCode::sent}, ServiceModeEntry{}}));
}

TEST_F(XpressNetStation, StopOperationsTurnsTrackPowerOff)
{
    EXPECT_EQ(send(stopOperations()), std::vector<Message>{TrackPowerOff{}});
    EXPECT_FALSE(station.trackPowerOn());
    send(resumeOperations());
    EXPECT_TRUE(station.trackPowerOn());
}

} // namespace
