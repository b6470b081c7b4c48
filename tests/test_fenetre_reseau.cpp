// The « Réseau » window at work beside the real main window: cards added from the main window,
// edited there and saved back into the layout, removed, imported from .kzr files, the table in
// address order with its clashes, and the address band as drawn on the screen.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "fenetre.h"
#include "reseau/fenetre_reseau.h"
#include "toolkit/controls.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Acts on the next modal dialogs in turn, each as soon as it is shown; gives up after five seconds.
class Dialogues : public QObject
{
public:
    explicit Dialogues(std::deque<std::function<void(QWidget*)>> actions) : m_actions(std::move(actions))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            // A dialog answered is gone: the next one may be made at the same address.
            if (dialog != nullptr && (m_dernier.isNull() || dialog != m_dernier) && !m_actions.empty()) {
                m_dernier = dialog;
                const auto action = m_actions.front();
                m_actions.pop_front();
                ++vus;
                action(dialog);
            } else if (m_actions.empty() || ++m_tours > 250) {
                m_timer.stop();
            }
        });
        m_timer.start(20);
    }
    int vus = 0;

private:
    std::deque<std::function<void(QWidget*)>> m_actions;
    QTimer m_timer;
    QPointer<QWidget> m_dernier;
    int m_tours = 0;
};

std::function<void(QWidget*)> nomme(const QString& nom)
{
    return [nom](QWidget* dialog) {
        auto* question = qobject_cast<QInputDialog*>(dialog);
        if (question == nullptr) {
            dialog->close();
            return;
        }
        question->setTextValue(nom);
        question->accept();
    };
}

std::function<void(QWidget*)> repond(QMessageBox::StandardButton bouton)
{
    return [bouton](QWidget* dialog) {
        auto* boite = qobject_cast<QMessageBox*>(dialog);
        if (boite == nullptr) {
            dialog->close();
            return;
        }
        boite->button(bouton)->click();
    };
}

// Presses the button of a question that says that text, its letter left out (« Donner l’adresse 312 »).
std::function<void(QWidget*)> appuie(const QString& texte)
{
    return [texte](QWidget* dialog) {
        for (QAbstractButton* bouton : dialog->findChildren<QAbstractButton*>()) {
            if (bouton->text().remove(QLatin1Char('&')) == texte) {
                bouton->click();
                return;
            }
        }
        QFAIL(qPrintable("aucun bouton « " + texte + " » dans la question"));
    };
}

// Chooses files of one folder in the file dialog, typed into its name box.
std::function<void(QWidget*)> choisit(const QString& dossier, const QStringList& noms)
{
    return [dossier, noms](QWidget* dialog) {
        auto* fichiers = qobject_cast<QFileDialog*>(dialog);
        auto* nom = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (fichiers == nullptr || nom == nullptr) {
            dialog->close();
            return;
        }
        fichiers->setDirectory(dossier);
        nom->setText(noms.size() == 1 ? noms.first() : "\"" + noms.join("\" \"") + "\"");
        static_cast<QDialog*>(fichiers)->accept();
    };
}

QPushButton* bouton(reseau::FenetreReseau& fenetre, const char* nom)
{
    return fenetre.widget()->findChild<QPushButton*>(nom);
}

// The table as a person reads it: each row's name, first and last address and state.
QStringList lignes(const reseau::FenetreReseau& fenetre)
{
    QStringList result;
    const toolkit::TStringGrid* table = fenetre.table();
    for (int row = 0; row < table->rowCount(); ++row)
        result << QString::fromStdString(table->cell(row, 0) + " " + table->cell(row, 4) + "–" + table->cell(row, 5) +
                                         " " + table->cell(row, 8));
    return result;
}

void ecrit(const QString& chemin, const QByteArray& contenu)
{
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.write(contenu);
}

// A .kzr file of a KZR-300-8 from `adresse`.
QByteArray kzr(int adresse)
{
    configuration::Configuration carte;
    carte.adresse_base = adresse;
    carte.moteurs.resize(8);
    return QByteArray::fromStdString(configuration::texte(carte));
}

// The main window and its menu, with the layout's window open, failures collected.
struct Bureau
{
    Bureau() : menu(*f), reseau(menu.fenetreReseau())
    {
        reseau.setFailureReport(
            [this](const std::string&, const std::string& message) { rapports << QString::fromStdString(message); });
    }
    Fenetre f;
    MenuFenetre menu;
    reseau::FenetreReseau& reseau;
    QStringList rapports;
};

} // namespace

