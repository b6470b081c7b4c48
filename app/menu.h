#pragma once

// The window's menu: a card's configuration opened from and saved to a .kzr file, the sheet
// exported as PDF, the card and the decoder definition for JMRI's DecoderPro, the print command, the layout's window
// and the program's version. It stands beside the window and acts on it only through its controls, as a person would.

#include "configuration/configuration.h"
#include "toolkit/menu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm1;

namespace reseau {
class FenetreReseau;
}

class MenuFenetre
{
public:
    explicit MenuFenetre(TForm1& form);
    ~MenuFenetre();

    // Each command reports its failure through the window's dispatch point, in French.
    void ouvrir();
    void enregistrer();
    void enregistrerSous();
    void exporterPdf();
    void exporterVersJmri();
    void exporterDefinitionJmri();
    void imprimer();
    void programmer();
    void essayer();
    void afficherReseau();
    void aPropos();

    // A card read through a station: the window shows it, once the changes not saved yet were asked about.
    void appliqueLue(const configuration::Configuration& lue);
    // Opens a configuration file: the window shows it, or stays as it was when it is refused. A
    // layout file (.kzrr) opens in the « Réseau » window instead.
    void ouvre(const std::string& chemin);
    // The same, asking first whether to save the window's changes; nothing happens when the
    // person cancels. The way a dropped file and a recent file are opened.
    void ouvreApresQuestion(const std::string& chemin);
    // The « Réseau » window, made and shown at its first use.
    reseau::FenetreReseau& fenetreReseau();
    // Saves the window's configuration in that file; it becomes the file « Enregistrer » uses.
    void enregistreDans(const std::string& chemin);
    // Writes the sheet as « Imprimer » would print it, into a PDF file.
    void exporteDans(const std::string& chemin);
    // Writes the window's card as a JMRI roster entry, named by the file's name without extension.
    void exporteVersJmriDans(const std::string& chemin);
    // Writes the program's DecoderPro definition of the KZR-310 into that file.
    void exporteDefinitionJmriDans(const std::string& chemin);

    // What the window shows now is what it was when it was last opened, saved, or first shown.
    void retiensEtat();
    // The window shows something else than that: changes that closing would lose.
    bool modifiee() const;
    // Before the window's settings are replaced or the window closes: asks whether to save the
    // changes, when there are any, and saves them if asked. False when the person cancels or the
    // save failed (its failure is reported): the action must not go on.
    bool peutRemplacer(const std::string& action);

    // The configuration files last opened or saved, the latest first, those that are gone dropped.
    std::vector<std::string> fichiersRecents() const;

    // The file last opened or saved; empty before, and while the window shows a card of the layout.
    const std::string& fichier() const { return m_fichier; }
    const toolkit::TPopupMenu& menu() const { return *m_menu; }

private:
    std::string dossier() const;
    void retiensDossier(const std::string& chemin);
    void retiensRecent(const std::string& chemin);
    std::vector<toolkit::MenuEntry> entreesRecentes();
    // The name offered to save or export: « carte-7.kzr » for card number 7, in the folder last used; a name
    // that another file has already is never offered (« carte-7 (2).kzr »).
    std::string nomPropose(const std::string& extension) const;

    TForm1& m_form;
    std::string m_fichier;
    // What the window showed when it was last opened, saved or first shown; none when that could
    // not be saved (an empty address box).
    std::optional<configuration::Configuration> m_reference;
    bool m_referenceRetenue = false;
    // While the window shows a card of the layout: « Enregistrer » writes it back there.
    std::function<std::string(const configuration::Configuration&)> m_carteDuReseau;
    std::string m_nomCarteDuReseau; // that card's name in the layout
    std::unique_ptr<reseau::FenetreReseau> m_reseau;
    std::unique_ptr<toolkit::TPopupMenu> m_menu;
};

// The version of KZRcalcul, and the text « À propos » shows.
std::string versionKzrcalcul();
std::string texteAPropos();
