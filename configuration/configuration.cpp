#include "configuration/configuration.h"
#include "configuration/lecture.h"
#include "configuration/roster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <cstdio>
#include <string_view>

namespace configuration {

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

// A JSON string, escaped as the format requires; UTF-8 passes as it is, but for U+FEFF: Qt's reader
// takes a text that it finds without escapes as UTF-8 and drops a byte order mark at its start, so
// a name beginning with one would lose it on the way back.
std::string chaineJson(const std::string& text)
{
    constexpr std::string_view marque = "\xEF\xBB\xBF";
    std::string result = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (text.compare(i, marque.size(), marque) == 0) {
            result += "\\ufeff";
            i += marque.size() - 1;
            continue;
        }
        const auto code = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (code < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
                result += escaped;
            } else {
                result += c;
            }
        }
    }
    return result + "\"";
}

namespace {

const char* booleen(bool value)
{
    return value ? "true" : "false";
}

std::string nomItineraire(Itineraire itineraire)
{
    return itineraire == Itineraire::gauche ? "Gauche" : "Droite";
}

Lecteur lecteurDeConfiguration(const std::string& fichier)
{
    return Lecteur("La configuration " + guillemets(nomAffiche(fichier)) + " n’a pas été ouverte : ", ".");
}

} // namespace

void Lecteur::refuse(const std::string& pourquoi) const
{
    throw Refus(m_debut + pourquoi + m_fin);
}

QJsonValue Lecteur::champ(const QJsonObject& objet, const char* nom, const std::string& ou) const
{
    const QJsonValue value = objet.value(QLatin1String(nom));
    if (value.isUndefined())
        refuse("le champ " + guillemets(nom) + ou + " manque");
    return value;
}

std::string Lecteur::chaine(const QJsonObject& objet, const char* nom, const std::string& ou) const
{
    const QJsonValue value = champ(objet, nom, ou);
    if (!value.isString())
        refuse("le champ " + guillemets(nom) + ou + " doit être un texte entre guillemets");
    const QString texte = value.toString();
    if (texte.size() > longueurMaximaleTexte)
        refuse("le champ " + guillemets(nom) + ou + " compte " + std::to_string(texte.size()) + " caractères, " +
               std::to_string(longueurMaximaleTexte) + " au plus");
    return s(texte);
}

bool Lecteur::booleen(const QJsonObject& objet, const char* nom, const std::string& ou) const
{
    const QJsonValue value = champ(objet, nom, ou);
    if (!value.isBool())
        refuse("le champ " + guillemets(nom) + ou + " doit valoir true ou false");
    return value.toBool();
}

int Lecteur::entier(const QJsonObject& objet, const char* nom, double minimum, double maximum,
                    const std::string& plage) const
{
    const QJsonValue value = champ(objet, nom, {});
    if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()))
        refuse("le champ " + guillemets(nom) + " doit être un nombre entier");
    const double nombre = value.toDouble();
    if (nombre < minimum || nombre > maximum)
        refuse("le champ " + guillemets(nom) + " vaut " + s(QString::number(nombre, 'f', 0)) + ", " + plage);
    return static_cast<int>(nombre);
}

std::string nomCarte(Carte carte)
{
    return carte == Carte::kzr300 ? "KZR-300" : "KZR-300-8";
}

int nombreDeMoteurs(Carte carte)
{
    return carte == Carte::kzr300 ? 12 : 8;
}

int adresseMaximale(Carte carte)
{
    return carte == Carte::kzr300 ? 1012 : 1016;
}

std::string champsJson(const Configuration& configuration, const std::string& marge)
{
    std::string result;
    result += marge + "\"carte\": " + chaineJson(nomCarte(configuration.carte)) + ",\n";
    result += marge + "\"numero_carte\": " + chaineJson(configuration.numero_carte) + ",\n";
    result += marge + "\"adresse_base\": " + std::to_string(configuration.adresse_base) + ",\n";
    result += marge + "\"moteurs\": [\n";
    for (std::size_t i = 0; i < configuration.moteurs.size(); ++i) {
        const Moteur& moteur = configuration.moteurs[i];
        result += marge + "  {\"aiguille\": " + chaineJson(moteur.aiguille) + ", \"dcc\": " + booleen(moteur.dcc);
        if (moteur.dcc)
            result += std::string(", \"inversion\": ") + booleen(moteur.inversion) +
                      ", \"itineraire\": " + chaineJson(nomItineraire(moteur.itineraire));
        result += i + 1 < configuration.moteurs.size() ? "},\n" : "}\n";
    }
    result += marge + "],\n";
    result += marge + "\"cv\": {";
    for (std::size_t i = 0; i < configuration.cv.size(); ++i) {
        result += (i == 0 ? "" : ", ") + chaineJson(configuration.cv[i].first) + ": " +
                  std::to_string(configuration.cv[i].second);
    }
    return result + "}\n";
}

std::string texte(const Configuration& configuration)
{
    std::string result = "{\n";
    result += "  \"format\": \"KZRcalcul\",\n";
    result += "  \"version\": " + std::to_string(versionDuFormat) + ",\n";
    return result + champsJson(configuration, "  ") + "}\n";
}

