// Arbitrary datagrams into the Z21 parser and into the simulated Z21. Whatever comes in: no crash, every
// CV result names a CV of 1..1024, every turnout info a position of 0..3, and the simulated station only ever sends
// datagrams that parse cleanly.

#include "station/z21/simulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "Z21: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace station::z21;
    if (size == 0)
        return 0;
    // The first byte chooses the card's fault; the rest is the datagram.
    const std::uint8_t control = data[0];
    const std::span<const std::uint8_t> datagram(data + 1, size - 1);

    const std::vector<Message> messages = parse(datagram);
    require(messages.size() <= datagram.size() / 4 + 1, "more messages than data sets");
    for (const Message& message : messages)
        if (const auto* result = std::get_if<CvResult>(&message))
            require(result->cv >= firstCv && result->cv <= lastCv, "CV result outside 1..1024");
    const std::vector<TurnoutInfo> turnouts = turnoutInfos(datagram);
    require(turnouts.size() <= messages.size(), "more turnout infos than data sets");
    for (const TurnoutInfo& info : turnouts)
        require(info.position >= 0 && info.position <= 3 && info.functionAddress <= 0xFFFF,
                "turnout info out of range");

    station::simulation::Card card;
    card.setFault(static_cast<station::simulation::Fault>(control % 6), control / 6 % 3 == 0 ? 0 : 1);
    Simulator simulator(card);
    for (const Bytes& answer : simulator.receive(datagram))
        for (const Message& message : parse(answer))
            require(!std::holds_alternative<Ignored>(message), "the simulated station sent a bad datagram");
    return 0;
}
