// Makes the pictures of the README: the window with an example configuration, and the
// configuration sheet it prints, drawn into a PDF as a printer would print it; then the « Réseau »
// window with an example layout, and its plan.
// Usage: kzr_images <window.png> <sheet.pdf> [<layout.png> <plan.pdf>]

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "print/feuille.h"
#include "reseau/fenetre_reseau.h"
#include "reseau/plan.h"
#include "toolkit/printing.h"
#include "window/convertisseur.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <window.png> <sheet.pdf> [<layout.png> <plan.pdf>]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    TForm1 form(toolkit::Screen{1024, 768});
    form.show();
    while (QGuiApplication::focusWindow() == nullptr)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // An example: a 12-motor card, motors from address 300, M3 by lever, M2 inverted, M8 on the left.
    qobject_cast<QRadioButton*>(form.RadioButton1->widget())->click();
    form.saisie_adresse->setText("300");
    form.numero_carte->setText("7");
    form.CheckBox3->setChecked(false);
    form.CheckBox14->setChecked(true);
    form.CheckBox32->setChecked(true);
    const char* aiguilles[] = {"12", "13", "14a", "14b", "21", "22", "23", "31", "32", "33", "40", "41"};
    TEdit* boxes[] = {form.Edit1, form.Edit2, form.Edit3, form.Edit4,  form.Edit5,  form.Edit6,
                      form.Edit7, form.Edit8, form.Edit9, form.Edit10, form.Edit11, form.Edit12};
    for (int i = 0; i < 12; ++i)
        boxes[i]->setText(aiguilles[i]);
    QCoreApplication::processEvents();

    if (!form.widget()->grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;

    toolkit::PdfPrinter printer(argv[2], 600);
    printer.beginDoc();
    dessine_feuille(printer.canvas(), form, "mercredi 16 décembre 2026");
    printer.endDoc();
    if (argc == 3)
        return 0;

    // An example layout of four cards, two of which share addresses 308 to 311.
    MenuFenetre menu(form);
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    configuration::Configuration carte = configurationDeLaFenetre(form, "image");
    fenetre.ajoute("Gare nord", carte);
    carte.carte = configuration::Carte::kzr300_8;
    carte.moteurs.resize(8);
    for (auto& moteur : carte.moteurs)
        moteur.aiguille.clear();
    for (const auto& [nom, adresse] : {std::pair("Triage", 1), std::pair("Gare sud", 100), std::pair("Dépôt", 308)}) {
        carte.adresse_base = adresse;
        fenetre.ajoute(nom, carte);
    }
    fenetre.widget()->findChild<QLineEdit*>("nom")->setText("Club de la Vapeur");
    fenetre.widget()->findChild<QRadioButton*>("roco")->click();
    fenetre.choisis("Gare sud");
    QCoreApplication::processEvents();
    if (!fenetre.widget()->grab().save(QString::fromLocal8Bit(argv[3])))
        return 1;
    toolkit::PdfPrinter plan(argv[4], 600);
    reseau::Plan(fenetre.reseau(), "mercredi 16 décembre 2026").imprime(plan);
    return 0;
}
