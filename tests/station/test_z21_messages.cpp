// The Z21 datagrams byte for byte as the LAN protocol publishes them, and the station's datagrams
// taken apart, good or bad.

#include "station/z21/messages.h"

#include "tests/station/octets.h"
#include "tests/station/test_z21_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace station::z21;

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
    testing::Values(BuilderCase{"read CV1", [] { return cvRead(1); }, "09 00 40 00 23 11 00 00 32"},
                    BuilderCase{"read CV29", [] { return cvRead(29); }, "09 00 40 00 23 11 00 1C 2E"},
                    BuilderCase{"read CV257", [] { return cvRead(257); }, "09 00 40 00 23 11 01 00 33"},
                    BuilderCase{"read CV1024", [] { return cvRead(1024); }, "09 00 40 00 23 11 03 FF CE"},
                    BuilderCase{"write CV1 3", [] { return cvWrite(1, 3); }, "0A 00 40 00 24 12 00 00 03 35"},
                    BuilderCase{"write CV9 0", [] { return cvWrite(9, 0); }, "0A 00 40 00 24 12 00 08 00 3E"},
                    BuilderCase{"write CV37 18", [] { return cvWrite(37, 18); }, "0A 00 40 00 24 12 00 24 12 00"},
                    BuilderCase{"write CV1024 255", [] { return cvWrite(1024, 255); }, "0A 00 40 00 24 12 03 FF FF 35"},
                    BuilderCase{"track power on", setTrackPowerOn, "07 00 40 00 21 81 A0"},
                    BuilderCase{"track power off", setTrackPowerOff, "07 00 40 00 21 80 A1"},
                    BuilderCase{"get status", getStatus, "07 00 40 00 21 24 05"},
                    BuilderCase{"get serial number", getSerialNumber, "04 00 10 00"},
                    BuilderCase{"logoff", logoff, "04 00 30 00"},
                    BuilderCase{"broadcast flags", [] { return setBroadcastFlags(0x00000101); },
                                "08 00 50 00 01 01 00 00"},
                    BuilderCase{"get broadcast flags", getBroadcastFlags, "04 00 51 00"},
                    BuilderCase{"system state", systemStateGetData, "04 00 85 00"}));

INSTANTIATE_TEST_SUITE_P(
    Answers, Builders,
    testing::Values(BuilderCase{"CV1 is 3", [] { return reply::cvResult(1, 3); }, "0A 00 40 00 64 14 00 00 03 73"},
                    BuilderCase{"no acknowledgement", reply::cvNack, "07 00 40 00 61 13 72"},
                    BuilderCase{"short circuit", reply::cvNackShortCircuit, "07 00 40 00 61 12 73"},
                    BuilderCase{"programming mode", reply::programmingMode, "07 00 40 00 61 02 63"},
                    BuilderCase{"power on", reply::trackPowerOn, "07 00 40 00 61 01 60"},
                    BuilderCase{"power off", reply::trackPowerOff, "07 00 40 00 61 00 61"},
                    BuilderCase{"track short circuit", reply::trackShortCircuit, "07 00 40 00 61 08 69"},
                    BuilderCase{"stopped", reply::stopped, "07 00 40 00 81 00 81"},
                    BuilderCase{"unknown command", reply::unknownCommand, "07 00 40 00 61 82 E3"},
                    BuilderCase{"status", [] { return reply::statusChanged(0x20); }, "08 00 40 00 62 22 20 60"},
                    BuilderCase{"serial", [] { return reply::serialNumber(123456); }, "08 00 10 00 40 E2 01 00"}));

TEST(Builders, RefuseACvOutsideTheCard)
{
    for (const int cv : {-1, 0, 1025, 65536}) {
        EXPECT_THROW(cvRead(cv), std::out_of_range) << cv;
        EXPECT_THROW(cvWrite(cv, 1), std::out_of_range) << cv;
    }
}

