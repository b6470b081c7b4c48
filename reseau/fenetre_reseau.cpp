/*
 * Shows and edits one layout of cards: a table of the cards, a band of their addresses, the list
 * of clashes, and buttons that open, save, import, program, try, export and print. The layout in
 * m_reseau is the single source: a change is made there, then modifie() marks it unsaved and
 * montre() rebuilds the display from it. Table rows follow the order of addresses, so m_lignes
 * translates a row into a card's place in the layout. Work that outlives one call, in the main
 * window or a dialog, follows its card by name, because places shift. Refusals are thrown as
 * configuration::Refus.
 */
#include "reseau/fenetre_reseau.h"

#include "configuration/cvs.h"
#include "reseau/bande.h"
#include "reseau/plan.h"
#include "toolkit/controls.h"
#include "toolkit/menu.h"
#include "toolkit/printing.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <set>

namespace reseau {

using configuration::guillemets;
using configuration::nomAffiche;

namespace {

const char* const filtreReseau = "Réseaux KZRcalcul (*.kzrr)";
const char* const filtreConfiguration = "Configurations KZRcalcul (*.kzr)";
// A card is also imported from its JMRI roster entry.
const char* const filtreImport =
    "Configurations KZRcalcul et entrées JMRI (*.kzr *.xml);;Configurations KZRcalcul (*.kzr);;Entrées du roster "
    "JMRI (*.xml)";
const char* const filtrePdf = "Documents PDF (*.pdf)";
// Shared with the main window's menu: the folder last used, kept between runs.
const char* const cleDossier = "dernier_dossier";

// The window's size, from which the table, the band, the clash list and the JMRI buttons take
// their widths or positions; the other positions in the constructor are plain numbers that suit
// this size.
constexpr int largeur = 990;
constexpr int hauteur = 640;

toolkit::Font police()
{
    return {"MS Sans Serif", 11, toolkit::colors::windowText};
}

toolkit::ControlProps props(const char* nom, int left, int top, int width, int height, const std::string& texte = {})
{
    toolkit::ControlProps result;
    result.name = nom;
    result.left = left;
    result.top = top;
    result.width = width;
    result.height = height;
    result.text = texte;
    result.font = police();
    return result;
}

int moteursDcc(const configuration::Configuration& configuration)
{
    // The flag counted is each motor's own dcc, so the column can show fewer than the card's
    // number of motors.
    return static_cast<int>(std::count_if(configuration.moteurs.begin(), configuration.moteurs.end(),
                                          [](const configuration::Moteur& moteur) { return moteur.dcc; }));
}

std::string date()
{
    return toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today());
}

// A name for a file that every file system takes: the layout's name without the characters that name
// folders or are not shown, « reseau » when nothing is left.
std::string nomDeFichier(const std::string& nom)
{
    // Works byte by byte: the unsigned value is compared with 0x20 so that the bytes of an
    // accented letter in UTF-8, negative in a signed char, are not taken for control characters. «
    // Gare: nord/2 » becomes « Gare- nord-2 ».
    std::string result;
    for (const char c : nom) {
        const auto octet = static_cast<unsigned char>(c);
        result += octet < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                          c == '>' || c == '|'
                      ? '-'
                      : c;
    }
    // Leading dots, spaces and dashes go, so a name made only of replaced characters, such as «
    // /// », ends up empty and falls back to « reseau ».
    while (!result.empty() && (result.front() == '.' || result.front() == ' ' || result.front() == '-'))
        result.erase(result.begin());
    while (!result.empty() && (result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? std::string("reseau") : result.substr(0, 80);
}

// The card at `place` of the layout has an address clash with another card.
bool enConflitDAdresses(const Reseau& reseau, std::size_t place)
{
    // Works the clashes out afresh instead of using the window's list, because the callers ask
    // about trial copies of the layout that are not displayed.
    const std::vector<Conflit> tous = reseau::conflits(reseau);
    return std::any_of(tous.begin(), tous.end(), [place](const Conflit& c) {
        return c.genre == Conflit::Genre::adresses &&
               std::find(c.cartes.begin(), c.cartes.end(), place) != c.cartes.end();
    });
}

// A button and what it does, in the order of the window.
struct Bouton
{
    const char* nom;
    const char* texte;
    // A pointer to the method, so that one loop in the constructor can build and connect the
    // buttons of every table below.
    void (FenetreReseau::*action)();
};

// The order in each table is the order of the buttons from left to right, and the order in which
// they enter the window's list of controls.
constexpr Bouton boutonsDuReseau[] = {
    {"ouvrir", "&Ouvrir…", &FenetreReseau::ouvrir},
    {"enregistrer", "&Enregistrer", &FenetreReseau::enregistrer},
    {"enregistrerSous", "Enregistrer &sous…", &FenetreReseau::enregistrerSous},
};

constexpr Bouton boutonsDesCartes[] = {
    {"nouvelleCarte", "&Nouvelle carte", &FenetreReseau::nouvelleCarte},
    {"modifier", "&Modifier dans la fenêtre", &FenetreReseau::modifierDansLaFenetre},
    {"retirer", "Re&tirer", &FenetreReseau::retirer},
    {"importer", "&Importer des fichiers .kzr…", &FenetreReseau::importer},
    {"exporterCarte", "E&xporter la carte…", &FenetreReseau::exporterCarte},
    {"identifier", "Identifier &une carte…", &FenetreReseau::identifier},
};

// Right of the layout's name: the cards and the layout for JMRI.
constexpr Bouton boutonsJmri[] = {
    {"exporterJmri", "Exporter vers &JMRI…", &FenetreReseau::exporterVersJmri},
    {"exporterAiguilles", "Ai&guilles pour PanelPro…", &FenetreReseau::exporterLesAiguilles},
};

constexpr Bouton boutonsDuPlan[] = {
    {"programmer", "&Programmer la carte…", &FenetreReseau::programmer},
    {"essayer", "Ess&ayer les moteurs…", &FenetreReseau::essayer},
    {"adresseLibre", "A&dresse libre", &FenetreReseau::adresseLibre},
    {"imprimerPlan", "Imprimer le p&lan…", &FenetreReseau::imprimerPlan},
    {"exporterPlan", "Exporter le plan en PD&F…", &FenetreReseau::exporterPlan},
    {"nommer", "Nom et empla&cement…", &FenetreReseau::nommer},
};

} // namespace

FenetreReseau::FenetreReseau(LienAvecLaFenetre lien, toolkit::Screen screen)
    : toolkit::TForm({"Reseau", "Réseau", largeur, hauteur, {240, 240, 240}, police()}, screen), m_lien(std::move(lien))
{
    // Collects the controls in the order they are built, for finishBuilding(); the labels and the
    // band are left out.
    std::vector<toolkit::TControl*> ordre;
    // A row of buttons from (x, top), each `largeurBouton` wide.
    const auto rangee = [this, &ordre](const auto& boutons, int top, int largeurBouton, int x = 8) {
        // Each button starts six units after the end of the one before. With the width of 130 used
        // for the first row, they start at 8, 144 and 280, and the last ends at 410, before the «
        // Nom : » label at 430.
        for (const Bouton& bouton : boutons) {
            auto* control = add<toolkit::TButton>(props(bouton.nom, x, top, largeurBouton, 26, bouton.texte));
            // The method pointer is copied into the handler, which runs long after this loop and
            // its `bouton` reference are gone.
            control->OnClick = [this, action = bouton.action](toolkit::TObject*) { (this->*action)(); };
            ordre.push_back(control);
            x += largeurBouton + 6;
        }
    };
    rangee(boutonsDuReseau, 8, 130);
    add<toolkit::TLabel>(props("LibelleNom", 430, 14, 40, 16, "Nom :"));
    m_nom = add<toolkit::TEdit>(props("nom", 472, 10, 180, 22));
    // Compares before marking a change: when montre() puts the layout's name into the box, the two
    // are already equal and an opened layout does not become « modifié ».
    m_nom->OnChange = [this](toolkit::TObject*) {
        if (m_nom->text() != m_reseau.nom) {
            m_reseau.nom = m_nom->text();
            modifie();
        }
    };
    ordre.push_back(m_nom);
    add<toolkit::TLabel>(props("LibelleNumerotation", 8, 44, 190, 16, "Numérotation de la centrale :"));
    auto radio = props("rcn213", 200, 42, 90, 20, "RCN-&213");
    radio.checked = true;
    m_rcn213 = add<toolkit::TRadioButton>(radio);
    m_roco = add<toolkit::TRadioButton>(props("roco", 296, 42, 90, 20, "&Roco (+4)"));
    for (toolkit::TRadioButton* bouton : {m_rcn213, m_roco}) {
        // Both buttons share one handler that reads the state of m_roco, so it gives the right
        // answer whichever was pressed. montre() clicks a button too; choisisNumerotation() then
        // finds nothing new and returns.
        bouton->OnClick = [this](toolkit::TObject*) {
            choisisNumerotation(m_roco->checked() ? station::Numerotation::roco : station::Numerotation::rcn213);
        };
        ordre.push_back(bouton);
    }
    add<toolkit::TLabel>(props("LibelleCentrale", 400, 44, 70, 16, "Centrale :"));
    auto centrale = props("centrale", 472, 40, 280, 22);
    centrale.accessibleName = "Centrale du réseau";
    m_centrale = add<toolkit::TEdit>(centrale);
    // The same guard as for the name, with one more reason: choisisCentrale() may replace the
    // numbering, which must happen only when the person changes the address.
    m_centrale->OnChange = [this](toolkit::TObject*) {
        if (m_centrale->text() != m_reseau.centrale)
            choisisCentrale(m_centrale->text());
    };
    ordre.push_back(m_centrale);
    // The starting x makes this pair end at the right margin: 990 − 8 − 312 − 6 = 664, and two
    // buttons of 156 with a gap of 6 end at 982.
    rangee(boutonsJmri, 8, 156, largeur - 8 - 2 * 156 - 6);

    auto table = props("cartes", 8, 70, largeur - 16, 240);
    table.accessibleName = "Cartes du réseau";
    m_table = add<toolkit::TStringGrid>(table);
    // The titles and widths go by position: montre() must give each row ten cells in this same
    // order.
    m_table->setColumns(
        {"Nom", "Emplacement", "Carte", "N°", "Première", "Dernière", "À taper", "DCC", "État", "Sur le réseau"},
        {120, 110, 80, 40, 65, 65, 85, 40, 150, 210});
    ordre.push_back(m_table);

    auto bande = props("bande", 8, 318, largeur - 16, 64);
    bande.accessibleName = "Adresses de 1 à 1023";
    m_bande = add<toolkit::TPaintBox>(bande);
    // Painting uses the clashes montre() kept, so a repaint does not work them out again, and a
    // change to the cards must go through montre() before the band is right. The margins are in
    // the canvas's dots: 20 at the left, right and top, 10 at the bottom.
    m_bande->OnPaint = [this](toolkit::Canvas& canvas) {
        dessineBande(canvas, m_reseau, m_conflitsDuReseau, 20, 20, m_bande->widthInDots() - 40,
                     m_bande->heightInDots() - 30);
    };

    auto conflits = props("conflits", 8, 390, largeur - 16, 150);
    conflits.accessibleName = "Conflits";
    m_conflits = add<toolkit::TStringGrid>(conflits);
    m_conflits->setColumns({"Conflits"}, {largeur - 40});
    ordre.push_back(m_conflits);

    // Six buttons of 156 with five gaps of 6 from x = 8 end at 974, inside the width of 990: a
    // seventh would not fit in this row or the next.
    rangee(boutonsDesCartes, 550, 156);
    rangee(boutonsDuPlan, 582, 156);
    m_etat = add<toolkit::TLabel>(props("etat", 8, 616, largeur - 16, 16));
    finishBuilding(ordre);
    // The desktop's usual keys, also in the menu of the right button.
    using toolkit::MenuEntry;
    m_menu = std::make_unique<toolkit::TPopupMenu>(
        *this, "Menu du réseau",
        std::vector<MenuEntry>{
            {"&Ouvrir un réseau…", "Ctrl+O", [this] { ouvrir(); }},
            {"&Enregistrer le réseau", "Ctrl+S", [this] { enregistrer(); }},
            {"Enregistrer le réseau &sous…", "Ctrl+Shift+S", [this] { enregistrerSous(); }},
            MenuEntry::separator(),
            {"&Imprimer le plan…", "Ctrl+P", [this] { imprimerPlan(); }},
            {"E&xporter le plan en PDF…", "", [this] { exporterPlan(); }},
            MenuEntry::separator(),
            {"&Fermer la fenêtre", "Esc", [this] { widget()->close(); }},
        });
    // Beside the main window, which sits in the middle of the screen, rather than over it.
    const toolkit::Area& ecran = screen.available;
    // Twenty units from the right edge: on a screen area 1920 wide the window starts 910 from its
    // left. On one narrower than the window, max() keeps the left edge visible.
    setLeft(ecran.left + std::max(0, ecran.width - largeur - 20));
    setTop(ecran.top + 40);
    // Last, because montre() writes into the controls created above.
    montre();
}

FenetreReseau::~FenetreReseau() = default;

// The end of every edit of the layout. The flag is set before the display is rebuilt because the
// status line reads it to add « (modifié) ».
void FenetreReseau::modifie()
{
    m_modifie = true;
    montre();
}

// Rebuilds all that is displayed from m_reseau. It also renews m_conflitsDuReseau and m_lignes,
// which hold places in the list of cards: after a card is added, removed or moved to another
// address, they are stale until this has run.
void FenetreReseau::montre()
{
    m_conflitsDuReseau = reseau::conflits(m_reseau);
    // Which cards have an address clash, which only a turnout number given twice.
    // The motors of each card that an address clash concerns, from 0 for M1, named in its row.
    std::vector<std::string> etats(m_reseau.cartes.size());
    // Ordered sets, so the first and last elements are the lowest and highest motor concerned, and
    // a motor met in two clashes counts once.
    std::vector<std::set<int>> enConflit(m_reseau.cartes.size());
    for (const Conflit& conflit : m_conflitsDuReseau) {
        // An address clash overwrites what is there, a turnout number only fills an empty state: a
        // card with both shows the address clash, the one that makes a single command move several
        // turnouts.
        for (const std::size_t carte : conflit.cartes) {
            if (conflit.genre == Conflit::Genre::adresses)
                etats[carte] = "Conflit d’adresses";
            else if (etats[carte].empty())
                etats[carte] = "Aiguille en double";
        }
        if (conflit.genre == Conflit::Genre::adresses) {
            for (const MoteurDuReseau& moteur : conflit.moteurs)
                enConflit[moteur.carte].insert(moteur.moteur);
        }
    }
    for (std::size_t carte = 0; carte < etats.size(); ++carte) {
        // A card whose only trouble is a turnout number has no motor in its set, and keeps its
        // state without a range.
        if (enConflit[carte].empty())
            continue;
        // From motors counted from 0 to the names on the card. With one card at 300–311 and
        // another at 308–315, the shared addresses 308 to 311 are motors 8 to 11 of the first,
        // shown « M9 à M12 », and motors 0 to 3 of the second, shown « M1 à M4 ».
        const int premier = *enConflit[carte].begin() + 1;
        const int dernier = *enConflit[carte].rbegin() + 1;
        etats[carte] += premier == dernier ? " (M" + std::to_string(premier) + ")"
                                           : " (M" + std::to_string(premier) + " à M" + std::to_string(dernier) + ")";
    }
    // Read before m_lignes is replaced: the selected row has a meaning only in the order the table
    // still shows. Taken after, a card whose address changed could hand the selection to its
    // neighbour.
    const std::optional<std::size_t> choisie = carteChoisie();
    m_lignes = ordreDesAdresses(m_reseau);
    std::vector<std::vector<std::string>> lignes;
    std::vector<bool> rouges;
    for (const std::size_t place : m_lignes) {
        const CarteDuReseau& carte = m_reseau.cartes[place];
        const Plage prise = plage(carte.configuration);
        // One cell per column, in the order given to setColumns(). « À taper » goes through
        // numeroATaper(), so it depends on the layout's numbering, while « Première » and «
        // Dernière » are the card's own addresses.
        lignes.push_back({nomAffiche(carte.nom), nomAffiche(carte.emplacement),
                          configuration::nomCarte(carte.configuration.carte),
                          nomAffiche(carte.configuration.numero_carte), std::to_string(prise.premiere),
                          std::to_string(prise.derniere),
                          std::to_string(station::numeroATaper(prise.premiere, m_reseau.numerotation)) + " à " +
                              std::to_string(station::numeroATaper(prise.derniere, m_reseau.numerotation)),
                          std::to_string(moteursDcc(carte.configuration)), etats[place].empty() ? "—" : etats[place],
                          etatDuSuivi(carte)});
        // Red for either kind of clash, since both leave a text in the state.
        rouges.push_back(!etats[place].empty());
    }
    m_table->setRows(lignes, rouges);
    // The same card is selected again at its new row, so that changing its address or name does
    // not lose it. With nothing selected, the selection is not touched.
    if (choisie) {
        const auto ligne = std::find(m_lignes.begin(), m_lignes.end(), *choisie);
        m_table->selectRow(ligne == m_lignes.end() ? -1 : static_cast<int>(ligne - m_lignes.begin()));
    }
    std::vector<std::vector<std::string>> textes;
    // The first clashes, then a line that counts the rest: a list of thousands helps no one.
    const std::size_t montres = std::min(m_conflitsDuReseau.size(), conflitsMontres);
    // With 130 clashes, the list has 100 lines, then « … et 30 autres conflits. ». « Attention : »
    // marks a repeated turnout number, which does not make two motors answer one command as shared
    // addresses do.
    for (std::size_t c = 0; c < montres; ++c) {
        const Conflit& conflit = m_conflitsDuReseau[c];
        textes.push_back({(conflit.genre == Conflit::Genre::adresses ? "" : "Attention : ") + conflit.texte});
    }
    if (montres < m_conflitsDuReseau.size())
        textes.push_back({autresConflits(m_conflitsDuReseau.size() - montres)});
    m_conflits->setRows(textes, std::vector<bool>(textes.size(), true));
    m_bande->invalidate();

    // A box is written only when it differs from the layout, so typing in it, which comes back
    // here through modifie(), does not rewrite it at each key.
    if (m_nom->text() != m_reseau.nom)
        m_nom->setText(m_reseau.nom);
    if (m_centrale->text() != m_reseau.centrale)
        m_centrale->setText(m_reseau.centrale);
    (m_reseau.numerotation == station::Numerotation::roco ? m_roco : m_rcn213)->click();
    const std::size_t cartes = m_reseau.cartes.size();
    // Gives for instance « Réseau non enregistré (modifié) — 1 carte »; none counts as singular, «
    // 0 carte ».
    m_etat->setCaption((m_fichier.empty() ? std::string("Réseau non enregistré") : m_fichier) +
                       (m_modifie ? " (modifié)" : "") + " — " + std::to_string(cartes) +
                       (cartes > 1 ? " cartes" : " carte"));
}

// Runs at each change of the box, so mostly with an address half typed. An address whose kind
// cannot be read is kept as it is and leaves the numbering alone; enregistreDans() is where it is
// refused.
void FenetreReseau::choisisCentrale(const std::string& centrale)
{
    // Must be read before the assignment below, which would make the two kinds equal and keep the
    // old numbering. From one address to another of the same kind, the numbering stays; from an
    // unreadable one to a readable one, it is looked up.
    const std::optional<station::Protocol> avant = station::protocolOfUrl(m_reseau.centrale);
    m_reseau.centrale = centrale;
    // A station of another kind: the numbering chosen for it before, otherwise that of its own handsets.
    if (const std::optional<station::Protocol> protocole = station::protocolOfUrl(centrale);
        protocole && protocole != avant)
        m_reseau.numerotation =
            station::numerotationRetenue(centrale).value_or(station::numerotationParDefaut(*protocole));
    modifie();
}

// The early return matters beyond saving work: modifie() calls montre(), which clicks the matching
// radio button, whose handler calls this method again. Equal values end that circle.
void FenetreReseau::choisisNumerotation(station::Numerotation numerotation)
{
    if (numerotation == m_reseau.numerotation)
        return;
    m_reseau.numerotation = numerotation;
    // Chosen for the layout's station: the trials and --throw on that station show the same numbers.
    if (station::protocolOfUrl(m_reseau.centrale))
        station::retiensNumerotation(m_reseau.centrale, numerotation);
    modifie();
}

// Turns the selected row into the card's place in m_reseau.cartes. A row of −1 or one beyond the
// list gives nothing, so callers can use the result as an index, as long as the cards have not
// changed since montre().
std::optional<std::size_t> FenetreReseau::carteChoisie() const
{
    const int ligne = m_table->selectedRow();
    if (ligne < 0 || static_cast<std::size_t>(ligne) >= m_lignes.size())
        return std::nullopt;
    return m_lignes[static_cast<std::size_t>(ligne)];
}

// Selects by name through m_lignes, so a card just added is found only once montre() has run. An
// unknown name leaves the selection as it was.
void FenetreReseau::choisis(const std::string& nom)
{
    for (std::size_t ligne = 0; ligne < m_lignes.size(); ++ligne) {
        if (m_reseau.cartes[m_lignes[ligne]].nom == nom)
            m_table->selectRow(static_cast<int>(ligne));
    }
}

// For the actions that need a card. `action` is the start of the refusal, said as the thing not
// done, and the exception leaves the calling method before it has asked or changed anything.
std::size_t FenetreReseau::carteObligatoire(const char* action) const
{
    const std::optional<std::size_t> choisie = carteChoisie();
    if (!choisie)
        throw configuration::Refus(std::string(action) + " : aucune carte n’est choisie. Choisissez sa ligne dans le "
                                                         "tableau, puis recommencez.");
    return *choisie;
}

// Where file dialogs start: beside the layout's file, otherwise in the remembered folder if it
// still exists, otherwise an empty string, which nomPropose() replaces by the current folder.
std::string FenetreReseau::dossier() const
{
    // Made absolute first, because a bare « club.kzrr » has no parent folder of its own.
    if (!m_fichier.empty())
        return std::filesystem::absolute(m_fichier).parent_path().string();
    const std::string retenu = toolkit::setting(cleDossier);
    std::error_code erreur;
    // With an error code, a folder that cannot be examined counts as no folder instead of
    // throwing.
    if (!retenu.empty() && std::filesystem::is_directory(retenu, erreur))
        return retenu;
    return {};
}

// The answer « yes » drops nothing yet: the displayed layout is replaced only in ouvre(), so
// cancelling the file dialog keeps it with its changes.
void FenetreReseau::ouvrir()
{
    if (m_modifie &&
        !toolkit::askYesNo(
            *this, "Ouvrir un réseau",
            "Le réseau affiché a des modifications non enregistrées. L’abandonner et en ouvrir un autre ?"))
        return;
    if (const auto chemin = toolkit::askOpenFileName(*this, "Ouvrir un réseau", dossier(), filtreReseau))
        ouvre(*chemin);
}

// A layout that has no file yet asks for one, and the person may cancel: the layout is then still
// marked as modified, which peutFermer() relies on.
void FenetreReseau::enregistrer()
{
    if (m_fichier.empty())
        enregistrerSous();
    else
        enregistreDans(m_fichier);
}

void FenetreReseau::enregistrerSous()
{
    if (const auto chemin =
            toolkit::askSaveFileName(*this, "Enregistrer le réseau sous",
                                     m_fichier.empty() ? nomPropose("", extension) : m_fichier, filtreReseau, "kzrr"))
        enregistreDans(*chemin);
}

// With the file « club.kzrr », the suffix « -plan » and the extension « .pdf », proposes «
// club-plan.pdf » in the same folder. Without a file, the layout's name is used, once
// nomDeFichier() has removed what a file name cannot hold.
std::string FenetreReseau::nomPropose(const std::string& suffixe, const std::string& extension) const
{
    const std::string depart = dossier();
    const std::string nom =
        m_fichier.empty() ? nomDeFichier(m_reseau.nom) : std::filesystem::path(m_fichier).stem().string();
    return ((depart.empty() ? std::filesystem::current_path() : std::filesystem::path(depart)) /
            (nom + suffixe + extension))
        .string();
}

// The file is read before any other member changes: if reading throws, the window keeps its
// layout, its file and its unsaved mark.
void FenetreReseau::ouvre(const std::string& chemin)
{
    m_reseau = reseau::ouvre(chemin);
    // A card of the previous layout may still be open in the main window. Forgetting its name
    // makes enregistreLaCarte() refuse it, instead of writing it over a card of the same name
    // here.
    m_enModification.clear();
    m_fichier = chemin;
    m_modifie = false;
    // Before montre(), which would otherwise carry the old selection over as a place in the new
    // list, where it is another card or none.
    m_table->selectRow(-1);
    montre();
}

void FenetreReseau::enregistreDans(const std::string& chemin)
{
    // A clash never stops the saving: the user may be in the middle of moving a card. A station that the
    // file could not be read back with does.
    if (!m_reseau.centrale.empty() && !station::protocolOfUrl(m_reseau.centrale))
        throw configuration::Refus("Le réseau n’a pas été enregistré : la centrale " +
                                   guillemets(nomAffiche(m_reseau.centrale)) +
                                   " n’est pas une adresse de centrale. Tapez-la comme « z21://192.168.0.111 » ou "
                                   "« dcc-ex:/dev/ttyACM0 », ou videz la case.");
    // The file's name and the unsaved mark change only once the write has returned: a write that
    // throws leaves the layout marked as it was, under its former file. A remark is no failure and
    // is shown after the save is recorded.
    const std::string remarque = reseau::enregistre(m_reseau, chemin);
    m_fichier = chemin;
    m_modifie = false;
    montre();
    if (!remarque.empty())
        showNotice(remarque);
}

// Names are the key by which carteDuNom() and m_enModification find a card again, so an empty or
// repeated one is refused before it enters the list.
void FenetreReseau::verifieNom(const std::string& nom) const
{
    const std::string debut = "La carte n’a pas été ajoutée au réseau : ";
    if (nom.empty())
        throw configuration::Refus(debut + "son nom est vide. Donnez-lui un nom, par exemple « Gare nord ».");
    if (carteNommee(m_reseau, nom) != nullptr)
        throw configuration::Refus(debut + "le réseau a déjà une carte " + guillemets(nomAffiche(nom)) +
                                   ". Donnez-lui un autre nom.");
}

// The name is checked before the list is touched. The selection comes after modifie(), because
// choisis() looks in m_lignes, which only then holds the new card.
void FenetreReseau::ajoute(const std::string& nom, const configuration::Configuration& configuration)
{
    verifieNom(nom);
    m_reseau.cartes.push_back({nom, {}, configuration, {}});
    modifie();
    choisis(nom);
}

// Adds the main window's card after asking its name, its location and, on a clash, its address.
// The layout is not touched until the last answer, so cancelling at any question leaves nothing to
// undo.
void FenetreReseau::nouvelleCarte()
{
    // Taken before the questions, and a copy: a new base address chosen below changes the layout's
    // card, not the main window's.
    configuration::Configuration carte = m_lien.carteActuelle();
    const auto nom = toolkit::askText(*this, "Nouvelle carte",
                                      "Nom de la carte (la carte affichée dans la fenêtre principale) :", "");
    if (!nom)
        return;
    // A name that cannot be taken is refused before any other question.
    verifieNom(*nom);
    const auto emplacement = toolkit::askText(*this, "Nouvelle carte", "Emplacement de la carte (facultatif) :", "");
    if (!emplacement)
        return;
    // The card's own place clashes with another card: an address is offered, and the person chooses.
    Reseau essai = m_reseau;
    // The clash is looked for in a copy that has the card at its end, hence size() − 1 as its
    // place.
    essai.cartes.push_back({*nom, {}, carte, {}});
    if (enConflitDAdresses(essai, essai.cartes.size() - 1)) {
        const std::optional<int> libre = adresseProposee(essai, essai.cartes.size() - 1);
        const Plage prise = plage(carte);
        std::string texte = "Les adresses " + std::to_string(prise.premiere) + " à " + std::to_string(prise.derniere) +
                            " de cette carte sont déjà prises, en partie, par une autre carte du réseau.";
        // The buttons depend on whether a place was found: with one, 0 gives the new address and 1
        // keeps the old; without one, 0 keeps it. That is why answer 0 changes the address only
        // together with `libre`. Cancelling is expected as no answer at all.
        std::vector<std::string> boutons;
        if (libre) {
            texte += " L’adresse " + std::to_string(*libre) + " est libre (moteurs " + std::to_string(*libre) + " à " +
                     std::to_string(*libre + configuration::nombreDeMoteurs(carte.carte) - 1) + ").";
            boutons.push_back("&Donner l’adresse " + std::to_string(*libre));
        } else {
            texte += " Il ne reste aucune place libre pour une " + configuration::nomCarte(carte.carte) + ".";
        }
        boutons.push_back("&Garder l’adresse " + std::to_string(carte.adresse_base));
        boutons.push_back("Annuler");
        const std::optional<std::size_t> choix = toolkit::askChoice(*this, "Nouvelle carte", texte, boutons);
        if (!choix)
            return;
        if (libre && *choix == 0)
            carte.adresse_base = *libre;
    }
    // ajoute() puts the card at the end of the list, so back() is that card; the second montre()
    // brings its location into the table.
    ajoute(*nom, carte);
    m_reseau.cartes.back().emplacement = *emplacement;
    montre();
}

// Looks for the place nearest to what the person set: just after the card it runs into, and only
// failing that the lowest free address. A card of 12 motors at 304 that meets one at 300–311 is
// offered 312, provided 312 to 323 are free.
std::optional<int> FenetreReseau::adresseProposee(const Reseau& essai, std::size_t place) const
{
    const configuration::Configuration& carte = essai.cartes[place].configuration;
    const Plage prise = plage(carte);
    // The card before: of those it runs into, the one that begins at or below it and ends last.
    std::optional<Plage> avant;
    for (const Conflit& conflit : reseau::conflits(essai)) {
        if (conflit.genre != Conflit::Genre::adresses ||
            std::find(conflit.cartes.begin(), conflit.cartes.end(), place) == conflit.cartes.end())
            continue;
        for (const std::size_t autre : conflit.cartes) {
            const Plage sienne = plage(essai.cartes[autre].configuration);
            // A card that begins above ours is passed over. If only such cards clash, `avant`
            // stays empty and the lowest free address is offered.
            if (autre != place && sienne.premiere <= prise.premiere && (!avant || sienne.derniere > avant->derniere))
                avant = sienne;
        }
    }
    // The spot must leave room for all the card's motors below the highest address, then be tried
    // in a copy: the next card may already stand there.
    if (avant && avant->derniere + 1 <= configuration::adresseMaximale(carte.carte)) {
        Reseau deplace = essai;
        deplace.cartes[place].configuration.adresse_base = avant->derniere + 1;
        if (!enConflitDAdresses(deplace, place))
            return avant->derniere + 1;
    }
    // Searched in m_reseau, which does not hold the new card, so the card does not stand in its
    // own way.
    return reseau::adresseLibre(m_reseau, carte.carte);
}

void FenetreReseau::nommer()
{
    const std::size_t place = carteObligatoire("La carte n’a pas été renommée");
    const CarteDuReseau& carte = m_reseau.cartes[place];
    const auto nom = toolkit::askText(*this, "Nom et emplacement", "Nom de la carte :", carte.nom);
    if (!nom)
        return;
    // Only for a changed name: the card's own name is in the layout and would be refused as taken.
    // renomme() checks again; doing it here spares the second question.
    if (*nom != carte.nom)
        verifieNom(*nom);
    const auto emplacement =
        toolkit::askText(*this, "Nom et emplacement", "Emplacement de la carte (facultatif) :", carte.emplacement);
    if (!emplacement)
        return;
    renomme(place, *nom, *emplacement);
}

void FenetreReseau::renomme(std::size_t place, const std::string& nom, const std::string& emplacement)
{
    CarteDuReseau& carte = m_reseau.cartes.at(place);
    if (nom != carte.nom)
        verifieNom(nom);
    // Compared before the name is overwritten, so that a card open in the main window is still
    // found when it is saved after being renamed.
    if (carte.nom == m_enModification)
        m_enModification = nom;
    carte.nom = nom;
    carte.emplacement = emplacement;
    modifie();
}

// Lends the card to the main window, with a callback that brings the edited configuration back
// through enregistreLaCarte(). The layout itself does not change here.
void FenetreReseau::modifierDansLaFenetre()
{
    const std::size_t place = carteObligatoire("La carte n’est pas affichée dans la fenêtre principale");
    const CarteDuReseau& carte = m_reseau.cartes[place];
    const std::string nom = carte.nom;
    // Followed by its name through a renaming; another layout opened meanwhile, or the card removed, leaves none.
    const bool montree =
        m_lien.modifie(nom, carte.configuration, [this](const configuration::Configuration& enregistree) {
            return enregistreLaCarte(enregistree);
        });
    // Set only if the main window took the card; otherwise the card followed until now remains the
    // one its saves go to.
    if (montree)
        m_enModification = nom;
}

// Takes back a card edited in the main window and returns the sentence to show there. Three cases:
// the layout has no file, so the card waits in it; it has nothing else unsaved, so the file is
// written at once; it has other changes, so the person chooses what goes into the file. A save
// that does not happen is thrown.
std::string FenetreReseau::enregistreLaCarte(const configuration::Configuration& enregistree)
{
    // The test for an empty name matters: it stands for « no card followed » and must match
    // nothing.
    const auto carte = std::find_if(m_reseau.cartes.begin(), m_reseau.cartes.end(), [this](const CarteDuReseau& c) {
        return !m_enModification.empty() && c.nom == m_enModification;
    });
    if (carte == m_reseau.cartes.end())
        throw configuration::Refus("La carte n’a pas été enregistrée dans le réseau : elle n’est plus dans le réseau "
                                   "affiché. "
                                   "Ajoutez-la par « Nouvelle carte » dans la fenêtre « Réseau », ou enregistrez-la "
                                   "dans un fichier .kzr par « Enregistrer la configuration sous… ».");
    const std::string nom = carte->nom;
    // What was done with the card holds only for the card as it was: other CVs are to be written again,
    // other addresses or motors to be tried again.
    if (configuration::valeursDesCvs(enregistree) != configuration::valeursDesCvs(carte->configuration)) {
        // These comparisons need the configuration as it was, so they come before the new one is
        // assigned. The two are separate: a change of CVs forgets the programming, a change of
        // address, type or motors forgets the trials.
        carte->suivi.programmeeLe.clear();
        carte->suivi.programmeeSur.clear();
    }
    if (enregistree.adresse_base != carte->configuration.adresse_base ||
        enregistree.carte != carte->configuration.carte || enregistree.moteurs != carte->configuration.moteurs)
        carte->suivi.essais.clear();
    if (m_fichier.empty()) {
        carte->configuration = enregistree;
        modifie();
        return "Carte " + guillemets(nom) +
               " mise dans le réseau, qui n’est pas encore enregistré : enregistrez-le "
               "dans la fenêtre « Réseau ».";
    }
    const std::string fichier = configuration::nomAffiche(m_fichier);
    // With nothing else pending, writing the whole layout adds nothing but this card, so no
    // question is needed.
    if (!m_modifie) {
        carte->configuration = enregistree;
        enregistreDans(m_fichier);
        return "Carte " + guillemets(nom) + " enregistrée dans le réseau " + fichier + ".";
    }
    // The layout has other changes not saved yet: they go into the file only if the person says so.
    Reseau surLeDisque = reseau::ouvre(m_fichier);
    // Looked up in the file by its present name: a card added or renamed since the last save is
    // not found there, and the choice of saving it alone is then not offered.
    const auto sienne = std::find_if(surLeDisque.cartes.begin(), surLeDisque.cartes.end(),
                                     [&nom](const CarteDuReseau& c) { return c.nom == nom; });
    // Answer 0 is the whole layout; answer 1 exists only when the card is in the file, so the code
    // after the test for 0 can use `sienne`. As elsewhere, cancelling must come back as no answer.
    std::vector<std::string> boutons{"&Enregistrer tout le réseau"};
    if (sienne != surLeDisque.cartes.end())
        boutons.push_back("&Seulement la carte " + guillemets(nom));
    boutons.push_back("Annuler");
    const std::optional<std::size_t> choix = toolkit::askChoice(
        *this, "Enregistrer la carte",
        "Le réseau " + fichier +
            " a d’autres modifications, pas encore enregistrées (son nom, sa centrale, des "
            "cartes ajoutées, renommées ou retirées…). Les enregistrer aussi avec la carte " +
            guillemets(nom) + " ?" +
            (sienne == surLeDisque.cartes.end() ? " Cette carte n’est pas encore dans le fichier : elle ne peut y "
                                                  "entrer qu’avec tout le réseau."
                                                : ""),
        boutons);
    if (!choix)
        throw configuration::Refus("La carte " + guillemets(nom) + " n’a pas été enregistrée : rien n’a changé dans " +
                                   fichier + ".");
    // Assigned only after the choice, for both answers: the displayed layout has the new card even
    // when the file receives it alone.
    carte->configuration = enregistree;
    if (*choix == 0) {
        enregistreDans(m_fichier);
        return "Carte " + guillemets(nom) + " et les autres modifications du réseau enregistrées dans " + fichier + ".";
    }
    // Only this card: the file as it was, with this card replaced; the other changes stay pending here.
    sienne->configuration = enregistree;
    // Written without enregistreDans(), which would write the displayed layout and clear m_modifie
    // while its other changes are still unsaved.
    reseau::enregistre(surLeDisque, m_fichier);
    montre();
    return "Carte " + guillemets(nom) + " enregistrée seule dans le réseau " + fichier +
           " ; ses autres modifications restent à enregistrer.";
}

// Removes the selected card after a confirmation; its file, if it came from one, is not touched.
void FenetreReseau::retirer()
{
    const std::size_t place = carteObligatoire("Aucune carte n’a été retirée");
    if (!toolkit::askYesNo(*this, "Retirer",
                           "Retirer la carte " + guillemets(nomAffiche(m_reseau.cartes[place].nom)) + " du réseau ?"))
        return;
    // Before the erasure, while the card's name can still be read. A later save from the main
    // window is then refused instead of reaching another card.
    if (m_reseau.cartes[place].nom == m_enModification)
        m_enModification.clear();
    // Each card after it moves down one place: with the card at 2 removed, the one at 3 becomes 2.
    // The selection is cleared before modifie(), since montre() would read the old row as a place
    // in the shortened list.
    m_reseau.cartes.erase(m_reseau.cartes.begin() + static_cast<std::ptrdiff_t>(place));
    m_table->selectRow(-1);
    modifie();
}

// All or nothing: the cards are gathered in `lues` and join the layout only when every file has
// been read and every name accepted. An exception at the third file leaves the first two out as
// well.
void FenetreReseau::importe(const std::vector<std::string>& chemins)
{
    std::vector<CarteDuReseau> lues;
    for (const std::string& chemin : chemins) {
        // A JMRI roster entry keeps the card's name of the layout it came from.
        std::optional<std::string> nomJmri;
        const configuration::Configuration lue = configuration::ouvre(chemin, &nomJmri);
        // Without a name from JMRI, or with an empty one, the file's name serves: « /trains/Gare
        // nord.kzr » gives « Gare nord ».
        const std::string nom = nomJmri && !nomJmri->empty() ? *nomJmri : std::filesystem::path(chemin).stem().string();
        const auto deja = [&nom](const CarteDuReseau& carte) { return carte.nom == nom; };
        // Checked against the files already read too: two folders may each hold a « Gare nord.kzr
        // ».
        if (carteNommee(m_reseau, nom) != nullptr || std::any_of(lues.begin(), lues.end(), deja))
            throw configuration::Refus("Aucune carte n’a été importée : le réseau a déjà une carte " +
                                       guillemets(nomAffiche(nom)) + " (" + nomAffiche(chemin) +
                                       "). Renommez le fichier ou retirez cette carte.");
        lues.push_back({nom, {}, lue, {}});
    }
    m_reseau.cartes.insert(m_reseau.cartes.end(), lues.begin(), lues.end());
    modifie();
}

void FenetreReseau::importer()
{
    if (const auto chemins = toolkit::askOpenFileNames(*this, "Importer des fichiers .kzr", dossier(), filtreImport))
        importe(*chemins);
}

// Writes the selected card with its CVs worked out again by avecSesCvs(), as programme() does, so
// that the file agrees with the motors as they are in the layout.
void FenetreReseau::exporteCarteDans(const std::string& chemin)
{
    const std::size_t place = carteObligatoire("La carte n’a pas été exportée");
    if (const std::string remarque =
            configuration::enregistre(avecSesCvs(m_reseau.cartes[place].configuration), chemin);
        !remarque.empty())
        showNotice(remarque);
}

void FenetreReseau::exporterCarte()
{
    // Asked before the file dialog, so that nobody picks a file for a card that is not chosen.
    const std::size_t place = carteObligatoire("La carte n’a pas été exportée");
    const std::string depart =
        (std::filesystem::path(dossier()) / (m_reseau.cartes[place].nom + configuration::extension)).string();
    if (const auto chemin = toolkit::askSaveFileName(*this, "Exporter la carte", depart, filtreConfiguration, "kzr"))
        exporteCarteDans(*chemin);
}

void FenetreReseau::programmer()
{
    const std::size_t place = carteObligatoire("La carte n’a pas été programmée");
    programme(m_reseau.cartes[place].nom);
}

// Gives a pointer into the list of cards, good only until a card is added or removed, or nullptr
// when the name is gone. The callbacks below therefore keep the name and look the card up when
// they run.
CarteDuReseau* FenetreReseau::carteDuNom(const std::string& nom)
{
    const auto carte = std::find_if(m_reseau.cartes.begin(), m_reseau.cartes.end(),
                                    [&nom](const CarteDuReseau& c) { return c.nom == nom; });
    return carte == m_reseau.cartes.end() ? nullptr : &*carte;
}

// Opens the programming dialog for a card known by name, from the button or after a trial. It
// hands over two callbacks: one takes a card read from the track into the layout, the other
// records a completed write.
void FenetreReseau::programme(const std::string& nom)
{
    if (!m_lien.programme)
        throw configuration::Refus("La carte ne peut pas être programmée depuis cette fenêtre.");
    const CarteDuReseau* carte = carteDuNom(nom);
    if (carte == nullptr)
        throw configuration::Refus("La carte " + guillemets(nom) +
                                   " n’a pas été programmée : elle n’est plus dans le réseau.");
    // Its CVs worked out again: a motor's inversion ticked here changes them.
    m_lien.programme(
        avecSesCvs(carte->configuration),
        [this, nom](const configuration::Configuration& lue) {
            if (CarteDuReseau* lueDansLeReseau = carteDuNom(nom)) {
                // A card that reads as the layout has it keeps its history. One that differs
                // replaces the configuration, and what was recorded about programming and trials,
                // which held for the former one, is dropped.
                if (lue != lueDansLeReseau->configuration) {
                    lueDansLeReseau->configuration = lue;
                    lueDansLeReseau->suivi = {};
                }
                modifie();
            }
        },
        [this, nom](const std::string& centrale) { ecrite(nom, centrale); });
}

// Records when and on which station the card was written, for the « Sur le réseau » column. If the
// card has left the layout meanwhile, there is nothing to record.
void FenetreReseau::ecrite(const std::string& nom, const std::string& centrale)
{
    if (CarteDuReseau* carte = carteDuNom(nom)) {
        carte->suivi.programmeeLe = maintenant();
        carte->suivi.programmeeSur = centrale;
        modifie();
    }
}

// Receives what the person saw when a motor was tried. The motor counts from 1 here, as in « M1 »,
// unlike the motors of a clash: hence the range from 1 to size() and the − 1 at each access to the
// list.
void FenetreReseau::constate(const std::string& nom, int moteur, essai::Constat constat)
{
    CarteDuReseau* carte = carteDuNom(nom);
    if (carte == nullptr || moteur < 1 || moteur > static_cast<int>(carte->configuration.moteurs.size()))
        return;
    // Recorded before any dialog, so the observation stays even if the person cancels what
    // follows. A new trial of a motor replaces its last one.
    carte->suivi.essais[moteur] = {maintenant(), constat};
    modifie();
    const std::string m = "M" + std::to_string(moteur);
    // Nothing in the configuration is known to be wrong here, so the card is left alone and the
    // person gets a list of things to check.
    if (constat == essai::Constat::pasBouge) {
        toolkit::showInformation(
            *this, "Essayer les moteurs",
            m + " de la carte " + guillemets(nom) +
                " n’a pas bougé. À vérifier :\n"
                "– l’adresse : la carte a-t-elle été programmée avec ces CV (« Programmer la carte… ») ?\n"
                "– l’alimentation du moteur et de la carte, et son câblage sur la sortie " +
                m +
                " ;\n"
                "– un moteur commandé par levier ne reçoit aucune commande DCC ;\n"
                "– la voie principale sous tension, et la centrale qui a pris la commande.");
        return;
    }
    if (constat != essai::Constat::aLEnvers)
        return;
    // The remedy is to flip the setting, not to tick it: a motor that is already inverted and
    // moves the wrong way must be unticked, and the texts follow.
    const bool inverse = carte->configuration.moteurs[static_cast<std::size_t>(moteur - 1)].inversion;
    const std::optional<std::size_t> choix = toolkit::askChoice(
        *this, "Essayer les moteurs",
        m + " de la carte " + guillemets(nom) + " a bougé à l’envers. " + (inverse ? "Décocher" : "Cocher") +
            " son « Inversion Mouvement » dans la carte, puis programmer la carte "
            "de nouveau pour que la centrale le commande dans le bon sens ? La programmation s’ouvre quand vous "
            "fermez « Essayer les moteurs » : posez alors la carte sur la voie de programmation.",
        {std::string(inverse ? "&Décocher" : "&Cocher") + " et programmer…",
         std::string(inverse ? "Décocher" : "Cocher") + " &seulement", "Annuler"});
    if (!choix)
        return;
    carte->configuration.moteurs[static_cast<std::size_t>(moteur - 1)].inversion = !inverse;
    // Its CVs changed: the card is to be programmed again, and that motor tried again.
    carte->suivi.programmeeLe.clear();
    carte->suivi.programmeeSur.clear();
    // Also removes the observation recorded a moment ago: it was made with the setting that has
    // just changed.
    carte->suivi.essais.erase(moteur);
    modifie();
    // Only noted here, since the trial dialog is still open; essayer() starts the programming once
    // it has closed.
    if (*choix == 0)
        m_aReprogrammer = nom;
}

// Uses the programming dialog just to read a card. It starts from a default configuration, and the
// last callback is empty because no card of the layout is tied to what is done there.
void FenetreReseau::identifier()
{
    if (!m_lien.programme)
        throw configuration::Refus("Aucune carte ne peut être lue depuis cette fenêtre.");
    toolkit::showInformation(*this, "Identifier une carte",
                             "Posez la carte seule sur la voie de programmation, puis appuyez sur « Lire la carte » "
                             "dans la fenêtre qui s’ouvre : ses CV1 et CV9 disent quelle carte du réseau elle est.");
    configuration::Configuration vide;
    m_lien.programme(vide, [this](const configuration::Configuration& lue) { identifie(lue); }, {});
}

// Finds which card of the layout was read, by base address and type alone; a difference in the
// motors' settings does not prevent a match.
void FenetreReseau::identifie(const configuration::Configuration& lue)
{
    const Plage prise = plage(lue);
    const std::string adresses = "adresses " + std::to_string(prise.premiere) + " à " + std::to_string(prise.derniere);
    // In the order of the table, so if two cards share both address and type, the first by name is
    // the one selected.
    for (const std::size_t place : m_lignes) {
        const CarteDuReseau& carte = m_reseau.cartes[place];
        if (carte.configuration.adresse_base == lue.adresse_base && carte.configuration.carte == lue.carte) {
            choisis(carte.nom);
            toolkit::showInformation(*this, "Identifier une carte",
                                     "C’est la carte " + guillemets(nomAffiche(carte.nom)) + " du réseau (" +
                                         configuration::nomCarte(lue.carte) + ", " + adresses + ")" +
                                         (carte.emplacement.empty() ? "" : ", " + nomAffiche(carte.emplacement)) + ".");
            return;
        }
    }
    const std::optional<std::size_t> choix =
        toolkit::askChoice(*this, "Identifier une carte",
                           "Cette carte (" + configuration::nomCarte(lue.carte) + ", " + adresses +
                               ") n’est aucune des cartes du réseau. L’ajouter au réseau ?",
                           {"&Ajouter au réseau…", "Annuler"});
    if (!choix)
        return;
    const auto nom = toolkit::askText(*this, "Identifier une carte", "Nom de la carte :", "");
    if (!nom)
        return;
    // The card joins with the address it was read with; ajoute() refuses an empty or taken name.
    ajoute(*nom, lue);
}

// Tells whether the program may close. Only a saved layout or an explicit refusal to save gives
// true.
bool FenetreReseau::peutFermer()
{
    if (!m_modifie)
        return true;
    switch (toolkit::askSaveChanges(*this, "Fermer KZRcalcul", "Enregistrer les modifications du réseau ?",
                                    "Sans enregistrement, les cartes ajoutées, modifiées ou retirées depuis le "
                                    "dernier enregistrement du réseau seront perdues.")) {
    case toolkit::UnsavedChoice::save:
        enregistrer();
        // The save may have ended without one, when no file was chosen in « Enregistrer sous ».
        // The flag tells: still set, the window stays open.
        return !m_modifie;
    case toolkit::UnsavedChoice::discard:
        return true;
    case toolkit::UnsavedChoice::cancel:
        break;
    }
    return false;
}

// Lends the selected card, the station and the numbering to the trial dialog, and takes back
// through two callbacks the station chosen there and what each motor did.
void FenetreReseau::essayer()
{
    const std::size_t place = carteObligatoire("Aucun moteur n’a été essayé");
    if (!m_lien.essaie)
        throw configuration::Refus("Les moteurs ne peuvent pas être essayés depuis cette fenêtre.");
    essai::DuReseau du;
    du.centrale = m_reseau.centrale;
    du.numerotation = m_reseau.numerotation;
    // Sets both values directly instead of through choisisCentrale(), which could replace the
    // numbering chosen in the dialog by the remembered one. Equal values return early so that
    // merely opening the dialog does not mark the layout as modified.
    du.centraleChoisie = [this](const std::string& centrale, station::Numerotation numerotation) {
        if (centrale == m_reseau.centrale && numerotation == m_reseau.numerotation)
            return;
        m_reseau.centrale = centrale;
        m_reseau.numerotation = numerotation;
        modifie();
    };
    // Reported here, never through the dialog's code.
    du.constate = [this, nom = m_reseau.cartes[place].nom](int moteur, essai::Constat constat) {
        dispatch([&] { constate(nom, moteur, constat); });
    };
    // constate() fills this during the trials. Emptied first, so that only a request made in this
    // session leads to programming.
    m_aReprogrammer.clear();
    m_lien.essaie(m_reseau.cartes[place].configuration, du);
    // Read once the dialog has returned, and emptied in the same step, so the request is carried
    // out once.
    if (const std::string nom = std::exchange(m_aReprogrammer, {}); !nom.empty())
        programme(nom);
}

// Gives one answer per type of card, as a gap may suit the shorter only. With a single card at
// 10–21, a card of 8 motors fits at 1 (1 to 8), while one of 12 would reach 12 and gets 22.
void FenetreReseau::adresseLibre()
{
    std::string texte;
    for (const configuration::Carte carte : {configuration::Carte::kzr300_8, configuration::Carte::kzr300}) {
        // The namespace is needed: this method has the same name and hides the function.
        const std::optional<int> libre = reseau::adresseLibre(m_reseau, carte);
        texte += "Pour une " + configuration::nomCarte(carte) + " (" +
                 std::to_string(configuration::nombreDeMoteurs(carte)) + " moteurs) : " +
                 (libre ? "adresse de base " + std::to_string(*libre) + " (moteurs " + std::to_string(*libre) + " à " +
                              std::to_string(*libre + configuration::nombreDeMoteurs(carte) - 1) + ")"
                        : std::string("plus aucune place libre")) +
                 ".\n";
    }
    toolkit::showInformation(*this, "Adresse libre",
                             texte + "\n« Nouvelle carte » propose cette adresse quand la carte de la fenêtre "
                                     "principale tombe sur une autre.");
}

// The plan is drawn into a document in memory, then its finished content is written in one go: an
// exception while drawing leaves an existing file as it was.
void FenetreReseau::exportePlanDans(const std::string& chemin)
{
    const Plan plan(m_reseau, date());
    toolkit::PdfDocument document;
    plan.imprime(document);
    if (const std::string remarque =
            configuration::ecritAtomiquement(chemin, document.content(), "La version PDF du plan");
        !remarque.empty())
        showNotice(remarque);
}

void FenetreReseau::exporterPlan()
{
    if (const auto chemin =
            toolkit::askSaveFileName(*this, "Exporter le plan en PDF", nomPropose("-plan", ".pdf"), filtrePdf, "pdf"))
        exportePlanDans(*chemin);
}

// The export itself is supplied by the main window's link, which may lack it. It returns one item
// per file written, which gives the count in the message.
void FenetreReseau::exporteVersJmriDans(const std::string& dossier)
{
    if (!m_lien.exporteVersJmri)
        throw configuration::Refus("Les cartes ne peuvent pas être exportées vers JMRI depuis cette fenêtre.");
    const std::vector<std::string> ecrites = m_lien.exporteVersJmri(m_reseau, dossier);
    const std::size_t nombre = ecrites.size();
    toolkit::showInformation(
        *this, "Exporter vers JMRI",
        std::to_string(nombre) + (nombre > 1 ? " entrées du roster JMRI écrites" : " entrée du roster JMRI écrite") +
            " dans " + configuration::guillemets(configuration::nomAffiche(dossier)) +
            ", une par carte.\nDecoderPro ajoute chacune à son roster par son menu Fichier, « Importer » (Import).");
}

void FenetreReseau::exporterVersJmri()
{
    // Refused before a folder is asked for, since there would be nothing to put in it.
    if (m_reseau.cartes.empty())
        throw configuration::Refus("Aucune entrée JMRI n’a été écrite : le réseau n’a aucune carte.");
    if (const auto choisi = toolkit::askFolder(*this, "Exporter vers JMRI : dossier des entrées du roster", dossier()))
        exporteVersJmriDans(*choisi);
}

void FenetreReseau::exporteLesAiguillesDans(const std::string& chemin)
{
    if (!m_lien.exporteLesAiguilles)
        throw configuration::Refus("Les aiguilles ne peuvent pas être exportées depuis cette fenêtre.");
    m_lien.exporteLesAiguilles(m_reseau, chemin);
    toolkit::showInformation(
        *this, "Aiguilles pour PanelPro",
        "Table des aiguilles écrite dans " + configuration::guillemets(configuration::nomAffiche(chemin)) +
            ".\nPanelPro l’ajoute à vos tableaux, à côté de votre propre fichier, par son menu Fichier, "
            "« Charger un tableau » (Load table).");
}

void FenetreReseau::exporterLesAiguilles()
{
    // A layout named « Club » gives « aiguilles-Club.xml », one without a name « aiguilles.xml ».
    const std::string nom = m_reseau.nom.empty() ? std::string("aiguilles") : "aiguilles-" + m_reseau.nom;
    const std::string depart = (std::filesystem::path(dossier()) / (nom + ".xml")).string();
    if (const auto chemin =
            toolkit::askSaveFileName(*this, "Aiguilles pour PanelPro", depart, "Tables PanelPro (*.xml)", "xml"))
        exporteLesAiguillesDans(*chemin);
}

void FenetreReseau::imprimerPlan()
{
    // The sheet's own print path: its dialog, its printer and its bounds.
    toolkit::TPrintDialog* dialogue = add<toolkit::TPrintDialog>({});
    // Cancelling stops here, before the plan is laid out.
    if (!dialogue->execute())
        return;
    // The same Plan as in the PDF export, with the date of the moment; only the target it is drawn
    // on differs.
    const Plan plan(m_reseau, date());
    plan.imprime(toolkit::Printer());
}

} // namespace reseau
