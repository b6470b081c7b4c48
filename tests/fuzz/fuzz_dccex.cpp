// Fuzz target: any bytes from a DCC-EX station, in pieces of any size, into the parser; and the same
// bytes as requests into a simulated station of the version the first byte chooses. Whatever arrives,
// the parser never takes a malformed frame for an answer: every CV result has a CV in 1..1024, a value
// in -32768..255 (a byte, or the station's failure value) and callback numbers in 0..32767, every track
// mode names a track A..H, every overload names PROG, MAIN or a track; and it never keeps more than
// one frame's worth of bytes. The simulated station's CV answers read back as CV results, but for
// callback numbers the program never sends.

#include "station/dccex/codec.h"
#include "station/dccex/simulator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "DCC-EX: %s\n", what);
        std::abort();
    }
}

void check(const station::dccex::Frame& frame)
{
    using station::dccex::Frame;
    require(frame.text.size() <= station::dccex::Parser::maxFrame, "a frame longer than the longest");
    if (frame.kind == Frame::Kind::CvResult) {
        require(frame.cv >= 1 && frame.cv <= 1024, "CV result outside 1..1024");
        require(frame.value >= -32768 && frame.value <= 255, "CV value outside -32768..255");
        if (frame.callback)
            require(frame.callback->number >= 0 && frame.callback->number <= 32767 && frame.callback->sub >= 0 &&
                        frame.callback->sub <= 32767,
                    "callback numbers outside 0..32767");
    } else {
        require(!frame.callback, "callback numbers on a frame that is no CV result");
    }
    if (frame.kind == Frame::Kind::TrackMode)
        require(frame.track >= 'A' && frame.track <= 'H' && !frame.text.empty(), "a track mode without a track");
    const std::string overloaded = frame.overloaded();
    require(overloaded.empty() || overloaded == "PROG" || overloaded == "MAIN" ||
                (overloaded.size() == 1 && overloaded[0] >= 'A' && overloaded[0] <= 'H'),
            "an overload on no track");
    // Only a power frame says the main track's power.
    if (station::dccex::mainTrackPower(frame, 'A'))
        require(frame.kind == Frame::Kind::Other && frame.text.size() >= 2 && frame.text[0] == 'p',
                "a main track's power from a frame that is no power frame");
}

// The callback form echoes the request's two numbers, whatever they are; the program only ever sends
// numbers of 0..32767, and takes no others back.
bool echoesOtherNumbers(const std::string& text)
{
    const std::size_t bar = text.rfind('|');
    if (text.empty() || text[0] != 'r' || bar == std::string::npos)
        return false;
    const std::string numbers = text.substr(1, bar - 1);
    std::size_t start = 0;
    while (start <= numbers.size()) {
        const std::size_t end = std::min(numbers.find('|', start), numbers.size());
        const std::string number = numbers.substr(start, end - start);
        if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(number) > 32767)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace station::dccex;
    if (size == 0)
        return 0;
    // The first byte chooses the simulated station: its version, its failure value, its link.
    const std::uint8_t control = data[0];
    static constexpr Version versions[] = {{3, 0, 0}, {4, 0, 0}, {4, 1, 1}, {4, 2, 60}, {5, 0, 0}, {5, 4, 0}};
    SimulatorOptions options;
    options.version = versions[control % 6];
    options.negativeAnswer = control / 6 % 4 == 0 ? 0 : -(control / 6 % 4) - 1;
    options.diagnostics = (control & 0x40) != 0;
    options.mainTrackOverload = (control & 0x80) != 0;
    options.powerOn = options.mainTrackOverload;
    station::simulation::Card card;
    card.setFault(static_cast<station::simulation::Fault>(control / 24 % 6));
    Simulator simulator(card, options);

    Parser parser;
    Parser answers;
    std::size_t at = 1;
    while (at < size) {
        // The first byte of each piece says how long the piece is.
        const std::size_t piece = std::min<std::size_t>(size - at - 1, data[at] % 64 + 1);
        const std::string_view bytes(reinterpret_cast<const char*>(data + at + 1), piece);
        at += piece + 1;
        parser.feed(bytes);
        while (const auto frame = parser.next())
            check(*frame);
        answers.feed(simulator.receive(bytes));
        while (const auto frame = answers.next()) {
            check(*frame);
            require(frame->kind != Frame::Kind::Other || (frame->text[0] != 'r' && frame->text[0] != 'v') ||
                        echoesOtherNumbers(frame->text),
                    "the simulated station sent a CV answer that does not read back");
        }
    }
    return 0;
}
