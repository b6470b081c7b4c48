#pragma once

// A card's configuration as the CVs a command station writes into it, and back: what a card holds,
// read from it, as a configuration the window can show.

#include "configuration/configuration.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace configuration {

// The CVs the card holds, in the window's order: CV1, CV9, then CV35 to CV40 (CV36, CV38 and CV40
// only on the 12-motor KZR-300).
std::vector<int> cvsDeLaCarte(Carte carte);

// The values of those CVs for a configuration, as the window works them out: CV1 and CV9 the base
// address (CV9 × 256 + CV1), then one bit per motor for validation, inversion and the route that
// starts on « Gauche ».
std::vector<std::pair<int, int>> valeursDesCvs(const Configuration& configuration);

// A card whose CVs all read 0: new, or reset to zero. It holds no configuration yet.
bool carteVierge(Carte carte, const std::map<int, int>& valeurs);

// The configuration a card holds, from the values read. Raises Refus, in French,
// naming each value the chosen card cannot hold, or saying that it is blank: an address outside its range, a bit beyond
// its motors, an inversion or a route on a motor worked by lever.
Configuration configurationLue(Carte carte, const std::map<int, int>& valeurs);

} // namespace configuration
