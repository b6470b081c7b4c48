#include "reseau/fenetre_reseau.h"

#include "reseau/bande.h"
#include "reseau/plan.h"
#include "toolkit/controls.h"
#include "toolkit/menu.h"
#include "toolkit/printing.h"

#include <algorithm>
#include <filesystem>

namespace reseau {

using configuration::guillemets;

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
    return static_cast<int>(std::count_if(configuration.moteurs.begin(), configuration.moteurs.end(),
                                          [](const configuration::Moteur& moteur) { return moteur.dcc; }));
}

std::string date()
{
    return toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today());
}

// A button and what it does, in the order of the window.
struct Bouton
{
    const char* nom;
    const char* texte;
    void (FenetreReseau::*action)();
};

constexpr Bouton boutonsDuReseau[] = {
    {"ouvrir", "Ouvrir…", &FenetreReseau::ouvrir},
    {"enregistrer", "Enregistrer", &FenetreReseau::enregistrer},
    {"enregistrerSous", "Enregistrer sous…", &FenetreReseau::enregistrerSous},
};

constexpr Bouton boutonsDesCartes[] = {
    {"nouvelleCarte", "Nouvelle carte", &FenetreReseau::nouvelleCarte},
    {"modifier", "Modifier dans la fenêtre", &FenetreReseau::modifierDansLaFenetre},
    {"retirer", "Retirer", &FenetreReseau::retirer},
    {"importer", "Importer des fichiers .kzr…", &FenetreReseau::importer},
    {"exporterCarte", "Exporter la carte…", &FenetreReseau::exporterCarte},
    {"exporterJmri", "Exporter vers JMRI…", &FenetreReseau::exporterVersJmri},
};

// Right of the layout's name: the layout's turnouts for JMRI's PanelPro.
constexpr Bouton boutonsPanelPro[] = {
    {"exporterAiguilles", "Aiguilles pour PanelPro…", &FenetreReseau::exporterLesAiguilles},
};

constexpr Bouton boutonsDuPlan[] = {
    {"programmer", "Programmer la carte…", &FenetreReseau::programmer},
    {"essayer", "Essayer les moteurs…", &FenetreReseau::essayer},
    {"adresseLibre", "Adresse libre", &FenetreReseau::adresseLibre},
    {"imprimerPlan", "Imprimer le plan…", &FenetreReseau::imprimerPlan},
    {"exporterPlan", "Exporter le plan en PDF…", &FenetreReseau::exporterPlan},
    {"nommer", "Nom et emplacement…", &FenetreReseau::nommer},
};

} // namespace

