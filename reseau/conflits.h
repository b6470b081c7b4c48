#pragma once

// What goes wrong between the cards of a layout: cards whose motor addresses overlap (one command
// would move several turnouts), and motors given the same turnout number. Neither stops the layout
// from being saved: the user may be in the middle of moving a card.
//
// However many cards clash, the clashes stay few: one per run of addresses that more than one card
// claims, one per turnout number given more than once. A layout of thousands of cards on one address
// has one clash naming them all, not one per pair.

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

// A motor of the layout: the card by its place in the layout, the motor from 0 (M1).
struct MoteurDuReseau
{
    std::size_t carte = 0;
    int moteur = 0;
    friend bool operator==(const MoteurDuReseau&, const MoteurDuReseau&) = default;
};

struct Conflit
{
    enum class Genre { adresses, aiguille };
    Genre genre = Genre::adresses;
    // The cards concerned, by their place in the layout, in the order of their first address: two
    // or more for addresses, one or more for a turnout number (given twice on one card).
    std::vector<std::size_t> cartes;
    // The motors concerned, card by card in the same order: for addresses, each motor whose address
    // lies in `communes`; for a turnout number, each motor that carries it.
    std::vector<MoteurDuReseau> moteurs;
    Plage communes;       // addresses: the run of addresses claimed by more than one card
    std::string aiguille; // turnout number: the number given more than once
    // In French, naming the cards and what they share: « Gare nord (300–311) et Dépôt (308–315) :
    // adresses 308 à 311 ». Names are shown escaped (configuration::nomAffiche); past a few cards
    // or motors the rest is counted, not named.
    std::string texte;
};

// Every clash of the layout: the address clashes in the order of their addresses, then the turnout
// numbers given more than once, in the order of the numbers. In time n log n of the cards.
std::vector<Conflit> conflits(const Reseau& reseau);

// For each card by its place in the layout, the clashes (by their place in `tous`) that concern it.
std::vector<std::vector<std::size_t>> conflitsParCarte(const Reseau& reseau, const std::vector<Conflit>& tous);

// How many clashes a list shows (the terminal, the plan, the window) before the line that counts the rest.
inline constexpr std::size_t conflitsMontres = 100;
// That line: « … et 2 900 autres conflits ».
std::string autresConflits(std::size_t restants);

// The lowest base address where a card of that type overlaps no card of the layout (leaving out
// the card at `sauf`, the one being moved), or nothing when no such place is left.
std::optional<int> adresseLibre(const Reseau& reseau, configuration::Carte carte,
                                std::optional<std::size_t> sauf = std::nullopt);

// The places of the cards sorted by their first address, then by name.
std::vector<std::size_t> ordreDesAdresses(const Reseau& reseau);

} // namespace reseau
