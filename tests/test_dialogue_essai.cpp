// « Essayer les moteurs… » at the real window: the dialog opened from the window's menu lists the
// card's motors as the window shows them, greys those worked by lever, and shows the number to type
// on the chosen station, in the numbering of its kind or the one chosen and remembered for it.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "configuration/cvs.h"
#include "configuration/fichier.h"
#include "fenetre.h"
#include "feuille_enregistree.h"
#include "reseau/fenetre_reseau.h"
#include "reseau/plan.h"
#include "station/simulation/station.h"
#include "toolkit/controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

QDialog* dialogue()
{
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

template <typename T> T* dans(QDialog* d, const QString& nom)
{
    return d ? d->findChild<T*>(nom) : nullptr;
}

// Opens the dialog from the menu and runs `dedans` in it; the dialog is closed by « Fermer ».
void ouvreEtFait(Fenetre& f, MenuFenetre& menu, const std::function<void(QDialog*)>& dedans)
{
    QTimer::singleShot(0, [&dedans] {
        QDialog* d = dialogue();
        if (!d)
            return;
        dedans(d);
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("fermer")), Qt::LeftButton);
    });
    f->dispatch([&menu] { menu.essayer(); });
}

// The station's address typed as a person types it.
void tapeStation(QDialog* d, const QString& url)
{
    QLineEdit* station = dans<QLineEdit>(d, QStringLiteral("station"));
    station->selectAll();
    QTest::keyClicks(station, url);
}

QStringList numeros(QDialog* d)
{
    QStringList textes;
    const QTableWidget* table = dans<QTableWidget>(d, QStringLiteral("moteurs"));
    for (int ligne = 0; ligne < table->rowCount(); ++ligne)
        textes << table->item(ligne, 3)->text();
    return textes;
}

} // namespace

class TestDialogueEssai : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lignes();
    void numerotation_data();
    void numerotation();
    void numerotationRetenue();
    void memeNumeroPartout_data();
    void memeNumeroPartout();
    void numerotationsEnDesaccord();
    void aLEnversPuisProgrammeeDeNouveau();
    void memeCommandeQuelleQueSoitLaNumerotation();
    void voieHorsTension();
    void voieMiseSousTensionALaDemande_data();
    void voieMiseSousTensionALaDemande();
    void toutEssayerPuisArreter();
    void liaisonGardeeEntreLesBoutons();
    void entreeNEnvoieRien();
    void disposition();
    void moteurEnCoursEnVue();

private:
    QTemporaryDir m_reglages;
};

void TestDialogueEssai::initTestCase()
{
    // The settings go into a folder of the test's own.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_reglages.path()));
}

void TestDialogueEssai::lignes()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    QStringList moteurs, aiguilles, adresses, aTaper;
    bool boutonsM1 = false, boutonsM3 = true, levierM3 = false, levierM3Actif = true, m3Grise = false;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        const QTableWidget* table = dans<QTableWidget>(d, QStringLiteral("moteurs"));
        for (int ligne = 0; ligne < table->rowCount(); ++ligne) {
            moteurs << table->item(ligne, 0)->text();
            aiguilles << table->item(ligne, 1)->text();
            adresses << table->item(ligne, 2)->text();
        }
        aTaper = numeros(d);
        boutonsM1 =
            dans<QPushButton>(d, QStringLiteral("droite_M1")) && dans<QPushButton>(d, QStringLiteral("gauche_M1"));
        boutonsM3 =
            dans<QPushButton>(d, QStringLiteral("droite_M3")) || dans<QPushButton>(d, QStringLiteral("gauche_M3"));
        const QLabel* levier = dans<QLabel>(d, QStringLiteral("levier_M3"));
        levierM3 = levier && levier->text() == QStringLiteral("Par levier");
        levierM3Actif = levier && levier->isEnabled();
        m3Grise = !(table->item(2, 0)->flags() & Qt::ItemIsEnabled);
    });
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(moteurs, (QStringList{"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12"}));
    QCOMPARE(aiguilles, (QStringList{"12a", "", "", "", "", "", "", "", "", "5", "", ""}));
    QCOMPARE(adresses,
             (QStringList{"300", "301", "302", "303", "304", "305", "306", "307", "308", "309", "310", "311"}));
    // No station named yet: the numbers in the standard numbering, the motors' addresses.
    QCOMPARE(aTaper, adresses);
    QVERIFY(boutonsM1);
    QVERIFY(!boutonsM3);
    QVERIFY(levierM3);
    QVERIFY(!levierM3Actif);
    QVERIFY(m3Grise);
}

