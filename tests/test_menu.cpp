// The window's menu: where it opens, its entries and shortcuts, what each does at the real window,
// and what a screen reader is told of it.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "disque_plein.h"
#include "fenetre.h"
#include "feuille_enregistree.h"
#include "pdf.h"
#include "print/feuille.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

namespace {

// Acts on the next modal dialog as soon as it is shown; gives up after five seconds.
class Dialogue : public QObject
{
public:
    explicit Dialogue(std::function<void(QWidget*)> action) : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                m_timer.stop();
                vu = true;
                m_action(dialog);
            } else if (++m_tours > 250) {
                m_timer.stop();
            }
        });
        m_timer.start(20);
    }
    bool vu = false;

private:
    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    int m_tours = 0;
};

// Chooses a file in the file dialog and confirms it. The name goes into the dialog's name box as
// typed text: QFileDialog::selectFile leaves that box alone once it has the keyboard focus, which
// it gets as soon as the dialog is active, so the choice would depend on how fast that happens.
// The menu's entry with that caption (its « & » left out), and its place among the entries.
int rangDe(const MenuFenetre& menu, const QString& texte)
{
    const QList<QAction*> entrees = menu.menu().widget()->actions();
    for (int rang = 0; rang < entrees.size(); ++rang) {
        if (entrees[rang]->text().remove('&') == texte)
            return rang;
    }
    qFatal("no menu entry %s", qPrintable(texte));
}

QAction* entreeDe(const MenuFenetre& menu, const QString& texte)
{
    return menu.menu().widget()->actions().at(rangDe(menu, texte));
}

std::function<void(QWidget*)> choisit(const QString& chemin)
{
    return [chemin](QWidget* dialog) {
        auto* fichiers = qobject_cast<QFileDialog*>(dialog);
        auto* nom = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (fichiers == nullptr || nom == nullptr) {
            dialog->close();
            return;
        }
        fichiers->selectFile(chemin);
        nom->setText(chemin);
        static_cast<QDialog*>(fichiers)->accept();
    };
}

QByteArray contenuDe(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

QMenu* menuOuvert()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void fermeLesMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void entrees();
    void accessible();
    void boutonDroit_data();
    void boutonDroit();
    void clavier_data();
    void clavier();
    void raccourcisDepuisChaqueControle_data();
    void raccourcisDepuisChaqueControle();
    void raccourcisDesDialogues_data();
    void raccourcisDesDialogues();
    void echecSignale_data();
    void echecSignale();
    void raccourciPendantUnRapport();
    void touchesDesZonesDeSaisie();
    void imprimerCommeLeBouton();
    void aPropos();
    void ouvrirParLeDialogueEtDernierDossier();
    void enregistrerDemandeUnNomLaPremiereFois();
    void feuilleEnPdf();
    void carteVersJmriEtRetour();
    void feuilleEnPdfEchoueSansRienLaisser();
    void feuilleEnPdfGardeLAncienne_data();
    void feuilleEnPdfGardeLAncienne();

private:
    QTemporaryDir m_reglages;
};

void TestMenu::initTestCase()
{
    // The folder last used is kept in the user's settings: here, in a folder of the test's own.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", m_reglages.path().toUtf8());
}

void TestMenu::cleanup()
{
    fermeLesMenus();
}

