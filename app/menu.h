#pragma once

// The window's menu: a card's configuration opened from and saved to a .kzr file, the sheet
// exported as PDF, the print command and the program's version. It stands beside the window and
// acts on it only through its controls, as a person would.

#include "toolkit/menu.h"

#include <memory>
#include <string>

class TForm1;

class MenuFenetre
{
public:
    explicit MenuFenetre(TForm1& form);

    // Each command reports its failure through the window's dispatch point, in French.
    void ouvrir();
    void enregistrer();
    void enregistrerSous();
    void exporterPdf();
    void imprimer();
    void programmer();
    void aPropos();

    // Opens a configuration file: the window shows it, or stays as it was when it is refused.
    void ouvre(const std::string& chemin);
    // Saves the window's configuration in that file; it becomes the file « Enregistrer » uses.
    void enregistreDans(const std::string& chemin);
    // Writes the sheet as « Imprimer » would print it, into a PDF file.
    void exporteDans(const std::string& chemin);

    // The file last opened or saved; empty before.
    const std::string& fichier() const { return m_fichier; }
    const toolkit::TPopupMenu& menu() const { return *m_menu; }

private:
    std::string dossier() const;
    void retiensDossier(const std::string& chemin);

    TForm1& m_form;
    std::string m_fichier;
    std::unique_ptr<toolkit::TPopupMenu> m_menu;
};

// The version of KZRcalcul, and the text « À propos » shows.
std::string versionKzrcalcul();
std::string texteAPropos();
