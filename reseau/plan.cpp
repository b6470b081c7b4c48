#include "reseau/plan.h"

#include "configuration/cvs.h"
#include "reseau/bande.h"
#include "toolkit/printing.h"

#include <algorithm>
#include <map>

namespace reseau {

using configuration::nomAffiche;

namespace {

// The page in sheet dots: within the printable area of an A4 or a Letter sheet upright.
constexpr int gauche = 200;
constexpr int droite = 4000;
constexpr int haut = 200;
constexpr int bas = 6000;        // no line of a card goes below
constexpr int piedDePage = 6150; // « page 2 / 5 »
constexpr int bandeY = 800;
constexpr int bandeHauteur = 300;

// A line of the plan: its height and its texts, placed on the page as a whole.
struct Ligne
{
    int hauteur;
    std::vector<Plan::Texte> textes; // y counted from the line's top
    std::vector<int> cases = {};     // the x of each box to tick on the line
};

// A box: its side, and the width of its frame, in sheet dots.
constexpr int coteCase = 70;
constexpr int traitCase = 5;

// Lines that stay on one page together.
using Bloc = std::vector<Ligne>;

Ligne ligne(int hauteur, int taille, bool gras, std::vector<std::pair<int, std::string>> colonnes)
{
    Ligne result{hauteur, {}};
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
        const int suivante = i + 1 < colonnes.size() ? colonnes[i + 1].first : droite;
        result.textes.push_back({colonnes[i].first, 0, taille, gras, colonnes[i].second, suivante});
    }
    return result;
}

// The motor table's columns.
constexpr int colMoteur = gauche;
constexpr int colAiguille = 560;
constexpr int colAdresse = 1200;
constexpr int colATaper = 1650;
constexpr int colCommande = 2150;
constexpr int colInversion = 2680;
constexpr int colItineraire = 3050;
constexpr int colEssai = 3530;

// A card's block: its clashes are given by their places in `conflits`, found once for the whole plan.
Bloc blocDeCarte(const Reseau& reseau, std::size_t place, const std::vector<Conflit>& conflits,
                 const std::vector<std::size_t>& lesSiens)
{
    const CarteDuReseau& carte = reseau.cartes[place];
    const configuration::Configuration& config = carte.configuration;
    const Plage prise = plage(config);
    Bloc bloc;
    bloc.push_back(
        ligne(150, 11, true,
              {{gauche, nomAffiche(carte.nom)},
               {1900, configuration::nomCarte(config.carte) + " n° " + nomAffiche(config.numero_carte)},
               {3000, "adresses " + std::to_string(prise.premiere) + " à " + std::to_string(prise.derniere)}}));
    if (!carte.emplacement.empty())
        bloc.push_back(ligne(110, 10, false, {{gauche, "Emplacement : " + carte.emplacement}}));
    std::vector<std::pair<int, std::string>> cvs;
    for (const auto& [cv, valeur] : configuration::valeursDesCvs(config))
        cvs.emplace_back(gauche + static_cast<int>(cvs.size()) * 470,
                         "CV" + std::to_string(cv) + " = " + std::to_string(valeur));
    bloc.push_back(ligne(120, 10, false, cvs));
    // Where the card stands on the layout; a box per motor, below, to tick once it is seen to move.
    const std::string sur =
        carte.suivi.programmeeSur.empty() ? std::string() : " sur " + nomAffiche(carte.suivi.programmeeSur);
    bloc.push_back(ligne(110, 10, false,
                         {{gauche, "État : " + etatDuSuivi(carte) + (carte.suivi.programmeeLe.empty() ? "" : sur)}}));
    bloc.push_back(ligne(110, 10, true,
                         {{colMoteur, "Moteur"},
                          {colAiguille, "N° aiguille"},
                          {colAdresse, "Adresse"},
                          {colATaper, "À taper"},
                          {colCommande, "Commande"},
                          {colInversion, "Inversé"},
                          {colItineraire, "Itinéraire"},
                          {colEssai, "Essayé"}}));
    // The motors the card's clashes concern, marked on their own lines.
    std::map<int, std::string> marques;
    for (const std::size_t c : lesSiens) {
        for (const MoteurDuReseau& moteur : conflits[c].moteurs) {
            if (moteur.carte != place)
                continue;
            std::string& marque = marques[moteur.moteur];
            const bool adresses = conflits[c].genre == Conflit::Genre::adresses;
            if (marque.find(adresses ? "adresse" : "aiguille") == std::string::npos)
                marque += (marque.empty() ? "" : ", ") + std::string(adresses ? "adresse" : "aiguille");
        }
    }
    for (std::size_t m = 0; m < config.moteurs.size(); ++m) {
        const configuration::Moteur& moteur = config.moteurs[m];
        const int adresse = config.adresse_base + static_cast<int>(m);
        const auto marque = marques.find(static_cast<int>(m));
        const bool enConflit = marque != marques.end();
        std::vector<std::pair<int, std::string>> colonnes{{colMoteur, "M" + std::to_string(m + 1)},
                                                          {colAiguille, nomAffiche(moteur.aiguille)}};
        if (moteur.dcc) {
            colonnes.insert(
                colonnes.end(),
                {{colAdresse, std::to_string(adresse)},
                 {colATaper, std::to_string(station::numeroATaper(adresse, reseau.numerotation))},
                 {colCommande, enConflit ? "CONFLIT " + marque->second : std::string("DCC")},
                 {colInversion, moteur.inversion ? "X" : ""},
                 {colItineraire, moteur.itineraire == configuration::Itineraire::gauche ? "Gauche" : "Droite"}});
            const auto essai = carte.suivi.essais.find(static_cast<int>(m) + 1);
            colonnes.emplace_back(colEssai + coteCase + 40,
                                  essai == carte.suivi.essais.end() ? std::string() : nomDuConstat(essai->second.vu));
        } else {
            colonnes.emplace_back(colCommande, enConflit ? "par levier, CONFLIT " + marque->second : "par levier");
        }
        Ligne l = ligne(100, 10, enConflit, colonnes);
        if (moteur.dcc)
            l.cases.push_back(colEssai);
        bloc.push_back(std::move(l));
    }
    for (const std::size_t c : lesSiens) {
        const Conflit& conflit = conflits[c];
        bloc.push_back(ligne(
            110, 10, true,
            {{gauche, (conflit.genre == Conflit::Genre::adresses ? "CONFLIT : " : "ATTENTION : ") + conflit.texte}}));
    }
    bloc.back().hauteur += 150; // the room before the next card
    return bloc;
}

} // namespace

