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

// The module's entry points, as the module defines them.
extern "C" {
using ProgrammeSansFenetre = int (*)(const LigneDeCommande* ligne, int argc, char** argv);
using ProgrammeLaCarte = void (*)(QWidget* parent, const configuration::Configuration* fenetre,
                                  const std::string* rienAEcrire,
                                  const std::function<void(const configuration::Configuration&)>* applique,
                                  const std::function<void(const std::string& centrale)>* ecrite);
using EssaieLesMoteurs = void (*)(QWidget* parent, const configuration::Configuration* fenetre,
                                  const essai::DuReseau* reseau);
}

// Loads the module once and gives the named function, or nullptr with the reason in French in *erreur.
void* fonctionDuModuleStation(const char* nom, std::string* erreur);
