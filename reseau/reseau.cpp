#include "reseau/reseau.h"

#include "configuration/cvs.h"
#include "configuration/lecture.h"

#include <QJsonArray>

#include <map>

namespace reseau {

using configuration::guillemets;
using configuration::nomAffiche;

namespace {

const char* const format = "KZRcalcul-reseau";

std::string debutDuRefus(const std::string& fichier)
{
    return "Le réseau " + guillemets(nomAffiche(fichier)) + " n’a pas été ouvert : ";
}

const std::string finDuRefus = ". Rien n’a été modifié.";

} // namespace

configuration::Configuration avecSesCvs(configuration::Configuration configuration)
{
    configuration.cv.clear();
    for (const auto& [cv, valeur] : configuration::valeursDesCvs(configuration))
        configuration.cv.emplace_back("CV" + std::to_string(cv), valeur);
    return configuration;
}

std::string nomNumerotation(Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? "Roco" : "RCN-213";
}

int numeroSurLaCentrale(int adresse, Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? adresse + 4 : adresse;
}

std::string texte(const Reseau& reseau)
{
    using configuration::chaineJson;
    std::string result = "{\n";
    result += "  \"format\": " + chaineJson(format) + ",\n";
    result += "  \"version\": " + std::to_string(configuration::versionDuFormat) + ",\n";
    result += "  \"nom\": " + chaineJson(reseau.nom) + ",\n";
    result += "  \"numerotation\": " + chaineJson(nomNumerotation(reseau.numerotation)) + ",\n";
    result += "  \"cartes\": [";
    for (std::size_t i = 0; i < reseau.cartes.size(); ++i) {
        const CarteDuReseau& carte = reseau.cartes[i];
        // The CVs are kept for people and other tools, never read back.
        const configuration::Configuration ecrite = avecSesCvs(carte.configuration);
        result += i == 0 ? "\n" : ",\n";
        result += "    {\n";
        result += "      \"nom\": " + chaineJson(carte.nom) + ",\n";
        result += "      \"emplacement\": " + chaineJson(carte.emplacement) + ",\n";
        result += configuration::champsJson(ecrite, "      ");
        result += "    }";
    }
    result += reseau.cartes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return result;
}

Reseau lu(const std::string& contenu, const std::string& fichier)
{
    const configuration::Lecteur lecteur(debutDuRefus(fichier), finDuRefus);
    const QJsonObject racine = configuration::racine(lecteur, contenu, format, "un réseau KZRcalcul");
    Reseau reseau;
    reseau.nom = lecteur.chaine(racine, "nom");
    const std::string numerotation = lecteur.chaine(racine, "numerotation");
    if (numerotation == "Roco")
        reseau.numerotation = Numerotation::roco;
    else if (numerotation != "RCN-213")
        lecteur.refuse("le champ « numerotation » vaut " + guillemets(nomAffiche(numerotation)) +
                       ", attendu « RCN-213 » ou « Roco »");
    const QJsonValue cartes = lecteur.champ(racine, "cartes", {});
    if (!cartes.isArray())
        lecteur.refuse("le champ « cartes » doit être une liste");

    // Where each name was first met, to name both cards of a name given twice.
    std::map<std::string, int> places;
    int place = 0;
    for (const QJsonValue& entree : cartes.toArray()) {
        ++place;
        const std::string numero = "la carte n° " + std::to_string(place) + " de la liste";
        if (!entree.isObject())
            lecteur.refuse(numero + " doit être un objet JSON");
        const QJsonObject objet = entree.toObject();
        const configuration::Lecteur parPlace(debutDuRefus(fichier) + numero + " : ", finDuRefus);
        CarteDuReseau carte;
        carte.nom = parPlace.chaine(objet, "nom");
        if (carte.nom.empty())
            parPlace.refuse("le champ « nom » est vide ; chaque carte a un nom");
        if (const auto [premiere, nouveau] = places.emplace(carte.nom, place); !nouveau)
            lecteur.refuse("les cartes n° " + std::to_string(premiere->second) + " et " + std::to_string(place) +
                           " s’appellent toutes deux " + guillemets(nomAffiche(carte.nom)) +
                           " ; chaque carte du réseau a son propre nom");
        const configuration::Lecteur parNom(
            debutDuRefus(fichier) + "la carte " + guillemets(nomAffiche(carte.nom)) + " : ", finDuRefus);
        carte.emplacement = parNom.chaine(objet, "emplacement");
        carte.configuration = configuration::champsDeLaCarte(parNom, objet);
        reseau.cartes.push_back(std::move(carte));
    }
    return reseau;
}

Reseau ouvre(const std::string& chemin)
{
    const configuration::Lecteur lecteur(debutDuRefus(chemin), finDuRefus);
    return lu(configuration::contenuDuFichier(lecteur, chemin), chemin);
}

std::string enregistre(const Reseau& reseau, const std::string& chemin)
{
    return configuration::ecritAtomiquement(chemin, texte(reseau), "La configuration du réseau");
}

const CarteDuReseau* carteNommee(const Reseau& reseau, const std::string& nom)
{
    for (const CarteDuReseau& carte : reseau.cartes) {
        if (carte.nom == nom)
            return &carte;
    }
    return nullptr;
}

} // namespace reseau
