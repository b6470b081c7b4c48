#include "reseau/reseau.h"

#include "configuration/cvs.h"
#include "configuration/fichier.h"
#include "configuration/lecture.h"

#include "toolkit/printing.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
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

std::string centraleEtNumerotation(const Reseau& reseau)
{
    const std::optional<station::Protocol> protocole = station::protocolOfUrl(reseau.centrale);
    const std::string centrale = protocole ? "centrale " + std::string(station::kindOf(*protocole).nom) + " " +
                                                 configuration::nomAffiche(reseau.centrale)
                                           : std::string("centrale non choisie");
    return centrale + ", numérotation " + station::nomNumerotation(reseau.numerotation) +
           (reseau.numerotation == station::Numerotation::roco ? " (+4)" : "");
}

std::string nomDuConstat(essai::Constat constat)
{
    switch (constat) {
    case essai::Constat::commePrevu:
        return "comme prévu";
    case essai::Constat::aLEnvers:
        return "à l’envers";
    case essai::Constat::pasBouge:
        break;
    }
    return "n’a pas bougé";
}

std::string maintenant()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
}

std::string dateDuSuivi(const std::string& iso)
{
    const QDate date = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate).date();
    if (!date.isValid())
        return iso;
    return toolkit::formatDateTime("d mmmm yyyy", {date.year(), date.month(), date.day()});
}

std::string etatDuSuivi(const CarteDuReseau& carte)
{
    const Suivi& suivi = carte.suivi;
    std::string result =
        suivi.programmeeLe.empty() ? "à programmer" : "programmée le " + dateDuSuivi(suivi.programmeeLe);
    const auto& moteurs = carte.configuration.moteurs;
    const int dcc = static_cast<int>(
        std::count_if(moteurs.begin(), moteurs.end(), [](const configuration::Moteur& m) { return m.dcc; }));
    int bons = 0;
    int aRevoir = 0;
    for (const auto& [moteur, essai] : suivi.essais)
        (essai.vu == essai::Constat::commePrevu ? bons : aRevoir) += 1;
    if (!suivi.essais.empty())
        result += ", moteurs essayés " + std::to_string(bons) + "/" + std::to_string(dcc);
    if (aRevoir > 0)
        result += ", " + std::to_string(aRevoir) + " à revoir";
    return result;
}

