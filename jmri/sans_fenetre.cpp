/*
 * Runs one JMRI export without a window and turns its outcome into an exit code. The kind asked
 * for picks the branch: the definition reads no input file, the entries take a layout or a single
 * card wrapped as a layout of one, and the table demands a layout. A refusal raised in a branch
 * ends in one handler, which prints its reason and gives 2.
 */
#include "jmri/sans_fenetre.h"

#include "jmri/jmri.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace jmri {

namespace {

// The cards of a layout file, or the one card of a card file: a roster entry named by its roster name,
// a .kzr by its file name without extension. Raises configuration::Refus.
reseau::Reseau cartesDuFichier(const std::string& fichier)
{
    const std::filesystem::path chemin(fichier);
    if (chemin.extension() == reseau::extension)
        return reseau::ouvre(fichier);
    reseau::Reseau result;
    std::optional<std::string> nomJmri;
    configuration::Configuration carte = configuration::ouvre(fichier, &nomJmri);
    // A roster name that is absent or empty gives way to the file name: gare.kzr becomes the card
    // « gare ».
    result.cartes.push_back(
        {nomJmri && !nomJmri->empty() ? *nomJmri : chemin.stem().string(), {}, std::move(carte), {}});
    return result;
}

} // namespace

int ecritSansFenetre(Fichier quoi, const std::string& fichier, const std::string& sortie, std::FILE* ecrits,
                     std::FILE* erreurs)
{
    using configuration::guillemets;
    using configuration::nomAffiche;
    try {
        if (quoi == Fichier::definition) {
            ecritLaDefinition(sortie);
            std::fprintf(erreurs, "Définition DecoderPro de la KZR-310 écrite dans %s.\n",
                         guillemets(nomAffiche(sortie)).c_str());
        } else if (quoi == Fichier::entrees) {
            const std::vector<std::string> ecrites = ecritLesEntrees(cartesDuFichier(fichier), sortie);
            for (const std::string& ecrite : ecrites)
                std::fprintf(ecrits, "%s\n", nomAffiche(ecrite).c_str());
            // The plural starts at two, as French has it: 0 and 1 both give « entrée ».
            std::fprintf(erreurs, "%zu entrée%s du roster JMRI écrite%s dans %s.\n", ecrites.size(),
                         ecrites.size() > 1 ? "s" : "", ecrites.size() > 1 ? "s" : "",
                         guillemets(nomAffiche(sortie)).c_str());
        } else {
            // Tested on the extension alone, before the file is opened.
            if (std::filesystem::path(fichier).extension() != reseau::extension)
                throw configuration::Refus(
                    "La table des aiguilles n’a pas été écrite : " + guillemets(nomAffiche(fichier)) +
                    " n’est pas un réseau .kzrr, dont la centrale donne les numéros.");
            ecritLaTable(reseau::ouvre(fichier), sortie);
            std::fprintf(erreurs, "Table des aiguilles PanelPro écrite dans %s.\n",
                         guillemets(nomAffiche(sortie)).c_str());
        }
        return 0;
    } catch (const configuration::Refus& refus) {
        // Other kinds of exception are not caught here and go on to the caller.
        std::fprintf(erreurs, "KZRcalcul : %s\n", refus.what());
        return 2;
    }
}

} // namespace jmri