void TestDialogueEssai::numerotation_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("premier");
    QTest::newRow("DCC-EX") << "dcc-ex:/dev/ttyACM0"
                            << "RCN-213"
                            << "300";
    QTest::newRow("XpressNet") << "xpressnet://192.0.2.7:5550"
                               << "RCN-213"
                               << "300";
    QTest::newRow("Z21") << "z21://192.0.2.8"
                         << "Roco"
                         << "304";
}

void TestDialogueEssai::numerotation()
{
    QFETCH(QString, station);
    QFETCH(QString, nom);
    QFETCH(QString, premier);
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    QString choisie;
    QStringList vus;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, station);
        choisie = dans<QComboBox>(d, QStringLiteral("numerotation"))->currentText();
        vus = numeros(d);
    });
    QVERIFY(choisie.startsWith(nom));
    QCOMPARE(vus.first(), premier);
    QCOMPARE(vus.last(), QString::number(premier.toInt() + 11));
}

void TestDialogueEssai::numerotationRetenue()
{
    // Roco chosen for a DCC-EX station comes back with it; another station keeps its own.
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, QStringLiteral("dcc-ex://192.0.2.9"));
        QComboBox* numerotation = dans<QComboBox>(d, QStringLiteral("numerotation"));
        numerotation->setFocus();
        QTest::keyClick(numerotation, Qt::Key_Down);
    });
    QString retenue, autre;
    QStringList vus;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, QStringLiteral("dcc-ex:/dev/ttyACM0"));
        autre = dans<QComboBox>(d, QStringLiteral("numerotation"))->currentText();
        tapeStation(d, QStringLiteral("dcc-ex://192.0.2.9"));
        retenue = dans<QComboBox>(d, QStringLiteral("numerotation"))->currentText();
        vus = numeros(d);
    });
    QVERIFY2(retenue.startsWith(QStringLiteral("Roco")), qPrintable(retenue));
    QVERIFY2(autre.startsWith(QStringLiteral("RCN-213")), qPrintable(autre));
    QCOMPARE(vus.first(), QStringLiteral("304"));
}

// For a card of the layout, the number to type for M1 (address 300) as the plan prints it, as the « Réseau »
// window shows it, as « Essayer les moteurs… » opened from there shows it, and as --throw prints it
// afterwards: the same, for each kind of station and each numbering.
void TestDialogueEssai::memeNumeroPartout_data()
{
    QTest::addColumn<QString>("centrale");
    QTest::addColumn<QString>("numerotation"); // chosen in the « Réseau » window; empty: that of the kind
    QTest::addColumn<QString>("numero");
    QTest::newRow("DCC-EX, its own") << "dcc-ex:/dev/kzr-absente"
                                     << ""
                                     << "300";
    QTest::newRow("DCC-EX, Roco") << "dcc-ex:/dev/kzr-absente"
                                  << "roco"
                                  << "304";
    QTest::newRow("Z21, its own") << "z21://127.0.0.1:9"
                                  << ""
                                  << "304";
    QTest::newRow("Z21, RCN-213") << "z21://127.0.0.1:9"
                                  << "rcn213"
                                  << "300";
    QTest::newRow("XpressNet, its own") << "xpressnet://127.0.0.1:9"
                                        << ""
                                        << "300";
    QTest::newRow("XpressNet, Roco") << "xpressnet://127.0.0.1:9"
                                     << "roco"
                                     << "304";
}

