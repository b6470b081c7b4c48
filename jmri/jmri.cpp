#include "jmri/jmri.h"

#include "configuration/roster.h"

#include <QFile>

#include <filesystem>
#include <map>
#include <set>

namespace jmri {

using configuration::guillemets;
using configuration::nomAffiche;
using configuration::Refus;

std::string definition()
{
    QFile fichier(QStringLiteral(":/kzrcalcul/jmri/KZR-310.xml"));
    if (!fichier.open(QIODevice::ReadOnly))
        throw Refus("La définition DecoderPro de la KZR-310 manque au programme : réinstallez KZRcalcul.");
    return fichier.readAll().toStdString();
}

Connexion connexionDeLaCentrale(const std::string& schema)
{
    // The prefixes are those of JMRI's connections as they come (Z21SystemConnectionMemo: « Z »,
    // DCCppSystemConnectionMemo: « D », XNetSystemConnectionMemo: « X »), followed by the turnout type
    // letter « T »; the classes are the turnout managers' XML classes that PanelPro loads them with
    // (the Z21's turnouts go through its XpressNet tunnel, Z21XNetTurnoutManager).
    struct Ligne
    {
        const char* schema;
        const char* prefixe;
        const char* classe;
    };
    static constexpr Ligne connexions[] = {
        {"dcc-ex", "DT", "jmri.jmrix.dccpp.configurexml.DCCppTurnoutManagerXml"},
        {"z21", "ZT", "jmri.jmrix.roco.z21.configurexml.Z21XNetTurnoutManagerXml"},
        {"xpressnet", "XT", "jmri.jmrix.lenz.configurexml.XNetTurnoutManagerXml"},
    };
    for (const Ligne& ligne : connexions) {
        if (schema == ligne.schema)
            return {ligne.prefixe, ligne.classe};
    }
    throw Refus("La table des aiguilles n’a pas été écrite : centrale " + guillemets(nomAffiche(schema)) +
                " inconnue (dcc-ex, z21 ou xpressnet).");
}

Connexion connexionDuReseau(const reseau::Reseau& reseau)
{
    // The station the layout names, by its URL's scheme; a layout that names none is taken to be driven,
    // as it numbers its accessories, by a Z21 (Roco's numbering) or a DCC-EX station (RCN-213).
    if (!reseau.centrale.empty())
        return connexionDeLaCentrale(reseau.centrale.substr(0, reseau.centrale.find(':')));
    return connexionDeLaCentrale(reseau.numerotation == station::Numerotation::roco ? "z21" : "dcc-ex");
}

std::string nomDeLAiguille(const reseau::CarteDuReseau& carte, int moteur)
{
    const std::string& aiguille = carte.configuration.moteurs.at(static_cast<std::size_t>(moteur - 1)).aiguille;
    const std::string ou = carte.nom + ", M" + std::to_string(moteur);
    return aiguille.empty() ? ou : "Aiguille " + aiguille + " (" + ou + ")";
}

std::string tableDesAiguilles(const reseau::Reseau& reseau)
{
    const Connexion connexion = connexionDuReseau(reseau);
    // JMRI 5.9.8's own header of a panel file; PanelPro adds what the file holds to what it has.
    std::string result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<?xml-stylesheet href=\"/xml/XSLT/panelfile-5-5-5.xsl\" type=\"text/xsl\"?>\n"
                         "<layout-config xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xsi:noNamespaceSchemaLocation=\"http://jmri.org/xml/schema/layout-5-5-5.xsd\">\n"
                         "  <jmriversion>\n    <major>5</major>\n    <minor>9</minor>\n    <test>8</test>\n"
                         "    <modifier />\n  </jmriversion>\n";
    result += "  <turnouts class=\"" + connexion.classe + "\">\n";
    result += "    <defaultclosedspeed>Normal</defaultclosedspeed>\n"
              "    <defaultthrownspeed>Restricted</defaultthrownspeed>\n";
    std::map<int, std::string> parNumero;
    for (const reseau::CarteDuReseau& carte : reseau.cartes) {
        const configuration::Configuration& configuration = carte.configuration;
        for (std::size_t i = 0; i < configuration.moteurs.size(); ++i) {
            const configuration::Moteur& moteur = configuration.moteurs[i];
            if (!moteur.dcc)
                continue;
            const int numero = static_cast<int>(i) + 1;
            const int adresse = configuration.adresse_base + numero - 1;
            const int surLaCentrale = station::numeroATaper(adresse, reseau.numerotation);
            const std::string ou = guillemets(nomAffiche(carte.nom)) + " M" + std::to_string(numero);
            const auto [deja, nouveau] = parNumero.emplace(surLaCentrale, ou);
            if (!nouveau)
                throw Refus("La table des aiguilles n’a pas été écrite : l’adresse " + std::to_string(adresse) +
                            " sert à " + deja->second + " et à " + ou +
                            ", et JMRI n’a qu’une aiguille par adresse. Corrigez ce conflit d’adresses.");
            // JMRI's « inverted » turnout sends the other command for each state, as the card does for
            // an inverted motor: the panel then shows the position the motor really takes.
            result += std::string("    <turnout feedback=\"DIRECT\" inverted=\"") +
                      (moteur.inversion ? "true" : "false") + "\" automate=\"Default\">\n";
            result += "      <systemName>" + connexion.prefixe + std::to_string(surLaCentrale) + "</systemName>\n";
            std::string nom;
            try {
                nom = configuration::texteXml(nomDeLAiguille(carte, numero), "le nom de l’aiguille");
            } catch (const Refus& refus) {
                throw Refus("La table des aiguilles n’a pas été écrite : " + std::string(refus.what()) + ".");
            }
            result += "      <userName>" + nom + "</userName>\n";
            result += "    </turnout>\n";
        }
    }
    result += "  </turnouts>\n</layout-config>\n";
    return result;
}

void ecritLaDefinition(const std::string& chemin)
{
    configuration::ecritAtomiquement(chemin, definition(), "La définition DecoderPro");
}

void ecritLaTable(const reseau::Reseau& reseau, const std::string& chemin)
{
    configuration::ecritAtomiquement(chemin, tableDesAiguilles(reseau), "La table des aiguilles");
}

std::vector<std::string> ecritLesEntrees(const reseau::Reseau& reseau, const std::string& dossier)
{
    std::error_code erreur;
    if (!std::filesystem::is_directory(dossier, erreur))
        throw Refus("Aucune entrée JMRI n’a été écrite : le dossier " + guillemets(nomAffiche(dossier)) +
                    " n’existe pas.");
    if (reseau.cartes.empty())
        throw Refus("Aucune entrée JMRI n’a été écrite : le réseau n’a aucune carte.");
    std::vector<std::pair<std::string, std::string>> entrees;
    std::set<std::string> noms;
    for (const reseau::CarteDuReseau& carte : reseau.cartes) {
        std::string entree;
        try {
            entree = configuration::entreeJmri(carte.configuration, carte.nom, carte.emplacement);
        } catch (const Refus& refus) {
            throw Refus("Aucune entrée JMRI n’a été écrite : " + std::string(refus.what()) + ".");
        }
        // Two names that JMRI writes alike (« Gare é », « Gare è ») get files of their own.
        std::string fichier = configuration::fichierJmri(carte.nom);
        for (int rang = 2; !noms.insert(fichier).second; ++rang)
            fichier = configuration::fichierJmri(carte.nom + "-" + std::to_string(rang));
        entrees.emplace_back((std::filesystem::path(dossier) / fichier).string(), std::move(entree));
    }
    // Every file checked before the first is written: a folder or a read-only file in the way of one
    // entry leaves the folder as it was.
    for (const auto& [chemin, entree] : entrees)
        configuration::verifieDestination(chemin, "L’entrée JMRI");
    std::vector<std::string> ecrits;
    for (const auto& [chemin, entree] : entrees) {
        try {
            configuration::ecritAtomiquement(chemin, entree, "L’entrée JMRI");
        } catch (const Refus& refus) {
            std::string faits;
            for (const std::string& fait : ecrits)
                faits += " " + guillemets(nomAffiche(std::filesystem::path(fait).filename().string()));
            if (ecrits.empty())
                throw;
            std::string texte = refus.what();
            const std::string aucun = " Aucun fichier n’a été modifié.";
            if (texte.ends_with(aucun))
                texte.erase(texte.size() - aucun.size());
            throw Refus(texte + " Ces entrées-ci avaient déjà été écrites :" + faits + ".");
        }
        ecrits.push_back(chemin);
    }
    return ecrits;
}

} // namespace jmri
