#pragma once

// What the fuzz targets of a card's files (a .kzr, a JMRI roster entry) require of whatever the reader
// gives: a refusal in a sentence that names the file, or a configuration the window can show as it
// is: the card's number of motors, a base address of the card, texts a box holds whole, a motor by
// lever with neither inversion nor route.

#include "configuration/configuration.h"
#include "configuration/fichier.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Aborts, naming the file kind and what went wrong, when the condition does not hold.
inline void require(const char* kind, bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", kind, what);
        std::abort();
    }
}

inline bool tientDansUneCase(const std::string& texte)
{
    return QString::fromStdString(texte).size() <= configuration::longueurMaximaleTexte;
}

inline void exigeRefusNommant(const char* kind, const configuration::Refus& refus, const std::string& fichier)
{
    const std::string debut = "La configuration « " + fichier + " » n’a pas été ouverte : ";
    require(kind, std::string(refus.what()).starts_with(debut), "a refusal that does not name the file");
}

inline void exigeCarteMontrable(const char* kind, const configuration::Configuration& lue)
{
    using namespace configuration;
    require(kind, static_cast<int>(lue.moteurs.size()) == nombreDeMoteurs(lue.carte),
            "not the card's number of motors");
    require(kind, lue.adresse_base >= 1 && lue.adresse_base <= adresseMaximale(lue.carte),
            "a base address off the card");
    require(kind, tientDansUneCase(lue.numero_carte), "a card number longer than its box");
    for (const Moteur& moteur : lue.moteurs) {
        require(kind, tientDansUneCase(moteur.aiguille), "a turnout number longer than its box");
        require(kind, moteur.dcc || (!moteur.inversion && moteur.itineraire == Itineraire::droite),
                "a motor by lever with an inversion or a route");
    }
}

} // namespace
