// « Programmer la carte… » at the real window: the dialog opened from the window's menu writes the
// window's CVs into a simulated station's card and reads a card back into the window, with the
// service-mode warning, the table of CVs, the message, and the station remembered.

#include "app/menu.h"
#include "fenetre.h"
#include "station/simulation/station.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The example configuration's CVs: motors from 300, M2 inverted, M3 and M11 by lever, M8 and M10 on
// « Gauche ».
const std::map<int, int> exemple = {{1, 44}, {9, 1}, {35, 251}, {36, 11}, {37, 2}, {38, 0}, {39, 128}, {40, 2}};

std::unique_ptr<station::simulation::SimulatedStation> centrale(const QString& genre,
                                                                station::simulation::StationOptions options = {})
{
    options.protocol = genre.section('/', 0, 0);
    options.link = genre.section('/', 1, 1);
    auto simulee = std::make_unique<station::simulation::SimulatedStation>(options);
    QString erreur;
    if (!simulee->start(&erreur))
        qFatal("%s", qPrintable(erreur));
    return simulee;
}

QDialog* dialogue()
{
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

template <typename T> T* dans(QDialog* d, const char* nom)
{
    return d ? d->findChild<T*>(QLatin1String(nom)) : nullptr;
}

// Chooses the simulated station in the dialog as a person would.
void choisit(QDialog* d, const QString& genre, const station::simulation::SimulatedStation& simulee)
{
    const QString protocole = genre.section('/', 0, 0);
    dans<QComboBox>(d, "protocole")
        ->setCurrentIndex(protocole == QLatin1String("dcc-ex") ? 0
                          : protocole == QLatin1String("z21")  ? 1
                                                               : 2);
    const QString url = const_cast<station::simulation::SimulatedStation&>(simulee).url();
    if (genre.endsWith(QLatin1String("pty"))) {
        QTest::mouseClick(dans<QRadioButton>(d, "serie"), Qt::LeftButton);
        dans<QComboBox>(d, "port")->setEditText(url.section(':', 1));
    } else {
        QTest::mouseClick(dans<QRadioButton>(d, "reseau"), Qt::LeftButton);
        QLineEdit* adresse = dans<QLineEdit>(d, "adresse");
        adresse->selectAll();
        QTest::keyClicks(adresse, url.section(QStringLiteral("://"), 1));
    }
}

// Accepts (or declines) the service-mode warning when it comes.
void repondAuAvertissement(bool accepte)
{
    QTimer::singleShot(0, [accepte] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite)
            return;
        QTest::mouseClick(boite->button(accepte ? QMessageBox::Ok : QMessageBox::Cancel), Qt::LeftButton);
    });
}

// Opens the dialog from the menu and runs `dedans` in it; the dialog is closed by « Fermer ».
void ouvreEtFait(Fenetre& f, MenuFenetre& menu, const std::function<void(QDialog*)>& dedans)
{
    QTimer::singleShot(0, [&dedans] {
        QDialog* d = dialogue();
        if (!d)
            return;
        dedans(d);
        QTest::mouseClick(dans<QPushButton>(d, "fermer"), Qt::LeftButton);
    });
    f->dispatch([&menu] { menu.programmer(); });
}

QString ligne(QTableWidget* table, int cv)
{
    for (int i = 0; i < table->rowCount(); ++i) {
        if (table->item(i, 0)->text() == QStringLiteral("CV%1").arg(cv)) {
            QStringList cases;
            for (int colonne = 1; colonne < 4; ++colonne)
                cases << table->item(i, colonne)->text();
            return cases.join(' ');
        }
    }
    return {};
}

} // namespace

class TestDialogueProgrammation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ecrit_data();
    void ecrit();
    void avertissementRefuse();
    void lit_data();
    void lit();
    void stationRetenue();
    void annule();

private:
    QTemporaryDir m_reglages;
};

void TestDialogueProgrammation::initTestCase()
{
    // The station remembered goes into a folder of the test's own.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_reglages.path()));
}

void TestDialogueProgrammation::ecrit_data()
{
    QTest::addColumn<QString>("genre");
    for (const char* genre : {"dcc-ex/tcp", "dcc-ex/pty", "z21/udp", "xpressnet/tcp", "xpressnet/pty"})
        QTest::newRow(genre) << QString::fromLatin1(genre);
}

void TestDialogueProgrammation::ecrit()
{
    QFETCH(QString, genre);
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(genre);
    QString cvs, message, cv37, cv1;
    bool essayerAvant = true, essayerApres = false;

    ouvreEtFait(f, menu, [&](QDialog* d) {
        cvs = dans<QLabel>(d, "cvs")->text();
        essayerAvant = dans<QPushButton>(d, "essayer")->isVisible();
        choisit(d, genre, *simulee);
        repondAuAvertissement(true);
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, "message")->text().isEmpty(), 10000);
        message = dans<QLabel>(d, "message")->text();
        cv37 = ligne(dans<QTableWidget>(d, "resultats"), 37);
        cv1 = ligne(dans<QTableWidget>(d, "resultats"), 1);
        essayerApres = dans<QPushButton>(d, "essayer")->isVisible();
    });

    QVERIFY(f.reports.isEmpty());
    QCOMPARE(cvs, QStringLiteral("CV1 = 44   CV9 = 1   CV35 = 251   CV36 = 11   CV37 = 2   CV38 = 0   CV39 = 128   "
                                 "CV40 = 2"));
    QVERIFY2(message.startsWith(QStringLiteral("Carte programmée : ")), qPrintable(message));
    QCOMPARE(cv37, QStringLiteral("0 2 2"));
    QCOMPARE(cv1, QStringLiteral("0 44 44"));
    // Once the card is written, its motors can be tried from here.
    QVERIFY(!essayerAvant);
    QVERIFY(essayerApres);
    for (const auto& [cv, valeur] : exemple)
        QCOMPARE(simulee->card().cv(cv), valeur);
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 1000);
}