namespace {

// The card's part of the checklist, as a line of its object; nothing when nothing was done with it yet.
std::string suiviJson(const Suivi& suivi, const std::string& marge)
{
    using configuration::chaineJson;
    if (suivi.vide())
        return {};
    std::vector<std::string> parties;
    if (!suivi.programmeeLe.empty())
        parties.push_back("\"programmee\": {\"le\": " + chaineJson(suivi.programmeeLe) +
                          ", \"centrale\": " + chaineJson(suivi.programmeeSur) + "}");
    if (!suivi.essais.empty()) {
        std::string essais = "\"moteurs\": [";
        for (const auto& [moteur, essai] : suivi.essais) {
            if (essais.back() != '[')
                essais += ", ";
            essais += "{\"moteur\": " + std::to_string(moteur) + ", \"le\": " + chaineJson(essai.le) +
                      ", \"vu\": " + chaineJson(nomDuConstat(essai.vu)) + "}";
        }
        parties.push_back(essais + "]");
    }
    std::string result = marge + "\"suivi\": {";
    for (std::size_t i = 0; i < parties.size(); ++i)
        result += (i == 0 ? "" : ", ") + parties[i];
    return result + "},\n";
}

// The keys an object of the checklist may hold: any other is refused, as the file may come from a newer
// program that means something by it.
void seulementLesChamps(const configuration::Lecteur& lecteur, const QJsonObject& objet,
                        std::initializer_list<const char*> champs, const std::string& ou)
{
    for (const QString& cle : objet.keys()) {
        if (std::none_of(champs.begin(), champs.end(),
                         [&cle](const char* champ) { return cle == QLatin1String(champ); }))
            lecteur.refuse("le champ " + guillemets(cle.toStdString()) + ou + " est inconnu");
    }
}

std::string dateLue(const configuration::Lecteur& lecteur, const QJsonObject& objet, const std::string& ou)
{
    const std::string date = lecteur.chaine(objet, "le", ou);
    if (!QDateTime::fromString(QString::fromStdString(date), Qt::ISODate).isValid())
        lecteur.refuse("le champ « le »" + ou + " vaut " + guillemets(date) +
                       ", attendu une date comme « 2027-01-01T14:30:00 »");
    return date;
}

Suivi suiviLu(const configuration::Lecteur& lecteur, const QJsonObject& carte, int nombreDeMoteurs)
{
    Suivi suivi;
    if (!carte.contains(QLatin1String("suivi")))
        return suivi;
    const QJsonValue valeur = carte.value(QLatin1String("suivi"));
    if (!valeur.isObject())
        lecteur.refuse("le champ « suivi » doit être un objet JSON");
    const QJsonObject objet = valeur.toObject();
    seulementLesChamps(lecteur, objet, {"programmee", "moteurs"}, " du suivi");
    if (objet.contains(QLatin1String("programmee"))) {
        const QJsonValue programmee = objet.value(QLatin1String("programmee"));
        if (!programmee.isObject())
            lecteur.refuse("le champ « programmee » du suivi doit être un objet JSON");
        const QJsonObject p = programmee.toObject();
        seulementLesChamps(lecteur, p, {"le", "centrale"}, " de « programmee »");
        suivi.programmeeLe = dateLue(lecteur, p, " de « programmee »");
        suivi.programmeeSur = lecteur.chaine(p, "centrale", " de « programmee »");
    }
    if (objet.contains(QLatin1String("moteurs"))) {
        const QJsonValue moteurs = objet.value(QLatin1String("moteurs"));
        if (!moteurs.isArray())
            lecteur.refuse("le champ « moteurs » du suivi doit être une liste");
        for (const QJsonValue& entree : moteurs.toArray()) {
            if (!entree.isObject())
                lecteur.refuse("chaque moteur du suivi doit être un objet JSON");
            const QJsonObject m = entree.toObject();
            const std::string ou = " d’un moteur du suivi";
            seulementLesChamps(lecteur, m, {"moteur", "le", "vu"}, ou);
            const int moteur =
                lecteur.entier(m, "moteur", 1, nombreDeMoteurs,
                               "attendu un moteur de la carte, de 1 à " + std::to_string(nombreDeMoteurs));
            Suivi::Essai essai;
            essai.le = dateLue(lecteur, m, ou);
            const std::string vu = lecteur.chaine(m, "vu", ou);
            const auto constat = std::find_if(std::begin(essai::constats), std::end(essai::constats),
                                              [&vu](essai::Constat c) { return nomDuConstat(c) == vu; });
            if (constat == std::end(essai::constats))
                lecteur.refuse("le champ « vu »" + ou + " vaut " + guillemets(vu) +
                               ", attendu « comme prévu », « à l’envers » ou « n’a pas bougé »");
            essai.vu = *constat;
            if (!suivi.essais.emplace(moteur, essai).second)
                lecteur.refuse("le moteur M" + std::to_string(moteur) + " est deux fois dans le suivi");
        }
    }
    return suivi;
}

} // namespace

std::string texte(const Reseau& reseau)
{
    using configuration::chaineJson;
    std::string result = "{\n";
    result += "  \"format\": " + chaineJson(format) + ",\n";
    result += "  \"version\": " + std::to_string(configuration::versionDuFormat) + ",\n";
    result += "  \"nom\": " + chaineJson(reseau.nom) + ",\n";
    if (!reseau.centrale.empty())
        result += "  \"centrale\": " + chaineJson(reseau.centrale) + ",\n";
    result += "  \"numerotation\": " + chaineJson(station::nomNumerotation(reseau.numerotation)) + ",\n";
    result += "  \"cartes\": [";
    for (std::size_t i = 0; i < reseau.cartes.size(); ++i) {
        const CarteDuReseau& carte = reseau.cartes[i];
        // The CVs are kept for people and other tools, never read back.
        const configuration::Configuration ecrite = avecSesCvs(carte.configuration);
        result += i == 0 ? "\n" : ",\n";
        result += "    {\n";
        result += "      \"nom\": " + chaineJson(carte.nom) + ",\n";
        result += "      \"emplacement\": " + chaineJson(carte.emplacement) + ",\n";
        result += suiviJson(carte.suivi, "      ");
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
    // Files written before the layout named its station have no « centrale ».
    if (racine.contains(QLatin1String("centrale"))) {
        reseau.centrale = lecteur.chaine(racine, "centrale");
        if (!station::protocolOfUrl(reseau.centrale))
            lecteur.refuse("le champ « centrale » vaut " + guillemets(reseau.centrale) +
                           ", attendu l’adresse d’une centrale, par exemple « z21://192.168.0.111 » ou "
                           "« dcc-ex:/dev/ttyACM0 »");
    }
    const std::string numerotation = lecteur.chaine(racine, "numerotation");
    if (numerotation == "Roco")
        reseau.numerotation = station::Numerotation::roco;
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
        // Files written before the layout kept its checklist have none.
        carte.suivi = suiviLu(parNom, objet, configuration::nombreDeMoteurs(carte.configuration.carte));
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
