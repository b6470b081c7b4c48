#pragma once

// A card's configuration as a .kzr file: what the window shows for one KZR-310 card, kept as a
// UTF-8 JSON text. Reading is strict and says which field is wrong; writing is atomic.

#include "configuration/fichier.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace configuration {

enum class Carte { kzr300, kzr300_8 };
enum class Itineraire { droite, gauche };

// "KZR-300" or "KZR-300-8", as the file names the card.
std::string nomCarte(Carte carte);
// 12 motors on the KZR-300, 8 on the KZR-300-8 and the KZR-300-ECO.
int nombreDeMoteurs(Carte carte);
// The highest base address: the last motor of the card stays within address 1023.
int adresseMaximale(Carte carte);

struct Moteur
{
    std::string aiguille;
    bool dcc = true;
    // A motor worked by lever has neither inversion nor route: both stay at their defaults.
    bool inversion = false;
    Itineraire itineraire = Itineraire::droite;
    friend bool operator==(const Moteur&, const Moteur&) = default;
};

struct Configuration
{
    Carte carte = Carte::kzr300_8;
    std::string numero_carte;
    int adresse_base = 1;
    std::vector<Moteur> moteurs; // M1 first; as many as the card has
    // The CV values the window shows, by name ("CV1", "CV35"...), written for people and other
    // tools; never read back: the window computes its own.
    std::vector<std::pair<std::string, std::int64_t>> cv;
    friend bool operator==(const Configuration&, const Configuration&) = default;
};

// The extension of a configuration file, with its dot.
inline constexpr const char* extension = ".kzr";
// A larger file is no configuration: it is refused before it is read.
inline constexpr std::size_t tailleMaximale = 1024 * 1024;
// The version of the format this program writes, and the newest it reads.
inline constexpr int versionDuFormat = 1;
// The most characters (UTF-16 units, as Qt counts them) a text box of the window holds: a longer
// turnout or card number would be cut there without a word, so the file is refused instead.
inline constexpr int longueurMaximaleTexte = 32767;

// The file's text, in the order a person reads it.
std::string texte(const Configuration& configuration);

// Reads a configuration from a file's text: a .kzr, or a card's JMRI roster entry (configuration/roster.h). `fichier`
// names the file in the messages. Raises Refus naming the field that is missing, of the wrong type or out of its range.
// The message says what was not opened and why; the window adds that it did not change, the command line that the card
// was not written.
Configuration lue(const std::string& contenu, const std::string& fichier);

// Reads a configuration file: the file must exist, be a regular file, readable, hold at most
// tailleMaximale bytes and a valid configuration. Raises Refus. `nomJmri`, when given, gets the card's
// roster name when the file was a JMRI roster entry rather than a .kzr, and nothing otherwise.
Configuration ouvre(const std::string& chemin, std::optional<std::string>* nomJmri = nullptr);

// Writes the configuration to its file atomically: the file holds either its former content or
// the whole new one. Raises Refus with the cause (permission, disk full, folder gone...). Returns what
// ecritAtomiquement says beyond the save (other names of the file), or nothing.
std::string enregistre(const Configuration& configuration, const std::string& chemin);

} // namespace configuration
