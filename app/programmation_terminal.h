#pragma once

// Writing a card from a configuration file, or reading one into a file, through a command station,
// without a window: progress on stderr, the table of CVs on stdout. In the station module, which also
// tries a card's motors from here (app/essai_terminal.h).

#include "app/ligne_de_commande.h"
#include "station/station.h"

#include <QString>

#include <cstdio>

// « KZRcalcul --help » en donne l’usage: the line after each usage error, with the program's name.
QString versLAide(char** argv);

// Writes the text to the terminal at once, in UTF-8.
void ecrit(std::FILE* flux, const QString& texte);

// The station's bounds, with those the command line gives (--connect-timeout, --operation-timeout).
station::Bounds bornesDeLaLigne(const LigneDeCommande& ligne);

// kzr_programme_sans_fenetre (app/module_station.h) gives the exit status: 0 when everything was
// done and checked, 1 when the station or the card failed, 2 when the station's address or a file was
// refused, 128 + the signal's number when SIGINT, SIGTERM or SIGHUP stopped the run.