FenetreReseau::FenetreReseau(LienAvecLaFenetre lien, toolkit::Screen screen)
    : toolkit::TForm({"Reseau", "Réseau", largeur, hauteur, {240, 240, 240}, police()}, screen), m_lien(std::move(lien))
{
    std::vector<toolkit::TControl*> ordre;
    // A row of buttons from (x, top), each `largeurBouton` wide.
    const auto rangee = [this, &ordre](const auto& boutons, int top, int largeurBouton, int x = 8) {
        for (const Bouton& bouton : boutons) {
            auto* control = add<toolkit::TButton>(props(bouton.nom, x, top, largeurBouton, 26, bouton.texte));
            control->OnClick = [this, action = bouton.action](toolkit::TObject*) { (this->*action)(); };
            ordre.push_back(control);
            x += largeurBouton + 6;
        }
    };
    rangee(boutonsDuReseau, 8, 130);
    add<toolkit::TLabel>(props("LibelleNom", 430, 14, 40, 16, "Nom :"));
    m_nom = add<toolkit::TEdit>(props("nom", 472, 10, 180, 22));
    m_nom->OnChange = [this](toolkit::TObject*) {
        if (m_nom->text() != m_reseau.nom) {
            m_reseau.nom = m_nom->text();
            modifie();
        }
    };
    ordre.push_back(m_nom);
    add<toolkit::TLabel>(props("LibelleNumerotation", 8, 44, 190, 16, "Numérotation de la centrale :"));
    auto radio = props("rcn213", 200, 42, 90, 20, "RCN-213");
    radio.checked = true;
    m_rcn213 = add<toolkit::TRadioButton>(radio);
    m_roco = add<toolkit::TRadioButton>(props("roco", 296, 42, 90, 20, "Roco (+4)"));
    for (toolkit::TRadioButton* bouton : {m_rcn213, m_roco}) {
        bouton->OnClick = [this](toolkit::TObject*) {
            const Numerotation choisie = m_roco->checked() ? Numerotation::roco : Numerotation::rcn213;
            if (choisie != m_reseau.numerotation) {
                m_reseau.numerotation = choisie;
                modifie();
            }
        };
        ordre.push_back(bouton);
    }
    rangee(boutonsPanelPro, 8, 170, largeur - 8 - 170);

    auto table = props("cartes", 8, 70, largeur - 16, 240);
    table.accessibleName = "Cartes du réseau";
    m_table = add<toolkit::TStringGrid>(table);
    m_table->setColumns({"Nom", "Emplacement", "Carte", "N°", "Première", "Dernière", "DCC", "État"},
                        {140, 170, 80, 50, 70, 70, 40, 160});
    ordre.push_back(m_table);

    auto bande = props("bande", 8, 318, largeur - 16, 64);
    bande.accessibleName = "Adresses de 1 à 1023";
    m_bande = add<toolkit::TPaintBox>(bande);
    m_bande->OnPaint = [this](toolkit::Canvas& canvas) {
        dessineBande(canvas, m_reseau, m_conflitsDuReseau, 20, 20, m_bande->widthInDots() - 40,
                     m_bande->heightInDots() - 30);
    };

    auto conflits = props("conflits", 8, 390, largeur - 16, 150);
    conflits.accessibleName = "Conflits";
    m_conflits = add<toolkit::TStringGrid>(conflits);
    m_conflits->setColumns({"Conflits"}, {largeur - 40});
    ordre.push_back(m_conflits);

    rangee(boutonsDesCartes, 550, 156);
    rangee(boutonsDuPlan, 582, 156);
    m_etat = add<toolkit::TLabel>(props("etat", 8, 616, largeur - 16, 16));
    finishBuilding(ordre);
    // Beside the main window, which sits in the middle of the screen, rather than over it.
    const toolkit::Area& ecran = screen.available;
    setLeft(ecran.left + std::max(0, ecran.width - largeur - 20));
    setTop(ecran.top + 40);
    montre();
}

FenetreReseau::~FenetreReseau() = default;

void FenetreReseau::modifie()
{
    m_modifie = true;
    montre();
}

void FenetreReseau::montre()
{
    m_conflitsDuReseau = reseau::conflits(m_reseau);
    // Which cards have an address clash, which only a turnout number given twice.
    std::vector<std::string> etats(m_reseau.cartes.size());
    for (const Conflit& conflit : m_conflitsDuReseau) {
        for (const std::size_t carte : conflit.cartes) {
            if (conflit.genre == Conflit::Genre::adresses)
                etats[carte] = "Conflit d’adresses";
            else if (etats[carte].empty())
                etats[carte] = "Aiguille en double";
        }
    }
    const std::optional<std::size_t> choisie = carteChoisie();
    m_lignes = ordreDesAdresses(m_reseau);
    std::vector<std::vector<std::string>> lignes;
    std::vector<bool> rouges;
    for (const std::size_t place : m_lignes) {
        const CarteDuReseau& carte = m_reseau.cartes[place];
        const Plage prise = plage(carte.configuration);
        lignes.push_back({carte.nom, carte.emplacement, configuration::nomCarte(carte.configuration.carte),
                          carte.configuration.numero_carte, std::to_string(prise.premiere),
                          std::to_string(prise.derniere), std::to_string(moteursDcc(carte.configuration)),
                          etats[place].empty() ? "—" : etats[place]});
        rouges.push_back(!etats[place].empty());
    }
    m_table->setRows(lignes, rouges);
    if (choisie) {
        const auto ligne = std::find(m_lignes.begin(), m_lignes.end(), *choisie);
        m_table->selectRow(ligne == m_lignes.end() ? -1 : static_cast<int>(ligne - m_lignes.begin()));
    }
    std::vector<std::vector<std::string>> textes;
    for (const Conflit& conflit : m_conflitsDuReseau)
        textes.push_back({(conflit.genre == Conflit::Genre::adresses ? "" : "Attention : ") + conflit.texte});
    m_conflits->setRows(textes, std::vector<bool>(textes.size(), true));
    m_bande->invalidate();

    if (m_nom->text() != m_reseau.nom)
        m_nom->setText(m_reseau.nom);
    (m_reseau.numerotation == Numerotation::roco ? m_roco : m_rcn213)->click();
    const std::size_t cartes = m_reseau.cartes.size();
    m_etat->setCaption((m_fichier.empty() ? std::string("Réseau non enregistré") : m_fichier) +
                       (m_modifie ? " (modifié)" : "") + " — " + std::to_string(cartes) +
                       (cartes > 1 ? " cartes" : " carte"));
}

