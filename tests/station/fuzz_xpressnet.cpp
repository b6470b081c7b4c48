// Arbitrary bytes, cut into pieces, into the XpressNet stream parser and into the simulated interface,
// with time passing between the pieces. Whatever comes in: no crash, every result names a CV of
// 1..1024, the parser never keeps more than one frame, and the simulated interface only ever sends
// frames that parse cleanly, whether it answers or speaks by itself as time passes. The first byte
// chooses the size of the pieces, the card's fault and how the interface and station behave.

#include "station/xpressnet/simulator.h"

#include <algorithm>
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
    Behaviour behaviour;
    behaviour.busyPolls = data[0] % 3;
    behaviour.operationTime = (data[0] & 0x10) != 0 ? 300 : 0;
    behaviour.withdrawTimeslotAfter = (data[0] & 0x20) != 0 ? 100 : -1;
    behaviour.timeslotWithdrawnAtStart = data[0] % 5 == 0 ? 200 : 0;
    behaviour.version = (data[0] & 0x40) != 0 ? 0x23 : 0x36;
    behaviour.serviceMode = data[0] % 7 != 0;
    behaviour.trackPowerOn = (data[0] & 0x80) == 0;
    behaviour.interfaceError = static_cast<std::uint8_t>(data[0] % 4);
    behaviour.interfaceErrorAt = 2;
    behaviour.interruption = static_cast<Behaviour::Interruption>((data[0] >> 2) % 4);
    behaviour.interruptionAt = 1 + data[0] % 2;
    Simulator simulator(card, behaviour);
    StreamParser answers;
    const auto clean = [&answers](const Bytes& sent) {
        for (const Message& message : answers.feed(sent))
            require(!std::holds_alternative<Unknown>(message), "the simulated interface sent an unknown frame");
        require(answers.pending() == 0 && answers.badChecks() == 0, "the simulated interface sent a bad frame");
    };
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto part = bytes.subspan(at, std::min(piece, bytes.size() - at));
        for (const Message& message : parser.feed(part))
            if (const auto* result = std::get_if<ServiceModeResult>(&message))
                require(result->cv >= firstCv && result->cv <= lastCv, "result outside 1..1024");
        require(parser.pending() < maxFrame, "the parser keeps more than one frame");

        clean(simulator.receive(part));
        clean(simulator.advance(150));
        require(simulator.untilNext() <= std::max(behaviour.operationTime, behaviour.timeslotWithdrawnAtStart),
                "the simulated interface waits beyond its operation");
    }
    return 0;
}
