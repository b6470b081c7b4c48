#include "app/ligne_de_commande.h"

#include "configuration/fichier.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace {

// What the person typed goes into the messages through nomAffiche: a control character in it does not
// reach the terminal raw.
using configuration::nomAffiche;

// Qt's own options, with one dash or two; those of the second list take a value, after a blank
// or after "=".
// Writing and reading a card through a command station.
// A layout's plan written into a PDF file (with --output); a card's motors tried (--throw), the
// main track switched on first when the person asks (--power-on).
// The JMRI files (--jmri-decoder, --jmri-roster, --jmri-turnouts, with --output).
constexpr std::array<std::string_view, 15> optionsDeCarte{
    "write", "read",  "station", "card",         "output",      "connect-timeout", "operation-timeout", "plan",
    "throw", "motor", "route",   "jmri-decoder", "jmri-roster", "jmri-turnouts",   "power-on"};

bool estJmri(LigneDeCommande::Action action)
{
    using Action = LigneDeCommande::Action;
    return action == Action::jmriDecodeur || action == Action::jmriEntrees || action == Action::jmriAiguilles;
}

constexpr std::array<std::string_view, 9> optionsQt{"reverse", "widgetcount", "nograb",        "dograb",    "sync",
                                                    "cmap",    "testability", "qmljsdebugger", "no-sandbox"};
constexpr std::array<std::string_view, 22> optionsQtAvecValeur{"platform",
                                                               "platformpluginpath",
                                                               "platformtheme",
                                                               "plugin",
                                                               "qwindowgeometry",
                                                               "qwindowicon",
                                                               "qwindowtitle",
                                                               "session",
                                                               "style",
                                                               "stylesheet",
                                                               "display",
                                                               "geometry",
                                                               "name",
                                                               "title",
                                                               "visual",
                                                               "ncols",
                                                               "fn",
                                                               "font",
                                                               "bg",
                                                               "fg",
                                                               "btn",
                                                               "im"};

// A bound given in seconds, decimals allowed: at most an hour.
bool secondes(const std::string& texte, int& millisecondes)
{
    std::size_t fin = 0;
    double valeur = 0;
    try {
        valeur = std::stod(texte, &fin);
    } catch (const std::exception&) {
        return false;
    }
    if (fin != texte.size() || !(valeur > 0) || valeur > 3600)
        return false;
    millisecondes = std::max(1, static_cast<int>(valeur * 1000));
    return true;
}

LigneDeCommande action(LigneDeCommande::Action voulue)
{
    LigneDeCommande result;
    result.action = voulue;
    return result;
}

LigneDeCommande erreur(const std::string& texte)
{
    LigneDeCommande result;
    result.action = LigneDeCommande::Action::erreur;
    result.erreur = texte;
    return result;
}

std::string enMinuscules(std::string texte)
{
    for (char& c : texte)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texte;
}

// --throw's motor and route: « all », or one motor (1 for M1) and « Droite » or « Gauche ».
LigneDeCommande essaiVerifie(LigneDeCommande ligne, const std::string& moteur, const std::string& itineraire)
{
    if (!ligne.carte.empty() || !ligne.sortie.empty())
        return erreur("--card et --output vont avec --read : --throw prend la carte dans son fichier");
    if (moteur.empty())
        return erreur("--motor N ou --motor all manque");
    if (moteur == "all") {
        if (!itineraire.empty())
            return erreur("--motor all met chaque moteur sur « Gauche » puis sur « Droite » : --route n’y va pas");
        ligne.moteur = 0;
        return ligne;
    }
    if (moteur.size() > 4 || moteur.find_first_not_of("0123456789") != std::string::npos || std::stoi(moteur) == 0)
        return erreur("--motor attend le numéro d’un moteur (1 pour M1) ou « all » : « " + nomAffiche(moteur) + " »");
    ligne.moteur = std::stoi(moteur);
    // « droite », « GAUCHE »: the route whatever its case.
    const std::string route = enMinuscules(itineraire);
    if (route != "droite" && route != "gauche") {
        if (itineraire.empty())
            return erreur("--route Droite ou --route Gauche manque");
        return erreur("itinéraire « " + nomAffiche(itineraire) + " » inconnu (Droite ou Gauche)");
    }
    ligne.droite = route == "droite";
    return ligne;
}