void TestDialogueEssai::memeNumeroPartout()
{
    QFETCH(QString, centrale);
    QFETCH(QString, numerotation);
    QFETCH(QString, numero);
    toolkit::userSettings().remove(QStringLiteral("essai/numerotations"));

    Fenetre f;
    configureExemple(f); // a KZR-300 from 300
    MenuFenetre menu(*f);
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    fenetre.ajoute("Gare nord", configurationDeLaFenetre(*f, "test"));
    auto* edition = fenetre.widget()->findChild<QLineEdit*>(QStringLiteral("centrale"));
    QVERIFY(edition);
    edition->selectAll();
    QTest::keyClicks(edition, centrale);
    if (!numerotation.isEmpty())
        fenetre.widget()->findChild<QRadioButton*>(numerotation)->click();

    // The plan: the text in the « À taper » column on M1's line.
    FeuilleEnregistree page;
    reseau::Plan(fenetre.reseau(), "vendredi 1 janvier 2027").dessinePage(page, 1);
    QString surLePlan;
    const auto m1 = std::find_if(page.textes.begin(), page.textes.end(),
                                 [](const Texte& t) { return t.text == QStringLiteral("M1") && t.x == 200; });
    QVERIFY(m1 != page.textes.end());
    const auto colonne = std::find_if(page.textes.begin(), page.textes.end(),
                                      [](const Texte& t) { return t.text == QStringLiteral("À taper"); });
    QVERIFY(colonne != page.textes.end());
    for (const Texte& t : page.textes) {
        if (t.y == m1->y && t.x == colonne->x)
            surLePlan = t.text;
    }
    // Its head names the station and the numbering.
    const QString centraleDuPlan = QString::fromStdString(reseau::centraleEtNumerotation(fenetre.reseau()));
    QVERIFY(std::any_of(page.textes.begin(), page.textes.end(),
                        [&](const Texte& t) { return t.text.endsWith(centraleDuPlan); }));
    QVERIFY2(centraleDuPlan.contains(numero == "304" ? "numérotation Roco (+4)" : "numérotation RCN-213"),
             qPrintable(centraleDuPlan));
    const QString fenetreReseau = QString::fromStdString(fenetre.table()->cell(0, 6));

    QStringList dansLeDialogue;
    QTimer::singleShot(0, [&dansLeDialogue] {
        QDialog* d = dialogue();
        if (!d)
            return;
        dansLeDialogue = numeros(d);
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("fermer")), Qt::LeftButton);
    });
    fenetre.widget()->findChild<QPushButton*>(QStringLiteral("essayer"))->click();
    QCOMPARE(f.reports, QStringList{});

    // --throw on the same station, once the dialog has tried there.
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("gare-nord.kzr"));
    configuration::enregistre(fenetre.reseau().cartes.front().configuration, fichier.toStdString());
    QProcess programme;
    programme.start(QStringLiteral(KZR_PROGRAMME), {"--throw", fichier, "--motor", "1", "--route", "Droite",
                                                    "--station", centrale, "--connect-timeout", "1"});
    QVERIFY(programme.waitForFinished(30000));
    const QStringList lignes = QString::fromUtf8(programme.readAllStandardOutput()).split('\n');
    QVERIFY2(lignes.size() > 1, qPrintable(lignes.join('\n')));

    QCOMPARE(surLePlan, numero);
    QVERIFY2(fenetreReseau.startsWith(numero + " à "), qPrintable(fenetreReseau));
    QCOMPARE(dansLeDialogue.value(0), numero);
    QCOMPARE(lignes[1].section('\t', 3, 3), numero);
}

// A layout whose numbering differs from the one chosen before for its station: asked once, when its card is
// tried; the choice then holds for the layout, the dialog and the remembered setting.
void TestDialogueEssai::numerotationsEnDesaccord()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    fenetre.ajoute("Gare nord", configurationDeLaFenetre(*f, "test"));
    fenetre.choisisCentrale("z21://127.0.0.1:21105");
    fenetre.choisisNumerotation(station::Numerotation::roco);
    // As if the layout came from another computer, or the dialog was told otherwise for the same station.
    toolkit::userSettings().setValue(QStringLiteral("essai/numerotations"),
                                     QVariantMap{{QStringLiteral("z21://127.0.0.1:21105"), QStringLiteral("RCN-213")}});

    int questions = 0;
    QStringList vus;
    const auto essaie = [&](const QString& reponse) {
        QTimer::singleShot(0, [&, reponse] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (question) {
                ++questions;
                for (QAbstractButton* bouton : question->buttons()) {
                    if (bouton->text().remove('&').startsWith(reponse))
                        bouton->click();
                }
            }
            QTimer::singleShot(0, [&] {
                QDialog* d = dialogue();
                if (!d)
                    return;
                vus = numeros(d);
                QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("fermer")), Qt::LeftButton);
            });
        });
        fenetre.widget()->findChild<QPushButton*>(QStringLiteral("essayer"))->click();
    };
    // The setting chosen before for the station wins here: the layout follows it.
    essaie(QStringLiteral("RCN-213"));
    QCOMPARE(questions, 1);
    QCOMPARE(vus.value(0), QStringLiteral("300"));
    QCOMPARE(fenetre.reseau().numerotation, station::Numerotation::rcn213);
    QCOMPARE(QString::fromStdString(fenetre.table()->cell(0, 6)), QStringLiteral("300 à 311"));
    // Both agree now: not asked again.
    essaie(QStringLiteral("RCN-213"));
    QCOMPARE(questions, 1);
    QCOMPARE(vus.value(0), QStringLiteral("300"));
}

