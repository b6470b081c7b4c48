#pragma once

// --throw without a window: the card's motors tried through a station, progress on stderr, the motors
// and the numbers to type on stdout. In the station module.

#include "app/ligne_de_commande.h"

// The exit status: 0 when the station took every command, 1 when it failed or its track power was
// off, 2 when the station's address, the file, the motor or the route was refused.
// signaux: a pipe that becomes readable when an end signal (SIGINT, SIGTERM, SIGHUP) comes; the run then
// stops as « Arrêter » does, once the motor moving is back on « Droite ».
int essaieSansFenetre(const LigneDeCommande& ligne, int argc, char** argv, int signaux);
