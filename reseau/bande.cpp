#include "reseau/bande.h"

#include "toolkit/printing.h"

namespace reseau {

namespace {

constexpr toolkit::Color libre{232, 245, 233};
constexpr toolkit::Color occupee{144, 202, 249};
constexpr toolkit::Color commune{229, 57, 53};
constexpr toolkit::Color trait{0, 0, 0};
// A name is written in a span only where it has room to be read.
constexpr int largeurPourUnNom = 250;

// The left edge of an address on the band, and of the address after the last one.
struct Echelle
{
    int x;
    int largeur;
    int bord(int adresse) const
    {
        return x + static_cast<int>(static_cast<long long>(adresse - 1) * largeur / derniereAdresse);
    }
};

} // namespace

void dessineBande(toolkit::Canvas& canvas, const Reseau& reseau, const std::vector<Conflit>& conflits, int x, int y,
                  int largeur, int hauteur)
{
    const Echelle echelle{x, largeur};
    const int bandeHauteur = hauteur * 4 / 5 - 20;
    canvas.fillRect(x, y, largeur, bandeHauteur, libre);
    for (const CarteDuReseau& carte : reseau.cartes) {
        const Plage prise = plage(carte.configuration);
        const int gauche = echelle.bord(prise.premiere);
        const int droite = echelle.bord(prise.derniere + 1);
        canvas.fillRect(gauche, y, droite - gauche, bandeHauteur, occupee);
        // A thin line at each end shows where two neighbouring spans meet.
        canvas.fillRect(gauche, y, 4, bandeHauteur, trait);
    }
    for (const Conflit& conflit : conflits) {
        if (conflit.genre != Conflit::Genre::adresses)
            continue;
        const int gauche = echelle.bord(conflit.communes.premiere);
        canvas.fillRect(gauche, y, echelle.bord(conflit.communes.derniere + 1) - gauche, bandeHauteur, commune);
    }
    canvas.setBold(false);
    canvas.setFontSize(7);
    for (const CarteDuReseau& carte : reseau.cartes) {
        const Plage prise = plage(carte.configuration);
        const int gauche = echelle.bord(prise.premiere);
        const int droite = echelle.bord(prise.derniere + 1);
        if (droite - gauche >= largeurPourUnNom)
            canvas.textOut(gauche + 12, y + 12, configuration::nomAffiche(carte.nom), droite);
    }
    // The band's frame, then its scale: a tick and its address every hundred.
    canvas.fillRect(x, y, largeur, 4, trait);
    canvas.fillRect(x, y + bandeHauteur - 4, largeur, 4, trait);
    canvas.fillRect(x, y, 4, bandeHauteur, trait);
    canvas.fillRect(x + largeur - 4, y, 4, bandeHauteur, trait);
    for (int adresse = 1; adresse <= derniereAdresse; adresse += adresse == 1 ? 99 : 100) {
        const int place = echelle.bord(adresse);
        canvas.fillRect(place, y + bandeHauteur, 4, 20, trait);
        canvas.textOut(place, y + bandeHauteur + 24, std::to_string(adresse), toolkit::Canvas::printableEdge);
    }
}

} // namespace reseau