// From the « Réseau » window, on a simulated station: M1 thrown, the person says it moved the wrong way, ticks
// its « Inversion Mouvement » and programs the card again; the card on the station then holds the CVs of the
// layout's card with M1 inverted, and the layout records the programming.
void TestDialogueEssai::aLEnversPuisProgrammeeDeNouveau()
{
    station::simulation::StationOptions options;
    options.dccex.powerOn = true;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    fenetre.ajoute("Gare nord", configurationDeLaFenetre(*f, "test"));
    fenetre.choisisCentrale(simulee.url().toStdString());
    QVERIFY(!fenetre.reseau().cartes[0].configuration.moteurs[0].inversion);

    // What the person does in each window as it comes, in turn. Each press is queued: a press that opens a
    // dialog returns once it closes, and the timer does not tick inside its own call.
    QStringList vus;
    bool lance = false, inversion = false, ecrit = false, programmationFermee = false;
    QTimer pas;
    QObject::connect(&pas, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active)
            return;
        const auto clique = [&](const QString& texte) {
            for (QAbstractButton* bouton : active->findChildren<QAbstractButton*>()) {
                if (bouton->text().remove('&') == texte && bouton->isEnabled()) {
                    vus << active->objectName() + " : " + texte;
                    QMetaObject::invokeMethod(bouton, &QAbstractButton::click, Qt::QueuedConnection);
                    return;
                }
            }
        };
        const auto appuie = [](QWidget* fenetre, const char* bouton) {
            QMetaObject::invokeMethod(fenetre->findChild<QPushButton*>(QLatin1String(bouton)), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        };
        const QString nom = active->objectName();
        if (nom == "DialogueEssai" && !lance) {
            lance = true;
            QTest::mouseClick(dans<QPushButton>(static_cast<QDialog*>(active), QStringLiteral("droite_M1")),
                              Qt::LeftButton);
        } else if (nom == "constat") {
            clique(QStringLiteral("A bougé à l’envers"));
        } else if (nom == "question_choix") {
            inversion = true;
            clique(QStringLiteral("Cocher et programmer…"));
        } else if (nom == "DialogueEssai" && inversion && !ecrit) {
            // The trial closed: the programming opens.
            appuie(active, "fermer");
        } else if (nom == "DialogueProgrammation" && !ecrit) {
            ecrit = true;
            appuie(active, "ecrire");
        } else if (active->findChild<QPushButton*>(QStringLiteral("ecrireAverti"))) {
            appuie(active, "ecrireAverti");
        } else if (nom == "DialogueProgrammation" && ecrit &&
                   !active->findChild<QLabel*>(QStringLiteral("message"))->text().isEmpty() &&
                   active->findChild<QPushButton*>(QStringLiteral("fermer"))->isEnabled()) {
            vus << active->findChild<QLabel*>(QStringLiteral("message"))->text();
            programmationFermee = true;
            appuie(active, "fermer");
        }
    });
    pas.start(20);
    fenetre.choisis("Gare nord");
    fenetre.widget()->findChild<QPushButton*>(QStringLiteral("essayer"))->click();
    pas.stop();

    QVERIFY2(programmationFermee, qPrintable(vus.join('\n')));
    QCOMPARE(f.reports, QStringList{});
    const reseau::CarteDuReseau& carte = fenetre.reseau().cartes[0];
    QVERIFY(carte.configuration.moteurs[0].inversion);
    QCOMPARE(carte.suivi.programmeeSur, simulee.url().toStdString());
    QVERIFY(!carte.suivi.programmeeLe.empty());
    QVERIFY(carte.suivi.essais.empty()); // M1 is to be tried again
    for (const auto& [cv, valeur] : configuration::valeursDesCvs(carte.configuration))
        QVERIFY2(
            int(simulee.card().cv(cv)) == valeur,
            qPrintable(
                QStringLiteral("CV%1 = %2 sur la carte, %3 voulu ; ").arg(cv).arg(simulee.card().cv(cv)).arg(valeur) +
                vus.join('\n')));
    QCOMPARE(simulee.accessoryCommands().size(), std::size_t{1});
    QCOMPARE(simulee.accessoryCommands().front().address, 300);
    QVERIFY2(QString::fromStdString(fenetre.table()->cell(0, 9)).startsWith("programmée le "),
             qPrintable(QString::fromStdString(fenetre.table()->cell(0, 9))));
}

