// The XpressNet fuzz target's checks, run on streams made from good frames cut, garbled and mixed, so
// that every build checks them and not only a fuzzing one.

#include "station/xpressnet/messages.h"

#include <gtest/gtest.h>

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace station::xpressnet;

TEST(XpressNetRandomInput, NeverCrashesNorGivesABogusResult)
{
    const std::vector<Bytes> good{cvReadDirect(1),
                                  cvReadDirect(1024),
                                  cvWriteDirect(37, 18),
                                  cvWriteDirect(300, 7),
                                  requestServiceModeResults(),
                                  resumeOperations(),
                                  stopOperations(),
                                  requestCommandStationVersion(),
                                  requestCommandStationStatus(),
                                  requestInterfaceVersion(),
                                  reply::serviceModeResult(1024, 7),
                                  reply::serviceModeResult(1, 3),
                                  reply::serviceModeEntry(),
                                  reply::dataNotFound(),
                                  reply::interfaceStatus(interfaceCode::sent),
                                  reply::interfaceStatus(interfaceCode::noTimeslot),
                                  reply::interfaceStatus(interfaceCode::timeslotRestored),
                                  reply::interfaceStatus(interfaceCode::sentWithoutTimeslot),
                                  reply::commandStationVersion2(0x23),
                                  reply::commandStationStatus(commandStationStatus::emergencyOff),
                                  reply::emergencyStop(),
                                  reply::instructionNotSupported()};
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        Bytes stream;
        const int frames = static_cast<int>(random() % 6);
        for (int i = 0; i < frames; ++i) {
            const Bytes& frame = good[random() % good.size()];
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const int changes = static_cast<int>(random() % 4);
        for (int i = 0; i < changes && !stream.empty(); ++i) {
            const std::size_t at = random() % stream.size();
            switch (random() % 3) {
            case 0:
                stream[at] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
                break;
            }
        }
        stream.insert(stream.begin(), static_cast<std::uint8_t>(random()));
        ASSERT_EQ(LLVMFuzzerTestOneInput(stream.data(), stream.size()), 0);
    }
}