void TestMenu::entrees()
{
    Fenetre f;
    MenuFenetre menu(*f);
    QStringList textes;
    QList<QKeySequence> raccourcis;
    for (const QAction* action : menu.menu().widget()->actions()) {
        textes << action->text();
        raccourcis << action->shortcut();
        QVERIFY(action->isShortcutVisibleInContextMenu());
    }
    // Sections apart, each entry with its letter for the keyboard (after « & »), none twice.
    QCOMPARE(textes,
             (QStringList{"&Ouvrir une configuration…", "Fichiers ré&cents", "", "&Enregistrer la configuration",
                          "Enregistrer la configuration &sous…", "", "E&xporter la feuille en PDF…",
                          "Exporter vers &JMRI…", "&Définition DecoderPro de la KZR-310…", "&Imprimer…", "",
                          "&Programmer la carte…", "Essayer les &moteurs…", "&Réseau…", "", "À propos de &KZRcalcul"}));
    QCOMPARE(raccourcis,
             (QList<QKeySequence>{QKeySequence("Ctrl+O"), QKeySequence(), QKeySequence(), QKeySequence("Ctrl+S"),
                                  QKeySequence("Ctrl+Shift+S"), QKeySequence(), QKeySequence("Ctrl+E"), QKeySequence(),
                                  QKeySequence(), QKeySequence("Ctrl+P"), QKeySequence(), QKeySequence(),
                                  QKeySequence(), QKeySequence("Ctrl+R"), QKeySequence(), QKeySequence()}));
    QSet<QChar> lettres;
    for (const QString& texte : textes) {
        if (texte.isEmpty())
            continue;
        const QChar lettre = texte.at(texte.indexOf('&') + 1).toLower();
        QVERIFY2(!lettres.contains(lettre), qPrintable(texte));
        lettres.insert(lettre);
    }
}

void TestMenu::accessible()
{
    Fenetre f;
    MenuFenetre menu(*f);
    click(widget(*f, "Label3"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), widget(*f, "Label3")->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget(*f, "Label3"), &event);
    QTRY_VERIFY(menuOuvert() != nullptr);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menuOuvert());
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::PopupMenu);
    QCOMPARE(iface->text(QAccessible::Name), "Menu de KZRcalcul");
    QCOMPARE(iface->childCount(), 16);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), "Ouvrir une configuration…");
    QCOMPARE(iface->child(0)->role(), QAccessible::MenuItem);
    QCOMPARE(iface->child(2)->role(), QAccessible::Separator);
    QCOMPARE(iface->child(15)->text(QAccessible::Name), "À propos de KZRcalcul");
}

void TestMenu::boutonDroit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("menuDeLaFenetre"); // or the edit box's own

    QTest::newRow("a label") << "Label3" << true;
    QTest::newRow("a value label") << "Label27" << true;
    QTest::newRow("a check box") << "CheckBox15" << true;
    QTest::newRow("a radio button") << "RadioButton1" << true;
    QTest::newRow("the print button") << "Button1" << true;
    QTest::newRow("the banner") << "Image2" << true;
    QTest::newRow("the window itself") << "Form1" << true;
    QTest::newRow("the address box") << "saisie_adresse" << false;
    QTest::newRow("the card number box") << "numero_carte" << false;
    QTest::newRow("a turnout number box") << "Edit4" << false;
}

// The right button anywhere on the window opens its menu, except inside an edit box, which keeps
// its own.
void TestMenu::boutonDroit()
{
    QFETCH(QString, control);
    QFETCH(bool, menuDeLaFenetre);

    Fenetre f;
    MenuFenetre menu(*f);
    QWidget* cible = control == "Form1" ? f->widget() : widget(*f, control.toLatin1().constData());
    // Where the mouse is pressed: on the banner and the frames the press reaches the window.
    QWidget* recoit = cible->testAttribute(Qt::WA_TransparentForMouseEvents) ? f->widget() : cible;
    const QPoint ici = recoit == cible ? QPoint(3, 3) : cible->mapTo(recoit, QPoint(3, 3));
    QContextMenuEvent event(QContextMenuEvent::Mouse, ici, recoit->mapToGlobal(ici));
    QApplication::sendEvent(recoit, &event);

    QTRY_VERIFY(menuOuvert() != nullptr);
    QCOMPARE(menuOuvert() == menu.menu().widget(), menuDeLaFenetre);
}

void TestMenu::clavier_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("touche");
    QTest::addColumn<bool>("menuDeLaFenetre");

    QTest::newRow("Shift+F10 on a check box") << "CheckBox3" << (Qt::SHIFT | Qt::Key_F10).toCombined() << true;
    QTest::newRow("Menu key on a radio button") << "RadioButton2" << QKeyCombination(Qt::Key_Menu).toCombined() << true;
    QTest::newRow("Shift+F10 on the button") << "Button1" << (Qt::SHIFT | Qt::Key_F10).toCombined() << true;
    QTest::newRow("Shift+F10 in the address box")
        << "saisie_adresse" << (Qt::SHIFT | Qt::Key_F10).toCombined() << false;
    QTest::newRow("Menu key in a turnout box") << "Edit1" << QKeyCombination(Qt::Key_Menu).toCombined() << false;
}

