#include "app/ligne_de_commande.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own options, with one dash or two; those of the second list take a value, after a blank
// or after "=".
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

template <std::size_t N> bool parmi(const std::array<std::string_view, N>& liste, std::string_view nom)
{
    return std::find(liste.begin(), liste.end(), nom) != liste.end();
}

} // namespace

LigneDeCommande lueLigneDeCommande(const std::vector<std::string>& arguments)
{
    LigneDeCommande result;
    bool finDesOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!finDesOptions && argument == "--") {
            finDesOptions = true;
            continue;
        }
        if (!finDesOptions && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--help" || argument == "-h")
                return {LigneDeCommande::Action::aide, {}, {}};
            if (argument == "--version")
                return {LigneDeCommande::Action::version, {}, {}};
            std::string_view nom(argument);
            nom.remove_prefix(nom.starts_with("--") ? 2 : 1);
            const std::size_t egal = nom.find('=');
            const std::string_view avantEgal = nom.substr(0, egal);
            if (parmi(optionsQt, avantEgal))
                continue;
            if (parmi(optionsQtAvecValeur, avantEgal)) {
                if (egal == std::string_view::npos)
                    ++i; // its value follows
                continue;
            }
            return {LigneDeCommande::Action::erreur, {}, "option inconnue : " + argument};
        }
        if (!result.fichier.empty())
            return {LigneDeCommande::Action::erreur,
                    {},
                    "un seul fichier à la fois : « " + result.fichier + " » et « " + argument + " »"};
        result.fichier = argument;
    }
    return result;
}

std::string aide(const std::string& programme)
{
    return "Usage : " + programme +
           " [FICHIER.kzr]\n"
           "Calcule les CVs de la carte KZR-310 et imprime sa feuille de configuration.\n"
           "\n"
           "  FICHIER.kzr   ouvre la configuration d'une carte enregistrée dans ce fichier\n"
           "  -h, --help    affiche cette aide et s'arrête\n"
           "  --version     affiche la version et s'arrête\n";
}
