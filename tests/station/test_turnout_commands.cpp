// Each protocol's turnout command for a motor address, byte for byte as each protocol publishes it:
// the four outputs of one decoder, the first output of the next, a decoder address above 255 and the
// card's highest motor address, 1023.

#include "station/accessory.h"
#include "station/dccex/codec.h"
#include "station/xpressnet/messages.h"
#include "station/z21/messages.h"

#include "tests/station/octets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Turnout
{
    int address;
    bool droite;
    bool activate; // the Z21 and XpressNet send each command twice: activate, then deactivate
    const char* published;
};

void PrintTo(const Turnout& t, std::ostream* out)
{
    *out << "output " << t.address << (t.droite ? " Droite" : " Gauche") << (t.activate ? " on" : " off");
}

// The decoder address and output RCN-213 gives each motor address.
struct Output
{
    int address;
    int decoder;
    int output;
};

class Rcn213 : public testing::TestWithParam<Output>
{};

TEST_P(Rcn213, DecoderAndOutput)
{
    const station::AccessoryOutput output = station::accessoryOutput(GetParam().address);
    EXPECT_EQ(output.decoder, GetParam().decoder);
    EXPECT_EQ(output.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Addresses, Rcn213,
                         testing::Values(Output{1, 1, 0}, Output{2, 1, 1}, Output{3, 1, 2}, Output{4, 1, 3},
                                         Output{5, 2, 0}, Output{1020, 255, 3}, Output{1021, 256, 0},
                                         Output{1023, 256, 2}, Output{2040, 510, 3}));

TEST(Rcn213, OutsideTheOutputsIsRefused)
{
    EXPECT_THROW(station::accessoryOutput(0), std::out_of_range);
    EXPECT_THROW(station::accessoryOutput(2041), std::out_of_range);
}

// DCC-EX: <a DECODER OUTPUT ACTIVATE>, DCCEXParser.cpp; the station switches the output off itself.
class DccEx : public testing::TestWithParam<Turnout>
{};

TEST_P(DccEx, PublishedForm)
{
    EXPECT_EQ(station::dccex::accessory(GetParam().address, GetParam().droite), GetParam().published);
}

INSTANTIATE_TEST_SUITE_P(Outputs, DccEx,
                         testing::Values(Turnout{1, true, true, "<a 1 0 1>"}, Turnout{2, false, true, "<a 1 1 0>"},
                                         Turnout{3, true, true, "<a 1 2 1>"}, Turnout{4, false, true, "<a 1 3 0>"},
                                         Turnout{5, true, true, "<a 2 0 1>"}, Turnout{1021, true, true, "<a 256 0 1>"},
                                         Turnout{1023, false, true, "<a 256 2 0>"}));

TEST(DccEx, OutsideTheOutputsIsRefused)
{
    EXPECT_THROW(station::dccex::accessory(0, true), std::out_of_range);
    EXPECT_THROW(station::dccex::accessory(2041, false), std::out_of_range);
}

// Z21: LAN_X_SET_TURNOUT, 09 00 40 00 53 FAdr_MSB FAdr_LSB 10Q0A00P XOR, FAdr = 4 × decoder + output.
class Z21 : public testing::TestWithParam<Turnout>
{};

TEST_P(Z21, PublishedForm)
{
    EXPECT_EQ(station::z21::setTurnout(GetParam().address, GetParam().droite, GetParam().activate),
              hex(GetParam().published));
}

INSTANTIATE_TEST_SUITE_P(Outputs, Z21,
                         testing::Values(Turnout{1, true, true, "09 00 40 00 53 00 04 89 DE"},
                                         Turnout{1, true, false, "09 00 40 00 53 00 04 81 D6"},
                                         Turnout{2, false, true, "09 00 40 00 53 00 05 88 DE"},
                                         Turnout{3, true, true, "09 00 40 00 53 00 06 89 DC"},
                                         Turnout{4, false, false, "09 00 40 00 53 00 07 80 D4"},
                                         Turnout{1021, true, true, "09 00 40 00 53 04 00 89 DE"},
                                         Turnout{1023, false, true, "09 00 40 00 53 04 02 88 DD"}));

TEST(Z21, TurnoutInfoIsAskedAndRead)
{
    EXPECT_EQ(station::z21::getTurnoutInfo(1), hex("08 00 40 00 43 00 04 47"));
    using station::z21::TurnoutInfo;
    EXPECT_EQ(station::z21::turnoutInfos(hex("09 00 40 00 43 00 04 02 45")), (std::vector<TurnoutInfo>{{4, 2}}));
    EXPECT_EQ(station::z21::reply::turnoutInfo({1026, 1}), hex("09 00 40 00 43 04 02 01 44"));
    // Behind another data set, in one datagram.
    EXPECT_EQ(station::z21::turnoutInfos(hex("07 00 40 00 61 01 60 09 00 40 00 43 04 02 01 44")),
              (std::vector<TurnoutInfo>{{1026, 1}}));
    // A wrong check byte, state bits that do not exist, a short data set: nothing.
    EXPECT_TRUE(station::z21::turnoutInfos(hex("09 00 40 00 43 00 04 02 46")).empty());
    EXPECT_TRUE(station::z21::turnoutInfos(hex("09 00 40 00 43 00 04 06 41")).empty());
    EXPECT_TRUE(station::z21::turnoutInfos(hex("08 00 40 00 43 00 04 47")).empty());
}

// XpressNet: the accessory decoder operation request, FF FE 52 ADDR 1000CBBD XOR.
class XpressNet : public testing::TestWithParam<Turnout>
{};

TEST_P(XpressNet, PublishedForm)
{
    EXPECT_EQ(station::xpressnet::accessoryOperation(GetParam().address, GetParam().droite, GetParam().activate),
              hex(GetParam().published));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, XpressNet,
    testing::Values(Turnout{1, true, true, "FF FE 52 00 89 DB"}, Turnout{2, false, true, "FF FE 52 00 8A D8"},
                    Turnout{3, true, false, "FF FE 52 00 85 D7"}, Turnout{4, false, true, "FF FE 52 00 8E DC"},
                    Turnout{1021, true, true, "FF FE 52 FF 89 24"}, Turnout{1023, false, true, "FF FE 52 FF 8C 21"}));

TEST(XpressNet, OutsideOneAddressByteIsRefused)
{
    EXPECT_THROW(station::xpressnet::accessoryOperation(0, true, true), std::out_of_range);
    EXPECT_THROW(station::xpressnet::accessoryOperation(1025, true, true), std::out_of_range);
}

} // namespace