void TestMenu::clavier()
{
    QFETCH(QString, control);
    QFETCH(int, touche);
    QFETCH(bool, menuDeLaFenetre);

    Fenetre f;
    MenuFenetre menu(*f);
    QWidget* cible = widget(*f, control.toLatin1().constData());
    cible->setFocus(Qt::TabFocusReason);
    const QKeyCombination combinaison = QKeyCombination::fromCombined(touche);
    QTest::keyClick(cible, combinaison.key(), combinaison.keyboardModifiers());

    QTRY_VERIFY(menuOuvert() != nullptr);
    QCOMPARE(menuOuvert() == menu.menu().widget(), menuDeLaFenetre);
}

void TestMenu::raccourcisDepuisChaqueControle_data()
{
    QTest::addColumn<QString>("control");
    for (const char* control : {"saisie_adresse", "numero_carte", "Edit1", "CheckBox3", "RadioButton2", "Button1"})
        QTest::newRow(control) << control;
}

// Ctrl+S saves again, whichever control has the focus.
void TestMenu::raccourcisDepuisChaqueControle()
{
    QFETCH(QString, control);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("carte.kzr");
    Fenetre f;
    MenuFenetre menu(*f);
    menu.enregistreDans(chemin.toStdString());
    typeInto(edit(*f, "numero_carte"), "42");
    QWidget* cible = widget(*f, control.toLatin1().constData());
    cible->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cible, Qt::Key_S, Qt::ControlModifier);

    QVERIFY2(contenuDe(chemin).contains("\"numero_carte\": \"42\""), contenuDe(chemin).constData());
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(edit(*f, "numero_carte")->text(), "42"); // the key typed nothing
}

void TestMenu::raccourcisDesDialogues_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("touche");
    QTest::addColumn<QString>("titre");

    QTest::newRow("Ctrl+O in the card number box")
        << "numero_carte" << (Qt::CTRL | Qt::Key_O).toCombined() << "Ouvrir une configuration";
    QTest::newRow("Ctrl+Shift+S in the address box")
        << "saisie_adresse" << (Qt::CTRL | Qt::SHIFT | Qt::Key_S).toCombined() << "Enregistrer la configuration sous";
    QTest::newRow("Ctrl+E in a turnout box")
        << "Edit2" << (Qt::CTRL | Qt::Key_E).toCombined() << "Exporter la feuille en PDF";
    QTest::newRow("Ctrl+E in the address box")
        << "saisie_adresse" << (Qt::CTRL | Qt::Key_E).toCombined() << "Exporter la feuille en PDF";
    QTest::newRow("Ctrl+E on a check box")
        << "CheckBox20" << (Qt::CTRL | Qt::Key_E).toCombined() << "Exporter la feuille en PDF";
}

// The shortcuts that ask for a file open their dialog from every control, edit boxes included.
void TestMenu::raccourcisDesDialogues()
{
    QFETCH(QString, control);
    QFETCH(int, touche);
    QFETCH(QString, titre);

    Fenetre f;
    MenuFenetre menu(*f);
    QWidget* cible = widget(*f, control.toLatin1().constData());
    cible->setFocus(Qt::TabFocusReason);
    const QString avant = control == "CheckBox20" ? QString() : edit(*f, control.toLatin1().constData())->text();
    QString vu;
    Dialogue dialogue([&vu](QWidget* dialog) {
        vu = dialog->windowTitle();
        dialog->close();
    });
    const QKeyCombination combinaison = QKeyCombination::fromCombined(touche);
    QTest::keyClick(cible, combinaison.key(), combinaison.keyboardModifiers());
    QCOMPARE(vu, titre);
    if (control != "CheckBox20")
        QCOMPARE(edit(*f, control.toLatin1().constData())->text(), avant);
    QVERIFY(f.reports.isEmpty());
}