std::optional<std::size_t> FenetreReseau::carteChoisie() const
{
    const int ligne = m_table->selectedRow();
    if (ligne < 0 || static_cast<std::size_t>(ligne) >= m_lignes.size())
        return std::nullopt;
    return m_lignes[static_cast<std::size_t>(ligne)];
}

void FenetreReseau::choisis(const std::string& nom)
{
    for (std::size_t ligne = 0; ligne < m_lignes.size(); ++ligne) {
        if (m_reseau.cartes[m_lignes[ligne]].nom == nom)
            m_table->selectRow(static_cast<int>(ligne));
    }
}

std::size_t FenetreReseau::carteObligatoire(const char* action) const
{
    const std::optional<std::size_t> choisie = carteChoisie();
    if (!choisie)
        throw configuration::Refus(std::string(action) + " : aucune carte n’est choisie. Choisissez sa ligne dans le "
                                                         "tableau, puis recommencez.");
    return *choisie;
}

std::string FenetreReseau::dossier() const
{
    if (!m_fichier.empty())
        return std::filesystem::absolute(m_fichier).parent_path().string();
    const std::string retenu = toolkit::setting(cleDossier);
    std::error_code erreur;
    if (!retenu.empty() && std::filesystem::is_directory(retenu, erreur))
        return retenu;
    return {};
}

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

void FenetreReseau::enregistrer()
{
    if (m_fichier.empty())
        enregistrerSous();
    else
        enregistreDans(m_fichier);
}

void FenetreReseau::enregistrerSous()
{
    if (const auto chemin = toolkit::askSaveFileName(*this, "Enregistrer le réseau sous",
                                                     m_fichier.empty() ? dossier() : m_fichier, filtreReseau, "kzrr"))
        enregistreDans(*chemin);
}

void FenetreReseau::ouvre(const std::string& chemin)
{
    m_reseau = reseau::ouvre(chemin);
    m_enModification.clear();
    m_fichier = chemin;
    m_modifie = false;
    m_table->selectRow(-1);
    montre();
}

void FenetreReseau::enregistreDans(const std::string& chemin)
{
    // A clash never stops the saving: the user may be in the middle of moving a card.
    reseau::enregistre(m_reseau, chemin);
    m_fichier = chemin;
    m_modifie = false;
    montre();
}

void FenetreReseau::verifieNom(const std::string& nom) const
{
    const std::string debut = "La carte n’a pas été ajoutée au réseau : ";
    if (nom.empty())
        throw configuration::Refus(debut + "son nom est vide. Donnez-lui un nom, par exemple « Gare nord ».");
    if (carteNommee(m_reseau, nom) != nullptr)
        throw configuration::Refus(debut + "le réseau a déjà une carte " + guillemets(nom) +
                                   ". Donnez-lui un autre nom.");
}

void FenetreReseau::ajoute(const std::string& nom, const configuration::Configuration& configuration)
{
    verifieNom(nom);
    m_reseau.cartes.push_back({nom, {}, configuration});
    modifie();
    choisis(nom);
}

