#pragma once

// A whole layout as one .kzrr file: every KZR-310 card of the layout with a name people use and
// the place where it lies, and the numbering of the layout's command station. UTF-8 JSON; each
// card is read as strictly as a .kzr file; writing is atomic.

#include "configuration/configuration.h"

#include <string>
#include <vector>

namespace reseau {

// How the layout's command station numbers the accessory addresses: RCN-213 as the address
// itself, Roco (and the stations that number as it does) four more.
enum class Numerotation { rcn213, roco };

struct CarteDuReseau
{
    std::string nom;         // « Gare nord »; unique in the layout
    std::string emplacement; // « sous la gare, côté fenêtre »
    configuration::Configuration configuration;
};

struct Reseau
{
    std::string nom;
    Numerotation numerotation = Numerotation::rcn213;
    std::vector<CarteDuReseau> cartes;
};

// The extension of a layout file, with its dot.
inline constexpr const char* extension = ".kzrr";

// "RCN-213" or "Roco", as the file names it.
std::string nomNumerotation(Numerotation numerotation);
// The number a person types on the layout's station to move the motor at that address.
int numeroSurLaCentrale(int adresse, Numerotation numerotation);

// The card with the values of its CVs ("CV1", "CV9", "CV35"...), as the window works them out.
configuration::Configuration avecSesCvs(configuration::Configuration configuration);

// The file's text; each card's CVs are written as the window works them out.
std::string texte(const Reseau& reseau);

// Reads a layout from a file's text. `fichier` names the file in the messages. Raises
// configuration::Refus naming the file, the card and the field that is wrong.
Reseau lu(const std::string& contenu, const std::string& fichier);

// Reads a layout file with the rules of a .kzr file (an ordinary file, at most
// configuration::tailleMaximale bytes). Raises configuration::Refus.
Reseau ouvre(const std::string& chemin);

// Writes the layout atomically. Raises configuration::Refus with the cause. Returns what
// configuration::ecritAtomiquement says beyond the save, or nothing.
std::string enregistre(const Reseau& reseau, const std::string& chemin);

// The card with that name, or nullptr.
const CarteDuReseau* carteNommee(const Reseau& reseau, const std::string& nom);

} // namespace reseau