QJsonObject racine(const Lecteur& lecteur, const std::string& contenu, const char* format, const std::string& quoi)
{
    if (contenu.size() > tailleMaximale)
        lecteur.refuse("le fichier dépasse 1 Mio, ce n’est pas " + quoi);
    QJsonParseError erreur;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(contenu.data(), static_cast<qsizetype>(contenu.size())), &erreur);
    if (erreur.error != QJsonParseError::NoError)
        lecteur.refuse("ce n’est pas un texte JSON valide (erreur à l’octet " + std::to_string(erreur.offset + 1) +
                       ")");
    if (!document.isObject())
        lecteur.refuse("ce n’est pas " + quoi + " (un objet JSON est attendu)");
    const QJsonObject objet = document.object();
    if (objet.value(QLatin1String("format")) != QJsonValue(QLatin1String(format)))
        lecteur.refuse("ce n’est pas " + quoi + " (le champ « format » ne vaut pas " + guillemets(format) + ")");
    const QJsonValue version = objet.value(QLatin1String("version"));
    if (version.isDouble() && version.toDouble() > versionDuFormat &&
        version.toDouble() == std::floor(version.toDouble()))
        lecteur.refuse("le fichier vient d’un KZRcalcul plus récent (version " +
                       s(QString::number(version.toDouble(), 'f', 0)) + " du format ; celui-ci lit la version " +
                       std::to_string(versionDuFormat) + ")");
    lecteur.entier(objet, "version", versionDuFormat, versionDuFormat, "seule la version 1 existe");
    return objet;
}

Configuration champsDeLaCarte(const Lecteur& lecteur, const QJsonObject& racine)
{
    Configuration configuration;
    const std::string carte = lecteur.chaine(racine, "carte");
    if (carte == "KZR-300")
        configuration.carte = Carte::kzr300;
    else if (carte == "KZR-300-8")
        configuration.carte = Carte::kzr300_8;
    else
        lecteur.refuse("le champ « carte » vaut " + guillemets(nomAffiche(carte)) +
                       ", attendu « KZR-300 » ou « KZR-300-8 »");
    configuration.numero_carte = lecteur.chaine(racine, "numero_carte");
    const int maximum = adresseMaximale(configuration.carte);
    configuration.adresse_base =
        lecteur.entier(racine, "adresse_base", 1, maximum,
                       "hors de la plage de la " + carte + " (de 1 à " + std::to_string(maximum) + ")");

    const QJsonValue moteurs = lecteur.champ(racine, "moteurs", {});
    if (!moteurs.isArray())
        lecteur.refuse("le champ « moteurs » doit être une liste");
    const QJsonArray liste = moteurs.toArray();
    const int nombre = nombreDeMoteurs(configuration.carte);
    if (liste.size() != nombre)
        lecteur.refuse("le champ « moteurs » compte " + std::to_string(liste.size()) + " moteurs, la " + carte +
                       " en a " + std::to_string(nombre));
    for (int i = 0; i < nombre; ++i) {
        const std::string ou = " du moteur M" + std::to_string(i + 1);
        const QJsonValue entree = liste.at(i);
        if (!entree.isObject())
            lecteur.refuse("le moteur M" + std::to_string(i + 1) + " du champ « moteurs » doit être un objet JSON");
        const QJsonObject objet = entree.toObject();
        Moteur moteur;
        moteur.aiguille = lecteur.chaine(objet, "aiguille", ou);
        moteur.dcc = lecteur.booleen(objet, "dcc", ou);
        if (moteur.dcc) {
            moteur.inversion = lecteur.booleen(objet, "inversion", ou);
            const std::string itineraire = lecteur.chaine(objet, "itineraire", ou);
            if (itineraire == "Gauche")
                moteur.itineraire = Itineraire::gauche;
            else if (itineraire != "Droite")
                lecteur.refuse("le champ « itineraire »" + ou + " vaut " + guillemets(nomAffiche(itineraire)) +
                               ", attendu « Droite » ou « Gauche »");
        } else if (objet.contains(QLatin1String("inversion")) || objet.contains(QLatin1String("itineraire"))) {
            lecteur.refuse("le moteur M" + std::to_string(i + 1) +
                           " est par levier (« dcc » vaut false) : il n’a ni « inversion » ni « itineraire »");
        }
        configuration.moteurs.push_back(moteur);
    }
    return configuration;
}

Configuration lue(const std::string& contenu, const std::string& fichier)
{
    // A card kept by JMRI: its roster entry, which DecoderPro writes back as it read it.
    if (estDuXml(contenu))
        return entreeJmriLue(contenu, fichier);
    const Lecteur lecteur = lecteurDeConfiguration(fichier);
    return champsDeLaCarte(lecteur, racine(lecteur, contenu, "KZRcalcul", "une configuration KZRcalcul"));
}

std::string contenuDuFichier(const Lecteur& lecteur, const std::string& chemin)
{
    try {
        return contenuDuFichier(chemin, tailleMaximale);
    } catch (const Refus& refus) {
        lecteur.refuse(refus.what());
    }
}

Configuration ouvre(const std::string& chemin, std::optional<std::string>* nomJmri)
{
    const std::string contenu = contenuDuFichier(lecteurDeConfiguration(chemin), chemin);
    if (nomJmri == nullptr || !estDuXml(contenu))
        return lue(contenu, chemin);
    std::string nom;
    Configuration result = entreeJmriLue(contenu, chemin, &nom);
    *nomJmri = nom;
    return result;
}

std::string enregistre(const Configuration& configuration, const std::string& chemin)
{
    return ecritAtomiquement(chemin, texte(configuration), "La configuration");
}

} // namespace configuration