void FenetreReseau::nouvelleCarte()
{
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
    const std::optional<int> libre = reseau::adresseLibre(m_reseau, carte.carte);
    if (libre && *libre != carte.adresse_base) {
        // The card's own place clashes with another card: the free address is offered.
        Reseau essai = m_reseau;
        essai.cartes.push_back({*nom, {}, carte});
        const std::vector<Conflit> tous = reseau::conflits(essai);
        const bool conflit = std::any_of(tous.begin(), tous.end(), [&essai](const Conflit& c) {
            return c.genre == Conflit::Genre::adresses &&
                   std::find(c.cartes.begin(), c.cartes.end(), essai.cartes.size() - 1) != c.cartes.end();
        });
        if (conflit && toolkit::askYesNo(*this, "Nouvelle carte",
                                         "Les adresses de cette carte sont déjà prises par une autre carte du "
                                         "réseau. Lui donner l’adresse libre " +
                                             std::to_string(*libre) + " ?"))
            carte.adresse_base = *libre;
    }
    ajoute(*nom, carte);
    m_reseau.cartes.back().emplacement = *emplacement;
    montre();
}

void FenetreReseau::nommer()
{
    const std::size_t place = carteObligatoire("La carte n’a pas été renommée");
    const CarteDuReseau& carte = m_reseau.cartes[place];
    const auto nom = toolkit::askText(*this, "Nom et emplacement", "Nom de la carte :", carte.nom);
    if (!nom)
        return;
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
    if (carte.nom == m_enModification)
        m_enModification = nom;
    carte.nom = nom;
    carte.emplacement = emplacement;
    modifie();
}

void FenetreReseau::modifierDansLaFenetre()
{
    const std::size_t place = carteObligatoire("La carte n’est pas affichée dans la fenêtre principale");
    m_enModification = m_reseau.cartes[place].nom;
    m_lien.modifie(m_reseau.cartes[place].configuration, [this](const configuration::Configuration& enregistree) {
        // Found by its name, which follows a renaming; another layout opened meanwhile, or the card
        // removed, leaves none.
        const auto carte = std::find_if(m_reseau.cartes.begin(), m_reseau.cartes.end(), [this](const CarteDuReseau& c) {
            return !m_enModification.empty() && c.nom == m_enModification;
        });
        if (carte == m_reseau.cartes.end())
            throw configuration::Refus("La carte n’a pas été enregistrée dans le réseau : elle n’est plus dans le "
                                       "réseau affiché. Ajoutez-la par « Nouvelle carte » dans la fenêtre « Réseau », "
                                       "ou enregistrez-la dans un fichier .kzr par « Enregistrer la configuration "
                                       "sous… ».");
        carte->configuration = enregistree;
        m_modifie = true;
        if (!m_fichier.empty())
            enregistreDans(m_fichier);
        else
            montre();
    });
}

void FenetreReseau::retirer()
{
    const std::size_t place = carteObligatoire("Aucune carte n’a été retirée");
    if (!toolkit::askYesNo(*this, "Retirer",
                           "Retirer la carte " + guillemets(m_reseau.cartes[place].nom) + " du réseau ?"))
        return;
    if (m_reseau.cartes[place].nom == m_enModification)
        m_enModification.clear();
    m_reseau.cartes.erase(m_reseau.cartes.begin() + static_cast<std::ptrdiff_t>(place));
    m_table->selectRow(-1);
    modifie();
}

