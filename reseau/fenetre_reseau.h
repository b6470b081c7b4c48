#pragma once

// The « Réseau » window: the layout's cards in a table sorted by first address, the address band,
// the clashes, and the actions on the layout and on the chosen card. It reaches the main window
// only through what the main window's menu lends it (LienAvecLaFenetre), as a person would use it.

#include "reseau/conflits.h"
#include "toolkit/form.h"

#include <functional>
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
    // Shows a card in the main window as if opened; its « Enregistrer » then calls `enregistre`.
    std::function<void(const configuration::Configuration&, std::function<void(const configuration::Configuration&)>)>
        modifie;
    // « Programmer la carte… » for a card; `applique` takes what was read back from the card.
    // Empty where the program cannot program cards.
    std::function<void(const configuration::Configuration&, std::function<void(const configuration::Configuration&)>)>
        programme;
    // « Essayer les moteurs… » for a card. Empty where the program cannot try motors.
    std::function<void(const configuration::Configuration&)> essaie;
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
    // The card of the chosen row: its place in the layout, or nothing.
    std::optional<std::size_t> carteChoisie() const;
    void choisis(const std::string& nom);

    toolkit::TStringGrid* table() const { return m_table; }
    toolkit::TStringGrid* conflits() const { return m_conflits; }
    toolkit::TPaintBox* bande() const { return m_bande; }

private:
    void montre();
    void modifie();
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
    // The table's rows: the places of the cards in address order.
    std::vector<std::size_t> m_lignes;

    toolkit::TEdit* m_nom = nullptr;
    toolkit::TRadioButton* m_rcn213 = nullptr;
    toolkit::TRadioButton* m_roco = nullptr;
    toolkit::TStringGrid* m_table = nullptr;
    toolkit::TPaintBox* m_bande = nullptr;
    toolkit::TStringGrid* m_conflits = nullptr;
    toolkit::TLabel* m_etat = nullptr;
};

} // namespace reseau
