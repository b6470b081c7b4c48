// The XpressNet messages byte for byte as the protocol and the LI-USB interface publish them, and the
// stream parser on bytes that come whole, in pieces, garbled or mixed with garbage.

#include "station/xpressnet/messages.h"

#include "tests/station/octets.h"
#include "tests/station/test_xpressnet_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace station::xpressnet;

namespace {

struct BuilderCase
{
    const char* name;
    std::function<Bytes()> build;
    const char* published;
};

void PrintTo(const BuilderCase& c, std::ostream* out)
{
    *out << c.name;
}

class Builders : public testing::TestWithParam<BuilderCase>
{};

TEST_P(Builders, GiveThePublishedBytes)
{
    EXPECT_EQ(GetParam().build(), hex(GetParam().published));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Builders,
    testing::Values(
        BuilderCase{"read CV1", [] { return cvReadDirect(1); }, "FF FE 22 15 01 36"},
        BuilderCase{"read CV37", [] { return cvReadDirect(37); }, "FF FE 22 15 25 12"},
        BuilderCase{"read CV255", [] { return cvReadDirect(255); }, "FF FE 22 15 FF C8"},
        BuilderCase{"read CV256, 3.6 form", [] { return cvReadDirect(256); }, "FF FE 22 19 00 3B"},
        BuilderCase{"read CV513, 3.6 form", [] { return cvReadDirect(513); }, "FF FE 22 1A 01 39"},
        BuilderCase{"read CV1024, 3.6 form", [] { return cvReadDirect(1024); }, "FF FE 22 18 00 3A"},
        BuilderCase{"write CV1 3", [] { return cvWriteDirect(1, 3); }, "FF FE 23 16 01 03 37"},
        BuilderCase{"write CV37 18", [] { return cvWriteDirect(37, 18); }, "FF FE 23 16 25 12 02"},
        BuilderCase{"write CV300 7, 3.6 form", [] { return cvWriteDirect(300, 7); }, "FF FE 23 1D 2C 07 15"},
        BuilderCase{"write CV1024 5, 3.6 form", [] { return cvWriteDirect(1024, 5); }, "FF FE 23 1C 00 05 3A"},
        BuilderCase{"request for service mode results", requestServiceModeResults, "FF FE 21 10 31"},
        BuilderCase{"resume operations", resumeOperations, "FF FE 21 81 A0"},
        BuilderCase{"stop operations", stopOperations, "FF FE 21 80 A1"},
        BuilderCase{"command station version", requestCommandStationVersion, "FF FE 21 21 00"},
        BuilderCase{"command station status", requestCommandStationStatus, "FF FE 21 24 05"},
        BuilderCase{"interface version", requestInterfaceVersion, "FF FE F0 F0"}));

INSTANTIATE_TEST_SUITE_P(
    Answers, Builders,
    testing::Values(
        BuilderCase{"CV37 is 18", [] { return reply::serviceModeResult(37, 18); }, "FF FE 63 14 25 12 40"},
        BuilderCase{"CV1 is 3", [] { return reply::serviceModeResult(1, 3); }, "FF FE 63 14 01 03 75"},
        BuilderCase{"CV1024 is 7", [] { return reply::serviceModeResult(1024, 7); }, "FF FE 63 14 00 07 70"},
        BuilderCase{"CV300 is 1", [] { return reply::serviceModeResult(300, 1); }, "FF FE 63 15 2C 01 5B"},
        BuilderCase{"track power off", reply::trackPowerOff, "FF FD 61 00 61"},
        BuilderCase{"normal operation resumed", reply::normalOperationResumed, "FF FD 61 01 60"},
        BuilderCase{"service mode entry", reply::serviceModeEntry, "FF FD 61 02 63"},
        BuilderCase{"ready", reply::commandStationReady, "FF FE 61 11 70"},
        BuilderCase{"short circuit", reply::shortCircuit, "FF FE 61 12 73"},
        BuilderCase{"data not found", reply::dataNotFound, "FF FE 61 13 72"},
        BuilderCase{"busy", reply::commandStationBusy, "FF FE 61 1F 7E"},
        BuilderCase{"station busy", reply::stationBusy, "FF FE 61 81 E0"},
        BuilderCase{"not supported", reply::instructionNotSupported, "FF FE 61 82 E3"},
        BuilderCase{"version 3.6", [] { return reply::commandStationVersion(0x36, 0x00); }, "FF FE 63 21 36 00 74"},
        BuilderCase{"version 2.3", [] { return reply::commandStationVersion2(0x23); }, "FF FE 62 21 23 60"},
        BuilderCase{"status: emergency off, service mode", [] { return reply::commandStationStatus(0x09); },
                    "FF FE 62 22 09 49"},
        BuilderCase{"emergency stop", reply::emergencyStop, "FF FD 81 00 81"},
        BuilderCase{"interface: sent", [] { return reply::interfaceStatus(interfaceCode::sent); }, "FF FE 01 04 05"}));

TEST(Builders, RefuseACvOutsideTheCardAndAMessageItsHeaderDoesNotCount)
{
    for (const int cv : {-1, 0, 1025}) {
        EXPECT_THROW(cvReadDirect(cv), std::out_of_range) << cv;
        EXPECT_THROW(cvWriteDirect(cv, 1), std::out_of_range) << cv;
    }
    const Bytes tooLong{0x21, 0x10, 0x00};
    EXPECT_THROW(frame(tooLong), std::invalid_argument);
    EXPECT_THROW(frame(Bytes{}), std::invalid_argument);
}

struct StreamCase
{
    const char* name;
    const char* bytes;
    std::vector<Message> expected;
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class Stream : public testing::TestWithParam<StreamCase>
{};

TEST_P(Stream, GivesTheSameMessagesHoweverTheBytesArrive)
{
    const Bytes bytes = hex(GetParam().bytes);
    {
        StreamParser whole;
        EXPECT_EQ(whole.feed(bytes), GetParam().expected) << "all at once";
    }
    {
        StreamParser oneByOne;
        std::vector<Message> got;
        for (const std::uint8_t byte : bytes)
            for (Message& message : oneByOne.feed(std::span(&byte, 1)))
                got.push_back(std::move(message));
        EXPECT_EQ(got, GetParam().expected) << "one byte at a time";
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        StreamParser pieces;
        std::vector<Message> got;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = std::min<std::size_t>(bytes.size() - at, 1 + random() % 6);
            for (Message& message : pieces.feed(std::span(bytes).subspan(at, size)))
                got.push_back(std::move(message));
            at += size;
        }
        EXPECT_EQ(got, GetParam().expected) << "in pieces, round " << round;
    }
}

const std::vector<Message> nothing;

INSTANTIATE_TEST_SUITE_P(
    GoodFrames, Stream,
    testing::Values(
        StreamCase{"CV37 is 18", "FF FE 63 14 25 12 40", {ServiceModeResult{37, 18}}},
        StreamCase{"CV1024 is 7", "FF FE 63 14 00 07 70", {ServiceModeResult{1024, 7}}},
        StreamCase{"CV256 is 9, 3.6 form", "FF FE 63 15 00 09 7F", {ServiceModeResult{256, 9}}},
        StreamCase{"CV300 is 1", "FF FE 63 15 2C 01 5B", {ServiceModeResult{300, 1}}},
        StreamCase{"short circuit", "FF FE 61 12 73", {ShortCircuit{}}},
        StreamCase{"data not found", "FF FE 61 13 72", {DataNotFound{}}},
        StreamCase{"service mode busy", "FF FE 61 1F 7E", {CommandStationBusy{}}},
        StreamCase{"command station busy", "FF FE 61 81 E0", {CommandStationBusy{}}},
        StreamCase{"ready", "FF FE 61 11 70", {CommandStationReady{}}},
        StreamCase{"service mode entry, broadcast", "FF FD 61 02 63", {ServiceModeEntry{}}},
        StreamCase{"track power off, broadcast", "FF FD 61 00 61", {TrackPowerOff{}}},
        StreamCase{"normal operation resumed", "FF FD 61 01 60", {NormalOperationResumed{}}},
        StreamCase{"transfer error", "FF FE 61 80 E1", {TransferError{}}},
        StreamCase{"not supported", "FF FE 61 82 E3", {InstructionNotSupported{}}},
        StreamCase{"emergency stop", "FF FD 81 00 81", {EmergencyStop{}}},
        StreamCase{"station version", "FF FE 63 21 36 00 74", {CommandStationVersion{0x36, 0x00}}},
        StreamCase{"XpressNet 2 station version", "FF FE 62 21 23 60", {CommandStationVersion{0x23, std::nullopt}}},
        StreamCase{"station status", "FF FE 62 22 01 41", {CommandStationStatus{commandStationStatus::emergencyOff}}},
        StreamCase{"unknown information", "FF FE 62 23 01 40", {Unknown{{0x62, 0x23, 0x01, 0x40}}}},
        StreamCase{"interface version", "FF FE 02 01 09 0A", {InterfaceVersion{0x01, 0x09}}},
        StreamCase{"interface: sent", "FF FE 01 04 05", {InterfaceStatus{interfaceCode::sent}}},
        StreamCase{"interface: garbled", "FF FE 01 01 00", {InterfaceStatus{interfaceCode::computerLinkError}}},
        // The LI-USB-Ethernet's timeslot reports, as JMRI issues #2878 and #4666 show them.
        StreamCase{"timeslot withdrawn, a request lost, timeslot restored",
                   "FF FE 01 05 04 FF FE 01 08 09 FF FE 01 07 06",
                   {InterfaceStatus{interfaceCode::noTimeslot}, InterfaceStatus{interfaceCode::sentWithoutTimeslot},
                    InterfaceStatus{interfaceCode::timeslotRestored}}},
        StreamCase{"acknowledged, service mode, result",
                   "FF FE 01 04 05 FF FD 61 02 63 FF FE 63 14 01 03 75",
                   {InterfaceStatus{interfaceCode::sent}, ServiceModeEntry{}, ServiceModeResult{1, 3}}},
        StreamCase{"feedback broadcast, not ours", "FF FD 42 00 01 43", {Unknown{{0x42, 0x00, 0x01, 0x43}}}},
        StreamCase{"register mode result, not ours", "FF FE 63 10 01 03 71", {Unknown{{0x63, 0x10, 0x01, 0x03, 0x71}}}},
        StreamCase{"empty", "", nothing}));

INSTANTIATE_TEST_SUITE_P(
    BadFrames, Stream,
    testing::Values(
        StreamCase{"check byte wrong", "FF FE 61 13 73", nothing},
        StreamCase{"check byte wrong, then a good frame", "FF FE 61 13 73 FF FE 61 12 73", {ShortCircuit{}}},
        StreamCase{"a garbled frame hides the start of a good one", "FF FE 63 FF FE 61 12 73", {ShortCircuit{}}},
        StreamCase{"garbage between frames",
                   "00 13 FE FD FF FE 61 11 70 FF 00 FF 13 FE FF FD 61 02 63",
                   {CommandStationReady{}, ServiceModeEntry{}}},
        StreamCase{"doubled FF before the mark", "FF FF FE 61 13 72", {DataNotFound{}}},
        StreamCase{"no prefix", "61 12 73", nothing},
        StreamCase{"a mark the interface does not send", "FF FC 61 12 73", nothing},
        StreamCase{"frame cut short then a new one", "FF FE 63 14 FF FE 61 13 72", {DataNotFound{}}}));

TEST(Stream, KeepsNoMoreThanOneFrame)
{
    StreamParser parser;
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes garbage(1 + random() % 64);
        for (std::uint8_t& byte : garbage)
            byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random());
        parser.feed(garbage);
        ASSERT_LT(parser.pending(), maxFrame) << round;
    }
    // A frame that was pending when the garbage stopped still comes through.
    StreamParser fresh;
    fresh.feed(hex("FF FE 6F 00 00"));
    EXPECT_EQ(fresh.pending(), 5u);
    EXPECT_EQ(fresh.feed(Bytes(16, 0x00)), nothing);
    EXPECT_EQ(fresh.badChecks(), 1);
    EXPECT_EQ(fresh.feed(hex("FF FE 61 12 73")), std::vector<Message>{ShortCircuit{}});
    EXPECT_EQ(fresh.pending(), 0u);
}

TEST(Stream, EveryResultTheStationCanSendComesBack)
{
    StreamParser parser;
    for (int cv = firstCv; cv <= lastCv; ++cv) {
        const auto value = static_cast<std::uint8_t>(cv * 7);
        ASSERT_EQ(parser.feed(reply::serviceModeResult(cv, value)),
                  std::vector<Message>{(ServiceModeResult{cv, value})})
            << cv;
    }
}

} // namespace
