#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// Strict decimal conversion: an optional sign followed by one or more digits, within the
// signed 32-bit range. Anything else (blanks, hexadecimal prefixes, a value out of range)
// raises ConversionError "'<text>' is not a valid integer value".
std::int32_t strToInt(const std::string& text);

// Plain decimal text: no leading zeros, no grouping, a minus sign for negative values.
std::string intToStr(std::int64_t value);

} // namespace toolkit
