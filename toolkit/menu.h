#pragma once

// The window's own menu, opened by the right mouse button anywhere on the window but inside an
// edit box, and by the Menu key or Shift+F10 when the focus is not in an edit box. Its shortcuts
// work from every control; the edit boxes keep their own keys and their own menu.

#include "toolkit/controls.h"
#include "toolkit/settings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace toolkit {

class TForm;

// An entry of the menu. The caption's letter after « & » is underlined and chosen with Alt or
// by itself while the menu is open (« &Ouvrir »). An entry without a caption is a separator; an
// entry with `entries` opens a submenu, made again each time it or the menu opens and on refresh().
struct MenuEntry
{
    std::string caption;
    std::string shortcut; // in Qt's portable form: "Ctrl+Shift+S"; shown in the user's language
    std::function<void()> action;
    std::function<std::vector<MenuEntry>()> entries = {};

    static MenuEntry separator() { return {}; }
};

class TPopupMenu : public TObject
{
public:
    // Each entry runs through the window's dispatch point, which reports its failures.
    TPopupMenu(TForm& form, const std::string& name, const std::vector<MenuEntry>& entries);
    ~TPopupMenu() override;
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    QMenu* widget() const { return m_menu; }
    // Makes the submenus again at once (the recent files after a file was opened or saved).
    void refresh();

private:
    class Events;
    QMenu* m_menu;
};

// Asks for a file to open or to save, starting in `folder`; `filter` as "Configurations (*.kzr)".
// Nothing when the user cancels. A name to save without the filter's extension gets it.
std::optional<std::string> askOpenFileName(TForm& owner, const std::string& title, const std::string& folder,
                                           const std::string& filter);
// Several existing files at once; nothing when the user cancels.
std::optional<std::vector<std::string>> askOpenFileNames(TForm& owner, const std::string& title,
                                                         const std::string& folder, const std::string& filter);
std::optional<std::string> askSaveFileName(TForm& owner, const std::string& title, const std::string& folder,
                                           const std::string& filter, const std::string& extension);
// An existing folder, starting in `folder`; nothing when the user cancels.
std::optional<std::string> askFolder(TForm& owner, const std::string& title, const std::string& folder);
// A message with an information icon and an OK button.
void showInformation(TForm& owner, const std::string& title, const std::string& text);
// A question with « Oui » and « Non »: true for « Oui ».
bool askYesNo(TForm& owner, const std::string& title, const std::string& text);
// A question whose buttons say what each does (« Donner l’adresse 312 », « Garder l’adresse 308 »,
// « Annuler »), the first the default; the place of the button pressed, or nothing for the last one, which
// Escape and the box's close button press too.
std::optional<std::size_t> askChoice(TForm& owner, const std::string& title, const std::string& text,
                                     const std::vector<std::string>& buttons);
// A line of text to type, starting with `text`; nothing when the user cancels.
std::optional<std::string> askText(TForm& owner, const std::string& title, const std::string& label,
                                   const std::string& text);

// The question before the window's settings are replaced or the window closes: « Enregistrer »,
// « Ne pas enregistrer » or « Annuler » (also Escape and the box's close button).
enum class UnsavedChoice { save, discard, cancel };
UnsavedChoice askSaveChanges(TForm& owner, const std::string& title, const std::string& question,
                             const std::string& detail);

} // namespace toolkit
