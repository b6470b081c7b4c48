#pragma once

// The configuration sheet: one page with the date, the card number and base card, the motor
// rows and the CV values, copied from what the window shows.

#include <string>

class TForm1;

namespace toolkit {
class Canvas;
}

// Draws the whole sheet, and leaves the canvas font regular for the next sheet.
void dessine_feuille(toolkit::Canvas& canvas, const TForm1& form, const std::string& date);
