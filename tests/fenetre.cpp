#include "fenetre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

Fenetre::Fenetre(toolkit::Screen screen) : form(std::make_unique<TForm1>(screen))
{
    form->setFailureReport([this](const std::string& /*title*/, const std::string& message) {
        reports << QString::fromStdString(message);
    });
    form->show();
    if (!QTest::qWaitForWindowActive(form->widget()))
        qFatal("the window did not become active");
}

Fenetre::~Fenetre() = default;

QWidget* widget(const TForm1& form, const char* name)
{
    auto* found = form.widget()->findChild<QWidget*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control named %s", name);
    return found;
}

QLineEdit* edit(const TForm1& form, const char* name)
{
    return qobject_cast<QLineEdit*>(widget(form, name));
}

QCheckBox* checkBox(const TForm1& form, int number)
{
    return qobject_cast<QCheckBox*>(widget(form, QByteArray("CheckBox" + QByteArray::number(number)).constData()));
}

QString caption(const TForm1& form, const char* name)
{
    return qobject_cast<QLabel*>(widget(form, name))->text();
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
}

void pasteInto(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
}

void configureExemple(Fenetre& f)
{
    click(widget(*f, "RadioButton1"));
    typeInto(edit(*f, "saisie_adresse"), "300");
    for (const int number : {14, 3, 32, 34, 11})
        click(checkBox(*f, number));
    typeInto(edit(*f, "numero_carte"), "7");
    typeInto(edit(*f, "Edit1"), "12a");
    typeInto(edit(*f, "Edit10"), "5");
}

QStringList etat(const TForm1& form)
{
    QStringList state;
    for (QWidget* child : form.widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        QString value;
        if (auto* label = qobject_cast<QLabel*>(child))
            value = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(child))
            value = line->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            value = button->isChecked() ? "checked" : "unchecked";
        state << child->objectName() + "=" + value + (child->isVisible() ? "" : " hidden");
    }
    return state;
}
