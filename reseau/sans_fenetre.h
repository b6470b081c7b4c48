#pragma once

// A layout checked or planned from the command line, without a window.

#include "reseau/reseau.h"

#include <cstdio>
#include <string>
#include <vector>

namespace reseau {

// The cards of the files: a layout's own cards, and each .kzr file as one card named by its file
// name. Raises configuration::Refus for the first file refused.
Reseau reseauDesFichiers(const std::vector<std::string>& fichiers);

// Writes each address clash on a line of `sortie`, then each turnout number given twice, after
// « Attention : »; a summary, or the refusal of a file, on `erreurs`. Gives 0 when no two cards
// share an address, 1 when some do, 2 when a file is refused.
int verifie(const std::vector<std::string>& fichiers, std::FILE* sortie, std::FILE* erreurs);

// Writes the layout's plan into a PDF file. Needs the application object. Gives 0 when written,
// 2 when the layout is refused or the file cannot be written, and says why on `erreurs`.
int ecritLePlan(const std::string& fichier, const std::string& pdf, std::FILE* erreurs);

} // namespace reseau