void TestDialogueProgrammation::avertissementRefuse()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"));
    QString message = QStringLiteral("?");
    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, QStringLiteral("dcc-ex/tcp"), *simulee);
        repondAuAvertissement(false);
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        QTest::qWait(200);
        message = dans<QLabel>(d, "message")->text();
    });
    QCOMPARE(message, QString());
    QCOMPARE(simulee->serviceModeRequests(), 0);
    QCOMPARE(simulee->card().writes(), 0);
}

void TestDialogueProgrammation::lit_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<int>("cv9");
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("dit");
    QTest::newRow("DCC-EX") << "dcc-ex/tcp" << 1 << "301"
                            << "La fenêtre montre maintenant la configuration";
    QTest::newRow("Z21") << "z21/udp" << 1 << "301"
                         << "La fenêtre montre maintenant la configuration";
    QTest::newRow("XpressNet") << "xpressnet/pty" << 1 << "301"
                               << "La fenêtre montre maintenant la configuration";
    QTest::newRow("an address beyond the card's last") << "dcc-ex/tcp" << 4 << "300"
                                                       << "Valeurs refusées, la fenêtre n'a pas changé";
}

void TestDialogueProgrammation::lit()
{
    QFETCH(QString, genre);
    QFETCH(int, cv9);
    QFETCH(QString, adresse);
    QFETCH(QString, dit);
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(genre);
    // A card at address 301, M1 inverted and on « Gauche », every motor under DCC.
    for (const auto& [cv, valeur] : std::map<int, int>{{1, 45}, {35, 255}, {36, 15}, {37, 1}, {39, 1}})
        simulee->card().setCv(cv, static_cast<std::uint8_t>(valeur));
    simulee->card().setCv(9, static_cast<std::uint8_t>(cv9));
    QString message;

    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, genre, *simulee);
        QTest::mouseClick(dans<QPushButton>(d, "lire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, "message")->text().isEmpty(), 10000);
        message = dans<QLabel>(d, "message")->text();
    });

    QVERIFY2(message.contains(dit), qPrintable(message));
    QCOMPARE(edit(*f, "saisie_adresse")->text(), adresse);
    const bool lue = adresse == QLatin1String("301");
    QCOMPARE(caption(*f, "R_CV1"), lue ? QStringLiteral("45") : QStringLiteral("44"));
    QCOMPARE(caption(*f, "Label29"), lue ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(simulee->card().writes(), 0);
}

void TestDialogueProgrammation::stationRetenue()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(QStringLiteral("xpressnet/tcp"));
    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, QStringLiteral("xpressnet/tcp"), *simulee);
        QTest::mouseClick(dans<QPushButton>(d, "lire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, "message")->text().isEmpty(), 10000);
    });
    QString protocole, adresse;
    bool reseau = false;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        protocole = dans<QComboBox>(d, "protocole")->currentText();
        adresse = dans<QLineEdit>(d, "adresse")->text();
        reseau = dans<QRadioButton>(d, "reseau")->isChecked();
    });
    QVERIFY(protocole.startsWith(QStringLiteral("XpressNet")));
    QVERIFY(reseau);
    QCOMPARE(adresse, QStringLiteral("127.0.0.1:%1").arg(simulee->server().port()));
}

// « Annuler » while the station keeps the card's first write unanswered: the run stops within a
// second, says what it left uncertain, and the station leaves programming mode.
void TestDialogueProgrammation::annule()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.fault = station::simulation::Fault::Silence;
    options.faultFrom = 9;
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"), options);
    QString message;
    qint64 duree = -1;
    bool ecrireDeNouveau = false;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, QStringLiteral("dcc-ex/tcp"), *simulee);
        repondAuAvertissement(true);
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            dans<QProgressBar>(d, "progression")->format().startsWith(QStringLiteral("Écriture de CV35")), 5000);
        QElapsedTimer horloge;
        horloge.start();
        QTest::mouseClick(dans<QPushButton>(d, "annuler"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dans<QLabel>(d, "message")->text().isEmpty(), 5000);
        duree = horloge.elapsed();
        message = dans<QLabel>(d, "message")->text();
        ecrireDeNouveau = dans<QPushButton>(d, "ecrire")->isEnabled();
    });
    QVERIFY2(duree >= 0 && duree < 1000, qPrintable(QString::number(duree)));
    QVERIFY2(message.startsWith(QStringLiteral("Programmation annulée.")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("valeur incertaine : CV35")), qPrintable(message));
    QVERIFY(ecrireDeNouveau);
    QCOMPARE(simulee->card().cv(1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 1000);
}

QTEST_MAIN(TestDialogueProgrammation)
#include "test_dialogue_programmation.moc"
