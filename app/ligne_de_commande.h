#pragma once

// The command line: KZRcalcul [FICHIER.kzr], --help, --version. Qt's own options are taken and
// ignored, as they always were: they never reach Qt and change nothing in the window.

#include <string>
#include <vector>

struct LigneDeCommande
{
    enum class Action { fenetre, aide, version, erreur };
    Action action = Action::fenetre;
    std::string fichier; // the configuration to open, or nothing
    std::string erreur;  // for Action::erreur: what is wrong, in French
};

// `arguments` without the program's name.
LigneDeCommande lueLigneDeCommande(const std::vector<std::string>& arguments);

// The usage that --help prints.
std::string aide(const std::string& programme);