void TestMenu::echecSignale_data()
{
    QTest::addColumn<QString>("voie");
    QTest::addColumn<bool>("aussitot"); // or once the call that ran the command has returned

    QTest::newRow("shortcut on a check box") << "raccourci" << true;
    QTest::newRow("entry clicked in the menu") << "clic" << true;
    QTest::newRow("entry chosen with the keyboard in the menu") << "clavier" << true;
    QTest::newRow("entry pressed by a screen reader") << "lecteur" << false;
}

// « Enregistrer la configuration sous… » refuses a window without a base address before asking
// anything. Chosen by a person with a key or a click, the refusal shows at once; asked by a screen
// reader, once its request has been answered.
void TestMenu::echecSignale()
{
    QFETCH(QString, voie);
    QFETCH(bool, aussitot);

    Fenetre f;
    MenuFenetre menu(*f);
    pasteInto(edit(*f, "saisie_adresse"), "");
    f.reports.clear();
    QWidget* cible = widget(*f, "CheckBox3");
    cible->setFocus(Qt::TabFocusReason);
    QMenu* liste = menu.menu().widget();
    const int rang = rangDe(menu, "Enregistrer la configuration sous…");
    QAction* entree = liste->actions().at(rang);
    if (voie == "raccourci") {
        QTest::keyClick(cible, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (voie == "lecteur") {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(liste);
        QVERIFY(iface != nullptr && iface->child(rang) != nullptr && iface->child(rang)->actionInterface() != nullptr);
        iface->child(rang)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::keyClick(cible, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menuOuvert() == liste);
        if (voie == "clic") {
            QTest::mouseClick(liste, Qt::LeftButton, {}, liste->actionGeometry(entree).center());
        } else {
            liste->setActiveAction(entree);
            QTest::keyClick(liste, Qt::Key_Return);
        }
    }

    if (aussitot)
        QCOMPARE(f.reports.size(), 1);
    else
        QCOMPARE(f.reports.size(), 0);
    QTRY_COMPARE(f.reports.size(), 1);
    QVERIFY2(f.reports[0].startsWith("La configuration n’a pas été enregistrée : "), qPrintable(f.reports[0]));
    QVERIFY(QApplication::activeModalWidget() == nullptr); // no file was asked for
}

// A shortcut pressed while a failure waits to be reported does nothing.
void TestMenu::raccourciPendantUnRapport()
{
    Fenetre f;
    MenuFenetre menu(*f);
    pasteInto(edit(*f, "saisie_adresse"), "");
    f.reports.clear();
    QWidget* cible = widget(*f, "CheckBox3");
    cible->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu.menu().widget());
    QVERIFY(iface != nullptr && iface->child(2) != nullptr && iface->child(2)->actionInterface() != nullptr);
    iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.reports.size(), 0);
    QTest::keyClick(cible, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

    QTRY_COMPARE(f.reports.size(), 1);
    QTest::qWait(50);
    QCOMPARE(f.reports.size(), 1);
}

// The edit boxes keep their own keys: select all, copy, paste, undo.
void TestMenu::touchesDesZonesDeSaisie()
{
    Fenetre f;
    MenuFenetre menu(*f);
    QLineEdit* box = edit(*f, "numero_carte");
    typeInto(box, "12");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->selectedText(), "12");
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->text(), "1212");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), "12");
}

// « Imprimer… » and Ctrl+P do what pressing the button does.
void TestMenu::imprimerCommeLeBouton()
{
    Fenetre f;
    MenuFenetre menu(*f);
    int pressions = 0;
    f->Button1->OnClick = [&pressions](TObject*) { ++pressions; };
    QTest::keyClick(widget(*f, "CheckBox1"), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pressions, 1);
    entreeDe(menu, "Imprimer…")->trigger();
    QCOMPARE(pressions, 2);
}

