#include "toolkit/convert.h"

#include "toolkit/handler_error.h"

#include <limits>

namespace toolkit {

std::int32_t strToInt(const std::string& text)
{
    const auto fail = [&text]() -> std::int32_t {
        throw ConversionError("'" + text + "' is not a valid integer value");
    };
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size())
        return fail();
    // Accumulate in 64 bits and stop as soon as the magnitude leaves the 32-bit range, so a
    // long run of digits can neither overflow nor take long.
    const std::int64_t limit = negative ? std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return fail();
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return fail();
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string intToStr(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace toolkit
