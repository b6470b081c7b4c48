/*
 * Works out where the cards of a layout collide and where a new card would fit. plage turns a
 * configuration into its address span, and ordreDesAdresses gives the cards' places sorted by the
 * start of that span. conflits and adresseLibre both walk the cards in that order, which lets them
 * stop at the first card that starts too far on. The layout is only read: results refer to cards
 * by their index in reseau.cartes, so they hold only until that vector changes.
 */
#include "reseau/conflits.h"

#include <algorithm>
#include <map>

namespace reseau {

namespace {

std::string texteDePlage(const Plage& plage)
{
    return std::to_string(plage.premiere) + "–" + std::to_string(plage.derniere);
}

std::string adresses(const Plage& communes)
{
    if (communes.premiere == communes.derniere)
        return "adresse " + std::to_string(communes.premiere);
    return "adresses " + std::to_string(communes.premiere) + " à " + std::to_string(communes.derniere);
}

} // namespace

Plage plage(const configuration::Configuration& configuration)
{
    // Both ends are inclusive, hence the − 1: base 300 with 12 motors gives 300 to 311.
    return {configuration.adresse_base,
            configuration.adresse_base + configuration::nombreDeMoteurs(configuration.carte) - 1};
}

std::vector<std::size_t> ordreDesAdresses(const Reseau& reseau)
{
    std::vector<std::size_t> ordre(reseau.cartes.size());
    for (std::size_t i = 0; i < ordre.size(); ++i)
        ordre[i] = i;
    // The sort moves indices, not cards. Cards equal in both address and name keep their order in
    // the layout.
    std::stable_sort(ordre.begin(), ordre.end(), [&reseau](std::size_t a, std::size_t b) {
        const CarteDuReseau& une = reseau.cartes[a];
        const CarteDuReseau& autre = reseau.cartes[b];
        return std::pair(une.configuration.adresse_base, une.nom) <
               std::pair(autre.configuration.adresse_base, autre.nom);
    });
    return ordre;
}

std::vector<Conflit> conflits(const Reseau& reseau)
{
    std::vector<Conflit> result;
    // Sorted by first address, a card can overlap only the cards after it that start before its end.
    const std::vector<std::size_t> ordre = ordreDesAdresses(reseau);
    for (std::size_t i = 0; i < ordre.size(); ++i) {
        const CarteDuReseau& une = reseau.cartes[ordre[i]];
        const Plage sienne = plage(une.configuration);
        for (std::size_t j = i + 1; j < ordre.size(); ++j) {
            const CarteDuReseau& autre = reseau.cartes[ordre[j]];
            const Plage autreplage = plage(autre.configuration);
            // A card starting right after the end does not clash: 312 > 311 ends the search, and
            // later cards start no lower.
            if (autreplage.premiere > sienne.derniere)
                break;
            Conflit conflit;
            conflit.cartes = {ordre[i], ordre[j]};
            // The later card starts the shared stretch, and whichever card ends first closes it:
            // 300–311 with 308–315 shares 308–311, while 300–311 with 304–307 shares 304–307.
            conflit.communes = {autreplage.premiere, std::min(sienne.derniere, autreplage.derniere)};
            conflit.texte = une.nom + " (" + texteDePlage(sienne) + ") et " + autre.nom + " (" +
                            texteDePlage(autreplage) + ") : " + adresses(conflit.communes);
            result.push_back(std::move(conflit));
        }
    }

    // Each turnout number with the motors that carry it, in the cards' order.
    std::map<std::string, std::vector<std::pair<std::size_t, int>>> aiguilles;
    for (const std::size_t i : ordre) {
        const auto& moteurs = reseau.cartes[i].configuration.moteurs;
        for (std::size_t m = 0; m < moteurs.size(); ++m) {
            // Motors without a turnout number are left out, otherwise they would all count as
            // sharing the empty one.
            if (!moteurs[m].aiguille.empty())
                aiguilles[moteurs[m].aiguille].emplace_back(i, static_cast<int>(m) + 1);
        }
    }
    for (const auto& [aiguille, moteurs] : aiguilles) {
        if (moteurs.size() < 2)
            continue;
        Conflit conflit;
        conflit.genre = Conflit::Genre::aiguille;
        conflit.aiguille = aiguille;
        conflit.texte = "Aiguille « " + aiguille + " » en double : ";
        for (std::size_t k = 0; k < moteurs.size(); ++k) {
            const auto [carte, moteur] = moteurs[k];
            // A card carrying the number on two of its own motors is listed once here, though the
            // text names both motors.
            if (std::find(conflit.cartes.begin(), conflit.cartes.end(), carte) == conflit.cartes.end())
                conflit.cartes.push_back(carte);
            // Separators for three motors: "A M1, B M2 et C M3".
            conflit.texte += k == 0 ? "" : k + 1 == moteurs.size() ? " et " : ", ";
            conflit.texte += reseau.cartes[carte].nom + " M" + std::to_string(moteur);
        }
        result.push_back(std::move(conflit));
    }
    return result;
}

std::optional<int> adresseLibre(const Reseau& reseau, configuration::Carte carte, std::optional<std::size_t> sauf)
{
    const int moteurs = configuration::nombreDeMoteurs(carte);
    int candidate = 1;
    // Walking the cards by first address, the candidate moves past each card it would overlap.
    for (const std::size_t i : ordreDesAdresses(reseau)) {
        if (i == sauf)
            continue;
        const Plage prise = plage(reseau.cartes[i].configuration);
        // A card lying wholly below the candidate, such as one nested in a longer card already
        // passed, must not pull the candidate back.
        if (prise.derniere < candidate)
            continue;
        // The gap is wide enough once the next card starts past the last address needed. For 8
        // motors with cards at 1–8 and 17–24, the candidate becomes 9, and 17 > 16 stops there;
        // with the second card at 13–24 it moves on to 25.
        if (prise.premiere > candidate + moteurs - 1)
            break;
        candidate = prise.derniere + 1;
    }
    if (candidate > configuration::adresseMaximale(carte))
        return std::nullopt;
    return candidate;
}

} // namespace reseau