struct ParseCase
{
    const char* name;
    const char* datagram;
    std::vector<Message> expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class Parse : public testing::TestWithParam<ParseCase>
{};

TEST_P(Parse, GivesTheStationsMessages)
{
    EXPECT_EQ(parse(hex(GetParam().datagram)), GetParam().expected);
}

const std::vector<Message> nothing;

INSTANTIATE_TEST_SUITE_P(GoodDataSets, Parse,
                         testing::Values(ParseCase{"CV37 is 18", "0A 00 40 00 64 14 00 24 12 46", {CvResult{37, 18}}},
                                         ParseCase{"CV1 is 3", "0A 00 40 00 64 14 00 00 03 73", {CvResult{1, 3}}},
                                         ParseCase{"CV1024 is 7", "0A 00 40 00 64 14 03 FF 07 8B", {CvResult{1024, 7}}},
                                         ParseCase{"no acknowledgement", "07 00 40 00 61 13 72", {CvNack{}}},
                                         ParseCase{"short circuit", "07 00 40 00 61 12 73", {CvNackShortCircuit{}}},
                                         ParseCase{"programming mode", "07 00 40 00 61 02 63", {ProgrammingMode{}}},
                                         ParseCase{"power on", "07 00 40 00 61 01 60", {TrackPowerOn{}}},
                                         ParseCase{"power off", "07 00 40 00 61 00 61", {TrackPowerOff{}}},
                                         ParseCase{"track short circuit", "07 00 40 00 61 08 69", {ShortCircuit{}}},
                                         ParseCase{"stopped", "07 00 40 00 81 00 81", {Stopped{}}},
                                         ParseCase{"unknown command", "07 00 40 00 61 82 E3", {UnknownCommand{}}},
                                         ParseCase{"status", "08 00 40 00 62 22 22 62", {StatusChanged{0x22}}},
                                         ParseCase{"serial number", "08 00 10 00 40 E2 01 00", {SerialNumber{123456}}},
                                         ParseCase{
                                             "broadcast flags", "08 00 51 00 01 01 00 00", {BroadcastFlags{0x101}}},
                                         ParseCase{"system state",
                                                   "14 00 84 00 10 00 F6 FF 0F 00 23 00 50 46 5C 44 20 01 00 41",
                                                   {SystemState{16, -10, 15, 35, 18000, 17500, 0x20, 0x01, 0x41}}},
                                         ParseCase{"programming mode then the result",
                                                   "07 00 40 00 61 02 63 0A 00 40 00 64 14 00 08 00 78",
                                                   {ProgrammingMode{}, CvResult{9, 0}}},
                                         ParseCase{"empty datagram", "", nothing}));

INSTANTIATE_TEST_SUITE_P(
    BadDataSets, Parse,
    testing::Values(
        ParseCase{"check byte wrong", "07 00 40 00 61 13 73", {Ignored{0x40}}},
        ParseCase{"result with a check byte wrong", "0A 00 40 00 64 14 00 24 12 47", {Ignored{0x40}}},
        ParseCase{"X-header says one byte, two come", "08 00 40 00 61 13 00 72", {Ignored{0x40}}},
        ParseCase{"result one byte short", "09 00 40 00 64 14 00 24 54", {Ignored{0x40}}},
        ParseCase{"CV number above 1024", "0A 00 40 00 64 14 04 00 00 74", {Ignored{0x40}}},
        ParseCase{"unknown broadcast", "07 00 40 00 61 55 34", {Ignored{0x40}}},
        ParseCase{"loco info, not ours", "0E 00 40 00 EF 00 03 04 80 10 00 00 00 78", {Ignored{0x40}}},
        ParseCase{
            "unknown header then no acknowledgement", "05 00 99 00 01 07 00 40 00 61 13 72", {Ignored{0x99}, CvNack{}}},
        ParseCase{"serial number too short", "07 00 10 00 01 02 03", {Ignored{0x10}}},
        ParseCase{
            "system state too short", "13 00 84 00 10 00 F6 FF 0F 00 23 00 50 46 5C 44 20 01 00", {Ignored{0x84}}},
        ParseCase{"data length below its header", "02 00 40 00 61 13 72", {Ignored{0x40}}},
        ParseCase{"data length zero", "00 00 40 00", {Ignored{0x40}}},
        ParseCase{"result cut short", "0A 00 40 00 64 14 00", {Ignored{0x40}}},
        ParseCase{"good set then a cut one", "07 00 40 00 61 01 60 0A 00 40 00 64", {TrackPowerOn{}, Ignored{0x40}}},
        ParseCase{"three stray bytes", "07 00 40", {Ignored{0}}},
        ParseCase{"good set then stray bytes", "07 00 40 00 61 13 72 FF", {CvNack{}, Ignored{0}}}));

TEST(Parse, AnOversizedDatagramGivesNothingElse)
{
    Bytes datagram;
    while (datagram.size() <= maxDatagram) {
        const Bytes result = reply::cvResult(1, 3);
        datagram.insert(datagram.end(), result.begin(), result.end());
    }
    EXPECT_EQ(parse(datagram), std::vector<Message>{Ignored{}});
    datagram.resize(maxDatagram - maxDatagram % 10);
    EXPECT_EQ(parse(datagram).size(), datagram.size() / 10);
}

TEST(Parse, EveryResultTheStationCanSendComesBack)
{
    for (int cv = firstCv; cv <= lastCv; ++cv) {
        const auto value = static_cast<std::uint8_t>(cv * 7);
        ASSERT_EQ(parse(reply::cvResult(cv, value)), std::vector<Message>{(CvResult{cv, value})}) << cv;
    }
}

} // namespace
