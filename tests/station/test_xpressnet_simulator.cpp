// The simulated LI-USB and its command station: a card written then read back, each fault as an
// XpressNet station shows it, requests that arrive in pieces or garbled, and the ways real interfaces
// and stations behave: the timeslot withdrawn while the station programs, a station without service
// mode or of XpressNet 2, the interface's own errors, the layout's power, and service mode ended from
// elsewhere.

#include "station/xpressnet/simulator.h"

#include "tests/station/test_xpressnet_print.h"

#include <gtest/gtest.h>

#include <memory>

using namespace station::xpressnet;
using station::simulation::Card;
using station::simulation::Fault;
using Interruption = Behaviour::Interruption;

namespace {

const std::vector<Message> nothing;
const InterfaceStatus sent{interfaceCode::sent};
// Service mode announced as a broadcast and to the asker, then the request reported passed on.
const std::vector<Message> entered{ServiceModeEntry{}, ServiceModeEntry{}, sent};
const std::vector<Message> notSupported{InstructionNotSupported{}};
const std::vector<Message> busy{CommandStationBusy{}};

class XpressNetStation : public testing::Test
{
protected:
    std::vector<Message> send(const Bytes& bytes) { return parser.feed(station->receive(bytes)); }
    std::vector<Message> wait(int milliseconds) { return parser.feed(station->advance(milliseconds)); }
    // The station behaves so from now on, the card as it is.
    void behave(const Behaviour& behaviour) { station = std::make_unique<Simulator>(card, behaviour); }

    Card card;
    std::unique_ptr<Simulator> station = std::make_unique<Simulator>(card);
    StreamParser parser;
};

TEST_F(XpressNetStation, WritesThenReadsACard)
{
    EXPECT_EQ(send(cvWriteDirect(37, 18)), entered);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{CommandStationReady{}});
    // Already in service mode: the request is only reported passed on.
    EXPECT_EQ(send(cvWriteDirect(300, 7)), std::vector<Message>{sent});
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{CommandStationReady{}});
    EXPECT_EQ(send(cvReadDirect(37)), std::vector<Message>{sent});
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{37, 18})});
    EXPECT_EQ(send(cvReadDirect(300)), std::vector<Message>{sent});
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{300, 7})});
    EXPECT_EQ(card.cv(37), 18);
    EXPECT_EQ(card.cv(300), 7);
    EXPECT_TRUE(station->serviceMode());

    // As JMRI issue #4666 shows it: normal operation resumed twice, then the request passed on.
    EXPECT_EQ(send(resumeOperations()),
              (std::vector<Message>{NormalOperationResumed{}, NormalOperationResumed{}, sent}));
    EXPECT_FALSE(station->serviceMode());
    EXPECT_TRUE(station->trackPowerOn());
    EXPECT_EQ(station->resumeRequests(), 1);
}

TEST_F(XpressNetStation, MarksItsAnswersAndTheBroadcasts)
{
    EXPECT_EQ(station->receive(cvWriteDirect(1, 3)),
              (Bytes{0xFF, 0xFD, 0x61, 0x02, 0x63, 0xFF, 0xFE, 0x61, 0x02, 0x63, 0xFF, 0xFE, 0x01, 0x04, 0x05}));
}

