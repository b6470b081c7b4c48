// Fuzz target: any bytes as a layout file (.kzrr), whose cards are read by the same code as a .kzr
// file. Either the file is refused with a message that names it, or what was read is a layout the
// program can hold (each card with exactly its motors, its base address within its card's range,
// a name of its own), its clashes and free addresses can be worked out, and written again it
// reads back the same.

#include "reseau/conflits.h"
#include "reseau/reseau.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void verifie(bool condition)
{
    if (!condition)
        std::abort();
}

bool memeReseau(const reseau::Reseau& a, const reseau::Reseau& b)
{
    if (a.nom != b.nom || a.numerotation != b.numerotation || a.cartes.size() != b.cartes.size())
        return false;
    for (std::size_t i = 0; i < a.cartes.size(); ++i) {
        const auto& une = a.cartes[i];
        const auto& autre = b.cartes[i];
        if (une.nom != autre.nom || une.emplacement != autre.emplacement ||
            une.configuration.carte != autre.configuration.carte ||
            une.configuration.numero_carte != autre.configuration.numero_carte ||
            une.configuration.adresse_base != autre.configuration.adresse_base ||
            une.configuration.moteurs != autre.configuration.moteurs)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string contenu(reinterpret_cast<const char*>(data), size);
    reseau::Reseau lu;
    try {
        lu = reseau::lu(contenu, "essai.kzrr");
    } catch (const configuration::Refus& refus) {
        verifie(std::string_view(refus.what()).starts_with("Le réseau « essai.kzrr » n’a pas été ouvert : "));
        return 0;
    }
    std::set<std::string> noms;
    for (const reseau::CarteDuReseau& carte : lu.cartes) {
        const configuration::Configuration& c = carte.configuration;
        verifie(!carte.nom.empty() && noms.insert(carte.nom).second);
        verifie(static_cast<int>(c.moteurs.size()) == configuration::nombreDeMoteurs(c.carte));
        verifie(c.adresse_base >= 1 && c.adresse_base <= configuration::adresseMaximale(c.carte));
    }
    for (const reseau::Conflit& conflit : reseau::conflits(lu)) {
        // A turnout number given twice may be given twice on one card.
        verifie(!conflit.cartes.empty() && !conflit.texte.empty());
        verifie(conflit.texte.find_first_of("\n\r\x1b") == std::string::npos);
        if (conflit.genre == reseau::Conflit::Genre::adresses) {
            verifie(conflit.cartes.size() >= 2 && conflit.communes.premiere <= conflit.communes.derniere);
            // Every motor named lies in the shared run, on a card of the clash.
            for (const reseau::MoteurDuReseau& moteur : conflit.moteurs) {
                const int adresse = lu.cartes.at(moteur.carte).configuration.adresse_base + moteur.moteur;
                verifie(adresse >= conflit.communes.premiere && adresse <= conflit.communes.derniere);
                verifie(std::find(conflit.cartes.begin(), conflit.cartes.end(), moteur.carte) != conflit.cartes.end());
            }
        } else {
            verifie(conflit.moteurs.size() >= 2);
        }
    }
    for (const configuration::Carte type : {configuration::Carte::kzr300, configuration::Carte::kzr300_8}) {
        if (const auto libre = reseau::adresseLibre(lu, type))
            verifie(*libre >= 1 && *libre <= configuration::adresseMaximale(type));
    }
    verifie(memeReseau(reseau::lu(reseau::texte(lu), "essai.kzrr"), lu));
    return 0;
}
