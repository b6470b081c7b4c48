// The Z21 fuzz target's checks, run on datagrams made from good ones cut, garbled and mixed, so that
// every build checks them and not only a fuzzing one.

#include "station/z21/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace station::z21;

// Every seed of the fuzzing corpus, and the inputs it once found a fault with, kept there.
TEST(Z21RandomInput, CorpusPassesTheChecks)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KZR_Z21_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 10);
}

TEST(Z21RandomInput, NeverCrashesNorGivesABogusResult)
{
    const std::vector<Bytes> good{cvRead(1),
                                  cvWrite(37, 18),
                                  reply::cvResult(1024, 7),
                                  reply::cvResult(9, 0),
                                  reply::cvNack(),
                                  reply::programmingMode(),
                                  reply::statusChanged(0x20),
                                  reply::serialNumber(1),
                                  reply::systemState({}),
                                  setTrackPowerOn(),
                                  getSerialNumber(),
                                  setBroadcastFlags(1),
                                  getStatus(),
                                  logoff(),
                                  reply::trackPowerOff(),
                                  reply::stopped(),
                                  setTrackPowerOff(),
                                  getTurnoutInfo(1),
                                  setTurnout(5, true, true),
                                  reply::turnoutInfo({4, 2})};
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        Bytes datagram;
        const int sets = static_cast<int>(random() % 4);
        for (int i = 0; i < sets; ++i) {
            const Bytes& set = good[random() % good.size()];
            datagram.insert(datagram.end(), set.begin(), set.end());
        }
        const int changes = static_cast<int>(random() % 4);
        for (int i = 0; i < changes && !datagram.empty(); ++i) {
            const std::size_t at = random() % datagram.size();
            switch (random() % 3) {
            case 0:
                datagram[at] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                datagram.resize(at);
                break;
            default:
                datagram.insert(datagram.begin() + static_cast<std::ptrdiff_t>(at),
                                static_cast<std::uint8_t>(random()));
                break;
            }
        }
        datagram.insert(datagram.begin(), {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
        ASSERT_EQ(LLVMFuzzerTestOneInput(datagram.data(), datagram.size()), 0);
    }
}
