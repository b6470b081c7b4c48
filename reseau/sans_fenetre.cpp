#include "reseau/sans_fenetre.h"

#include "reseau/conflits.h"
#include "reseau/plan.h"
#include "toolkit/printing.h"

#include <algorithm>
#include <filesystem>

namespace reseau {

namespace {

bool finitPar(const std::string& texte, const std::string& fin)
{
    return texte.size() >= fin.size() && texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

// « 2 cartes, 16 moteurs »: what was checked or drawn.
std::string cartesEtMoteurs(const Reseau& reseau)
{
    std::size_t moteurs = 0;
    for (const CarteDuReseau& carte : reseau.cartes)
        moteurs += carte.configuration.moteurs.size();
    const std::size_t cartes = reseau.cartes.size();
    return std::to_string(cartes) + " carte" + (cartes > 1 ? "s" : "") + ", " + std::to_string(moteurs) + " moteur" +
           (moteurs > 1 ? "s" : "");
}

} // namespace

Reseau reseauDesFichiers(const std::vector<std::string>& fichiers)
{
    Reseau result;
    for (const std::string& fichier : fichiers) {
        if (finitPar(fichier, extension)) {
            Reseau lu = ouvre(fichier);
            if (fichiers.size() == 1)
                return lu;
            std::move(lu.cartes.begin(), lu.cartes.end(), std::back_inserter(result.cartes));
            continue;
        }
        CarteDuReseau carte;
        carte.nom = std::filesystem::path(fichier).filename().string();
        carte.configuration = configuration::ouvre(fichier);
        result.cartes.push_back(std::move(carte));
    }
    return result;
}

int verifie(const std::vector<std::string>& fichiers, std::FILE* sortie, std::FILE* erreurs)
{
    Reseau reseau;
    try {
        reseau = reseauDesFichiers(fichiers);
    } catch (const configuration::Refus& refus) {
        std::fprintf(erreurs, "KZRcalcul : %s\n", refus.what());
        return 2;
    }
    std::size_t adresses = 0;
    std::size_t aiguilles = 0;
    const std::vector<Conflit> tous = conflits(reseau);
    for (const Conflit& conflit : tous) {
        const bool adresse = conflit.genre == Conflit::Genre::adresses;
        (adresse ? adresses : aiguilles) += 1;
        // The first clashes in full; the count below says how many there are in all.
        if (adresses + aiguilles <= conflitsMontres)
            std::fprintf(sortie, "%s%s\n", adresse ? "" : "Attention : ", conflit.texte.c_str());
    }
    if (tous.size() > conflitsMontres)
        std::fprintf(sortie, "%s\n", autresConflits(tous.size() - conflitsMontres).c_str());
    std::fprintf(erreurs, "Réseau vérifié (%s) : %s\n", cartesEtMoteurs(reseau).c_str(),
                 adresses == 0 && aiguilles == 0
                     ? "aucun conflit."
                     : (std::to_string(adresses) + " conflit" + (adresses > 1 ? "s" : "") + " d’adresses, " +
                        std::to_string(aiguilles) + " numéro" + (aiguilles > 1 ? "s" : "") + " d’aiguille en double.")
                           .c_str());
    return adresses == 0 ? 0 : 1;
}

int ecritLePlan(const std::string& fichier, const std::string& pdf, std::FILE* erreurs)
{
    try {
        const Reseau reseau = ouvre(fichier);
        const Plan plan(reseau, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));
        toolkit::PdfDocument document;
        plan.imprime(document);
        const std::string remarque =
            configuration::ecritAtomiquement(pdf, document.content(), "La version PDF du plan");
        std::fprintf(erreurs, "Plan du réseau (%s) enregistré en PDF dans %s.%s\n", cartesEtMoteurs(reseau).c_str(),
                     configuration::nomAffiche(pdf).c_str(), remarque.empty() ? "" : (" " + remarque).c_str());
        return 0;
    } catch (const std::exception& echec) {
        std::fprintf(erreurs, "KZRcalcul : %s\n", echec.what());
        return 2;
    }
}

} // namespace reseau
