#pragma once

// The layout's addresses 1 to 1023 as one band: each card's motors a span with its name, the
// addresses two cards share in red, the free stretches left pale. Drawn the same way in the
// « Réseau » window and on the plan.

#include "reseau/conflits.h"

namespace toolkit {
class Canvas;
}

namespace reseau {

// The highest accessory address a station sends.
inline constexpr int derniereAdresse = 1023;

// Draws the band with its scale below it within the rectangle (x, y, largeur, hauteur), in the
// canvas's dots; the scale takes the lowest fifth of the height.
void dessineBande(toolkit::Canvas& canvas, const Reseau& reseau, const std::vector<Conflit>& conflits, int x, int y,
                  int largeur, int hauteur);

} // namespace reseau