// The number shown follows the numbering chosen; what reaches the rails for M1 does not.
void TestDialogueEssai::memeCommandeQuelleQueSoitLaNumerotation()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.dccex.powerOn = true;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    QStringList vus, messages;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, simulee.url());
        QComboBox* numerotation = dans<QComboBox>(d, QStringLiteral("numerotation"));
        for (const int choix : {0, 1}) {
            numerotation->setCurrentIndex(choix);
            vus << numeros(d).first();
            QLabel* message = dans<QLabel>(d, QStringLiteral("message"));
            QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("droite_M1")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!message->text().isEmpty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 5000);
            messages << message->text();
        }
    });
    QCOMPARE(vus, (QStringList{"300", "304"}));
    for (const QString& message : messages)
        QVERIFY2(message.contains(QStringLiteral("prise par la centrale")), qPrintable(message));
    QCOMPARE(simulee.accessoryCommands().size(), std::size_t{2});
    for (const auto& commande : simulee.accessoryCommands()) {
        QCOMPARE(commande.address, 300);
        QVERIFY(commande.droite);
    }
}

void TestDialogueEssai::voieHorsTension()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    options.xpressnet.trackPowerOn = false;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    QString message;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, simulee.url());
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("toutEssayer")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, QStringLiteral("message"))->text().isEmpty(), 10000);
        message = dans<QLabel>(d, QStringLiteral("message"))->text();
        QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 5000);
    });
    QVERIFY2(message.contains(QStringLiteral("coupée")), qPrintable(message));
    QVERIFY(simulee.accessoryCommands().empty());
    QVERIFY(!simulee.xpressnet()->trackPowerOn());
}

// The track found off: nothing is sent and « Mettre la voie sous tension » appears; the power comes
// on only when it is pressed, then the refused command goes, and the track stays powered.
void TestDialogueEssai::voieMiseSousTensionALaDemande_data()
{
    QTest::addColumn<QString>("protocole");
    QTest::newRow("DCC-EX") << QStringLiteral("dcc-ex");
    QTest::newRow("Z21") << QStringLiteral("z21");
    QTest::newRow("XpressNet") << QStringLiteral("xpressnet");
}

void TestDialogueEssai::voieMiseSousTensionALaDemande()
{
    QFETCH(QString, protocole);
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.protocol = protocole;
    if (protocole == QStringLiteral("z21"))
        options.link = QStringLiteral("udp");
    options.xpressnet.trackPowerOn = false;
    options.z21.trackPowerOn = false;
    options.dccex.powerOn = false;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    bool cacheAvant = false, montreApresLeRefus = false, cacheApres = false;
    std::size_t commandesAvant = 1;
    QString refus, bilan;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        QPushButton* sousTension = dans<QPushButton>(d, QStringLiteral("sousTension"));
        QLabel* message = dans<QLabel>(d, QStringLiteral("message"));
        cacheAvant = sousTension->isHidden();
        tapeStation(d, simulee.url());
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("gauche_M1")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!message->text().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 5000);
        refus = message->text();
        montreApresLeRefus = !sousTension->isHidden() && sousTension->isEnabled();
        commandesAvant = simulee.accessoryCommands().size();
        QTest::mouseClick(sousTension, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!message->text().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 10000);
        bilan = message->text();
        cacheApres = sousTension->isHidden();
    });
    QVERIFY(cacheAvant);
    QVERIFY2(refus.contains(QStringLiteral("coupée")), qPrintable(refus));
    QVERIFY(montreApresLeRefus);
    QCOMPARE(commandesAvant, std::size_t{0});
    QVERIFY2(bilan.contains(QStringLiteral("La voie a été mise sous tension à votre demande")), qPrintable(bilan));
    QVERIFY(cacheApres);
    const auto& recues = simulee.accessoryCommands();
    QVERIFY(!recues.empty());
    QCOMPARE(recues.front().address, 300);
    QVERIFY(!recues.front().droite);
    if (simulee.xpressnet())
        QVERIFY(simulee.xpressnet()->trackPowerOn());
    if (simulee.z21())
        QVERIFY(simulee.z21()->trackPowerOn());
}

