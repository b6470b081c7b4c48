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

int numeroATaper(int adresse, Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? adresse + 4 : adresse;
}

Numerotation numerotationParDefaut(station::Protocol protocole)
{
    return protocole == station::Protocol::Z21 ? Numerotation::roco : Numerotation::standard;
}

QString nomNumerotation(Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? QStringLiteral("Roco (Z21, multiMAUS\u00A0: +4)")
                                              : QStringLiteral("Standard (RCN-213\u00A0: DCC-EX, ESU, Uhlenbrock…)");
}

QString cleNumerotation(Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? QStringLiteral("roco") : QStringLiteral("standard");
}

std::optional<Numerotation> numerotationDeCle(const QString& cle)
{
    if (cle == QLatin1String("roco"))
        return Numerotation::roco;
    if (cle == QLatin1String("standard"))
        return Numerotation::standard;
    return std::nullopt;
}

} // namespace essai
