#pragma once

// The files a person keeps (a card's configuration, the sheet as PDF): read without ever waiting on
// something that is not a file, and saved so that the disk holds either the old file untouched or
// the whole new one. Every failure is a Refus in French that says why.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace configuration {

// Why a file was not read or written, in French, naming the file and what is wrong.
class Refus : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A text between French quotes, as the messages quote a name or a value: « carte.kzr ».
std::string guillemets(const std::string& texte);

// A name as a message shows it: control characters (a line break, an escape that would drive the
// terminal) written as \n, \t, \r or \xHH, so that the name stays on its line and shows what it holds.
std::string nomAffiche(const std::string& nom);

// The cause of a failed system call on a file, in French (from errno).
std::string cause(int erreur);

// The whole content of a regular file, at most `maximum` bytes and one more (the one more tells a file
// that is too large, whatever its size claims). Never waits: a named pipe put in the file's place is
// refused, not read. Raises Refus whose text is the cause alone ("ce fichier n’existe pas", "c'est un
// tube nommé, pas un fichier ordinaire"...), for the caller to put into its own sentence.
std::string contenuDuFichier(const std::string& chemin, std::size_t maximum);

// Raises Refus when `chemin` cannot be saved to: it exists and is not a regular file (a folder, a named
// pipe, a device, a socket, also through a symbolic link), or it cannot be replaced. `quoi` names the
// content as the message's subject ("La configuration", "La feuille").
void verifieDestination(const std::string& chemin, const std::string& quoi);

// Writes a file atomically: a temporary file beside it, every write, the flush to the disk and the close
// checked, then renamed over the file. Either the file holds the whole new content, on the disk, or it
// is exactly as it was, with nothing left beside it. A symbolic link is followed: its target is
// replaced, the link stays. A replaced file keeps its permissions, its owner and its group; where this
// user may not give it its owner or group, nothing is replaced. Raises Refus with the cause (permission,
// disk full, folder gone, owner that cannot be kept...). Returns what the person should know beyond
// « enregistré », or nothing: the file had other names (hard links), which keep the old content.
std::string ecritAtomiquement(const std::string& chemin, const std::string& contenu, const std::string& quoi);

// From now on SIGTERM, SIGINT and SIGHUP end the program at once with 128 + the signal's number, as a
// run without a window ends, except while ecritAtomiquement saves a file: that save runs to its end
// (the file whole, or as it was with nothing beside it), then the program ends. A signal that the
// program was started to ignore (nohup) stays ignored.
void endAtOnceOnSignals();

} // namespace configuration
