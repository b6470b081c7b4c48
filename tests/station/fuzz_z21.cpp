// Arbitrary datagrams into the Z21 parser and into the simulated Z21. Whatever comes in: no crash, every
// CV result names a CV of 1..1024, every turnout info a position of 0..3, and the simulated station only
// ever sends datagrams that parse cleanly, at once or when its queued operations end, however it serves
// them.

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
    if (size < 2)
        return 0;
    // The first byte chooses the card's fault, the second the station's ways; the rest is the datagram.
    const std::uint8_t control = data[0];
    const std::uint8_t ways = data[1];
    const std::span<const std::uint8_t> datagram(data + 2, size - 2);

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
    Behaviour behaviour;
    behaviour.serving = static_cast<Serving>((ways & 0x03) % 3);
    behaviour.operationTime = 1000;
    behaviour.confirmStored = (ways & 0x04) != 0;
    behaviour.serialNumber = (ways & 0x08) != 0 ? 0 : 123456;
    behaviour.trackPowerOn = (ways & 0x10) == 0;
    behaviour.interference = static_cast<Interference>((ways >> 5 & 0x03) % 3);
    behaviour.interferenceAt = 1;
    behaviour.loseAnswerEvery = (ways & 0x80) != 0 ? 2 : 0;
    Simulator simulator(card, behaviour);
    // A turnout's state comes as LAN_X_TURNOUT_INFO, which turnoutInfos reads and parse leaves aside (the
    // kernel reads each with its own): every data set is one or the other.
    const auto check = [](const std::vector<Bytes>& answers) {
        for (const Bytes& answer : answers) {
            std::size_t ignored = 0;
            for (const Message& message : parse(answer))
                ignored += std::holds_alternative<Ignored>(message) ? 1 : 0;
            require(ignored == turnoutInfos(answer).size(), "the simulated station sent a bad datagram");
        }
    };
    // The datagram twice, the second time half-way through the operations the first one began.
    check(simulator.receive(datagram, 0));
    check(simulator.receive(datagram, 500));
    check(simulator.due(500));
    std::int64_t last = 0;
    while (const std::optional<std::int64_t> next = simulator.nextDue()) {
        require(*next >= last, "the station's clock went back");
        last = *next;
        check(simulator.due(*next));
    }
    return 0;
}