void TestMenu::aPropos()
{
    Fenetre f;
    MenuFenetre menu(*f);
    QString texte;
    Dialogue dialogue([&texte](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            texte = box->text();
        dialog->close();
    });
    entreeDe(menu, "À propos de KZRcalcul")->trigger();
    QVERIFY(dialogue.vu);
    QVERIFY2(texte.startsWith("KZRcalcul version 2.0\n"), qPrintable(texte));
    QVERIFY(texte.contains("Licence : GNU GPL, version 3"));
}

// Ctrl+O asks for the file, the window then shows it; the next dialog opens in its folder, also in
// the next run.
void TestMenu::ouvrirParLeDialogueEtDernierDossier()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("carte.kzr");
    {
        Fenetre f;
        MenuFenetre menu(*f);
        click(widget(*f, "RadioButton1"));
        typeInto(edit(*f, "saisie_adresse"), "300");
        click(checkBox(*f, 11));
        menu.enregistreDans(chemin.toStdString());
    }

    Fenetre f;
    MenuFenetre menu(*f);
    QString depart;
    Dialogue dialogue([&](QWidget* dialog) {
        if (auto* fichiers = qobject_cast<QFileDialog*>(dialog))
            depart = fichiers->directory().absolutePath();
        choisit(chemin)(dialog);
    });
    QTest::keyClick(widget(*f, "CheckBox1"), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialogue.vu);
    QCOMPARE(depart, QDir(dossier.path()).absolutePath());
    QVERIFY(f.reports.isEmpty());
    QVERIFY(qobject_cast<QRadioButton*>(widget(*f, "RadioButton1"))->isChecked());
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "300");
    QVERIFY(!checkBox(*f, 11)->isChecked());
    QCOMPARE(caption(*f, "Label28"), "11");
    QCOMPARE(menu.fichier(), chemin.toStdString());
}

// « Enregistrer » asks for a name the first time, and gives it the extension .kzr; then it saves to
// that file without asking.
void TestMenu::enregistrerDemandeUnNomLaPremiereFois()
{
    QTemporaryDir dossier;
    Fenetre f;
    MenuFenetre menu(*f);
    {
        Dialogue dialogue(choisit(dossier.filePath("ma carte")));
        QTest::keyClick(widget(*f, "CheckBox1"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(dialogue.vu);
    }
    const QString chemin = dossier.filePath("ma carte.kzr");
    QCOMPARE(menu.fichier(), chemin.toStdString());
    QVERIFY(contenuDe(chemin).contains("\"carte\": \"KZR-300-8\""));

    f->widget()->activateWindow(); // back from the dialog, which the headless platform does not do
    QVERIFY(QTest::qWaitForWindowActive(f->widget()));
    click(widget(*f, "RadioButton1"));
    Dialogue aucun([](QWidget* dialog) { dialog->close(); });
    QTest::keyClick(widget(*f, "CheckBox1"), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!aucun.vu || QApplication::activeModalWidget() == nullptr);
    QVERIFY(contenuDe(chemin).contains("\"carte\": \"KZR-300\""));
}

// The PDF holds the very sheet that « Imprimer » prints: one A4 portrait page before any print dialog,
// every text at its place, fonts embedded.
void TestMenu::feuilleEnPdf()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("feuille.pdf");
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    menu.exporteDans(chemin.toStdString());
    QVERIFY(f.reports.isEmpty());

    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, "date");
    feuille.textes.removeFirst(); // the date: today's, checked below as a word of the page
    const PagePdf page = litPdf(chemin);
    QCOMPARE(page.pages, 1);
    QVERIFY(std::abs(page.width - 595.3) < 1 && std::abs(page.height - 841.9) < 1);
    const QString ecart = ecartAuxPlaces(page, feuille.textes);
    QVERIFY2(ecart.isEmpty(), qPrintable(ecart));
    const QString annee = QString::number(QDate::currentDate().year());
    QVERIFY(std::any_of(page.mots.begin(), page.mots.end(), [&](const Mot& mot) { return mot.text == annee; }));

    const QString polices = sortieDe("pdffonts", {chemin});
    const QStringList lignes = polices.split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY2(!lignes.isEmpty(), qPrintable(polices));
    for (const QString& ligne : lignes) // name type encoding emb sub uni object ID
        QVERIFY2(ligne.split(' ', Qt::SkipEmptyParts).value(ligne.split(' ', Qt::SkipEmptyParts).size() - 5) == "yes",
                 qPrintable(polices));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"feuille.pdf"});
}