// --write, --read and --throw need their companions, and the window's file takes none of them.
LigneDeCommande verifiee(LigneDeCommande ligne, bool optionsDeCarte, const std::string& moteur,
                         const std::string& itineraire)
{
    using Action = LigneDeCommande::Action;
    if (ligne.sousTension && ligne.action != Action::essayer)
        return erreur("--power-on va avec --throw : il met la voie principale sous tension avant les commandes");
    if (ligne.action == Action::fenetre) {
        if (optionsDeCarte)
            return erreur("--station, --card, --output, --motor, --route et les délais vont avec --write, --read ou "
                          "--throw");
        return ligne;
    }
    if (ligne.action == Action::verifier) {
        if (optionsDeCarte)
            return erreur("--check ne prend que des fichiers : un réseau .kzrr ou des cartes .kzr");
        if (ligne.fichiers.empty())
            return erreur("--check attend un réseau .kzrr ou des cartes .kzr");
        return ligne;
    }
    if (estJmri(ligne.action)) {
        if (!ligne.station.empty() || !ligne.carte.empty() || ligne.attenteConnexion != 0 ||
            ligne.attenteOperation != 0 || !moteur.empty() || !itineraire.empty())
            return erreur("--jmri-decoder, --jmri-roster et --jmri-turnouts ne prennent que --output");
        if (ligne.sortie.empty())
            return erreur(ligne.action == Action::jmriDecodeur  ? "--output KZR-310.xml manque"
                          : ligne.action == Action::jmriEntrees ? "--output DOSSIER manque"
                                                                : "--output TABLE.xml manque");
        return ligne;
    }
    if (ligne.action == Action::plan) {
        if (!ligne.station.empty() || !ligne.carte.empty() || ligne.attenteConnexion != 0 ||
            ligne.attenteOperation != 0)
            return erreur("--plan ne prend que --output : --station, --card et les délais vont avec --write ou --read");
        if (!moteur.empty() || !itineraire.empty())
            return erreur("--plan ne prend que --output : --motor et --route vont avec --throw");
        if (ligne.sortie.empty())
            return erreur("--output PLAN.pdf manque");
        return ligne;
    }
    if (ligne.station.empty())
        return erreur("--station URL manque (par exemple dcc-ex:/dev/ttyACM0 ou z21://192.168.0.111)");
    if (ligne.action == Action::essayer)
        return essaiVerifie(ligne, moteur, itineraire);
    if (!moteur.empty() || !itineraire.empty())
        return erreur("--motor et --route vont avec --throw");
    if (ligne.action == Action::ecrire) {
        if (!ligne.carte.empty() || !ligne.sortie.empty())
            return erreur("--card et --output vont avec --read : --write prend la carte dans son fichier");
        return ligne;
    }
    if (!ligne.fichier.empty())
        return erreur("--read lit la carte dans le fichier de --output, pas dans « " + nomAffiche(ligne.fichier) +
                      " »");
    if (ligne.carte.empty())
        return erreur("--card KZR-300, --card KZR-300-8 ou --card KZR-300-ECO manque");
    // The ECO is an 8-motor card, as the window's choice « KZR-300-8  ou  KZR-300-ECO » says; « kzr-300 »
    // is taken as well, whatever its case.
    std::string carte = ligne.carte;
    for (char& c : carte)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (carte != "KZR-300" && carte != "KZR-300-8" && carte != "KZR-300-ECO")
        return erreur("carte inconnue : « " + nomAffiche(ligne.carte) + " » (KZR-300, KZR-300-8 ou KZR-300-ECO)");
    ligne.carte = carte;
    if (ligne.sortie.empty())
        return erreur("--output FICHIER.kzr manque");
    return ligne;
}

template <std::size_t N> bool parmi(const std::array<std::string_view, N>& liste, std::string_view nom)
{
    return std::find(liste.begin(), liste.end(), nom) != liste.end();
}

} // namespace

