#pragma once

// The window's menu: a card's configuration opened from and saved to a .kzr file, the sheet
// exported as PDF, the print command, the layout's window and the program's version. It stands beside the window and
// acts on it only through its controls, as a person would.

#include "toolkit/menu.h"

#include <functional>
#include <memory>
#include <string>

class TForm1;

namespace configuration {
struct Configuration;
}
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
    void imprimer();
    void programmer();
    void afficherReseau();
    void aPropos();

    // Opens a configuration file: the window shows it, or stays as it was when it is refused. A
    // layout file (.kzrr) opens in the « Réseau » window instead.
    void ouvre(const std::string& chemin);
    // The « Réseau » window, made and shown at its first use.
    reseau::FenetreReseau& fenetreReseau();
    // Saves the window's configuration in that file; it becomes the file « Enregistrer » uses.
    void enregistreDans(const std::string& chemin);
    // Writes the sheet as « Imprimer » would print it, into a PDF file.
    void exporteDans(const std::string& chemin);

    // The file last opened or saved; empty before, and while the window shows a card of the layout.
    const std::string& fichier() const { return m_fichier; }
    const toolkit::TPopupMenu& menu() const { return *m_menu; }

private:
    std::string dossier() const;
    void retiensDossier(const std::string& chemin);

    TForm1& m_form;
    std::string m_fichier;
    // While the window shows a card of the layout: « Enregistrer » writes it back there.
    std::function<void(const configuration::Configuration&)> m_carteDuReseau;
    std::unique_ptr<reseau::FenetreReseau> m_reseau;
    std::unique_ptr<toolkit::TPopupMenu> m_menu;
};

// The version of KZRcalcul, and the text « À propos » shows.
std::string versionKzrcalcul();
std::string texteAPropos();
