#pragma once

// What goes wrong between the cards of a layout: two cards whose motor addresses overlap (one
// command would move two turnouts), and two motors given the same turnout number. Neither stops
// the layout from being saved: the user may be in the middle of moving a card.

#include "reseau/reseau.h"

#include <optional>
#include <string>
#include <vector>

namespace reseau {

// The addresses of a card's motors: from its base address to base address + motors − 1.
struct Plage
{
    int premiere = 0;
    int derniere = 0;
    friend bool operator==(const Plage&, const Plage&) = default;
};
Plage plage(const configuration::Configuration& configuration);

struct Conflit
{
    enum class Genre { adresses, aiguille };
    Genre genre = Genre::adresses;
    // The cards concerned, by their place in the layout: two for addresses, two or more for a
    // turnout number.
    std::vector<std::size_t> cartes;
    Plage communes;       // the shared addresses
    std::string aiguille; // the shared turnout number
    // In French, naming the cards and what they share: « Gare nord (300–311) et Dépôt (308–315) :
    // adresses 308 à 311 ».
    std::string texte;
};

// Every clash of the layout: the address clashes in the order of the cards' first address, then
// the turnout numbers given twice, in the order of the numbers.
std::vector<Conflit> conflits(const Reseau& reseau);

// The lowest base address where a card of that type overlaps no card of the layout (leaving out
// the card at `sauf`, the one being moved), or nothing when no such place is left.
std::optional<int> adresseLibre(const Reseau& reseau, configuration::Carte carte,
                                std::optional<std::size_t> sauf = std::nullopt);

// The places of the cards sorted by their first address, then by name.
std::vector<std::size_t> ordreDesAdresses(const Reseau& reseau);

} // namespace reseau
