#pragma once

// The command line: KZRcalcul [FICHIER.kzr], --help, --version. Qt's own options are taken and
// ignored, as they always were: they never reach Qt and change nothing in the window.
// Without a window: --write FICHIER.kzr --station URL writes a card through a command station,
// --read --station URL --card KZR-300|KZR-300-8|KZR-300-ECO --output FICHIER.kzr reads one into a file,
// --throw FICHIER.kzr --motor N|all --route Droite|Gauche --station URL [--power-on] tries the card's
// motors, the main track switched on first with --power-on.
// A layout: --check FICHIER.kzrr (or several .kzr) prints its clashes, --plan FICHIER.kzrr --output
// PLAN.pdf writes its plan.
// JMRI: --jmri-decoder --output KZR-310.xml writes the DecoderPro definition, --jmri-roster
// FICHIER.kzr|FICHIER.kzrr --output DOSSIER one roster entry per card, --jmri-turnouts FICHIER.kzrr
// --output TABLE.xml the layout's turnouts as a PanelPro table.

#include <string>
#include <vector>

struct LigneDeCommande
{
    enum class Action {
        fenetre,
        aide,
        version,
        erreur,
        ecrire,
        lire,
        verifier,
        plan,
        essayer,
        jmriDecodeur,
        jmriEntrees,
        jmriAiguilles
    };
    Action action = Action::fenetre;
    // The configuration or layout to open, to write into the card, to plan or whose motors to try, or nothing.
    std::string fichier;
    std::vector<std::string> fichiers; // for verifier: the layout, or the cards, to check
    std::string erreur;                // for Action::erreur: what is wrong, in French
    // Writing or reading a card.
    std::string station;      // its URL
    std::string carte;        // for lire: "KZR-300", "KZR-300-8" or "KZR-300-ECO"
    std::string sortie;       // for lire, plan and the JMRI files: the file (or folder) written
    int attenteConnexion = 0; // milliseconds; 0: the station's usual bound
    int attenteOperation = 0;
    // Trying the motors: the motor as the window numbers them, 0 for all; its route when only one.
    int moteur = 0;
    bool droite = true;
    // --power-on: the main track switched on before the first command, and left on.
    bool sousTension = false;
};

// `arguments` without the program's name.
LigneDeCommande lueLigneDeCommande(const std::vector<std::string>& arguments);

// The usage that --help prints.
std::string aide(const std::string& programme);