Plan::Plan(const Reseau& reseau, const std::string& date) : m_reseau(reseau), m_conflits(conflits(reseau))
{
    std::vector<Bloc> blocs;
    // The head of the first page, the band below it.
    Bloc tete;
    tete.push_back(
        ligne(250, 14, true, {{gauche, reseau.nom.empty() ? "Réseau" : nomAffiche(reseau.nom)}, {2600, date}}));
    tete.push_back(
        ligne(120, 10, false,
              {{gauche, std::to_string(reseau.cartes.size()) + (reseau.cartes.size() > 1 ? " cartes" : " carte") +
                            " ; " + centraleEtNumerotation(reseau)}}));
    // The band is drawn below this title, at its own place: the next block begins under it.
    const int titre = haut + tete[0].hauteur + tete[1].hauteur;
    tete.push_back(ligne(bandeY + bandeHauteur + 150 - titre, 11, true, {{gauche, "Plan des adresses"}}));
    blocs.push_back(tete);
    if (m_conflits.empty()) {
        blocs.push_back({ligne(250, 10, false,
                               {{gauche, "Aucun conflit : chaque adresse et chaque aiguille sert une "
                                         "seule fois."}})});
    } else {
        blocs.push_back({ligne(130, 11, true, {{gauche, "Conflits"}})});
        // The first clashes in full, then their count: each card's block names its own.
        const std::size_t montres = std::min(m_conflits.size(), conflitsMontres);
        for (std::size_t c = 0; c < montres; ++c)
            blocs.push_back({ligne(110, 10, false, {{gauche + 100, m_conflits[c].texte}})});
        if (montres < m_conflits.size())
            blocs.push_back({ligne(110, 10, false, {{gauche + 100, autresConflits(m_conflits.size() - montres)}})});
        blocs.back().back().hauteur += 150;
    }
    const std::vector<std::vector<std::size_t>> parCarte = conflitsParCarte(reseau, m_conflits);
    for (const std::size_t place : ordreDesAdresses(reseau))
        blocs.push_back(blocDeCarte(reseau, place, m_conflits, parCarte[place]));

    m_pages.emplace_back();
    m_pages.back().bande = true;
    int y = haut;
    for (const Bloc& bloc : blocs) {
        int hauteur = 0;
        for (const Ligne& l : bloc)
            hauteur += l.hauteur;
        if (y + hauteur > bas && y > haut) {
            m_pages.emplace_back();
            y = haut;
        }
        for (const Ligne& l : bloc) {
            for (Texte texte : l.textes) {
                texte.y = y;
                m_pages.back().textes.push_back(std::move(texte));
            }
            for (const int x : l.cases)
                m_pages.back().cases.push_back({x, y + 10});
            y += l.hauteur;
        }
    }
}

void Plan::dessinePage(toolkit::Canvas& canvas, int page) const
{
    const Page& contenu = m_pages.at(static_cast<std::size_t>(page - 1));
    if (contenu.bande)
        dessineBande(canvas, m_reseau, m_conflits, gauche, bandeY, droite - gauche, bandeHauteur);
    for (const Case& c : contenu.cases) {
        const toolkit::Color noir{0, 0, 0};
        canvas.fillRect(c.x, c.y, coteCase, traitCase, noir);
        canvas.fillRect(c.x, c.y + coteCase - traitCase, coteCase, traitCase, noir);
        canvas.fillRect(c.x, c.y, traitCase, coteCase, noir);
        canvas.fillRect(c.x + coteCase - traitCase, c.y, traitCase, coteCase, noir);
    }
    for (const Texte& texte : contenu.textes) {
        canvas.setFontSize(texte.taille);
        canvas.setBold(texte.gras);
        canvas.textOut(texte.x, texte.y, texte.texte, texte.droite);
    }
    canvas.setFontSize(9);
    canvas.setBold(false);
    canvas.textOut(3400, piedDePage, "page " + std::to_string(page) + " / " + std::to_string(pages()), droite);
}

void Plan::imprime(toolkit::PrinterDevice& document) const
{
    document.beginDoc();
    for (int page = 1; page <= pages(); ++page) {
        if (page > 1)
            document.newPage();
        dessinePage(document.canvas(), page);
    }
    document.endDoc();
}

} // namespace reseau
