#include "reseau/conflits.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace reseau {

using configuration::nomAffiche;

namespace {

// Past this many cards or motors, a clash's text counts the others instead of naming them: a line
// that names three thousand cards helps no one and fills the terminal.
constexpr std::size_t nommes = 10;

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

// « A, B et C », the names given by `nom`, past `nommes` of them « A, B, … J et 12 autres cartes ».
template <class Nom> std::string enumeration(std::size_t nombre, const Nom& nom, const char* autres)
{
    std::string result;
    const std::size_t montres = nombre > nommes ? nommes : nombre;
    for (std::size_t k = 0; k < montres; ++k) {
        result += k == 0 ? "" : k + 1 == nombre ? " et " : ", ";
        result += nom(k);
    }
    if (montres < nombre)
        result += " et " + std::to_string(nombre - montres) + " " + autres;
    return result;
}

// The run of addresses that several cards claim, from the cards found in it.
Conflit conflitDAdresses(const Reseau& reseau, std::vector<std::size_t> cartes, Plage communes)
{
    Conflit conflit;
    conflit.communes = communes;
    for (const std::size_t place : cartes) {
        const configuration::Configuration& config = reseau.cartes[place].configuration;
        const Plage prise = plage(config);
        for (int adresse = std::max(prise.premiere, communes.premiere);
             adresse <= std::min(prise.derniere, communes.derniere); ++adresse)
            conflit.moteurs.push_back({place, adresse - config.adresse_base});
    }
    conflit.texte = enumeration(
                        cartes.size(),
                        [&](std::size_t k) {
                            const CarteDuReseau& carte = reseau.cartes[cartes[k]];
                            return nomAffiche(carte.nom) + " (" + texteDePlage(plage(carte.configuration)) + ")";
                        },
                        "autres cartes") +
                    " : " + adresses(communes);
    conflit.cartes = std::move(cartes);
    return conflit;
}

// Every run of addresses claimed by more than one card, by a sweep over the addresses: each card
// enters the set of claimants at its first address and leaves it after its last; a run begins where
// the set reaches two cards and ends where it falls below, or where every card of it has left (the
// cards that come then clash among themselves, not with those). A card's span is at most twelve
// addresses, so a card is in a handful of runs at most, and the whole is n log n.
void conflitsDAdresses(const Reseau& reseau, const std::vector<std::size_t>& ordre, std::vector<Conflit>& result)
{
    struct Evenement
    {
        int adresse;
        bool arrivee;     // false: the card leaves, which comes first at one address
        std::size_t rang; // the card's rank in `ordre`
        bool operator<(const Evenement& autre) const
        {
            return std::tie(adresse, arrivee, rang) < std::tie(autre.adresse, autre.arrivee, autre.rang);
        }
    };
    std::vector<Evenement> evenements;
    evenements.reserve(2 * ordre.size());
    for (std::size_t rang = 0; rang < ordre.size(); ++rang) {
        const Plage prise = plage(reseau.cartes[ordre[rang]].configuration);
        evenements.push_back({prise.premiere, true, rang});
        evenements.push_back({prise.derniere + 1, false, rang});
    }
    std::sort(evenements.begin(), evenements.end());

    std::set<std::size_t> presentes;      // by rank, so in the cards' order
    std::vector<std::size_t> dansLaSuite; // the cards of the run being followed, by place
    int debut = 0;
    for (std::size_t e = 0; e < evenements.size();) {
        const int adresse = evenements[e].adresse;
        const bool suivie = presentes.size() >= 2;
        const std::size_t avant = presentes.size();
        std::size_t parties = 0;
        std::vector<std::size_t> arrivees;
        for (; e < evenements.size() && evenements[e].adresse == adresse; ++e) {
            const Evenement& evenement = evenements[e];
            if (evenement.arrivee) {
                presentes.insert(evenement.rang);
                arrivees.push_back(ordre[evenement.rang]);
            } else {
                presentes.erase(evenement.rang);
                ++parties;
            }
        }
        // The run goes on while a card of it stays: cards that only meet end to end are two clashes.
        const bool continue_ = suivie && presentes.size() >= 2 && parties < avant;
        if (continue_) {
            dansLaSuite.insert(dansLaSuite.end(), arrivees.begin(), arrivees.end());
            continue;
        }
        if (suivie) {
            result.push_back(conflitDAdresses(reseau, std::move(dansLaSuite), {debut, adresse - 1}));
            dansLaSuite.clear();
        }
        if (presentes.size() >= 2) {
            debut = adresse;
            for (const std::size_t rang : presentes)
                dansLaSuite.push_back(ordre[rang]);
        }
    }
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
    const std::vector<std::size_t> ordre = ordreDesAdresses(reseau);
    conflitsDAdresses(reseau, ordre, result);

    // Each turnout number with the motors that carry it, in the cards' order.
    std::map<std::string, std::vector<MoteurDuReseau>> aiguilles;
    for (const std::size_t i : ordre) {
        const auto& moteurs = reseau.cartes[i].configuration.moteurs;
        for (std::size_t m = 0; m < moteurs.size(); ++m) {
            if (!moteurs[m].aiguille.empty())
                aiguilles[moteurs[m].aiguille].push_back({i, static_cast<int>(m)});
        }
    }
    for (auto& [aiguille, lesMoteurs] : aiguilles) {
        std::vector<MoteurDuReseau>& moteurs = lesMoteurs;
        if (moteurs.size() < 2)
            continue;
        Conflit conflit;
        conflit.genre = Conflit::Genre::aiguille;
        conflit.aiguille = aiguille;
        // The motors of one card come together: a card is counted once.
        for (const MoteurDuReseau& moteur : moteurs) {
            if (conflit.cartes.empty() || conflit.cartes.back() != moteur.carte)
                conflit.cartes.push_back(moteur.carte);
        }
        conflit.texte = "Aiguille « " + nomAffiche(aiguille) + " » en double : " +
                        enumeration(
                            moteurs.size(),
                            [&](std::size_t k) {
                                return nomAffiche(reseau.cartes[moteurs[k].carte].nom) + " M" +
                                       std::to_string(moteurs[k].moteur + 1);
                            },
                            "autres moteurs");
        conflit.moteurs = std::move(moteurs);
        result.push_back(std::move(conflit));
    }
    return result;
}

std::vector<std::vector<std::size_t>> conflitsParCarte(const Reseau& reseau, const std::vector<Conflit>& tous)
{
    std::vector<std::vector<std::size_t>> result(reseau.cartes.size());
    for (std::size_t c = 0; c < tous.size(); ++c) {
        for (const std::size_t carte : tous[c].cartes)
            result.at(carte).push_back(c);
    }
    return result;
}

std::string autresConflits(std::size_t restants)
{
    return "… et " + std::to_string(restants) + (restants > 1 ? " autres conflits." : " autre conflit.");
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
