#pragma once

// The card's motors as « Essayer les moteurs… » lists them (the number to type for each is in
// station/numerotation.h). No window, no station: plain rules.

#include "configuration/configuration.h"

#include <string>
#include <vector>

namespace essai {

struct Moteur
{
    int numero = 0;       // as the window numbers them: 1 for M1
    std::string aiguille; // the turnout number typed in the window, maybe empty
    int adresse = 0;      // the motor's DCC address, as the window computes it
    bool dcc = true;      // false: worked by lever, no command reaches it
    friend bool operator==(const Moteur&, const Moteur&) = default;
};

// Every motor of the card, M1 first: motor i has the address adresse_base + i − 1.
std::vector<Moteur> moteursDeLaCarte(const configuration::Configuration& configuration);

} // namespace essai
