#pragma once

// An accessory command a simulated station took, as the tests and kzr-station-simulee see it.

#include <cstdint>

namespace station::simulation {

struct AccessoryCommand
{
    std::int64_t at = 0;  // milliseconds since the station started
    int address = 0;      // the output of RCN-213's numbering the packet reaches
    bool droite = true;   // the packet's direction bit
    bool activate = true; // switched on, or off
    bool operator==(const AccessoryCommand&) const = default;
};

} // namespace station::simulation