TEST_F(XpressNetStation, GivesTheValueWrittenWhenItAnswersWritesSo)
{
    behave({.writeAnswer = Behaviour::WriteAnswer::Result});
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
    send(resumeOperations());
    EXPECT_FALSE(station->serviceMode());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, XpressNetFault,
    testing::Values(FaultCase{"no acknowledgement on read", Fault::NoAcknowledge, false, entered, {DataNotFound{}}},
                    FaultCase{"no acknowledgement on write", Fault::NoAcknowledge, true, entered, {DataNotFound{}}},
                    FaultCase{"short circuit on read", Fault::ShortCircuit, false, entered, {ShortCircuit{}}},
                    FaultCase{"short circuit on write", Fault::ShortCircuit, true, entered, {ShortCircuit{}}},
                    FaultCase{"busy on read", Fault::Busy, false, {CommandStationBusy{}}, busy},
                    FaultCase{"busy on write", Fault::Busy, true, {CommandStationBusy{}}, busy},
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

TEST_F(XpressNetStation, LikeOpenDccIsBusyWhenAskedTooSoon)
{
    behave({.busyPolls = 2});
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
    EXPECT_EQ(station->resumeRequests(), 0);
}

TEST_F(XpressNetStation, RefusesWhatItDoesNotKnow)
{
    EXPECT_EQ(send(requestInterfaceVersion()), std::vector<Message>{(InterfaceVersion{0x01, 0x09})});
    EXPECT_EQ(send(requestServiceModeResults()), notSupported);
    EXPECT_EQ(send(frame(Bytes{0x20})), notSupported);
}

TEST_F(XpressNetStation, SendsUnsolicitedBytesBeforeItsAnswers)
{
    Bytes unsolicited = reply::trackPowerOff();
    const Bytes feedback{0xFF, 0xFD, 0x42, 0x00, 0x01, 0x43};
    unsolicited.insert(unsolicited.end(), feedback.begin(), feedback.end());
    station->setUnsolicited(unsolicited);
    EXPECT_EQ(send(cvReadDirect(1)), (std::vector<Message>{TrackPowerOff{}, Unknown{{0x42, 0x00, 0x01, 0x43}},
                                                           ServiceModeEntry{}, ServiceModeEntry{}, sent}));
}

// The LZV100 of JMRI issues #2878 and #4666 behind an LI-USB-Ethernet: service mode at once, the
// timeslot withdrawn 0.3 s later with an error between the station and the interface, restored when
// the station is done 1 s after the request.
class Timeslot : public XpressNetStation
{
protected:
    void SetUp() override { behave({.operationTime = 1000, .withdrawTimeslotAfter = 300}); }
};

TEST_F(Timeslot, IsWithdrawnWhileTheStationProgramsAndWhatComesMeanwhileIsLost)
{
    card.setCv(37, 18);
    EXPECT_EQ(send(cvReadDirect(37)), (std::vector<Message>{ServiceModeEntry{}, ServiceModeEntry{}}));
    EXPECT_EQ(station->untilNext(), 300);
    EXPECT_EQ(wait(299), nothing);
    EXPECT_EQ(wait(1), (std::vector<Message>{InterfaceStatus{interfaceCode::noTimeslot},
                                             InterfaceStatus{interfaceCode::stationLinkError}}));
    EXPECT_EQ(station->untilNext(), 700);

    // Whatever the computer sends in the gap is answered so and never reaches the station.
    const std::vector<Message> lost{InterfaceStatus{interfaceCode::sentWithoutTimeslot}};
    EXPECT_EQ(send(requestServiceModeResults()), lost);
    EXPECT_EQ(send(cvWriteDirect(38, 5)), lost);
    EXPECT_EQ(send(resumeOperations()), lost);
    EXPECT_EQ(card.writes(), 0);
    EXPECT_EQ(station->resumeRequests(), 0);
    ASSERT_EQ(station->heard().size(), 4u);
    EXPECT_FALSE(station->heard()[0].withoutTimeslot);
    EXPECT_EQ(station->heard()[1].at, 300);
    EXPECT_TRUE(station->heard()[1].withoutTimeslot);

    EXPECT_EQ(wait(700), std::vector<Message>{InterfaceStatus{interfaceCode::timeslotRestored}});
    EXPECT_EQ(station->untilNext(), -1);
    EXPECT_EQ(send(requestServiceModeResults()), std::vector<Message>{(ServiceModeResult{37, 18})});
    EXPECT_EQ(station->timeslotWithdrawals(), 1);
}

TEST_F(Timeslot, AResultAskedBeforeTheGapComesWhenTheStationIsDone)
{
    card.setCv(37, 18);
    send(cvReadDirect(37));
    EXPECT_EQ(wait(100), nothing);
    EXPECT_EQ(send(requestServiceModeResults()), nothing);
    // One wait across the whole gap: the reports in order, then the answer.
    EXPECT_EQ(wait(2000),
              (std::vector<Message>{InterfaceStatus{interfaceCode::noTimeslot},
                                    InterfaceStatus{interfaceCode::stationLinkError},
                                    InterfaceStatus{interfaceCode::timeslotRestored}, ServiceModeResult{37, 18}}));
}

TEST_F(Timeslot, IsWithdrawnForEachOperationAndNotWhenTheStationIsQuick)
{
    send(cvWriteDirect(37, 18));
    wait(1000);
    send(requestServiceModeResults());
    EXPECT_EQ(send(cvWriteDirect(38, 5)), nothing);
    EXPECT_EQ(wait(1000), (std::vector<Message>{InterfaceStatus{interfaceCode::noTimeslot},
                                                InterfaceStatus{interfaceCode::stationLinkError},
                                                InterfaceStatus{interfaceCode::timeslotRestored}}));
    EXPECT_EQ(station->timeslotWithdrawals(), 2);

    // A station done before the withdrawal comes keeps the timeslot: the request is reported passed
    // on when it is done (JMRI issue #6471).
    behave({.operationTime = 500});
    EXPECT_EQ(send(cvReadDirect(37)), (std::vector<Message>{ServiceModeEntry{}, ServiceModeEntry{}}));
    EXPECT_EQ(wait(500), std::vector<Message>{sent});
    EXPECT_EQ(station->timeslotWithdrawals(), 0);
}

TEST_F(XpressNetStation, ProgrammingForAHandsetWhenTheComputerComesHasNoTimeslotToGive)
{
    behave({.timeslotWithdrawnAtStart = 500});
    EXPECT_EQ(send(requestCommandStationVersion()),
              std::vector<Message>{InterfaceStatus{interfaceCode::sentWithoutTimeslot}});
    EXPECT_EQ(station->untilNext(), 500);
    EXPECT_EQ(wait(500), std::vector<Message>{InterfaceStatus{interfaceCode::timeslotRestored}});
    EXPECT_EQ(station->untilNext(), -1);
    EXPECT_EQ(send(requestCommandStationVersion()), std::vector<Message>{(CommandStationVersion{0x36, 0x00})});
}

struct VersionCase
{
    const char* name;
    std::uint8_t version;
    Message answer;
    bool tenBitForms;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Version : public XpressNetStation, public testing::WithParamInterface<VersionCase>
{};

TEST_P(Version, AnswersInItsOwnFormAndKnowsItsOwnRequests)
{
    behave({.version = GetParam().version});
    EXPECT_EQ(send(requestCommandStationVersion()), std::vector<Message>{GetParam().answer});
    EXPECT_EQ(send(cvWriteDirect(37, 18)), entered);
    EXPECT_EQ(send(cvWriteDirect(300, 7)), GetParam().tenBitForms ? std::vector<Message>{sent} : notSupported);
    EXPECT_EQ(send(cvReadDirect(1024)), GetParam().tenBitForms ? std::vector<Message>{sent} : notSupported);
    EXPECT_EQ(card.cv(300), GetParam().tenBitForms ? 7 : 0);
}

INSTANTIATE_TEST_SUITE_P(XpressNet, Version,
                         testing::Values(VersionCase{"3.6", 0x36, CommandStationVersion{0x36, 0x00}, true},
                                         VersionCase{"3.0", 0x30, CommandStationVersion{0x30, 0x00}, false},
                                         VersionCase{"2.3, no id", 0x23, CommandStationVersion{0x23, std::nullopt},
                                                     false}));

TEST_F(XpressNetStation, WithoutServiceModeRefusesEveryProgrammingRequest)
{
    behave({.serviceMode = false});
    EXPECT_EQ(send(cvReadDirect(37)), notSupported);
    EXPECT_EQ(send(cvWriteDirect(37, 18)), notSupported);
    EXPECT_EQ(send(requestServiceModeResults()), notSupported);
    EXPECT_EQ(card.writes(), 0);
    EXPECT_FALSE(station->serviceMode());
}

class InterfaceError : public XpressNetStation, public testing::WithParamInterface<std::uint8_t>
{};

TEST_P(InterfaceError, TakesThePlaceOfTheRequestItNames)
{
    behave({.interfaceError = GetParam(), .interfaceErrorAt = 2});
    EXPECT_EQ(send(cvWriteDirect(37, 18)), entered);
    send(requestServiceModeResults());
    EXPECT_EQ(send(cvWriteDirect(38, 5)), std::vector<Message>{InterfaceStatus{GetParam()}});
    EXPECT_EQ(card.writes(), 1);
    EXPECT_EQ(send(cvWriteDirect(38, 5)), std::vector<Message>{sent});
    EXPECT_EQ(card.cv(38), 5);
}

INSTANTIATE_TEST_SUITE_P(ComputerLinkStationLinkUnknown, InterfaceError,
                         testing::Values(interfaceCode::computerLinkError, interfaceCode::stationLinkError,
                                         interfaceCode::unknownError));

struct PowerCase
{
    const char* name;
    bool poweredAtStart;
    std::vector<Bytes> requests;
    std::uint8_t status;
    bool leftAsFound;
};

void PrintTo(const PowerCase& c, std::ostream* out)
{
    *out << c.name;
}

class Power : public XpressNetStation, public testing::WithParamInterface<PowerCase>
{};

TEST_P(Power, ShowsInTheStatusAndIsLeftAsFoundOrNot)
{
    behave({.trackPowerOn = GetParam().poweredAtStart});
    for (const Bytes& request : GetParam().requests)
        send(request);
    EXPECT_EQ(send(requestCommandStationStatus()), std::vector<Message>{CommandStationStatus{GetParam().status}});
    EXPECT_EQ(station->leftAsFound(), GetParam().leftAsFound);
}

using commandStationStatus::emergencyOff;
using commandStationStatus::serviceMode;

INSTANTIATE_TEST_SUITE_P(
    Track, Power,
    testing::Values(PowerCase{"on", true, {}, 0x00, true}, PowerCase{"off", false, {}, emergencyOff, true},
                    PowerCase{"on, programming", true, {cvReadDirect(1)}, serviceMode, false},
                    PowerCase{"off, programming", false, {cvReadDirect(1)}, emergencyOff | serviceMode, true},
                    PowerCase{"on, programmed and resumed", true, {cvReadDirect(1), resumeOperations()}, 0x00, true},
                    PowerCase{"off, programmed and resumed", false, {cvReadDirect(1), resumeOperations()}, 0x00, false},
                    PowerCase{"switched off by the computer", true, {stopOperations()}, emergencyOff, false}));

struct InterruptionCase
{
    const char* name;
    Interruption interruption;
    std::vector<Message> broadcasts;
    bool trackPowerOn;
    std::uint8_t status;
};

void PrintTo(const InterruptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Interrupted : public XpressNetStation, public testing::WithParamInterface<InterruptionCase>
{};

TEST_P(Interrupted, EndsServiceModeAndLosesTheOperation)
{
    const InterruptionCase& c = GetParam();
    behave({.operationTime = 400,
            .withdrawTimeslotAfter = 100,
            .stationLinkErrorInGap = false,
            .interruption = c.interruption,
            .interruptionAt = 2});
    send(cvReadDirect(1));
    wait(400);
    send(requestServiceModeResults());
    EXPECT_EQ(send(cvReadDirect(37)), nothing);
    std::vector<Message> expected{InterfaceStatus{interfaceCode::noTimeslot},
                                  InterfaceStatus{interfaceCode::timeslotRestored}};
    expected.insert(expected.end(), c.broadcasts.begin(), c.broadcasts.end());
    EXPECT_EQ(wait(400), expected);
    EXPECT_FALSE(station->serviceMode());
    EXPECT_EQ(station->trackPowerOn(), c.trackPowerOn);
    EXPECT_EQ(send(requestServiceModeResults()), notSupported);
    EXPECT_EQ(send(requestCommandStationStatus()), std::vector<Message>{CommandStationStatus{c.status}});
}

INSTANTIATE_TEST_SUITE_P(FromElsewhere, Interrupted,
                         testing::Values(InterruptionCase{"service mode left",
                                                          Interruption::ServiceModeLeft,
                                                          {NormalOperationResumed{}, NormalOperationResumed{}},
                                                          true,
                                                          0x00},
                                         InterruptionCase{"track power off",
                                                          Interruption::TrackPowerOff,
                                                          {TrackPowerOff{}},
                                                          false,
                                                          commandStationStatus::emergencyOff},
                                         InterruptionCase{"emergency stop",
                                                          Interruption::EmergencyStop,
                                                          {EmergencyStop{}},
                                                          true,
                                                          commandStationStatus::emergencyStop}));

TEST_F(XpressNetStation, InterruptedAtOnceWhenItTakesNoTime)
{
    behave({.interruption = Interruption::TrackPowerOff});
    EXPECT_EQ(send(cvWriteDirect(37, 18)),
              (std::vector<Message>{ServiceModeEntry{}, ServiceModeEntry{}, sent, TrackPowerOff{}}));
    EXPECT_FALSE(station->trackPowerOn());
}

} // namespace
