#pragma once

// Talking to command stations needs Qt's network and serial port libraries. They are kept out of
// the program's start: they live in a module loaded the first time a card is written or read, or its
// motors tried.

#include "app/ligne_de_commande.h"
#include "configuration/configuration.h"
#include "essai/reseau.h"

#include <functional>
#include <string>

class QWidget;

// The module's entry points, declared here once: the module defines them, and the program finds them
// by name with the pointer types below, which are theirs. A change to one shows when either side is
// compiled, never as a crash when the program calls into the module.
extern "C" {
// Writes or reads a card, or tries its motors, from the command line (app/programmation_terminal.h).
__attribute__((visibility("default"))) int kzr_programme_sans_fenetre(const LigneDeCommande* ligne, int argc,
                                                                      char** argv);
// Opens the programming dialog over the window, and returns once it is closed (programmation::Dialogue).
// ecrite: null, or told the station's URL once the card is written and checked.
__attribute__((visibility("default"))) void
kzr_programme_la_carte(QWidget* parent, const configuration::Configuration* fenetre, const std::string* rienAEcrire,
                       const std::function<void(const configuration::Configuration&)>* applique,
                       const std::function<void(const std::string& centrale)>* ecrite);
// Opens « Essayer les moteurs… » over the window, and returns once it is closed (essai::Dialogue). reseau: null
// for the window's own card, otherwise what the layout gives its card.
__attribute__((visibility("default"))) void
kzr_essaie_les_moteurs(QWidget* parent, const configuration::Configuration* fenetre, const essai::DuReseau* reseau);
}

using ProgrammeSansFenetre = decltype(&kzr_programme_sans_fenetre);
using ProgrammeLaCarte = decltype(&kzr_programme_la_carte);
using EssaieLesMoteurs = decltype(&kzr_essaie_les_moteurs);

// Loads the module once and gives the named function, or nullptr with the reason in French in *erreur.
void* fonctionDuModuleStation(const char* nom, std::string* erreur);
