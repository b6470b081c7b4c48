#include "essai/moteurs.h"

namespace essai {

std::vector<Moteur> moteursDeLaCarte(const configuration::Configuration& configuration)
{
    std::vector<Moteur> moteurs;
    const int nombre = configuration::nombreDeMoteurs(configuration.carte);
    for (int numero = 1; numero <= nombre && numero <= static_cast<int>(configuration.moteurs.size()); ++numero) {
        const configuration::Moteur& moteur = configuration.moteurs[static_cast<std::size_t>(numero - 1)];
        moteurs.push_back({numero, moteur.aiguille, configuration.adresse_base + numero - 1, moteur.dcc});
    }
    return moteurs;
}

} // namespace essai
