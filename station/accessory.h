#pragma once

// An accessory output as the DCC accessory packet reaches it, in RCN-213's numbering: output 1 is the
// first output of decoder address 1, four outputs to a decoder address. The card's motor addresses
// are in this numbering; each protocol's turnout command is built from it, whatever number the
// station's own handset shows for the same output. Plain C++: the codecs use it without Qt.

#include <stdexcept>
#include <string>

namespace station {

// Decoder address 511 is every decoder's broadcast address: the last output is the last of 510.
inline constexpr int firstAccessory = 1;
inline constexpr int lastAccessory = 2040;

struct AccessoryOutput
{
    int decoder = 0; // 1..510, the packet's address bits
    int output = 0;  // 0..3, the output pair within the decoder
};

// Raises std::out_of_range for an address outside firstAccessory..lastAccessory.
inline AccessoryOutput accessoryOutput(int address)
{
    if (address < firstAccessory || address > lastAccessory)
        throw std::out_of_range("adresse d’accessoire " + std::to_string(address) + " hors de 1..2040");
    return {(address - 1) / 4 + 1, (address - 1) % 4};
}

} // namespace station
