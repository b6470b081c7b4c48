#pragma once

// A whole layout as one .kzrr file: every KZR-310 card of the layout with a name people use and
// the place where it lies, and the numbering of the layout's command station. UTF-8 JSON; each
// card is read as strictly as a .kzr file; writing is atomic.

#include "configuration/configuration.h"
#include "essai/reseau.h"
#include "station/numerotation.h"

#include <map>

#include <string>
#include <vector>

namespace reseau {

// What was done with a card on the layout, kept in the layout's file so that the layout is a checklist:
// when the card was last written (and checked, as every write is) and on which station, and when each
// motor was last tried and what the person saw. Dates in ISO 8601, local time.
struct Suivi
{
    struct Essai
    {
        std::string le;
        essai::Constat vu = essai::Constat::commePrevu;
        friend bool operator==(const Essai&, const Essai&) = default;
    };
    std::string programmeeLe; // empty: not written since it was last changed
    std::string programmeeSur;
    std::map<int, Essai> essais; // by motor, 1 for M1
    bool vide() const { return programmeeLe.empty() && essais.empty(); }
    friend bool operator==(const Suivi&, const Suivi&) = default;
};

struct CarteDuReseau
{
    std::string nom;         // « Gare nord »; unique in the layout
    std::string emplacement; // « sous la gare, côté fenêtre »
    configuration::Configuration configuration;
    Suivi suivi;
};

struct Reseau
{
    std::string nom;
    // The layout's command station, as a URL (« z21://192.168.0.111:21105 »); empty while none was named.
    std::string centrale;
    // How that station numbers the accessory outputs: the numbers the plan and the window give to type.
    station::Numerotation numerotation = station::Numerotation::rcn213;
    std::vector<CarteDuReseau> cartes;
};

// The extension of a layout file, with its dot.
inline constexpr const char* extension = ".kzrr";

// « Z21 z21://192.168.0.111:21105, numérotation Roco (+4) », « centrale non choisie, numérotation RCN-213 »:
// what the plan's head and the window say of the layout's station.
std::string centraleEtNumerotation(const Reseau& reseau);

// « à programmer », « programmée le 1 janvier 2027, moteurs essayés 7/8, 1 à revoir »: the card's state as
// the window and the plan say it; « 7/8 » counts the DCC motors that moved as they should.
std::string etatDuSuivi(const CarteDuReseau& carte);
// « 1 janvier 2027 » for an ISO 8601 date; the text itself when it is none.
std::string dateDuSuivi(const std::string& iso);
// Now, as the file keeps a date.
std::string maintenant();
// « comme prévu », « à l’envers », « n’a pas bougé »: as the file keeps what was seen, and as the plan says it.
std::string nomDuConstat(essai::Constat constat);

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