class TestFenetreReseau : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nouvellesCartes();
    void modifierPuisEnregistrerDansLeReseau();
    void retirer();
    void enregistrerLaCarteSeule();
    void essayerLaCarteChoisie();
    void fermerAvecUnReseauModifie();
    void importer();
    void bandeDessinee();
    void planEnPdf();
    void lettresEtRaccourcis();
    void identifierUneCarte_data();
    void identifierUneCarte();
    void ouvrirUnReseauEtExporterUneCarte();
    void exporterVersJmri();

private:
    QTemporaryDir m_reglages;
};

void TestFenetreReseau::initTestCase()
{
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", m_reglages.path().toUtf8());
}

void TestFenetreReseau::nouvellesCartes()
{
    Bureau b;
    configureExemple(b.f); // a KZR-300 from 300, M3 and M11 by lever
    {
        Dialogues d({nomme("Gare nord"), nomme("sous la gare")});
        bouton(b.reseau, "nouvelleCarte")->click();
        QCOMPARE(d.vus, 2);
    }
    QCOMPARE(lignes(b.reseau), QStringList{"Gare nord 300–311 —"});
    QCOMPARE(b.reseau.table()->cell(0, 1), "sous la gare");
    QCOMPARE(b.reseau.table()->cell(0, 6), "300 à 311"); // to type on an RCN-213 station
    QCOMPARE(b.reseau.table()->cell(0, 7), "10");        // DCC motors

    // The same card again: its addresses are taken, the address just after Gare nord is offered and given.
    {
        Dialogues d({nomme("Dépôt"), nomme(""), appuie("Donner l’adresse 312")});
        bouton(b.reseau, "nouvelleCarte")->click();
        QCOMPARE(d.vus, 3);
    }
    // Cancelled, no card is added; kept, the card keeps the main window's address and the clash shows.
    {
        Dialogues d({nomme("Triage"), nomme(""), appuie("Annuler")});
        bouton(b.reseau, "nouvelleCarte")->click();
        QCOMPARE(d.vus, 3);
    }
    QCOMPARE(b.reseau.reseau().cartes.size(), std::size_t(2));
    {
        Dialogues d({nomme("Triage"), nomme(""), appuie("Garder l’adresse 300")});
        bouton(b.reseau, "nouvelleCarte")->click();
        QCOMPARE(d.vus, 3);
    }
    // The three cards share the turnout numbers « 12a » and « 5 » too.
    QCOMPARE(lignes(b.reseau),
             (QStringList{"Gare nord 300–311 Conflit d’adresses (M1 à M12)",
                          "Triage 300–311 Conflit d’adresses (M1 à M12)", "Dépôt 312–323 Aiguille en double"}));
    QVERIFY(b.reseau.table()->marked(0) && b.reseau.table()->marked(1));
    QCOMPARE(b.reseau.conflits()->rowCount(), 3);
    QCOMPARE(b.reseau.conflits()->cell(0, 0), "Gare nord (300–311) et Triage (300–311) : adresses 300 à 311");
    QCOMPARE(b.reseau.conflits()->cell(1, 0),
             "Attention : Aiguille « 12a » en double : Gare nord M1, Triage M1 et Dépôt M1");

    // A name already taken is refused, and nothing is added.
    {
        Dialogues d({nomme("Dépôt")});
        bouton(b.reseau, "nouvelleCarte")->click();
    }
    QTRY_COMPARE(b.rapports.size(), 1);
    QVERIFY2(b.rapports.first().startsWith("La carte n’a pas été ajoutée au réseau : le réseau a déjà une carte "
                                           "« Dépôt »"),
             qPrintable(b.rapports.first()));
    QCOMPARE(b.reseau.reseau().cartes.size(), std::size_t(3));

    // Renamed and moved elsewhere: the table and the clashes follow the new name.
    b.reseau.choisis("Triage");
    {
        Dialogues d({nomme("Triage est"), nomme("sous le pont")});
        bouton(b.reseau, "nommer")->click();
        QCOMPARE(d.vus, 2);
    }
    QCOMPARE(b.reseau.table()->cell(1, 0), "Triage est");
    QCOMPARE(b.reseau.table()->cell(1, 1), "sous le pont");
    QCOMPARE(b.reseau.conflits()->cell(0, 0), "Gare nord (300–311) et Triage est (300–311) : adresses 300 à 311");
}

