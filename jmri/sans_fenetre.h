#pragma once

// The files for JMRI written from the command line, without a window.

#include <cstdio>
#include <string>

namespace jmri {

enum class Fichier { definition, entrees, table };

// Writes the decoder definition into `sortie`, the roster entries of the cards of `fichier` (a layout,
// a .kzr or a roster entry) into the folder `sortie`, or the turnout table of the layout `fichier` into
// `sortie`. The entries written go on `ecrits`, one a line; what was written, or why nothing was, on
// `erreurs`. Gives 0 when written, 2 when a file is refused or cannot be written.
int ecritSansFenetre(Fichier quoi, const std::string& fichier, const std::string& sortie, std::FILE* ecrits,
                     std::FILE* erreurs);

} // namespace jmri
