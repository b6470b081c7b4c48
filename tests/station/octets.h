#pragma once

// Frames written as a protocol's documents write them: "09 00 40 00 …", two hexadecimal digits a byte.

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}