LigneDeCommande lueLigneDeCommande(const std::vector<std::string>& arguments)
{
    LigneDeCommande result;
    bool finDesOptions = false;
    bool carteDemandee = false;
    std::string moteur, itineraire;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!finDesOptions && argument == "--") {
            finDesOptions = true;
            continue;
        }
        if (!finDesOptions && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--help" || argument == "-h")
                return action(LigneDeCommande::Action::aide);
            if (argument == "--version")
                return action(LigneDeCommande::Action::version);
            if (argument == "--check") {
                if (result.action == LigneDeCommande::Action::verifier)
                    return erreur("--check donné deux fois");
                if (result.action != LigneDeCommande::Action::fenetre)
                    return erreur("--check ne va pas avec --write, --read ou --plan");
                result.action = LigneDeCommande::Action::verifier;
                // A file given before --check is checked too.
                if (!result.fichier.empty())
                    result.fichiers.push_back(std::exchange(result.fichier, {}));
                continue;
            }
            std::string_view nom(argument);
            nom.remove_prefix(nom.starts_with("--") ? 2 : 1);
            const std::size_t egal = nom.find('=');
            const std::string_view avantEgal = nom.substr(0, egal);
            const bool sansValeur = avantEgal == "read" || avantEgal == "jmri-decoder" || avantEgal == "power-on";
            if (argument.starts_with("--") && parmi(optionsDeCarte, avantEgal)) {
                // The option's value: after "=", or the next argument.
                std::string valeur;
                if (egal != std::string_view::npos)
                    valeur = std::string(nom.substr(egal + 1));
                else if (!sansValeur && i + 1 < arguments.size() && !arguments[i + 1].starts_with("--"))
                    valeur = arguments[++i];
                else if (!sansValeur)
                    return erreur("--" + std::string(avantEgal) + " attend une valeur");
                if (sansValeur && egal != std::string_view::npos)
                    return erreur("--" + std::string(avantEgal) + " ne prend pas de valeur");
                if (valeur.empty() && !sansValeur)
                    return erreur("--" + std::string(avantEgal) + " attend une valeur");
                using Action = LigneDeCommande::Action;
                const Action voulue = avantEgal == "write"           ? Action::ecrire
                                      : avantEgal == "read"          ? Action::lire
                                      : avantEgal == "plan"          ? Action::plan
                                      : avantEgal == "throw"         ? Action::essayer
                                      : avantEgal == "jmri-decoder"  ? Action::jmriDecodeur
                                      : avantEgal == "jmri-roster"   ? Action::jmriEntrees
                                      : avantEgal == "jmri-turnouts" ? Action::jmriAiguilles
                                                                     : result.action;
                if (voulue != result.action && result.action != Action::fenetre)
                    return erreur(estJmri(voulue) || estJmri(result.action)
                                      ? "--jmri-decoder, --jmri-roster et --jmri-turnouts vont seuls, un à la fois, "
                                        "avec --output"
                                  : result.action == Action::verifier
                                      ? "--check ne va pas avec --write, --read ou --plan"
                                  : voulue == Action::plan || result.action == Action::plan
                                      ? "--plan ne va pas avec --write, --read ou --check"
                                  : voulue == Action::essayer || result.action == Action::essayer
                                      ? "--throw ne va ni avec --write ni avec --read"
                                      : "--write et --read ne vont pas ensemble");
                if (avantEgal == "write" || avantEgal == "read" || avantEgal == "plan" || avantEgal == "throw" ||
                    avantEgal.starts_with("jmri-")) {
                    if (result.action == voulue)
                        return erreur("--" + std::string(avantEgal) + " donné deux fois");
                    result.action = voulue;
                    if (!sansValeur) {
                        if (!result.fichier.empty())
                            return erreur("un seul fichier à la fois : « " + nomAffiche(result.fichier) + " » et « " +
                                          nomAffiche(valeur) + " »");
                        result.fichier = valeur;
                    }
                    continue;
                }
                if (avantEgal == "power-on") {
                    if (std::exchange(result.sousTension, true))
                        return erreur("--power-on donné deux fois");
                    continue;
                }
                carteDemandee = true;
                std::string* champ = avantEgal == "station"  ? &result.station
                                     : avantEgal == "card"   ? &result.carte
                                     : avantEgal == "output" ? &result.sortie
                                     : avantEgal == "motor"  ? &moteur
                                     : avantEgal == "route"  ? &itineraire
                                                             : nullptr;
                if (champ) {
                    if (!champ->empty())
                        return erreur("--" + std::string(avantEgal) + " donné deux fois");
                    *champ = valeur;
                } else if (!secondes(valeur, avantEgal == "connect-timeout" ? result.attenteConnexion
                                                                            : result.attenteOperation)) {
                    return erreur("--" + std::string(avantEgal) + " attend un nombre de secondes : « " +
                                  nomAffiche(valeur) + " »");
                }
                continue;
            }
            if (parmi(optionsQt, avantEgal))
                continue;
            if (parmi(optionsQtAvecValeur, avantEgal)) {
                if (egal == std::string_view::npos)
                    ++i; // its value follows
                continue;
            }
            return erreur("option inconnue : " + nomAffiche(argument));
        }
        if (result.action == LigneDeCommande::Action::verifier) {
            result.fichiers.push_back(argument);
            continue;
        }
        if (!result.fichier.empty())
            return erreur("un seul fichier à la fois : « " + nomAffiche(result.fichier) + " » et « " +
                          nomAffiche(argument) + " »");
        if (result.action == LigneDeCommande::Action::ecrire || result.action == LigneDeCommande::Action::lire ||
            result.action == LigneDeCommande::Action::plan || result.action == LigneDeCommande::Action::essayer ||
            estJmri(result.action))
            return erreur("argument de trop : « " + nomAffiche(argument) + " »");
        result.fichier = argument;
    }
    return verifiee(result, carteDemandee, moteur, itineraire);
}