// « Tout essayer » shows which motor moves; « Arrêter » pressed while M1 is on « Gauche » lets it come
// back to « Droite », and no other motor gets a command.
void TestDialogueEssai::toutEssayerPuisArreter()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    QString enCours, message;
    bool grasM1 = false, grasM2 = true, arreterActif = false, fermerActif = true;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, simulee.url());
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("toutEssayer")), Qt::LeftButton);
        QLabel* etat = dans<QLabel>(d, QStringLiteral("enCours"));
        QTRY_VERIFY_WITH_TIMEOUT(etat->text().startsWith(QStringLiteral("M1 ")), 10000);
        enCours = etat->text();
        const QTableWidget* table = dans<QTableWidget>(d, QStringLiteral("moteurs"));
        grasM1 = table->item(0, 0)->font().bold();
        grasM2 = table->item(1, 0)->font().bold();
        arreterActif = dans<QPushButton>(d, QStringLiteral("arreter"))->isEnabled();
        fermerActif = dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled();
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("arreter")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, QStringLiteral("message"))->text().isEmpty(), 10000);
        message = dans<QLabel>(d, QStringLiteral("message"))->text();
    });
    QCOMPARE(enCours, QStringLiteral("M1 (aiguille 12a, adresse 300) sur « Gauche »"));
    QVERIFY(grasM1);
    QVERIFY(!grasM2);
    QVERIFY(arreterActif);
    QVERIFY(!fermerActif);
    QVERIFY2(message.startsWith(QStringLiteral("Essai arrêté : 1 moteur essayé sur 10")), qPrintable(message));
    // M1 to « Gauche » and back to « Droite », each on then off; nothing for M2.
    const auto& recues = simulee.accessoryCommands();
    QCOMPARE(recues.size(), std::size_t{4});
    for (const auto& commande : recues)
        QCOMPARE(commande.address, 300);
    QVERIFY(!recues[0].droite);
    QVERIFY(recues[3].droite);
}

// One button after the other on the same station: the station is reached once, not at each button
// (a USB station restarts each time its port opens), and the link closes with the dialog.
void TestDialogueEssai::liaisonGardeeEntreLesBoutons()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, simulee.url());
        for (const char* bouton : {"gauche_M1", "droite_M1"}) {
            QTest::mouseClick(dans<QPushButton>(d, QString::fromLatin1(bouton)), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 10000);
        }
    });
    const auto& entendus = simulee.xpressnet()->heard();
    const auto versions = std::count_if(entendus.begin(), entendus.end(), [](const auto& message) {
        return message.message.size() >= 2 && message.message[0] == 0x21 && message.message[1] == 0x21;
    });
    QCOMPARE(versions, 1);
    QCOMPARE(simulee.accessoryCommands().size(), std::size_t{4});
}

// Enter in the station's box, as a person ends typing an address, throws no motor.
void TestDialogueEssai::entreeNEnvoieRien()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.dccex.powerOn = true;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    bool ouvert = false;
    bool lance = true;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        tapeStation(d, simulee.url());
        QTest::keyClick(dans<QLineEdit>(d, QStringLiteral("station")), Qt::Key_Return);
        // A run starts at the press itself, « Arrêter » offered from then on.
        ouvert = d->isVisible();
        lance = dans<QPushButton>(d, "arreter")->isEnabled();
    });
    QVERIFY(ouvert);
    QVERIFY(!lance);
    QVERIFY(simulee.accessoryCommands().empty());
}

