#include "toolkit/menu.h"

#include "toolkit/form.h"
#include "toolkit/qt_support.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace toolkit {

namespace {

// An edit box keeps its own menu; anywhere else the window's menu opens.
bool inEditBox(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) != nullptr;
}

// The menu's entries run its commands as a person's actions: chosen with a key or a click on the
// menu, or by their shortcut, their failures are reported at once, like those of the window's
// controls. A shortcut does nothing while the window takes no input.
class Menu : public QMenu
{
public:
    explicit Menu(TForm& form) : QMenu(form.widget()), m_form(form) {}

protected:
    bool event(QEvent* event) override
    {
        // The menu is open only while the window takes input: nothing of it is refused.
        const TForm::InputEvent input(m_form, *event);
        return QMenu::event(event);
    }

private:
    TForm& m_form;
};

class Action : public QAction
{
public:
    Action(TForm& form, const QString& text, QObject* parent) : QAction(text, parent), m_form(form) {}

protected:
    bool event(QEvent* event) override
    {
        const TForm::InputEvent input(m_form, *event);
        if (input.refused())
            return true;
        return QAction::event(event);
    }

private:
    TForm& m_form;
};

} // namespace

// The right button on the window (the controls other than the edit boxes hand it on to the
// window), and the menu's shortcuts inside the edit boxes, which would otherwise take some of them
// for their own moves.
class TPopupMenu::Events : public QObject
{
public:
    Events(QWidget& window, QMenu& menu) : QObject(&menu), m_window(window), m_menu(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu && watched == &m_window) {
            m_menu.popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride && watched != &m_window) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            for (const QAction* action : m_menu.actions()) {
                if (action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                    event->ignore();
                    return true;
                }
            }
        }
        return false;
    }

private:
    QWidget& m_window;
    QMenu& m_menu;
};

namespace {

void addEntries(TForm& form, QMenu& menu, const std::vector<MenuEntry>& entries, QWidget* window);

// A submenu whose entries follow the work (the recent files): made again each time it or the menu
// holding it opens, and whenever the program says they changed; greyed while there is nothing in it.
class SubMenu : public Menu
{
public:
    SubMenu(TForm& form, QMenu& parent, const MenuEntry& entry) : Menu(form), m_form(form), m_make(entry.entries)
    {
        setTitle(toQString(entry.caption));
        setAccessibleName(toQString(entry.caption).remove(QLatin1Char('&')));
        connect(this, &QMenu::aboutToShow, this, &SubMenu::remake);
        connect(&parent, &QMenu::aboutToShow, this, &SubMenu::remake);
        connect(&parent, &QObject::destroyed, this, &QObject::deleteLater);
    }

    void remake()
    {
        clear();
        std::vector<MenuEntry> made;
        m_form.dispatch([&] { made = m_make(); });
        addEntries(m_form, *this, made, nullptr);
        setEnabled(!actions().isEmpty());
    }

private:
    TForm& m_form;
    std::function<std::vector<MenuEntry>()> m_make;
};

// window: where the entries' shortcuts work from; none for a submenu, which is made again each
// time it opens.
void addEntries(TForm& form, QMenu& menu, const std::vector<MenuEntry>& entries, QWidget* window)
{
    for (const MenuEntry& entry : entries) {
        if (entry.caption.empty()) {
            menu.addSeparator();
            continue;
        }
        if (entry.entries) {
            auto* submenu = new SubMenu(form, menu, entry);
            menu.addMenu(submenu);
            submenu->remake();
            continue;
        }
        auto* action = new Action(form, toQString(entry.caption), &menu);
        action->setShortcut(QKeySequence(toQString(entry.shortcut), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        QObject::connect(action, &QAction::triggered, action,
                         [&form, run = entry.action] { form.dispatch([&run] { run(); }); });
        menu.addAction(action);
        if (window != nullptr)
            window->addAction(action); // its shortcut works from every control of the window
    }
}

} // namespace

void TPopupMenu::refresh()
{
    for (QAction* action : m_menu->actions()) {
        if (auto* submenu = dynamic_cast<SubMenu*>(action->menu()))
            submenu->remake();
    }
}

TPopupMenu::TPopupMenu(TForm& form, const std::string& name, const std::vector<MenuEntry>& entries)
    : m_menu(new Menu(form))
{
    QWidget* window = form.widget();
    m_menu->setObjectName(toQString(name));
    m_menu->setTitle(toQString(name));
    m_menu->setAccessibleName(toQString(name));
    addEntries(form, *m_menu, entries, window);

    auto* events = new Events(*window, *m_menu);
    window->installEventFilter(events);
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        edit->installEventFilter(events);

    // The keyboard's ways to the menu. In an edit box they open the box's own menu.
    auto* keyboard = new Action(form, QString(), m_menu);
    keyboard->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    keyboard->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(keyboard, &QAction::triggered, m_menu, [window, menu = m_menu] {
        QWidget* focus = window->focusWidget();
        if (focus == nullptr)
            focus = window;
        const QPoint place = focus->mapToGlobal(QPoint(focus->width() / 2, focus->height() / 2));
        if (inEditBox(focus)) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, focus->rect().center(), place);
            QApplication::sendEvent(focus, &event);
            return;
        }
        menu->popup(place);
    });
    window->addAction(keyboard);
}

