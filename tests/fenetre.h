#pragma once

// Starting the real window headless and acting on it as a person would.

#include "window/convertisseur.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class QLineEdit;
class QCheckBox;

// A started window: built, placed, shown and activated once. Failure reports are collected
// instead of being shown in a message box.
struct Fenetre
{
    explicit Fenetre(toolkit::Screen screen = {1024, 768});
    ~Fenetre();
    TForm1& operator*() const { return *form; }
    TForm1* operator->() const { return form.get(); }

    std::unique_ptr<TForm1> form;
    QStringList reports;
};

QWidget* widget(const TForm1& form, const char* name);
QLineEdit* edit(const TForm1& form, const char* name);
QCheckBox* checkBox(const TForm1& form, int number);
QString caption(const TForm1& form, const char* name);
// Every text, caption, check state and visibility of the window's controls, one a line: two
// states that a person would tell apart differ here.
QStringList etat(const TForm1& form);

// Selects the whole text of the box and types the new text key by key, as the keyboard does.
void typeInto(QLineEdit* box, const QString& text);
// Replaces the whole text of the box by a paste with Shift+Insert, which types no character.
void pasteInto(QLineEdit* box, const QString& text);
// Clicks the box with the mouse.
void click(QWidget* widget);

// The example configuration of the sheet's tests, set at the window as a person would: the
// 12-motor card, motors from address 300, M2 inverted, M3 and M11 by lever, M8 and M10 on
// "Gauche", card number 7, turnout numbers 12a for M1 and 5 for M10.
void configureExemple(Fenetre& f);