void FenetreReseau::importe(const std::vector<std::string>& chemins)
{
    std::vector<CarteDuReseau> lues;
    for (const std::string& chemin : chemins) {
        // A JMRI roster entry keeps the card's name of the layout it came from.
        std::optional<std::string> nomJmri;
        const configuration::Configuration lue = configuration::ouvre(chemin, &nomJmri);
        const std::string nom = nomJmri && !nomJmri->empty() ? *nomJmri : std::filesystem::path(chemin).stem().string();
        const auto deja = [&nom](const CarteDuReseau& carte) { return carte.nom == nom; };
        if (carteNommee(m_reseau, nom) != nullptr || std::any_of(lues.begin(), lues.end(), deja))
            throw configuration::Refus("Aucune carte n’a été importée : le réseau a déjà une carte " + guillemets(nom) +
                                       " (" + chemin + "). Renommez le fichier ou retirez cette carte.");
        lues.push_back({nom, {}, lue});
    }
    m_reseau.cartes.insert(m_reseau.cartes.end(), lues.begin(), lues.end());
    modifie();
}

void FenetreReseau::importer()
{
    if (const auto chemins = toolkit::askOpenFileNames(*this, "Importer des fichiers .kzr", dossier(), filtreImport))
        importe(*chemins);
}

void FenetreReseau::exporteCarteDans(const std::string& chemin)
{
    const std::size_t place = carteObligatoire("La carte n’a pas été exportée");
    configuration::enregistre(avecSesCvs(m_reseau.cartes[place].configuration), chemin);
}

void FenetreReseau::exporterCarte()
{
    const std::size_t place = carteObligatoire("La carte n’a pas été exportée");
    const std::string depart =
        (std::filesystem::path(dossier()) / (m_reseau.cartes[place].nom + configuration::extension)).string();
    if (const auto chemin = toolkit::askSaveFileName(*this, "Exporter la carte", depart, filtreConfiguration, "kzr"))
        exporteCarteDans(*chemin);
}

void FenetreReseau::programmer()
{
    const std::size_t place = carteObligatoire("La carte n’a pas été programmée");
    if (!m_lien.programme)
        throw configuration::Refus("La carte ne peut pas être programmée depuis cette fenêtre.");
    const std::string nom = m_reseau.cartes[place].nom;
    m_lien.programme(m_reseau.cartes[place].configuration, [this, nom](const configuration::Configuration& lue) {
        auto carte = std::find_if(m_reseau.cartes.begin(), m_reseau.cartes.end(),
                                  [&nom](const CarteDuReseau& c) { return c.nom == nom; });
        if (carte != m_reseau.cartes.end()) {
            carte->configuration = lue;
            modifie();
        }
    });
}

bool FenetreReseau::peutFermer()
{
    if (!m_modifie)
        return true;
    switch (toolkit::askSaveChanges(*this, "Fermer KZRcalcul", "Enregistrer les modifications du réseau ?",
                                    "Sans enregistrement, les cartes ajoutées, modifiées ou retirées depuis le "
                                    "dernier enregistrement du réseau seront perdues.")) {
    case toolkit::UnsavedChoice::save:
        enregistrer();
        return !m_modifie;
    case toolkit::UnsavedChoice::discard:
        return true;
    case toolkit::UnsavedChoice::cancel:
        break;
    }
    return false;
}

void FenetreReseau::essayer()
{
    const std::size_t place = carteObligatoire("Aucun moteur n’a été essayé");
    if (!m_lien.essaie)
        throw configuration::Refus("Les moteurs ne peuvent pas être essayés depuis cette fenêtre.");
    m_lien.essaie(m_reseau.cartes[place].configuration);
}

void FenetreReseau::adresseLibre()
{
    std::string texte;
    for (const configuration::Carte carte : {configuration::Carte::kzr300_8, configuration::Carte::kzr300}) {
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

void FenetreReseau::exportePlanDans(const std::string& chemin)
{
    const Plan plan(m_reseau, date());
    toolkit::PdfDocument document;
    plan.imprime(document);
    configuration::ecritAtomiquement(chemin, document.content(), "La version PDF du plan");
}

void FenetreReseau::exporterPlan()
{
    if (const auto chemin = toolkit::askSaveFileName(*this, "Exporter le plan en PDF", dossier(), filtrePdf, "pdf"))
        exportePlanDans(*chemin);
}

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
    if (!dialogue->execute())
        return;
    const Plan plan(m_reseau, date());
    plan.imprime(toolkit::Printer());
}

} // namespace reseau