std::string aide(const std::string& programme)
{
    return "Usage : " + programme +
           " [FICHIER.kzr]\n"
           "Calcule les CV de la carte KZR-310 et imprime sa feuille de configuration.\n"
           "\n"
           "  FICHIER.kzr   ouvre la configuration d’une carte enregistrée dans ce fichier\n"
           "  FICHIER.xml   ouvre une carte KZR-310 du roster JMRI (son entrée DecoderPro)\n"
           "  FICHIER.kzrr  ouvre un réseau (toutes ses cartes) dans la fenêtre « Réseau »\n"
           "  -h, --help    affiche cette aide et s’arrête\n"
           "  --version     affiche la version et s’arrête\n"
           "\n"
           "Sans fenêtre, par une centrale DCC (voie de programmation, la carte seule dessus) :\n"
           "  " +
           programme +
           " --write FICHIER.kzr --station URL\n"
           "      écrit dans la carte les CV de la configuration, puis les relit pour les vérifier\n"
           "  " +
           programme +
           " --read --station URL --card KZR-300|KZR-300-8|KZR-300-ECO --output FICHIER.kzr\n"
           "      lit la carte et enregistre sa configuration\n"
           "Sur la voie principale (la voie sous tension, la carte en place sur le réseau) :\n"
           "  " +
           programme +
           " --throw FICHIER.kzr --motor N --route Droite|Gauche --station URL\n"
           "      met le moteur N (1 pour M1) de la carte sur cet itinéraire\n"
           "  " +
           programme +
           " --throw FICHIER.kzr --motor all --station URL\n"
           "      met chaque moteur DCC sur « Gauche » puis sur « Droite », l’un après l’autre\n"
           "  --power-on             avec --throw : met d’abord la voie principale sous tension et l’y\n"
           "                         laisse (sans lui, une voie hors tension le reste, rien n’est envoyé)\n"
           "  --connect-timeout S    délai pour joindre la centrale (5 s)\n"
           "  --operation-timeout S  délai pour une lecture ou une écriture de CV (20 s)\n"
           "URL : dcc-ex:/dev/ttyACM0, dcc-ex://192.168.4.1:2560, z21://192.168.0.111,\n"
           "      xpressnet:/dev/ttyUSB0, xpressnet://192.168.0.200:5550\n"
           "Sortie : 0 écrit et vérifié (ou lu, ou chaque commande prise par la centrale), 1 échec de la centrale\n"
           "ou de la carte, ou voie hors tension, 2 erreur d’usage ou\n"
           "fichier refusé. La progression va sur la sortie d’erreur, comptée par phase (lecture, écriture) ;\n"
           "le tableau des CV sur la sortie standard, dans l’ordre de la fenêtre, avec l’état de chacune.\n"
           "\n"
           "Un réseau, sans fenêtre :\n"
           "  " +
           programme + " --check FICHIER.kzrr   ou   " + programme +
           " --check A.kzr B.kzr ...\n"
           "      écrit chaque conflit d’adresses sur une ligne, puis chaque numéro d’aiguille en double\n"
           "      (« Attention : »). Sortie : 0 aucun conflit d’adresses, 1 au moins un, 2 fichier refusé ou\n"
           "      erreur d’usage\n"
           "  " +
           programme +
           " --plan FICHIER.kzrr --output PLAN.pdf\n"
           "      écrit le plan du réseau en PDF. Sortie : 0 écrit, 2 fichier refusé ou erreur d’usage\n"
           "\n"
           "Pour JMRI (DecoderPro, PanelPro), sans fenêtre. Sortie : 0 écrit, 2 fichier refusé ou erreur d’usage\n"
           "  " +
           programme +
           " --jmri-decoder --output KZR-310.xml\n"
           "      écrit la définition DecoderPro de la KZR-310, à mettre dans le dossier decoders de JMRI\n"
           "  " +
           programme +
           " --jmri-roster FICHIER.kzr|FICHIER.kzrr --output DOSSIER\n"
           "      écrit dans le dossier une entrée du roster DecoderPro par carte\n"
           "  " +
           programme +
           " --jmri-turnouts FICHIER.kzrr --output TABLE.xml\n"
           "      écrit les aiguilles du réseau en table PanelPro (« Charger un tableau »)\n"
           "Une entrée du roster d’une KZR-310 (.xml) s’ouvre partout où s’ouvre une configuration .kzr.\n";
}
