#pragma once

// A card as a JMRI roster entry (DecoderPro's <locomotive-config> file): written for DecoderPro to open
// the card with its settings through the program's decoder definition, and read back wherever a .kzr
// file is read, as strictly: a file that does not describe a KZR-310 is refused with the field named.

#include "configuration/configuration.h"

#include <string>

namespace configuration {

// The decoder definition's family and maker, as the roster entry names them.
inline constexpr const char* familleJmri = "KZR-310";
inline constexpr const char* fabricantJmri = "KZR";
// The definition's model of the KZR-310 on that base card.
std::string modeleJmri(Carte carte);

// The roster entry of a card, whose roster name (its id) is `nom`; `commentaire` goes to its comment.
// Raises Refus when a text holds a character that XML cannot carry (a control character): its message
// names the text, for the caller to say what was not written.
std::string entreeJmri(const Configuration& configuration, const std::string& nom, const std::string& commentaire = {});

// The file name of the roster entry of that name: its letters and digits, « - » and « _ », every other
// character as « _ », and « .xml ».
std::string fichierJmri(const std::string& nom);

// A text as an XML attribute or element holds it: « & », « < », « > » and « " » as entities, a tab and a
// line break as character references. Raises Refus naming `champ` (« le nom de la carte ») for a control
// character, which XML 1.0 cannot carry at all.
std::string texteXml(const std::string& texte, const std::string& champ);

// Whether a file's text is XML (its first character, after blanks, is « < »), and so read as a roster
// entry rather than as a .kzr.
bool estDuXml(const std::string& contenu);

// The card a roster entry describes; `nom`, when given, gets its roster name (its id). Raises Refus, in
// the form of a .kzr's refusals, naming the element, the attribute or the CV that is missing or wrong.
Configuration entreeJmriLue(const std::string& contenu, const std::string& fichier, std::string* nom = nullptr);

} // namespace configuration
