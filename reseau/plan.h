#pragma once

// The layout's plan on paper: its name and date, the address band, the clashes, then every card
// with its name, place, type, number, CVs and motors, each motor with the number to type on the
// layout's station. As many pages as needed, « page 2 / 5 » at the foot of each; a card never
// runs over a page's edge.

#include "reseau/conflits.h"

#include <string>
#include <vector>

namespace toolkit {
class Canvas;
class PrinterDevice;
} // namespace toolkit

namespace reseau {

class Plan
{
public:
    // Lays the plan out on pages; `date` as the sheet writes it.
    Plan(const Reseau& reseau, const std::string& date);

    int pages() const { return static_cast<int>(m_pages.size()); }
    // Draws the page numbered from 1.
    void dessinePage(toolkit::Canvas& canvas, int page) const;

    // Draws every page into one document of the device, from beginDoc to endDoc.
    void imprime(toolkit::PrinterDevice& document) const;

    struct Texte
    {
        int x;
        int y;
        int taille;
        bool gras;
        std::string texte;
        int droite;
    };
    // A box to tick by hand beside the layout, its top-left corner at (x, y).
    struct Case
    {
        int x;
        int y;
    };
    struct Page
    {
        std::vector<Texte> textes;
        std::vector<Case> cases;
        bool bande = false; // the address band at its place on the first page
    };

private:
    const Reseau& m_reseau;
    std::vector<Conflit> m_conflits;
    std::vector<Page> m_pages;
};

} // namespace reseau