namespace {

// What a person sees of the dialog's frame: where the table and the buttons stand.
QList<QRect> places(QDialog* d)
{
    QList<QRect> rects;
    rects << dans<QTableWidget>(d, QStringLiteral("moteurs"))->geometry();
    for (const char* nom : {"toutEssayer", "arreter", "fermer"})
        rects << dans<QPushButton>(d, QLatin1String(nom))->geometry();
    return rects;
}

} // namespace

// Every row of the KZR-300 in view without scrolling; « Par levier » is text that no click chooses;
// the table and the buttons stay where they are when the lines under them fill in.
void TestDialogueEssai::disposition()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    int defilement = -1, lignesEnVue = 0;
    bool levierChoisi = true, tableAuFocus = true, memesPlaces = false;
    Qt::ItemFlags levier;
    QString message;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        QTableWidget* table = dans<QTableWidget>(d, QStringLiteral("moteurs"));
        QTRY_VERIFY(table->isVisible());
        defilement = table->verticalScrollBar()->maximum();
        for (int ligne = 0; ligne < table->rowCount(); ++ligne)
            lignesEnVue += table->viewport()->rect().contains(table->visualItemRect(table->item(ligne, 0))) ? 1 : 0;
        levier = table->item(2, 4)->flags();
        const QList<QRect> avant = places(d);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 4)).center());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
        levierChoisi = table->currentIndex().row() == 2 || table->selectionModel()->hasSelection();
        tableAuFocus = table->hasFocus();
        // A station that cannot be reached: both lines under the buttons fill in.
        tapeStation(d, QStringLiteral("dcc-ex://127.0.0.1:1"));
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("droite_M1")), Qt::LeftButton);
        QLabel* ligneMessage = dans<QLabel>(d, QStringLiteral("message"));
        QTRY_VERIFY_WITH_TIMEOUT(!ligneMessage->text().isEmpty(), 20000);
        message = ligneMessage->text();
        memesPlaces = places(d) == avant;
    });
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(defilement, 0);
    QCOMPARE(lignesEnVue, 12);
    QCOMPARE(levier, Qt::NoItemFlags);
    QVERIFY(!levierChoisi);
    QVERIFY(!tableAuFocus);
    QVERIFY2(!message.isEmpty(), qPrintable(message));
    QVERIFY(memesPlaces);
}

// « Tout essayer » on a table too short for every row: the motor moving is brought into view,
// in bold and marked « en cours » in words, and only that one.
void TestDialogueEssai::moteurEnCoursEnVue()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    QStringList marques;
    bool enVue = false, gras = false;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        QTableWidget* table = dans<QTableWidget>(d, QStringLiteral("moteurs"));
        // A screen too small for the whole table: two rows in view.
        table->setMinimumHeight(table->horizontalHeader()->height() + 2 * table->rowHeight(0));
        table->setMaximumHeight(table->minimumHeight());
        d->adjustSize();
        QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0);
        tapeStation(d, simulee.url());
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("toutEssayer")), Qt::LeftButton);
        // M5, the fifth row, is the third motor tried (M3 and M4 are worked by lever).
        QTRY_VERIFY_WITH_TIMEOUT(table->item(4, 0)->text() != QStringLiteral("M5"), 30000);
        for (int ligne = 0; ligne < table->rowCount(); ++ligne) {
            if (table->item(ligne, 0)->text().contains(QStringLiteral("en cours")))
                marques << table->item(ligne, 0)->text();
        }
        enVue = table->viewport()->rect().contains(table->visualItemRect(table->item(4, 0)));
        gras = table->item(4, 0)->font().bold() && table->item(4, 3)->font().bold();
        QTest::mouseClick(dans<QPushButton>(d, QStringLiteral("arreter")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dans<QPushButton>(d, QStringLiteral("fermer"))->isEnabled(), 10000);
    });
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(marques, QStringList{QStringLiteral("M5 — en cours")});
    QVERIFY(enVue);
    QVERIFY(gras);
}

QTEST_MAIN(TestDialogueEssai)
#include "test_dialogue_essai.moc"
