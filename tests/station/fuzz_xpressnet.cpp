// Arbitrary bytes, cut into pieces, into the XpressNet stream parser and into the simulated interface.
// Whatever comes in: no crash, every result names a CV of 1..1024, the parser never keeps more than
// one frame, and the simulated interface only ever sends frames that parse cleanly.

#include "station/xpressnet/simulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "XpressNet: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace station::xpressnet;
    if (size == 0)
        return 0;
    // The first byte sets the size of the pieces the rest arrives in.
    const std::size_t piece = 1 + data[0] % 23;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    StreamParser parser;
    station::simulation::Card card;
    card.setFault(static_cast<station::simulation::Fault>(data[0] % 6), data[0] % 3 == 0 ? 0 : 1);
    Simulator simulator(card);
    simulator.setBusyPolls(data[0] % 3);
    StreamParser answers;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto part = bytes.subspan(at, std::min(piece, bytes.size() - at));
        for (const Message& message : parser.feed(part))
            if (const auto* result = std::get_if<ServiceModeResult>(&message))
                require(result->cv >= firstCv && result->cv <= lastCv, "result outside 1..1024");
        require(parser.pending() < maxFrame, "the parser keeps more than one frame");

        for (const Message& message : answers.feed(simulator.receive(part)))
            require(!std::holds_alternative<Unknown>(message), "the simulated interface sent an unknown frame");
        require(answers.pending() == 0 && answers.badChecks() == 0, "the simulated interface sent a bad frame");
    }
    return 0;
}