TPopupMenu::~TPopupMenu() = default;

namespace {

// Qt's own dialog, in French, the same on every desktop: the chosen files, or none when cancelled.
QStringList chosenFiles(TForm& owner, const std::string& title, const std::string& folder, const std::string& filter,
                        QFileDialog::FileMode mode)
{
    QFileDialog dialog(owner.widget(), toQString(title), toQString(folder), toQString(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

std::optional<std::string> askOpenFileName(TForm& owner, const std::string& title, const std::string& folder,
                                           const std::string& filter)
{
    const QStringList files = chosenFiles(owner, title, folder, filter, QFileDialog::ExistingFile);
    if (files.isEmpty())
        return std::nullopt;
    return toStdString(files.first());
}

std::optional<std::vector<std::string>> askOpenFileNames(TForm& owner, const std::string& title,
                                                         const std::string& folder, const std::string& filter)
{
    const QStringList files = chosenFiles(owner, title, folder, filter, QFileDialog::ExistingFiles);
    if (files.isEmpty())
        return std::nullopt;
    std::vector<std::string> result;
    for (const QString& file : files)
        result.push_back(toStdString(file));
    return result;
}

std::optional<std::string> askSaveFileName(TForm& owner, const std::string& title, const std::string& folder,
                                           const std::string& filter, const std::string& extension)
{
    QFileDialog dialog(owner.widget(), toQString(title), toQString(folder), toQString(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(toQString(extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return toStdString(dialog.selectedFiles().first());
}

std::optional<std::string> askFolder(TForm& owner, const std::string& title, const std::string& folder)
{
    QFileDialog dialog(owner.widget(), toQString(title), toQString(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return toStdString(dialog.selectedFiles().first());
}

void showInformation(TForm& owner, const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Information, toQString(title), {}, QMessageBox::Ok, owner.widget());
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.exec();
}

bool askYesNo(TForm& owner, const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Question, toQString(title), {}, QMessageBox::Yes | QMessageBox::No, owner.widget());
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::size_t> askChoice(TForm& owner, const std::string& title, const std::string& text,
                                     const std::vector<std::string>& buttons)
{
    QMessageBox box(QMessageBox::Question, toQString(title), {}, QMessageBox::NoButton, owner.widget());
    box.setObjectName(QStringLiteral("question_choix"));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    std::vector<QPushButton*> pressed;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        pressed.push_back(box.addButton(toQString(buttons[i]),
                                        i + 1 < buttons.size() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!pressed.empty()) {
        box.setDefaultButton(pressed.front());
        box.setEscapeButton(pressed.back());
    }
    box.exec();
    const auto chosen = std::find(pressed.begin(), pressed.end(), box.clickedButton());
    if (chosen == pressed.end() || chosen + 1 == pressed.end())
        return std::nullopt;
    return static_cast<std::size_t>(chosen - pressed.begin());
}

std::optional<std::string> askText(TForm& owner, const std::string& title, const std::string& label,
                                   const std::string& text)
{
    QInputDialog dialog(owner.widget());
    dialog.setWindowTitle(toQString(title));
    dialog.setLabelText(toQString(label));
    dialog.setTextValue(toQString(text));
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return toStdString(dialog.textValue());
}

UnsavedChoice askSaveChanges(TForm& owner, const std::string& title, const std::string& question,
                             const std::string& detail)
{
    QMessageBox box(QMessageBox::Warning, toQString(title), {}, QMessageBox::NoButton, owner.widget());
    box.setObjectName(QStringLiteral("question_enregistrer"));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(question));
    box.setInformativeText(toQString(detail));
    QPushButton* save = box.addButton(QStringLiteral("&Enregistrer"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Ne pas enregistrer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("enregistrer"));
    discard->setObjectName(QStringLiteral("ne_pas_enregistrer"));
    cancel->setObjectName(QStringLiteral("annuler"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedChoice::save;
    if (box.clickedButton() == discard)
        return UnsavedChoice::discard;
    return UnsavedChoice::cancel;
}

} // namespace toolkit
