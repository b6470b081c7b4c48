#pragma once

// The card's motors as « Essayer les moteurs… » lists them, and the number a person types on their
// own station to reach each motor's output. No window, no station: plain rules.

#include "configuration/configuration.h"
#include "station/address.h"

#include <QString>

#include <string>
#include <vector>

namespace essai {

struct Moteur
{
    int numero = 0;       // as the window numbers them: 1 for M1
    std::string aiguille; // the turnout number typed in the window, maybe empty
    int adresse = 0;      // the motor's DCC address, as the window computes it
    bool dcc = true;      // false: worked by lever, no command reaches it
    friend bool operator==(const Moteur&, const Moteur&) = default;
};

// Every motor of the card, M1 first: motor i has the address adresse_base + i − 1.
std::vector<Moteur> moteursDeLaCarte(const configuration::Configuration& configuration);

// How a station numbers the accessory outputs on its handsets and in its app. Standard is RCN-213's
// numbering, that of the motor addresses; Roco's Z21 family counts from decoder address 0, so the same
// output shows a number 4 higher there. Only the number shown changes: the command sent is the same.
enum class Numerotation { standard, roco };

// The number to type on a station numbered that way to reach the output of that motor address.
int numeroATaper(int adresse, Numerotation numerotation);
// The numbering of each protocol's own handsets and app.
Numerotation numerotationParDefaut(station::Protocol protocole);
// « Standard (RCN-213 : DCC-EX, ESU, Uhlenbrock…) », « Roco (Z21, multiMAUS : +4) ».
QString nomNumerotation(Numerotation numerotation);
// The word a setting keeps, "standard" or "roco", and back; nullopt for any other word.
QString cleNumerotation(Numerotation numerotation);
std::optional<Numerotation> numerotationDeCle(const QString& cle);

} // namespace essai