void TestFenetreReseau::modifierPuisEnregistrerDansLeReseau()
{
    QTemporaryDir dossier;
    Bureau b;
    configureExemple(b.f);
    b.reseau.ajoute("Gare nord", configurationDeLaFenetre(*b.f, "test"));
    typeInto(edit(*b.f, "saisie_adresse"), "500");
    b.reseau.ajoute("Dépôt", configurationDeLaFenetre(*b.f, "test"));
    const QString chemin = dossier.filePath("club.kzrr");
    b.reseau.enregistreDans(chemin.toStdString());
    typeInto(edit(*b.f, "saisie_adresse"), "1");

    // The chosen card shows in the main window as if opened.
    b.reseau.choisis("Gare nord");
    bouton(b.reseau, "modifier")->click();
    QCOMPARE(edit(*b.f, "saisie_adresse")->text(), "300");
    QCOMPARE(edit(*b.f, "Edit1")->text(), "12a");
    QVERIFY(!checkBox(*b.f, 3)->isChecked());

    // Moved there, then « Enregistrer » of the main window's menu: back into the layout and its file,
    // without asking for a .kzr file.
    typeInto(edit(*b.f, "saisie_adresse"), "320");
    const auto enregistre = [&b] {
        for (QAction* action : b.menu.menu().widget()->actions()) {
            if (action->text().remove(QLatin1Char('&')) == "Enregistrer la configuration")
                action->trigger();
        }
    };
    enregistre();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(lignes(b.reseau),
             (QStringList{"Gare nord 320–331 Aiguille en double", "Dépôt 500–511 Aiguille en double"}));
    const reseau::Reseau relu = reseau::ouvre(chemin.toStdString());
    QCOMPARE(relu.cartes.size(), std::size_t(2));
    QCOMPARE(reseau::carteNommee(relu, "Gare nord")->configuration.adresse_base, 320);
    QCOMPARE(reseau::carteNommee(relu, "Dépôt")->configuration.adresse_base, 500);
    QCOMPARE(b.menu.fichier(), std::string());
    QCOMPARE(b.rapports, QStringList{});

    // Renamed meanwhile, the card is still the one saved back, with the renaming once the person says so;
    // removed, it is refused, and the layout is as it was.
    b.reseau.renomme(b.reseau.carteChoisie().value(), "Gare du nord", "");
    typeInto(edit(*b.f, "saisie_adresse"), "330");
    {
        Dialogues d({appuie("Enregistrer tout le réseau")});
        enregistre();
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(reseau::carteNommee(reseau::ouvre(chemin.toStdString()), "Gare du nord")->configuration.adresse_base, 330);
    QCOMPARE(reseau::carteNommee(b.reseau.reseau(), "Gare du nord")->configuration.adresse_base, 330);
    b.reseau.choisis("Gare du nord");
    {
        Dialogues d({repond(QMessageBox::Yes)});
        bouton(b.reseau, "retirer")->click();
    }
    typeInto(edit(*b.f, "saisie_adresse"), "340");
    QStringList rapportsDeLaFenetre;
    b.f->setFailureReport([&rapportsDeLaFenetre](const std::string&, const std::string& message) {
        rapportsDeLaFenetre << QString::fromStdString(message);
    });
    enregistre();
    QTRY_COMPARE(rapportsDeLaFenetre.size(), 1);
    QVERIFY2(
        rapportsDeLaFenetre.first().startsWith("La carte n’a pas été enregistrée dans le réseau : elle n’est plus"),
        qPrintable(rapportsDeLaFenetre.first()));
    QCOMPARE(lignes(b.reseau), QStringList{"Dépôt 500–511 —"});
}

// A card saved from the main window while the layout has other changes pending (a new name, a card removed):
// asked about; « Seulement la carte » writes that card alone into the file, the rest stays pending.
void TestFenetreReseau::enregistrerLaCarteSeule()
{
    QTemporaryDir dossier;
    Bureau b;
    configureExemple(b.f);
    b.reseau.ajoute("Gare nord", configurationDeLaFenetre(*b.f, "test"));
    typeInto(edit(*b.f, "saisie_adresse"), "500");
    b.reseau.ajoute("Dépôt", configurationDeLaFenetre(*b.f, "test"));
    const QString chemin = dossier.filePath("club.kzrr");
    b.reseau.enregistreDans(chemin.toStdString());

    b.reseau.choisis("Dépôt");
    bouton(b.reseau, "modifier")->click();
    // Pending: the layout renamed, Gare nord removed.
    b.reseau.widget()->findChild<QLineEdit*>("nom")->setText("Club renommé");
    b.reseau.choisis("Gare nord");
    {
        Dialogues d({repond(QMessageBox::Yes)});
        bouton(b.reseau, "retirer")->click();
    }
    typeInto(edit(*b.f, "saisie_adresse"), "600");
    const auto enregistre = [&b] {
        for (QAction* action : b.menu.menu().widget()->actions()) {
            if (action->text().remove(QLatin1Char('&')) == "Enregistrer la configuration")
                action->trigger();
        }
    };
    // Cancelled: nothing written, and the main window says so.
    QStringList rapportsDeLaFenetre;
    b.f->setFailureReport([&rapportsDeLaFenetre](const std::string&, const std::string& message) {
        rapportsDeLaFenetre << QString::fromStdString(message);
    });
    {
        Dialogues d({appuie("Annuler")});
        enregistre();
        QCOMPARE(d.vus, 1);
    }
    QTRY_COMPARE(rapportsDeLaFenetre.size(), 1);
    QVERIFY2(rapportsDeLaFenetre.first().startsWith("La carte « Dépôt » n’a pas été enregistrée : rien n’a changé"),
             qPrintable(rapportsDeLaFenetre.first()));
    reseau::Reseau relu = reseau::ouvre(chemin.toStdString());
    QCOMPARE(reseau::carteNommee(relu, "Dépôt")->configuration.adresse_base, 500);
    {
        Dialogues d({appuie("Seulement la carte « Dépôt »")});
        enregistre();
        QCOMPARE(d.vus, 1);
    }
    relu = reseau::ouvre(chemin.toStdString());
    QCOMPARE(relu.nom, std::string());
    QCOMPARE(relu.cartes.size(), std::size_t(2));
    QCOMPARE(reseau::carteNommee(relu, "Dépôt")->configuration.adresse_base, 600);
    QCOMPARE(reseau::carteNommee(relu, "Gare nord")->configuration.adresse_base, 300);
    // The window still holds the pending changes, and says so.
    QCOMPARE(b.reseau.reseau().nom, "Club renommé");
    QCOMPARE(b.reseau.reseau().cartes.size(), std::size_t(1));
    QVERIFY(b.reseau.widget()->findChild<QLabel*>("etat")->text().contains("(modifié)"));
}

// « Essayer les moteurs… » takes the chosen card to the main window's dialog, or says that none is chosen.
void TestFenetreReseau::essayerLaCarteChoisie()
{
    std::vector<int> essayees;
    reseau::LienAvecLaFenetre lien;
    lien.essaie = [&essayees](const configuration::Configuration& carte, const essai::DuReseau&) {
        essayees.push_back(carte.adresse_base);
    };
    reseau::FenetreReseau fenetre(std::move(lien), {1280, 800});
    QStringList rapports;
    fenetre.setFailureReport(
        [&rapports](const std::string&, const std::string& message) { rapports << QString::fromStdString(message); });
    configuration::Configuration carte;
    carte.moteurs.resize(8);
    carte.adresse_base = 100;
    fenetre.ajoute("A", carte);
    carte.adresse_base = 300;
    fenetre.ajoute("B", carte);

    fenetre.table()->selectRow(-1);
    bouton(fenetre, "essayer")->click();
    QTRY_COMPARE(rapports.size(), 1);
    QVERIFY2(rapports.first().startsWith("Aucun moteur n’a été essayé"), qPrintable(rapports.first()));
    QVERIFY(essayees.empty());

    fenetre.choisis("B");
    bouton(fenetre, "essayer")->click();
    QCOMPARE(essayees, std::vector<int>{300});
}

// Closing the main window ends the program: a layout changed since it was saved is asked about first.
void TestFenetreReseau::fermerAvecUnReseauModifie()
{
    const auto clique = [](const char* nom) {
        return [nom](QWidget* dialog) {
            if (auto* bouton = dialog->findChild<QAbstractButton*>(nom))
                bouton->click();
            else
                dialog->close();
        };
    };
    Bureau b;
    b.menu.retiensEtat();
    b.reseau.ajoute("A", configurationDeLaFenetre(*b.f, "test"));
    {
        Dialogues d({clique("annuler")});
        QVERIFY(!b.f->widget()->close());
        QCOMPARE(d.vus, 1);
    }
    QVERIFY(b.f->widget()->isVisible());
    {
        Dialogues d({clique("ne_pas_enregistrer")});
        QVERIFY(b.f->widget()->close());
        QCOMPARE(d.vus, 1);
    }
}

void TestFenetreReseau::retirer()
{
    Bureau b;
    configureExemple(b.f);
    b.reseau.ajoute("A", configurationDeLaFenetre(*b.f, "test"));
    typeInto(edit(*b.f, "saisie_adresse"), "500");
    b.reseau.ajoute("B", configurationDeLaFenetre(*b.f, "test"));

    b.reseau.table()->selectRow(-1);
    bouton(b.reseau, "retirer")->click();
    QTRY_COMPARE(b.rapports.size(), 1);
    QVERIFY(b.rapports.first().startsWith("Aucune carte n’a été retirée : aucune carte n’est choisie"));

    b.reseau.choisis("A");
    {
        Dialogues d({repond(QMessageBox::No)});
        bouton(b.reseau, "retirer")->click();
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(lignes(b.reseau).size(), 2);
    {
        Dialogues d({repond(QMessageBox::Yes)});
        bouton(b.reseau, "retirer")->click();
    }
    QCOMPARE(lignes(b.reseau), QStringList{"B 500–511 —"});
}

void TestFenetreReseau::importer()
{
    QTemporaryDir dossier;
    ecrit(dossier.filePath("a.kzr"), kzr(1));
    ecrit(dossier.filePath("b.kzr"), kzr(8));
    ecrit(dossier.filePath("c.kzr"), kzr(100));
    Bureau b;
    {
        Dialogues d({choisit(dossier.path(), {"a.kzr", "b.kzr"})});
        bouton(b.reseau, "importer")->click();
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(lignes(b.reseau), (QStringList{"a 1–8 Conflit d’adresses (M8)", "b 8–15 Conflit d’adresses (M1)"}));
    // All or nothing: « a » is there already, so « c » is not imported either.
    {
        Dialogues d({choisit(dossier.path(), {"c.kzr", "a.kzr"})});
        bouton(b.reseau, "importer")->click();
    }
    QTRY_COMPARE(b.rapports.size(), 1);
    QVERIFY2(b.rapports.first().startsWith("Aucune carte n’a été importée : le réseau a déjà une carte « a »"),
             qPrintable(b.rapports.first()));
    QCOMPARE(lignes(b.reseau).size(), 2);
}

void TestFenetreReseau::bandeDessinee()
{
    Bureau b;
    configureExemple(b.f); // a KZR-300 from 300
    b.reseau.ajoute("Gare nord", configurationDeLaFenetre(*b.f, "test"));
    click(widget(*b.f, "RadioButton2"));
    typeInto(edit(*b.f, "saisie_adresse"), "308");
    b.reseau.ajoute("Dépôt", configurationDeLaFenetre(*b.f, "test"));
    QCoreApplication::processEvents();

    // One address's place on the band as the screen shows it: the band runs from 20 dots after the
    // control's left edge to 20 dots before its right edge, a dot being 0.16 pixel.
    const toolkit::TPaintBox* bande = b.reseau.bande();
    const QImage image = bande->widget()->grab().toImage();
    const auto couleur = [&](int adresse) {
        const double largeur = bande->widthInDots() - 40;
        const double dots = 20 + (adresse - 1 + 0.5) * largeur / 1023;
        return image.pixelColor(static_cast<int>(dots * 0.16), image.height() / 2);
    };
    QCOMPARE(couleur(309), QColor(229, 57, 53));   // shared by both cards: red
    QCOMPARE(couleur(304), QColor(144, 202, 249)); // Gare nord alone
    QCOMPARE(couleur(314), QColor(144, 202, 249)); // Dépôt alone
    QCOMPARE(couleur(700), QColor(232, 245, 233)); // free
    QCOMPARE(couleur(200), QColor(232, 245, 233));
}

void TestFenetreReseau::planEnPdf()
{
    QTemporaryDir dossier;
    Bureau b;
    configureExemple(b.f);
    b.reseau.ajoute("Gare nord", configurationDeLaFenetre(*b.f, "test"));
    {
        Dialogues d({choisit(dossier.path(), {"plan.pdf"})});
        bouton(b.reseau, "exporterPlan")->click();
        QCOMPARE(d.vus, 1);
    }
    QFile plan(dossier.filePath("plan.pdf"));
    QVERIFY(plan.open(QIODevice::ReadOnly));
    QCOMPARE(plan.read(5), QByteArray("%PDF-"));
    QCOMPARE(b.rapports, QStringList{});
}

// As a screen reader and the keyboard find them: every button of the window says its own Alt+letter
// through the accessibility interface, no letter twice; the desktop's usual keys do what they say.
void TestFenetreReseau::lettresEtRaccourcis()
{
    QTemporaryDir dossier;
    Bureau b;
    // The keys go to the window that has them: the layout's, brought to the front as a person would.
    const auto touche = [](reseau::FenetreReseau& fenetre, Qt::Key cle, Qt::KeyboardModifiers avec) {
        fenetre.bringToFront();
        QVERIFY(QTest::qWaitForWindowActive(fenetre.widget()));
        QTest::keyClick(fenetre.widget(), cle, avec);
    };
    QStringList lettres;
    QList<QAbstractButton*> boutons = b.reseau.widget()->findChildren<QAbstractButton*>();
    // The tables' own corner buttons are no buttons of the window.
    boutons.removeIf([](const QAbstractButton* bouton) { return bouton->objectName().isEmpty(); });
    QVERIFY(boutons.size() >= 16); // 14 buttons and the two numberings
    for (QAbstractButton* bouton : boutons) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bouton);
        QVERIFY(accessible && accessible->actionInterface());
        const QString action = accessible->role() == QAccessible::RadioButton
                                   ? QAccessibleActionInterface::toggleAction()
                                   : QAccessibleActionInterface::pressAction();
        const QStringList touches = accessible->actionInterface()->keyBindingsForAction(action);
        QVERIFY2(touches.size() == 1 && touches.first().startsWith("Alt+"),
                 qPrintable(accessible->text(QAccessible::Name) + " : " + touches.join(", ")));
        QVERIFY2(!accessible->text(QAccessible::Name).contains('&'), qPrintable(accessible->text(QAccessible::Name)));
        lettres << touches.first().toLower();
    }
    lettres.sort();
    QCOMPARE(QSet<QString>(lettres.begin(), lettres.end()).size(), lettres.size());

    // Ctrl+S saves the layout into its file; Ctrl+Maj+S asks for another, offering the layout's name.
    b.reseau.ajoute("Gare nord", configurationDeLaFenetre(*b.f, "test"));
    b.reseau.widget()->findChild<QLineEdit*>("nom")->setText("Club de Cluny");
    b.reseau.enregistreDans(dossier.filePath("club.kzrr").toStdString());
    b.reseau.widget()->findChild<QLineEdit*>("nom")->setText("Club de Cluny, nord");
    QVERIFY(b.reseau.widget()->findChild<QLabel*>("etat")->text().contains("(modifié)"));
    touche(b.reseau, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!b.reseau.widget()->findChild<QLabel*>("etat")->text().contains("(modifié)"));
    QCOMPARE(reseau::ouvre(dossier.filePath("club.kzrr").toStdString()).nom, "Club de Cluny, nord");

    QString propose;
    const auto lit = [&propose](QWidget* dialog) {
        if (auto* nom = dialog->findChild<QLineEdit*>("fileNameEdit"))
            propose = nom->text();
        dialog->close();
    };
    {
        Dialogues d({lit});
        touche(b.reseau, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(propose, "club.kzrr");
    // A layout never saved: its name is offered.
    Bureau neuf;
    neuf.reseau.widget()->findChild<QLineEdit*>("nom")->setText("Club de Cluny");
    {
        Dialogues d({lit});
        touche(neuf.reseau, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(propose, "Club de Cluny.kzrr");
    {
        Dialogues d({lit});
        bouton(neuf.reseau, "exporterPlan")->click();
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(propose, "Club de Cluny-plan.pdf");
    // Ctrl+O asks for a layout to open; Échap closes the window.
    {
        Dialogues d({lit});
        touche(b.reseau, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(d.vus, 1);
    }
    QVERIFY(b.reseau.widget()->isVisible());
    touche(b.reseau, Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!b.reseau.widget()->isVisible());
}

// « Identifier une carte »: the card read from the programming track (its CV1 and CV9 as the dialog gives
// them back) is one of the layout's, chosen in its table; or none, which may be added; or no card was read, and
// nothing is said beyond the programming dialog's own report.
void TestFenetreReseau::identifierUneCarte_data()
{
    QTest::addColumn<int>("lue"); // the base address read; 0: no card read
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("dit");
    QTest::addColumn<int>("cartes");
    QTest::newRow("a card of the layout") << 500 << ""
                                          << "C’est la carte « Dépôt » du réseau" << 2;
    QTest::newRow("none of them, added") << 700 << "Ajouter au réseau…"
                                         << "n’est aucune des cartes du réseau" << 3;
    QTest::newRow("none of them, not added") << 700 << "Annuler"
                                             << "n’est aucune des cartes du réseau" << 2;
    QTest::newRow("no card read") << 0 << ""
                                  << "" << 2;
}

void TestFenetreReseau::identifierUneCarte()
{
    QFETCH(int, lue);
    QFETCH(QString, reponse);
    QFETCH(QString, dit);
    QFETCH(int, cartes);
    reseau::LienAvecLaFenetre lien;
    lien.programme = [lue](const configuration::Configuration&,
                           std::function<void(const configuration::Configuration&)> applique,
                           std::function<void(const std::string&)>) {
        if (lue == 0)
            return; // the dialog closed without a card read
        configuration::Configuration carte;
        carte.carte = configuration::Carte::kzr300_8;
        carte.adresse_base = lue;
        carte.moteurs.resize(8);
        applique(carte);
    };
    reseau::FenetreReseau fenetre(std::move(lien), {1280, 800});
    for (const auto& [nom, adresse] : {std::pair("Gare nord", 300), std::pair("Dépôt", 500)}) {
        configuration::Configuration carte;
        carte.carte = configuration::Carte::kzr300_8;
        carte.adresse_base = adresse;
        carte.moteurs.resize(8);
        fenetre.ajoute(nom, carte);
    }
    QString texte;
    std::deque<std::function<void(QWidget*)>> actions{[](QWidget* d) { d->close(); }}; // what to do first
    actions.push_back([&](QWidget* d) {
        if (auto* boite = qobject_cast<QMessageBox*>(d))
            texte = boite->text();
        if (reponse.isEmpty())
            d->close();
        else
            appuie(reponse)(d);
    });
    if (reponse == "Ajouter au réseau…")
        actions.push_back(nomme("Voie de garage"));
    Dialogues d(actions);
    bouton(fenetre, "identifier")->click();
    QVERIFY2(texte.contains(dit), qPrintable(texte));
    QCOMPARE(dit.isEmpty(), texte.isEmpty());
    QCOMPARE(fenetre.reseau().cartes.size(), std::size_t(cartes));
    if (lue == 500)
        QCOMPARE(fenetre.reseau().cartes[fenetre.carteChoisie().value()].nom, "Dépôt");
}

// A .kzrr file given to the program (its command line, a file manager) opens in the « Réseau »
// window; a card exported from there is a .kzr file with its CVs.
void TestFenetreReseau::ouvrirUnReseauEtExporterUneCarte()
{
    QTemporaryDir dossier;
    reseau::Reseau club;
    club.nom = "Club";
    for (const auto& [nom, adresse] : {std::pair("Gare nord", 300), std::pair("Dépôt", 20)}) {
        configuration::Configuration carte;
        carte.adresse_base = adresse;
        carte.moteurs.resize(8);
        club.cartes.push_back({nom, "sous la gare", carte, {}});
    }
    const QString chemin = dossier.filePath("club.kzrr");
    reseau::enregistre(club, chemin.toStdString());

    Fenetre f;
    MenuFenetre menu(*f);
    menu.ouvre(chemin.toStdString());
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    QVERIFY(fenetre.widget()->isVisible());
    QCOMPARE(lignes(fenetre), (QStringList{"Dépôt 20–27 —", "Gare nord 300–307 —"}));
    QCOMPARE(fenetre.fichier(), chemin.toStdString());
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "1"); // the main window is left as it was

    fenetre.choisis("Gare nord");
    {
        Dialogues d({choisit(dossier.path(), {"gare.kzr"})});
        bouton(fenetre, "exporterCarte")->click();
        QCOMPARE(d.vus, 1);
    }
    QCOMPARE(configuration::ouvre(dossier.filePath("gare.kzr").toStdString()).adresse_base, 300);
    QFile exportee(dossier.filePath("gare.kzr"));
    QVERIFY(exportee.open(QIODevice::ReadOnly));
    QVERIFY(exportee.readAll().contains(R"("cv": {"CV1": 44, "CV9": 1, "CV35": 255)"));
}

// The layout's cards into a folder as roster entries, and its turnouts as a PanelPro table, through
// the buttons and their dialogs; each says what it wrote.
void TestFenetreReseau::exporterVersJmri()
{
    QTemporaryDir dossier;
    QVERIFY(QDir(dossier.path()).mkdir("roster"));
    reseau::Reseau club;
    club.nom = "Club";
    for (const auto& [nom, adresse] : {std::pair("Gare nord", 300), std::pair("Dépôt", 20)}) {
        configuration::Configuration carte;
        carte.adresse_base = adresse;
        carte.moteurs.resize(8);
        club.cartes.push_back({nom, "", carte, {}});
    }
    club.cartes[0].configuration.moteurs[1].inversion = true;
    const QString chemin = dossier.filePath("club.kzrr");
    reseau::enregistre(club, chemin.toStdString());
    Bureau b;
    b.reseau.ouvre(chemin.toStdString());

    QString message;
    const auto lit = [&message](QWidget* dialog) {
        if (auto* boite = qobject_cast<QMessageBox*>(dialog))
            message = boite->text();
        dialog->close();
    };
    {
        Dialogues d({choisit(dossier.path(), {"roster"}), lit});
        bouton(b.reseau, "exporterJmri")->click();
        QCOMPARE(d.vus, 2);
    }
    QCOMPARE(b.rapports, QStringList{});
    QVERIFY2(message.startsWith("2 entrées du roster JMRI écrites dans"), qPrintable(message));
    QCOMPARE(configuration::ouvre(dossier.filePath("roster/Gare_nord.xml").toStdString()),
             club.cartes[0].configuration);
    QCOMPARE(configuration::ouvre(dossier.filePath("roster/Dépôt.xml").toStdString()), club.cartes[1].configuration);
    // Imported back into a layout, each card keeps its name.
    {
        Bureau autre;
        autre.reseau.importe({dossier.filePath("roster/Gare_nord.xml").toStdString(),
                              dossier.filePath("roster/Dépôt.xml").toStdString()});
        QCOMPARE(lignes(autre.reseau), (QStringList{"Dépôt 20–27 —", "Gare nord 300–307 —"}));
    }

    {
        Dialogues d({choisit(dossier.path(), {"aiguilles.xml"}), lit});
        bouton(b.reseau, "exporterAiguilles")->click();
        QCOMPARE(d.vus, 2);
    }
    QCOMPARE(b.rapports, QStringList{});
    QVERIFY2(message.startsWith("Table des aiguilles écrite dans"), qPrintable(message));
    QFile table(dossier.filePath("aiguilles.xml"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray texte = table.readAll();
    QVERIFY(texte.contains("<turnout feedback=\"DIRECT\" inverted=\"true\" automate=\"Default\">\n"
                           "      <systemName>DT301</systemName>\n      <userName>Gare nord, M2</userName>"));
    QCOMPARE(texte.count("<turnout "), 16);

    // Two cards on one address: the table is refused, said through the window's report, no file written.
    b.reseau.ajoute("Triage", club.cartes[0].configuration);
    {
        Dialogues d({choisit(dossier.path(), {"conflit.xml"}), lit});
        bouton(b.reseau, "exporterAiguilles")->click();
        QCOMPARE(d.vus, 1);
    }
    QTRY_COMPARE(b.rapports.size(), 1);
    QVERIFY2(b.rapports.first().startsWith("La table des aiguilles n’a pas été écrite"),
             qPrintable(b.rapports.first()));
    QVERIFY(!QFile::exists(dossier.filePath("conflit.xml")));
}

QTEST_MAIN(TestFenetreReseau)
#include "test_fenetre_reseau.moc"
