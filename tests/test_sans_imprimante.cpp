// "Imprimer" when the print system cannot be reached: a message, no dialog, the window unchanged.

#include "fenetre.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Every caption, text, check state and visibility of the window.
QStringList etat(const TForm1& form)
{
    QStringList state;
    for (QWidget* child : form.widget()->findChildren<QWidget*>()) {
        QString value;
        if (auto* label = qobject_cast<QLabel*>(child))
            value = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(child))
            value = line->text();
        else if (auto* box = qobject_cast<QCheckBox*>(child))
            value = box->isChecked() ? "checked" : "unchecked";
        state << child->objectName() + "=" + value + (child->isVisible() ? "" : " hidden");
    }
    return state;
}

} // namespace

class TestSansImprimante : public QObject
{
    Q_OBJECT

private slots:
    void messageEtRienDAutre();
};

void TestSansImprimante::messageEtRienDAutre()
{
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    click(checkBox(*f, 3));
    const QStringList avant = etat(*f);

    int dialogues = 0;
    QTimer surveille;
    connect(&surveille, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++dialogues;
            modal->close();
        }
    });
    surveille.start(20);

    for (int press = 0; press < 2; ++press)
        click(widget(*f, "Button1"));

    QCOMPARE(f.reports, QStringList(2, "There is no default printer currently selected."));
    QCOMPARE(dialogues, 0);
    QCOMPARE(etat(*f), avant);
}

QTEST_MAIN(TestSansImprimante)
#include "test_sans_imprimante.moc"
