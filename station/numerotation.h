#pragma once

// How a command station numbers the accessory outputs on its handsets and in its app, and so the number a
// person types there to move a motor. RCN-213's numbering is that of the motor addresses; Roco's Z21 family
// counts from decoder address 0, so the same output shows a number 4 higher there. Only the number shown
// changes: the command sent is the same. The layout, its plan, its window, « Essayer les moteurs… » and
// --throw all take it from here.

#include "station/protocol.h"

#include <optional>
#include <string>

namespace station {

enum class Numerotation { rcn213, roco };

// The number to type on a station numbered that way to reach the output of that motor address.
int numeroATaper(int adresse, Numerotation numerotation);
// The numbering of each protocol's own handsets and app.
Numerotation numerotationParDefaut(Protocol protocole);
// « RCN-213 » or « Roco », as the layout's file and the settings keep it, and as the plan prints it.
std::string nomNumerotation(Numerotation numerotation);
// The numbering of that name; the settings of older versions said « standard » and « roco ». Nullopt for
// any other word.
std::optional<Numerotation> numerotationNommee(const std::string& nom);
// « RCN-213 (DCC-EX, ESU, Uhlenbrock…) », « Roco (Z21, multiMAUS : +4) »: the choice as a list offers it.
std::string libelleNumerotation(Numerotation numerotation);

// The numbering the person chose for the station at that URL (as station::Address::url() writes it), or
// nullopt when none was chosen.
std::optional<Numerotation> numerotationRetenue(const std::string& url);
void retiensNumerotation(const std::string& url, Numerotation numerotation);

} // namespace station
