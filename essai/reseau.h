#pragma once

// What « Essayer les moteurs… » takes from the layout when it tries one of the layout's cards, and what it
// gives back: the layout's station and numbering, which the dialog starts from and which follow the
// person's choices there, and what the person saw of each motor thrown.

#include "station/numerotation.h"

#include <functional>
#include <string>

namespace essai {

// What the person saw of a motor thrown.
enum class Constat { commePrevu, aLEnvers, pasBouge };
inline constexpr Constat constats[] = {Constat::commePrevu, Constat::aLEnvers, Constat::pasBouge};

struct DuReseau
{
    std::string centrale; // the layout's station's URL, empty while none was named
    station::Numerotation numerotation = station::Numerotation::rcn213;
    // The person tried the card on another station, or chose another numbering: the layout follows.
    std::function<void(const std::string& centrale, station::Numerotation numerotation)> centraleChoisie;
    // The person said what a motor (1 for M1) did when thrown.
    std::function<void(int moteur, Constat constat)> constate;
};

} // namespace essai
