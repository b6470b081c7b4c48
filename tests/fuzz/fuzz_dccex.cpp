// Fuzz target: any bytes from a DCC-EX station, in pieces of any size. Whatever arrives, the
// parser never takes a malformed frame for an answer: every CV result it gives has a CV in 1..1024
// and a value in -1..255, and it never keeps more than one frame's worth of bytes.

#include "station/dccex/codec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    station::dccex::Parser parser;
    std::size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long the piece is.
        const std::size_t piece = std::min<std::size_t>(size - at - 1, data[at] % 64 + 1);
        parser.feed(std::string_view(reinterpret_cast<const char*>(data + at + 1), piece));
        at += piece + 1;
        while (const auto frame = parser.next()) {
            if (frame->kind == station::dccex::Frame::Kind::CvResult &&
                (frame->cv < 1 || frame->cv > 1024 || frame->value < -1 || frame->value > 255))
                std::abort();
            if (frame->text.size() > station::dccex::Parser::maxFrame)
                std::abort();
        }
    }
    return 0;
}