void TestMenu::feuilleEnPdfEchoueSansRienLaisser()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("parti/feuille.pdf");
    Fenetre f;
    MenuFenetre menu(*f);
    f->dispatch([&] { menu.exporteDans(chemin.toStdString()); });
    // Reported once the call has returned, as for any failure that comes neither from a key nor a click.
    QTRY_COMPARE(f.reports, QStringList{"La feuille n’a pas été enregistrée dans « " + chemin + " » : le dossier « " +
                                        dossier.filePath("parti") + " » n’existe pas. Aucun fichier n’a été modifié."});
    QVERIFY(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestMenu::feuilleEnPdfGardeLAncienne_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("cause");

    // The disk is full before the export: the sheet would fit in the write buffer, and the disk says it
    // is full only when the buffer goes to it.
    QTest::newRow("full disk") << "disque plein"
                               << "disque plein";
    QTest::newRow("a named pipe") << "tube"
                                  << "c’est un tube nommé, pas un fichier ordinaire";
}

// An export that fails leaves the file there as it was and says why.
void TestMenu::feuilleEnPdfGardeLAncienne()
{
    QFETCH(QString, cas);
    QFETCH(QString, cause);

    QTemporaryDir temporaire;
    QString dossier = temporaire.path();
    if (cas == "disque plein") {
        dossier = qEnvironmentVariable("KZR_DISQUE_PLEIN");
        if (dossier.isEmpty())
            QSKIP("no mount namespace for a full disk here (tests/disque_plein.sh)");
    }
    const QString chemin = QDir(dossier).filePath("feuille.pdf");
    QString remplissage;
    if (cas == "tube") {
        QVERIFY(mkfifo(QFile::encodeName(chemin).constData(), 0600) == 0);
    } else {
        QFile ancienne(chemin);
        QVERIFY(ancienne.open(QIODevice::WriteOnly));
        QCOMPARE(ancienne.write("%PDF ancienne"), 13);
        ancienne.close();
        remplissage = remplit(dossier);
    }
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    f->dispatch([&] { menu.exporteDans(chemin.toStdString()); });

    QTRY_COMPARE(f.reports, QStringList{"La feuille n’a pas été enregistrée dans « " + chemin + " » : " + cause +
                                        ". Aucun fichier n’a été modifié."});
    if (cas == "tube") {
        struct stat etat;
        QVERIFY(::stat(QFile::encodeName(chemin).constData(), &etat) == 0 && S_ISFIFO(etat.st_mode));
    } else {
        QCOMPARE(contenuDe(chemin), QByteArray("%PDF ancienne"));
        QFile::remove(remplissage);
        QFile::remove(chemin);
    }
    QVERIFY(QDir(dossier).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The window's card as a JMRI roster entry, opened again: the window shows the same card, and saving
// it asks for a .kzr instead of writing over JMRI's file.
void TestMenu::carteVersJmriEtRetour()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("gare.xml");
    Fenetre f;
    MenuFenetre menu(*f);
    click(widget(*f, "RadioButton1"));
    typeInto(edit(*f, "saisie_adresse"), "300");
    click(checkBox(*f, 1));
    click(checkBox(*f, 15));
    // The CVs the window shows are worked out again from the card, never read back.
    const auto sansCvs = [](configuration::Configuration carte) {
        carte.cv.clear();
        return carte;
    };
    const configuration::Configuration avant = sansCvs(configurationDeLaFenetre(*f, ""));
    menu.exporteVersJmriDans(chemin.toStdString());
    QCOMPARE(configuration::ouvre(chemin.toStdString()), avant);

    Fenetre autre;
    MenuFenetre menuAutre(*autre);
    menuAutre.ouvre(chemin.toStdString());
    QCOMPARE(sansCvs(configurationDeLaFenetre(*autre, "")), avant);
    QCOMPARE(menuAutre.fichier(), std::string());
    QVERIFY(!menuAutre.modifiee());
}

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
