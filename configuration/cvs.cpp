/*
 * Converts a Configuration to the numbers held in a card's CVs and back, with one table of bit
 * columns driving both directions. Going out, valeursDesCvs splits the base address in two and
 * packs one motor setting per bit. Coming back, configurationLue turns away a blank card first,
 * then decodes the values while gathering each refusal, and throws them together before anything
 * is returned. Nothing is kept between calls.
 */
#include "configuration/cvs.h"

#include <algorithm>
#include <array>

namespace configuration {

namespace {

// Which CV holds which column for which motors: the odd CVs for M1 to M8, the even ones for M9 to M12.
struct Colonne
{
    // Bit 0 stands for motor `premier`, and the bits rise to `dernier`: M9 is bit 0 of CV36 and
    // M12 is bit 3.
    int cv;
    int premier;
    int dernier;
    enum class Quoi { validation, inversion, itineraire } quoi;
};

// The order here is the order of the CVs in the results. A card takes or skips a column whole,
// judged by `premier` alone, so `dernier` must not pass the last motor of a card that takes it.
constexpr std::array<Colonne, 6> colonnes{{
    {35, 1, 8, Colonne::Quoi::validation},
    {36, 9, 12, Colonne::Quoi::validation},
    {37, 1, 8, Colonne::Quoi::inversion},
    {38, 9, 12, Colonne::Quoi::inversion},
    {39, 1, 8, Colonne::Quoi::itineraire},
    {40, 9, 12, Colonne::Quoi::itineraire},
}};

// Must agree with the switch in configurationLue, which does the reverse: a set bit means `gauche`
// for the route.
bool bit(const Moteur& moteur, Colonne::Quoi quoi)
{
    switch (quoi) {
    case Colonne::Quoi::validation:
        return moteur.dcc;
    case Colonne::Quoi::inversion:
        return moteur.inversion;
    case Colonne::Quoi::itineraire:
        return moteur.itineraire == Itineraire::gauche;
    }
    return false;
}

} // namespace

std::vector<int> cvsDeLaCarte(Carte carte)
{
    std::vector<int> cvs{1, 9};
    for (const Colonne& colonne : colonnes) {
        if (colonne.premier <= nombreDeMoteurs(carte))
            cvs.push_back(colonne.cv);
    }
    return cvs;
}

std::vector<std::pair<int, int>> valeursDesCvs(const Configuration& configuration)
{
    // Address 1000 gives CV1 = 232 and CV9 = 3. The range is not checked here.
    std::vector<std::pair<int, int>> valeurs{{1, configuration.adresse_base % 256},
                                             {9, configuration.adresse_base / 256}};
    const int moteurs = nombreDeMoteurs(configuration.carte);
    for (const Colonne& colonne : colonnes) {
        if (colonne.premier > moteurs)
            continue;
        int somme = 0;
        for (int numero = colonne.premier; numero <= colonne.dernier; ++numero) {
            // M1 and M3 set give 1 + 4 = 5. With fewer motors than the card has, at() throws
            // std::out_of_range, not Refus.
            if (bit(configuration.moteurs.at(static_cast<std::size_t>(numero - 1)), colonne.quoi))
                somme += 1 << (numero - colonne.premier);
        }
        valeurs.emplace_back(colonne.cv, somme);
    }
    return valeurs;
}

bool carteVierge(Carte carte, const std::map<int, int>& valeurs)
{
    const std::vector<int> cvs = cvsDeLaCarte(carte);
    return std::all_of(cvs.begin(), cvs.end(), [&valeurs](int cv) {
        // A CV absent from the map does not count as 0, so an incomplete reading is reported as
        // such rather than as a blank card.
        const auto lue = valeurs.find(cv);
        return lue != valeurs.end() && lue->second == 0;
    });
}

Configuration configurationLue(Carte carte, const std::map<int, int>& valeurs)
{
    // Named for what it is rather than for its address 0, which no card has.
    if (carteVierge(carte, valeurs))
        throw Refus("carte neuve ou remise à zéro (toutes ses CV valent 0) : écrivez-y votre configuration");
    std::vector<std::string> refus;
    // An unread CV stands as 0 so that the later checks can still run; the loop below records it,
    // so the result is never returned.
    const auto valeur = [&valeurs](int cv) {
        const auto trouvee = valeurs.find(cv);
        return trouvee == valeurs.end() ? 0 : trouvee->second;
    };
    for (int cv : cvsDeLaCarte(carte)) {
        if (!valeurs.contains(cv))
            refus.push_back("CV" + std::to_string(cv) + " n’a pas été lue");
        else if (valeur(cv) < 0 || valeur(cv) > 255)
            refus.push_back("CV" + std::to_string(cv) + " vaut " + std::to_string(valeur(cv)));
    }

    Configuration result;
    result.carte = carte;
    result.adresse_base = valeur(9) * 256 + valeur(1);
    const int maximale = adresseMaximale(carte);
    if (result.adresse_base < 1 || result.adresse_base > maximale)
        refus.push_back("l’adresse de base " + std::to_string(result.adresse_base) + " (CV9 × 256 + CV1) sort de 1 à " +
                        std::to_string(maximale) + " pour la " + nomCarte(carte));

    const int moteurs = nombreDeMoteurs(carte);
    result.moteurs.resize(static_cast<std::size_t>(moteurs));
    for (const Colonne& colonne : colonnes) {
        if (colonne.premier > moteurs)
            continue;
        const int lue = valeur(colonne.cv);
        const int largeur = colonne.dernier - colonne.premier + 1;
        // This matters for the four-motor columns: CV36 may hold 15 but not 16, though both fit in
        // a byte.
        if (lue >= (1 << largeur))
            refus.push_back("CV" + std::to_string(colonne.cv) + " = " + std::to_string(lue) +
                            " a des bits au-delà de M" + std::to_string(colonne.dernier));
        for (int numero = colonne.premier; numero <= colonne.dernier; ++numero) {
            const bool levee = (lue >> (numero - colonne.premier)) & 1;
            Moteur& moteur = result.moteurs[static_cast<std::size_t>(numero - 1)];
            switch (colonne.quoi) {
            case Colonne::Quoi::validation:
                moteur.dcc = levee;
                break;
            case Colonne::Quoi::inversion:
                moteur.inversion = levee;
                break;
            case Colonne::Quoi::itineraire:
                moteur.itineraire = levee ? Itineraire::gauche : Itineraire::droite;
                break;
            }
        }
    }
    // A motor worked by lever has neither inversion nor route in the window.
    for (int numero = 1; numero <= moteurs; ++numero) {
        // Checked only once every column is decoded, since the three settings of a motor come from
        // different CVs. If both are set, the message names the inversion alone.
        const Moteur& moteur = result.moteurs[static_cast<std::size_t>(numero - 1)];
        if (!moteur.dcc && (moteur.inversion || moteur.itineraire == Itineraire::gauche))
            refus.push_back("M" + std::to_string(numero) + " est par levier mais a " +
                            (moteur.inversion ? "une inversion" : "l’itinéraire « Gauche »"));
    }
    if (!refus.empty()) {
        std::string texte = "la " + nomCarte(carte) + " ne peut pas tenir ces valeurs : ";
        for (std::size_t i = 0; i < refus.size(); ++i)
            texte += (i == 0 ? "" : " ; ") + refus[i];
        throw Refus(texte);
    }
    // Recomputed from the decoded fields, so other CVs present in `valeurs` are left out. The card
    // number is in no CV read here and stays empty.
    for (const auto& [cv, lue] : valeursDesCvs(result))
        result.cv.emplace_back("CV" + std::to_string(cv), lue);
    return result;
}

} // namespace configuration
