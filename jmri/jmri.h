#pragma once

// The cards and the layout as JMRI reads them: the program's DecoderPro definition of the KZR-310, one
// roster entry per card (configuration/roster.h), and the layout's turnouts as a PanelPro table, a
// file loaded beside the person's own panel file. No window needed.

#include "reseau/reseau.h"

#include <string>
#include <vector>

namespace jmri {

// The decoder definition shipped with the program, as DecoderPro reads it from its decoders folder.
std::string definition();
// The name under which DecoderPro keeps it.
inline constexpr const char* fichierDeLaDefinition = "KZR-310.xml";

// How JMRI names the turnouts of the layout's command station: the connection's system prefix and
// its turnout manager's class, which PanelPro needs to load the table.
struct Connexion
{
    std::string prefixe; // « DT », « XT », « ZT »
    std::string classe;  // the turnout manager's XML class
};

// The JMRI connection of a command station, by the scheme of its URL: « dcc-ex » (JMRI's DCC++
// connection), « z21 », « xpressnet ». Raises configuration::Refus for another scheme.
Connexion connexionDeLaCentrale(const std::string& schema);

// The JMRI connection of the layout's command station, from its URL; for a layout that names no station,
// a Z21 when it is numbered as Roco's stations are, a DCC-EX station when numbered as RCN-213.
Connexion connexionDuReseau(const reseau::Reseau& reseau);

// The turnout table: one turnout per motor obeying DCC, named in the connection's prefix and with the
// number typed on the station, its user name from the turnout number and the card's name, inverted
// where the card inverts the motor's movement. Raises configuration::Refus when two motors share an
// address (JMRI keeps one turnout per system name) or a name holds a control character.
std::string tableDesAiguilles(const reseau::Reseau& reseau);

// A turnout's user name: « Aiguille 12 (Gare nord, M3) », or « Gare nord, M3 » without a turnout number.
std::string nomDeLAiguille(const reseau::CarteDuReseau& carte, int moteur);

// Writes the definition into that file. Raises configuration::Refus.
void ecritLaDefinition(const std::string& chemin);
// Writes the layout's turnout table into that file. Raises configuration::Refus.
void ecritLaTable(const reseau::Reseau& reseau, const std::string& chemin);
// Writes each card's roster entry into the folder, under JMRI's file name for it, and gives the files
// written. The folder must exist. Every entry is made before the first is written: a card refused
// leaves the folder as it was. Raises configuration::Refus.
std::vector<std::string> ecritLesEntrees(const reseau::Reseau& reseau, const std::string& dossier);

} // namespace jmri
