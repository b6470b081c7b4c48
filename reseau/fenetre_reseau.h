#pragma once

// The « Réseau » window: the layout's cards in a table sorted by first address, the address band,
// the clashes, and the actions on the layout and on the chosen card. It reaches the main window
// only through what the main window's menu lends it (LienAvecLaFenetre), as a person would use it.

#include "essai/reseau.h"
#include "reseau/conflits.h"
#include "toolkit/form.h"
#include "toolkit/menu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {
class TStringGrid;
class TPaintBox;
class TEdit;
class TButton;
class TRadioButton;
class TLabel;
} // namespace toolkit

namespace reseau {

// What the layout's window may do with the main window.
struct LienAvecLaFenetre
{
    // The card the main window shows. Raises configuration::Refus when its state cannot be kept.
    std::function<configuration::Configuration()> carteActuelle;
    // Shows the card named `nom` in the main window as if opened; its « Enregistrer » then calls `enregistre`,
    // which says what was saved where, in the words of the window's notice. False when the person kept
    // the main window's own card.
    std::function<bool(const std::string& nom, const configuration::Configuration&,
                       std::function<std::string(const configuration::Configuration&)>)>
        modifie;
    // « Programmer la carte… » for a card; `applique` takes what was read back from the card, `ecrite` the
    // station's URL once the card is written and checked. Empty where the program cannot program cards.
    std::function<void(const configuration::Configuration&, std::function<void(const configuration::Configuration&)>,
                       std::function<void(const std::string&)>)>
        programme;
    // « Essayer les moteurs… » for a card, on the layout's station. Empty where the program cannot try motors.
    std::function<void(const configuration::Configuration&, const essai::DuReseau&)> essaie;
    // « Exporter vers JMRI… »: each card's roster entry into the folder; gives the files written.
    std::function<std::vector<std::string>(const Reseau&, const std::string& dossier)> exporteVersJmri;
    // « Aiguilles pour PanelPro… »: the layout's turnout table into that file.
    std::function<void(const Reseau&, const std::string& chemin)> exporteLesAiguilles;
};

class FenetreReseau : public toolkit::TForm
{
public:
    explicit FenetreReseau(LienAvecLaFenetre lien, toolkit::Screen screen = toolkit::Screen::primary());
    ~FenetreReseau() override;

    const Reseau& reseau() const { return m_reseau; }
    // The layout's file, empty before it was opened or saved.
    const std::string& fichier() const { return m_fichier; }

    // The actions of the buttons, each through the window's dispatch point.
    void ouvrir();
    void enregistrer();
    void enregistrerSous();
    void nouvelleCarte();
    void nommer();
    void modifierDansLaFenetre();
    void retirer();
    void importer();
    void exporterCarte();
    void programmer();
    void essayer();
    void identifier();
    // Before the program ends: asks whether to save the layout's changes, when there are any, and saves
    // them if asked. False when the person cancels or the save failed (its failure raised).
    bool peutFermer();
    void adresseLibre();
    void imprimerPlan();
    void exporterPlan();
    void exporterVersJmri();
    void exporterLesAiguilles();

    // The same without their file dialogs and questions.
    void ouvre(const std::string& chemin);
    void enregistreDans(const std::string& chemin);
    // Adds a card; refused when its name is empty or already taken.
    void ajoute(const std::string& nom, const configuration::Configuration& configuration);
    // Gives the card at `place` a new name (refused when empty or taken) and place.
    void renomme(std::size_t place, const std::string& nom, const std::string& emplacement);
    // Adds each .kzr file as a card named by its file name; all or nothing.
    void importe(const std::vector<std::string>& chemins);
    void exporteCarteDans(const std::string& chemin);
    void exportePlanDans(const std::string& chemin);
    void exporteVersJmriDans(const std::string& dossier);
    void exporteLesAiguillesDans(const std::string& chemin);
    // What the person saw of a motor of the card named `nom`, thrown from « Essayer les moteurs… »: kept in
    // the layout's checklist; « à l’envers » offers to tick the motor's « Inversion Mouvement » and to
    // program the card again, « n’a pas bougé » says what to check.
    void constate(const std::string& nom, int moteur, essai::Constat constat);
    // The card named `nom` was written and checked through that station.
    void ecrite(const std::string& nom, const std::string& centrale);
    // What « Identifier une carte » says of a card read from the programming track, and offers.
    void identifie(const configuration::Configuration& lue);
    // The station and its numbering, as typed and chosen in the window.
    void choisisCentrale(const std::string& centrale);
    void choisisNumerotation(station::Numerotation numerotation);
    // What « Enregistrer » in the main window does with the card it shows for « Modifier dans la fenêtre »:
    // the card goes into the layout, and into its file when it has one; the layout's other changes are
    // saved with it only if the person says so. Gives what the notice says.
    std::string enregistreLaCarte(const configuration::Configuration& enregistree);
    // The card of the chosen row: its place in the layout, or nothing.
    std::optional<std::size_t> carteChoisie() const;
    void choisis(const std::string& nom);

    toolkit::TStringGrid* table() const { return m_table; }
    toolkit::TStringGrid* conflits() const { return m_conflits; }
    toolkit::TPaintBox* bande() const { return m_bande; }

private:
    void montre();
    void modifie();
    // The name offered to save the layout, or one of its files, in its folder: from the layout's name.
    std::string nomPropose(const std::string& suffixe, const std::string& extension) const;
    // Where a card of that type may go when `carte`, at `place`, clashes: just after the card it runs into
    // when there is room there, otherwise the lowest free address.
    std::optional<int> adresseProposee(const Reseau& essai, std::size_t place) const;
    CarteDuReseau* carteDuNom(const std::string& nom);
    // Programs the card named `nom`, recording the outcome.
    void programme(const std::string& nom);
    void verifieNom(const std::string& nom) const;
    std::size_t carteObligatoire(const char* action) const;
    std::string dossier() const;

    LienAvecLaFenetre m_lien;
    Reseau m_reseau;
    std::vector<Conflit> m_conflitsDuReseau;
    std::string m_fichier;
    // The layout changed since it was last opened or saved.
    bool m_modifie = false;
    // The name of the card the main window shows for « Modifier dans la fenêtre », or empty.
    std::string m_enModification;
    // The card to program once « Essayer les moteurs… » is closed: the trial holds the station's link, and
    // the card goes from the layout to the programming track.
    std::string m_aReprogrammer;
    // The table's rows: the places of the cards in address order.
    std::vector<std::size_t> m_lignes;

    toolkit::TEdit* m_nom = nullptr;
    toolkit::TEdit* m_centrale = nullptr;
    toolkit::TRadioButton* m_rcn213 = nullptr;
    toolkit::TRadioButton* m_roco = nullptr;
    toolkit::TStringGrid* m_table = nullptr;
    toolkit::TPaintBox* m_bande = nullptr;
    toolkit::TStringGrid* m_conflits = nullptr;
    toolkit::TLabel* m_etat = nullptr;
    // The window's shortcuts and its menu, opened by the right button.
    std::unique_ptr<toolkit::TPopupMenu> m_menu;
};

} // namespace reseau
