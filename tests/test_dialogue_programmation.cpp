// « Programmer la carte… »: the dialog opened from the window's menu writes the window's CVs into a
// simulated station's card and reads a card back into the window, with the service-mode warning,
// the table of CVs filled in the window's order with each CV's state, the bar's words, the next
// step after a failure, the report copied, and the station remembered. The choice of the station
// (the ports, the address typed or pasted, the kind) is tried on the dialog itself, over ports of
// the test's own.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "fenetre.h"
#include "programmation/dialogue.h"
#include "station/simulation/station.h"
#include "toolkit/settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using station::simulation::Fault;

Q_DECLARE_METATYPE(station::simulation::Fault)

namespace {

// The example configuration's CVs: motors from 300, M2 inverted, M3 and M11 by lever, M8 and M10 on
// « Gauche ».
const std::map<int, int> exemple = {{1, 44}, {9, 1}, {35, 251}, {36, 11}, {37, 2}, {38, 0}, {39, 128}, {40, 2}};
const QStringList ordreDeLaFenetre = {"CV1", "CV9", "CV35", "CV36", "CV37", "CV38", "CV39", "CV40"};

// Short bounds keep the failures quick; a run must end well within them.
const station::Bounds bornesCourtes = {
    .connect = 1500, .operation = 600, .retry = 200, .resend = 150, .poll = 50, .close = 300};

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

template <typename T> T* dans(QWidget* d, const char* nom)
{
    return d ? d->findChild<T*>(QLatin1String(nom)) : nullptr;
}

// Chooses the simulated station in the dialog as a person would.
void choisit(QWidget* d, const QString& genre, const station::simulation::SimulatedStation& simulee)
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

// Accepts (or declines) the service-mode warning when it comes; counts the warnings seen and keeps
// the text of the button that writes.
void repondAuAvertissement(bool accepte, int* vus = nullptr, QString* bouton = nullptr)
{
    QTimer::singleShot(0, [accepte, vus, bouton] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite)
            return;
        if (vus)
            ++*vus;
        if (bouton)
            *bouton = dans<QPushButton>(boite, "ecrireAverti")->text();
        QTest::mouseClick(dans<QPushButton>(boite, accepte ? "ecrireAverti" : "annulerAverti"), Qt::LeftButton);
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

// A CV's row: before, written, read back, state.
QString ligne(QTableWidget* table, int cv)
{
    for (int i = 0; i < table->rowCount(); ++i) {
        if (table->item(i, 0)->text() == QStringLiteral("CV%1").arg(cv)) {
            QStringList cases;
            for (int colonne = 1; colonne < 5; ++colonne)
                cases << table->item(i, colonne)->text();
            return cases.join('|');
        }
    }
    return {};
}

QStringList colonne(QTableWidget* table, int numero)
{
    QStringList textes;
    for (int i = 0; i < table->rowCount(); ++i)
        textes << table->item(i, numero)->text();
    return textes;
}

// The rows whose cells say something else than their state: « CV35: écrite, non vérifiée » with
// « Écrite » empty. Each state has the cells it speaks of filled, and no others (« échec » may come
// at any step).
QStringList incoherentes(QTableWidget* table)
{
    enum Case { vide, remplie, libre };
    struct Cases
    {
        const char* etat;
        Case avant, ecrite, relue;
    };
    static const Cases attendues[] = {{"vérifiée", libre, remplie, remplie},
                                      {"échec", libre, libre, libre},
                                      {"écrite, non vérifiée", libre, remplie, vide},
                                      {"envoyée, sans réponse", libre, remplie, vide},
                                      {"déjà juste", remplie, vide, vide},
                                      {"non écrite", libre, vide, vide}};
    const auto va = [](Case attendue, const QString& texte) {
        return attendue == libre || (attendue == remplie) == !texte.isEmpty();
    };
    QStringList lignes;
    for (int i = 0; i < table->rowCount(); ++i) {
        const QString etat = table->item(i, 4)->text();
        const auto c = std::find_if(std::begin(attendues), std::end(attendues),
                                    [&etat](const Cases& c) { return etat == QString::fromUtf8(c.etat); });
        if (c == std::end(attendues) || !va(c->avant, table->item(i, 1)->text()) ||
            !va(c->ecrite, table->item(i, 2)->text()) || !va(c->relue, table->item(i, 3)->text()))
            lignes << table->item(i, 0)->text() + QStringLiteral(" : ") + etat;
    }
    return lignes;
}

QList<int> largeurs(QTableWidget* table)
{
    QList<int> l;
    for (int i = 0; i < table->columnCount(); ++i)
        l << table->columnWidth(i);
    return l;
}

bool termine(QWidget* d)
{
    return !dans<QLabel>(d, "message")->text().isEmpty() && dans<QPushButton>(d, "fermer")->isEnabled();
}

// The example configuration as the window gives it to the dialog, taken once before any dialog
// opens: a window cannot become active under a modal dialog.
configuration::Configuration exempleDeLaFenetre;

// The dialog opened on its own, with the example configuration, over ports of the test's own, with
// short bounds.
struct Ouvert
{
    std::vector<programmation::PortSerie> ports;
    std::set<QString> averties;
    std::unique_ptr<programmation::Dialogue> d;

    explicit Ouvert(std::vector<programmation::PortSerie> portsDuSysteme = {}) : ports(std::move(portsDuSysteme))
    {
        // Each dialog starts from no station remembered.
        toolkit::userSettings().remove(QStringLiteral("programmation/station"));
        programmation::Contexte contexte;
        contexte.ports = [this] { return ports; };
        contexte.averties = &averties;
        contexte.bornes = bornesCourtes;
        d = std::make_unique<programmation::Dialogue>(
            nullptr, exempleDeLaFenetre, QString(), [](const configuration::Configuration&) {}, contexte);
        d->show();
    }
    template <typename T> T* operator()(const char* nom) const { return dans<T>(d.get(), nom); }
};

} // namespace

class TestDialogueProgrammation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ancienFichierRepris();
    void ecrit_data();
    void ecrit();
    void echecs_data();
    void echecs();
    void avertissementRefuse();
    void avertissementUneFoisParCentrale();
    void lit_data();
    void lit();
    void aspectDeLaBarre();
    void stationRetenue();
    void annule();
    void adresseVideDansLaFenetre();
    void champAdresse_data();
    void champAdresse();
    void entreeNEcritPas();
    void adresseGardeeAuChangementDeGenre();
    void besoin_data();
    void besoin();
    void ports();
    void rapportCopie();

private:
    QTemporaryDir m_reglages;
};

void TestDialogueProgrammation::initTestCase()
{
    // The settings go into a folder of the test's own, where an older version left its file.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_reglages.path()));
    QVERIFY(QDir(m_reglages.path()).mkpath(QStringLiteral("Unknown Organization")));
    QFile ancien(m_reglages.filePath(QStringLiteral("Unknown Organization/KZRcalcul.conf")));
    QVERIFY(ancien.open(QIODevice::WriteOnly));
    ancien.write("[General]\ndernier_dossier=/ancien\n[programmation]\nstation=z21://192.0.2.7:21105\n");
    ancien.close();
    // The program's own file already holds a value written later.
    QVERIFY(QDir(m_reglages.path()).mkpath(QStringLiteral("KZRcalcul")));
    QFile nouveau(m_reglages.filePath(QStringLiteral("KZRcalcul/KZRcalcul.conf")));
    QVERIFY(nouveau.open(QIODevice::WriteOnly));
    nouveau.write("[General]\ndernier_dossier=/nouveau\n");
    nouveau.close();
    Fenetre f;
    configureExemple(f);
    exempleDeLaFenetre = configurationDeLaFenetre(*f, "refusée");
}

// The station an older version kept in ~/.config/Unknown Organization is found, moved into
// ~/.config/KZRcalcul/KZRcalcul.conf without replacing what that file holds, and its old file removed.
void TestDialogueProgrammation::ancienFichierRepris()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    QString protocole, adresse;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        protocole = dans<QComboBox>(d, "protocole")->currentText();
        adresse = dans<QLineEdit>(d, "adresse")->text();
    });
    QCOMPARE(protocole, QStringLiteral("Z21"));
    QCOMPARE(adresse, QStringLiteral("192.0.2.7"));
    QVERIFY(!QFile::exists(m_reglages.filePath(QStringLiteral("Unknown Organization/KZRcalcul.conf"))));
    QVERIFY(!QFile::exists(m_reglages.filePath(QStringLiteral("Unknown Organization"))));
    QSettings nouveau(m_reglages.filePath(QStringLiteral("KZRcalcul/KZRcalcul.conf")), QSettings::IniFormat);
    QCOMPARE(nouveau.value(QStringLiteral("programmation/station")).toString(),
             QStringLiteral("z21://192.0.2.7:21105"));
    QCOMPARE(nouveau.value(QStringLiteral("dernier_dossier")).toString(), QStringLiteral("/nouveau"));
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
    QString cvs, message, cv37, cv1, cv38, mots;
    QStringList ordre, pendant, etats;
    bool pleine = false, defile = true;
    bool essayerAvant = true, essayerApres = false;

    ouvreEtFait(f, menu, [&](QDialog* d) {
        cvs = dans<QLabel>(d, "cvs")->text();
        essayerAvant = dans<QPushButton>(d, "essayer")->isVisible();
        choisit(d, genre, *simulee);
        repondAuAvertissement(true);
        auto* table = dans<QTableWidget>(d, "resultats");
        // The table fills as the run goes: CV35's row, at each step, before the run ends.
        QObject::connect(dans<QProgressBar>(d, "progression"), &QProgressBar::valueChanged, d, [&pendant, d, table] {
            if (!termine(d))
                pendant << ligne(table, 35);
        });
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(termine(d), 10000);
        message = dans<QLabel>(d, "message")->text();
        ordre = colonne(table, 0);
        etats = colonne(table, 4);
        cv37 = ligne(table, 37);
        cv1 = ligne(table, 1);
        cv38 = ligne(table, 38);
        auto* barre = dans<QProgressBar>(d, "progression");
        mots = barre->format();
        pleine = barre->value() == barre->maximum();
        defile = table->verticalScrollBar()->maximum() > 0;
        essayerApres = dans<QPushButton>(d, "essayer")->isVisible();
    });

    QVERIFY(f.reports.isEmpty());
    QCOMPARE(cvs, QStringLiteral("CV1 = 44   CV9 = 1   CV35 = 251   CV36 = 11   CV37 = 2   CV38 = 0   CV39 = 128   "
                                 "CV40 = 2"));
    QVERIFY2(message.startsWith(QStringLiteral("Carte programmée : ")), qPrintable(message));
    QVERIFY2(pendant.contains(QStringLiteral("0|||à écrire")), qPrintable(pendant.join(", ")));
    QVERIFY2(pendant.contains(QStringLiteral("0|251|251|vérifiée")), qPrintable(pendant.join(", ")));
    QCOMPARE(ordre, ordreDeLaFenetre);
    QCOMPARE(cv37, QStringLiteral("0|2|2|vérifiée"));
    QCOMPARE(cv1, QStringLiteral("0|44|44|vérifiée"));
    QCOMPARE(cv38, QStringLiteral("0|||déjà juste"));
    QCOMPARE(etats.count(QStringLiteral("vérifiée")), 7);
    QCOMPARE(mots, QStringLiteral("Écriture terminée : carte vérifiée"));
    QVERIFY(pleine);
    QVERIFY2(!defile, "the KZR-300's eight rows do not all show");
    // Once the card is written, its motors can be tried from here.
    QVERIFY(!essayerAvant);
    QVERIFY(essayerApres);
    for (const auto& [cv, valeur] : exemple)
        QCOMPARE(simulee->card().cv(cv), valeur);
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 1000);
}

// Each way a write fails: the rows' states in the window's order, the bar's words, and the next step.
void TestDialogueProgrammation::echecs_data()
{
    QTest::addColumn<Fault>("panne");
    QTest::addColumn<int>("cvEnPanne");
    QTest::addColumn<int>("aPartirDe"); // the service-mode request the fault starts from
    QTest::addColumn<QStringList>("etats");
    QTest::addColumn<QString>("mots");
    QTest::addColumn<QString>("verifier");

    const QString nonEcrite = QStringLiteral("non écrite");
    QTest::newRow("no acknowledgement before writing")
        << Fault::NoAcknowledge << 0 << 1
        << QStringList{nonEcrite, nonEcrite, "échec", nonEcrite, nonEcrite, nonEcrite, nonEcrite, nonEcrite}
        << "Écriture arrêtée : échec sur CV35"
        << "Vérifiez que la carte est seule sur la voie de programmation, bien raccordée et alimentée.";
    QTest::newRow("a bit of CV37 that will not change")
        << Fault::StuckBit << 37 << 1
        << QStringList{nonEcrite, nonEcrite, "vérifiée", "vérifiée", "échec", "déjà juste", nonEcrite, nonEcrite}
        << "Écriture arrêtée : échec sur CV37"
        << "si la même CV échoue encore, la carte ne garde pas cette valeur.";
    // Over the network a DCC-EX station cannot say it was a short circuit: from 5.0 it answers nothing
    // while it lasts, and the write sent is left uncertain.
    QTest::newRow("short circuit when writing CV35, over the network")
        << Fault::ShortCircuit << 0 << 9
        << QStringList{nonEcrite, nonEcrite, "envoyée, sans réponse", nonEcrite, nonEcrite, "déjà juste",
                       nonEcrite, nonEcrite}
        << "Écriture arrêtée : échec sur CV35"
        << "court-circuit sur la voie de programmation est aussi possible";
    QTest::newRow("busy station") << Fault::Busy << 0 << 1 << QStringList{nonEcrite, nonEcrite, "échec",   nonEcrite,
                                                                          nonEcrite, nonEcrite, nonEcrite, nonEcrite}
                                  << "Écriture arrêtée : échec sur CV35"
                                  << "Attendez que la centrale ait fini";
    QTest::newRow("no answer to the write of CV35")
        << Fault::Silence << 0 << 9
        << QStringList{nonEcrite, nonEcrite, "envoyée, sans réponse", nonEcrite, nonEcrite, "déjà juste",
                       nonEcrite, nonEcrite}
        << "Écriture arrêtée : échec sur CV35"
        << "Vérifiez que la centrale est allumée et que l’ordinateur est sur son réseau.";
    QTest::newRow("station gone after writing CV35")
        << Fault::None << 0 << -11 << QStringList{nonEcrite, nonEcrite,    "vérifiée", "envoyée, sans réponse",
                                                  nonEcrite, "déjà juste", nonEcrite,  nonEcrite}
        << "Écriture arrêtée : échec sur CV36"
        << "Vérifiez que la centrale est toujours allumée et que l’ordinateur est toujours sur son réseau.";
    QTest::newRow("nothing at the address")
        << Fault::None << -1 << 1 << QStringList(8, nonEcrite) << "Écriture arrêtée : échec"
        << "que l’adresse est la sienne.";
}

void TestDialogueProgrammation::echecs()
{
    QFETCH(Fault, panne);
    QFETCH(int, cvEnPanne);
    QFETCH(int, aPartirDe);
    QFETCH(QStringList, etats);
    QFETCH(QString, mots);
    QFETCH(QString, verifier);
    station::simulation::StationOptions options;
    options.fault = panne;
    options.faultCv = std::max(0, cvEnPanne);
    // A negative start: the link is cut at that request instead.
    options.faultFrom = std::max(1, aPartirDe);
    options.linkFaults.dropAfter = std::max(0, -aPartirDe);
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"), options);
    Ouvert o;
    choisit(o.d.get(), QStringLiteral("dcc-ex/tcp"), *simulee);
    if (cvEnPanne < 0) {
        // A port of this machine where nothing listens.
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        typeInto(o.operator()<QLineEdit>("adresse"), QStringLiteral("127.0.0.1:%1").arg(libre.serverPort()));
    }
    repondAuAvertissement(true);
    QTest::mouseClick(o.operator()<QPushButton>("ecrire"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(termine(o.d.get()), 5000);

    auto* table = o.operator()<QTableWidget>("resultats");
    QCOMPARE(colonne(table, 0), ordreDeLaFenetre);
    QCOMPARE(colonne(table, 4), etats);
    QCOMPARE(incoherentes(table), QStringList());
    auto* barre = o.operator()<QProgressBar>("progression");
    QCOMPARE(barre->format(), mots);
    const QString message = o.operator()<QLabel>("message")->text();
    QVERIFY2(message.contains(verifier), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Appuyer de nouveau sur « Écrire dans la carte » n’écrit que ce qui "
                                             "n’est pas encore juste : la carte est relue d’abord.")),
             qPrintable(message));
    // The address goes last: after a failure the card keeps its own.
    QCOMPARE(simulee->card().cv(1), 0);
}

void TestDialogueProgrammation::avertissementRefuse()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"));
    QString message = QStringLiteral("?");
    bool lance = true;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, QStringLiteral("dcc-ex/tcp"), *simulee);
        repondAuAvertissement(false);
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        // A run starts once the warning is answered, « Annuler » offered from then on.
        lance = dans<QPushButton>(d, "annuler")->isEnabled();
        message = dans<QLabel>(d, "message")->text();
    });
    QVERIFY(!lance);
    QCOMPARE(message, QString());
    QCOMPARE(simulee->serviceModeRequests(), 0);
    QCOMPARE(simulee->card().writes(), 0);
}

// The warning names the action on its button, comes before the first write through each station,
// and not again for that station, even in another dialog of the same run.
void TestDialogueProgrammation::avertissementUneFoisParCentrale()
{
    const auto premiere = centrale(QStringLiteral("dcc-ex/tcp"));
    const auto seconde = centrale(QStringLiteral("dcc-ex/tcp"));
    Ouvert o;
    int vus = 0;
    QString bouton;
    const auto ecrit = [&](Ouvert& dans, const station::simulation::SimulatedStation& simulee) {
        choisit(dans.d.get(), QStringLiteral("dcc-ex/tcp"), simulee);
        repondAuAvertissement(true, &vus, &bouton);
        QTest::mouseClick(dans.operator()<QPushButton>("ecrire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(termine(dans.d.get()), 5000);
    };
    ecrit(o, *premiere);
    QCOMPARE(vus, 1);
    QCOMPARE(bouton, QStringLiteral("Écrire dans la carte"));
    ecrit(o, *premiere);
    QCOMPARE(vus, 1);
    ecrit(o, *seconde);
    QCOMPARE(vus, 2);
    Ouvert autre;
    autre.averties = o.averties;
    ecrit(autre, *premiere);
    QCOMPARE(vus, 2);
    QCOMPARE(seconde->card().cv(35), 251);
}

void TestDialogueProgrammation::lit_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<bool>("vierge");
    QTest::addColumn<int>("cv9");
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("dit");
    QTest::addColumn<QString>("mots");
    const QString montre = QStringLiteral("La fenêtre montre maintenant la configuration");
    const QString lue = QStringLiteral("Lecture terminée : la fenêtre montre la carte");
    QTest::newRow("DCC-EX") << "dcc-ex/tcp" << false << 1 << "301" << montre << lue;
    QTest::newRow("Z21") << "z21/udp" << false << 1 << "301" << montre << lue;
    QTest::newRow("XpressNet") << "xpressnet/pty" << false << 1 << "301" << montre << lue;
    QTest::newRow("an address beyond the card's last") << "dcc-ex/tcp" << false << 4 << "300"
                                                       << "Valeurs refusées, la fenêtre n’a pas changé"
                                                       << "Lecture terminée : valeurs refusées";
    QTest::newRow("a blank card") << "dcc-ex/tcp" << true << 0 << "300"
                                  << "Carte neuve ou remise à zéro : écrivez-y votre configuration avec « Écrire "
                                     "dans la carte ». La fenêtre n’a pas changé."
                                  << "Lecture terminée : carte neuve ou remise à zéro";
}

void TestDialogueProgrammation::lit()
{
    QFETCH(QString, genre);
    QFETCH(bool, vierge);
    QFETCH(int, cv9);
    QFETCH(QString, adresse);
    QFETCH(QString, dit);
    QFETCH(QString, mots);
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    const auto simulee = centrale(genre);
    // A card at address 301, M1 inverted and on « Gauche », every motor under DCC.
    if (!vierge) {
        for (const auto& [cv, valeur] : std::map<int, int>{{1, 45}, {35, 255}, {36, 15}, {37, 1}, {39, 1}})
            simulee->card().setCv(cv, static_cast<std::uint8_t>(valeur));
        simulee->card().setCv(9, static_cast<std::uint8_t>(cv9));
    }
    QString message, barre;
    QStringList etats;

    ouvreEtFait(f, menu, [&](QDialog* d) {
        choisit(d, genre, *simulee);
        QTest::mouseClick(dans<QPushButton>(d, "lire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(termine(d), 10000);
        message = dans<QLabel>(d, "message")->text();
        barre = dans<QProgressBar>(d, "progression")->format();
        etats = colonne(dans<QTableWidget>(d, "resultats"), 4);
    });

    QVERIFY2(message.contains(dit), qPrintable(message));
    QCOMPARE(barre, mots);
    QCOMPARE(etats, QStringList(8, QStringLiteral("lue")));
    QCOMPARE(edit(*f, "saisie_adresse")->text(), adresse);
    const bool lue = adresse == QLatin1String("301");
    QCOMPARE(caption(*f, "R_CV1"), lue ? QStringLiteral("45") : QStringLiteral("44"));
    QCOMPARE(caption(*f, "Label29"), lue ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(simulee->card().writes(), 0);
}

// Success, refusal, failure and cancel each look their own: a colour of its own over the whole bar,
// under white words.
void TestDialogueProgrammation::aspectDeLaBarre()
{
    struct Issue
    {
        QColor couleur;
        bool pleine = false;
        QColor mots;
    };
    const auto issue = [](Issue* vue, Fault panne, int cv9, bool lecture, bool annule) {
        station::simulation::StationOptions options;
        options.fault = panne;
        options.faultFrom = panne == Fault::Silence ? 9 : 1;
        const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"), options);
        simulee->card().setCv(1, 45);
        simulee->card().setCv(9, static_cast<std::uint8_t>(cv9));
        Ouvert o;
        choisit(o.d.get(), QStringLiteral("dcc-ex/tcp"), *simulee);
        repondAuAvertissement(true);
        QTest::mouseClick(o.operator()<QPushButton>(lecture ? "lire" : "ecrire"), Qt::LeftButton);
        auto* barre = o.operator()<QProgressBar>("progression");
        if (annule) {
            QTRY_VERIFY_WITH_TIMEOUT(barre->format().startsWith(QStringLiteral("Écriture de CV35")), 5000);
            QTest::mouseClick(o.operator()<QPushButton>("annuler"), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(termine(o.d.get()), 5000);
        *vue = Issue{barre->palette().color(QPalette::Highlight), barre->value() == barre->maximum(),
                     barre->palette().color(QPalette::HighlightedText)};
    };
    Issue reussite, refus, echec, annulation;
    issue(&reussite, Fault::None, 1, false, false);
    issue(&refus, Fault::None, 4, true, false);
    issue(&echec, Fault::NoAcknowledge, 1, false, false);
    issue(&annulation, Fault::Silence, 1, false, true);
    if (QTest::currentTestFailed())
        return;
    for (const Issue& vue : {reussite, refus, echec, annulation}) {
        QVERIFY(vue.pleine);
        QCOMPARE(vue.mots, QColor(Qt::white));
    }
    const QList<QColor> couleurs = {reussite.couleur, refus.couleur, echec.couleur, annulation.couleur};
    for (qsizetype i = 0; i < couleurs.size(); ++i) {
        for (qsizetype j = i + 1; j < couleurs.size(); ++j)
            QVERIFY2(couleurs[i] != couleurs[j], qPrintable(couleurs[i].name()));
    }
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
        QTRY_VERIFY_WITH_TIMEOUT(termine(d), 10000);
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
    QSettings reglages(m_reglages.filePath(QStringLiteral("KZRcalcul/KZRcalcul.conf")), QSettings::IniFormat);
    QCOMPARE(reglages.value(QStringLiteral("programmation/station")).toString(), simulee->url());
}

// « Annuler » while the station keeps the card’s first write unanswered: the run stops then, not at
// the operation's bound, says what it left uncertain, and the station leaves programming mode.
void TestDialogueProgrammation::annule()
{
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    station::simulation::StationOptions options;
    options.fault = station::simulation::Fault::Silence;
    options.faultFrom = 9;
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"), options);
    QString message, mots;
    QStringList etats;
    QStringList ecrite, incoherences;
    QList<int> largeursAvant, largeursApres;
    bool ecrireDeNouveau = false;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        largeursAvant = largeurs(dans<QTableWidget>(d, "resultats"));
        choisit(d, QStringLiteral("dcc-ex/tcp"), *simulee);
        repondAuAvertissement(true);
        QTest::mouseClick(dans<QPushButton>(d, "ecrire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            dans<QProgressBar>(d, "progression")->format().startsWith(QStringLiteral("Écriture de CV35")), 5000);
        // Ended by the cancel, well before the operation's own bound would end it.
        QTest::mouseClick(dans<QPushButton>(d, "annuler"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(termine(d), 5000);
        message = dans<QLabel>(d, "message")->text();
        mots = dans<QProgressBar>(d, "progression")->format();
        etats = colonne(dans<QTableWidget>(d, "resultats"), 4);
        ecrite = colonne(dans<QTableWidget>(d, "resultats"), 2);
        incoherences = incoherentes(dans<QTableWidget>(d, "resultats"));
        largeursApres = largeurs(dans<QTableWidget>(d, "resultats"));
        ecrireDeNouveau = dans<QPushButton>(d, "ecrire")->isEnabled();
    });
    QVERIFY2(message.startsWith(QStringLiteral("Programmation annulée.")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("valeur incertaine : CV35")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("n’écrit que ce qui n’est pas encore juste")), qPrintable(message));
    QCOMPARE(mots, QStringLiteral("Écriture annulée"));
    const QString nonEcrite = QStringLiteral("non écrite");
    QCOMPARE(etats, (QStringList{nonEcrite, nonEcrite, "envoyée, sans réponse", nonEcrite, nonEcrite, "déjà juste",
                                 nonEcrite, nonEcrite}));
    // CV35 went out unanswered: its « Écrite » cell shows what was sent.
    QCOMPARE(ecrite.at(2), QString::number(exempleDeLaFenetre.cv.at(2).second));
    QCOMPARE(incoherences, QStringList());
    // The columns as they were before the run, each wide enough for its text.
    QCOMPARE(largeursApres, largeursAvant);
    QVERIFY(ecrireDeNouveau);
    QCOMPARE(simulee->card().cv(1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 1000);
}

// With the window's address box empty, « Programmer la carte… » opens: nothing to write, and why,
// but a card can be read into the window.
void TestDialogueProgrammation::adresseVideDansLaFenetre()
{
    Fenetre f;
    configureExemple(f);
    QLineEdit* boite = edit(*f, "saisie_adresse");
    boite->setFocus();
    boite->selectAll();
    QTest::keyClick(boite, Qt::Key_Delete);
    QCOMPARE(boite->text(), QString());
    MenuFenetre menu(*f);
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"));
    simulee->card().setCv(1, 45);
    simulee->card().setCv(9, 1);
    QString cvs;
    bool ecrire = true;
    ouvreEtFait(f, menu, [&](QDialog* d) {
        cvs = dans<QLabel>(d, "cvs")->text();
        ecrire = dans<QPushButton>(d, "ecrire")->isEnabled();
        choisit(d, QStringLiteral("dcc-ex/tcp"), *simulee);
        QTest::mouseClick(dans<QPushButton>(d, "lire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(termine(d), 10000);
    });
    QCOMPARE(f.reports, QStringList());
    QVERIFY2(cvs.startsWith(QStringLiteral("Rien à écrire dans la carte : la case de l’adresse de base est vide")),
             qPrintable(cvs));
    QVERIFY(!ecrire);
    QCOMPARE(edit(*f, "saisie_adresse")->text(), QStringLiteral("301"));
}

// What a person types or pastes in the address box, under the kind chosen: the station it names
// (and the kind it sets), or the refusal with examples written as the box takes them.
void TestDialogueProgrammation::champAdresse_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("genreApres");
    QTest::addColumn<QString>("refus");
    const QString exemples =
        QStringLiteral(" (exemples : 192.168.4.1, 192.168.4.1:2560, [fd00::1]:2560 ou dcc-ex://192.168.4.1:2560).");
    QTest::newRow("host") << 0 << "192.168.4.1"
                          << "dcc-ex://192.168.4.1:2560" << 0 << "";
    QTest::newRow("host name") << 1 << "centrale.local"
                               << "z21://centrale.local:21105" << 1 << "";
    QTest::newRow("host:port") << 2 << " 10.0.0.9:5551 "
                               << "xpressnet://10.0.0.9:5551" << 2 << "";
    QTest::newRow("IPv6 alone") << 0 << "fd00::1"
                                << "dcc-ex://[fd00::1]:2560" << 0 << "";
    QTest::newRow("IPv6 with a port") << 1 << "[FD00::2]:21106"
                                      << "z21://[fd00::2]:21106" << 1 << "";
    QTest::newRow("DCC-EX URL as the simulated station prints it") << 1 << "dcc-ex://127.0.0.1:4321"
                                                                   << "dcc-ex://127.0.0.1:4321" << 0 << "";
    QTest::newRow("Z21 URL") << 0 << "z21://192.168.0.111"
                             << "z21://192.168.0.111:21105" << 1 << "";
    QTest::newRow("XpressNet URL") << 0 << "xpressnet://192.168.0.200:5550"
                                   << "xpressnet://192.168.0.200:5550" << 2 << "";
    QTest::newRow("serial URL") << 1 << "xpressnet:/dev/ttyUSB3"
                                << "xpressnet:/dev/ttyUSB3" << 2 << "";
    QTest::newRow("empty") << 0 << ""
                           << "" << 0 << "La carte n’a pas été écrite : tapez l’adresse de la centrale" + exemples;
    QTest::newRow("port out of range")
        << 0 << "192.168.4.1:99999"
        << "" << 0
        << "La carte n’a pas été écrite : port réseau illisible dans « 192.168.4.1:99999 » "
           "(de 1 à 65535)" +
               exemples;
    QTest::newRow("no port after the colon")
        << 0 << "192.168.4.1:"
        << "" << 0 << "La carte n’a pas été écrite : numéro de port manquant après « 192.168.4.1: »" + exemples;
    QTest::newRow("words") << 0 << "ma centrale"
                           << "" << 0
                           << "La carte n’a pas été écrite : adresse de centrale illisible : « ma centrale »" +
                                  exemples;
    QTest::newRow("broken IPv6") << 0 << "[fd00::zz]:2560"
                                 << "" << 0
                                 << "La carte n’a pas été écrite : adresse IPv6 illisible : « [fd00::zz]:2560 »" +
                                        exemples;
    QTest::newRow("a web address")
        << 0 << "http://192.168.4.1"
        << "" << 0 << "La carte n’a pas été écrite : protocole inconnu « http » (dcc-ex, z21 ou xpressnet).";
}

void TestDialogueProgrammation::champAdresse()
{
    QFETCH(int, genre);
    QFETCH(QString, tape);
    QFETCH(QString, url);
    QFETCH(int, genreApres);
    QFETCH(QString, refus);
    Ouvert o;
    o.operator()<QComboBox>("protocole")->setCurrentIndex(genre);
    QTest::mouseClick(o.operator()<QRadioButton>("reseau"), Qt::LeftButton);
    pasteInto(o.operator()<QLineEdit>("adresse"), tape);
    QTest::keyClick(o.operator()<QLineEdit>("adresse"), Qt::Key_Return);
    QCOMPARE(o.operator()<QComboBox>("protocole")->currentIndex(), genreApres);
    QString erreur;
    const std::optional<station::Address> adresse = o.d->station(&erreur);
    QCOMPARE(adresse ? adresse->url() : QString(), url);
    if (!refus.isEmpty()) {
        // Refused at the press, with nothing sent.
        QTest::mouseClick(o.operator()<QPushButton>("ecrire"), Qt::LeftButton);
        QCOMPARE(o.operator()<QLabel>("message")->text(), refus);
        QVERIFY(o.averties.empty());
    }
}

// Enter in the address box takes the address; it never starts a write.
void TestDialogueProgrammation::entreeNEcritPas()
{
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"));
    Ouvert o;
    QLineEdit* adresse = o.operator()<QLineEdit>("adresse");
    QTest::mouseClick(o.operator()<QRadioButton>("reseau"), Qt::LeftButton);
    typeInto(adresse, simulee->url());
    int vus = 0;
    repondAuAvertissement(true, &vus);
    QTest::keyClick(adresse, Qt::Key_Return);
    QTest::keyClick(adresse, Qt::Key_Enter);
    // The warning would come at the press itself, and the run with « Annuler » once it is answered.
    QVERIFY(!o.operator()<QPushButton>("annuler")->isEnabled());
    QCOMPARE(vus, 0);
    QCOMPARE(simulee->serviceModeRequests(), 0);
    QCOMPARE(o.operator()<QLabel>("message")->text(), QString());
    QCOMPARE(adresse->text(), QStringLiteral("127.0.0.1:%1").arg(simulee->server().port()));
    QVERIFY(o.d->isVisible());
}

// An address the person typed stays when the kind changes; the usual address of a kind gives way
// to the next kind's; the previous kind's results go.
void TestDialogueProgrammation::adresseGardeeAuChangementDeGenre()
{
    const auto simulee = centrale(QStringLiteral("xpressnet/tcp"));
    Ouvert o;
    auto* genre = o.operator()<QComboBox>("protocole");
    auto* adresse = o.operator()<QLineEdit>("adresse");
    genre->setCurrentIndex(0);
    QTest::mouseClick(o.operator()<QRadioButton>("reseau"), Qt::LeftButton);
    QCOMPARE(adresse->text(), QStringLiteral("192.168.4.1:2560"));
    genre->setCurrentIndex(1);
    QCOMPARE(adresse->text(), QStringLiteral("192.168.0.111"));

    genre->setCurrentIndex(2);
    typeInto(adresse, simulee->url().section(QStringLiteral("://"), 1));
    QTest::mouseClick(o.operator()<QPushButton>("lire"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(termine(o.d.get()), 5000);
    QCOMPARE(colonne(o.operator()<QTableWidget>("resultats"), 4).count(QStringLiteral("lue")), 8);

    genre->setCurrentIndex(0);
    QCOMPARE(adresse->text(), simulee->url().section(QStringLiteral("://"), 1));
    QCOMPARE(colonne(o.operator()<QTableWidget>("resultats"), 4), QStringList(8, QString()));
    QCOMPARE(colonne(o.operator()<QTableWidget>("resultats"), 0), ordreDeLaFenetre);
    QCOMPARE(o.operator()<QLabel>("message")->text(), QString());
    QCOMPARE(o.operator()<QProgressBar>("progression")->format(), QString());
}

// The line under the station says what that kind of station needs.
void TestDialogueProgrammation::besoin_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<bool>("serie");
    QTest::addColumn<QString>("dit");
    QTest::newRow("DCC-EX by USB") << 0 << true << "groupe dialout";
    QTest::newRow("DCC-EX by WiFi") << 0 << false << "réseau WiFi de la centrale";
    QTest::newRow("Z21") << 1 << false << "La Z21 sur le réseau de la maison";
    QTest::newRow("LI-USB") << 2 << true << "groupe dialout";
    QTest::newRow("LI-USB-Ethernet") << 2 << false << "sur le réseau de la maison";
}

void TestDialogueProgrammation::besoin()
{
    QFETCH(int, genre);
    QFETCH(bool, serie);
    QFETCH(QString, dit);
    Ouvert o;
    o.operator()<QComboBox>("protocole")->setCurrentIndex(genre);
    QTest::mouseClick(o.operator()<QRadioButton>(serie ? "serie" : "reseau"), Qt::LeftButton);
    const QString texte = o.operator()<QLabel>("besoin")->text();
    QVERIFY2(texte.contains(dit), qPrintable(texte));
}

// The likely station ports first, the legacy ones last and never chosen for the person; « Actualiser »
// lists them again once the station is plugged in, keeping the port chosen.
void TestDialogueProgrammation::ports()
{
    Ouvert o({{"/dev/ttyS1", ""}, {"/dev/ttyS0", ""}});
    auto* port = o.operator()<QComboBox>("port");
    o.operator()<QComboBox>("protocole")->setCurrentIndex(0);
    QTest::mouseClick(o.operator()<QRadioButton>("serie"), Qt::LeftButton);
    QCOMPARE(port->count(), 2);
    QCOMPARE(port->itemData(0).toString(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(port->currentIndex(), -1);
    QCOMPARE(port->currentText(), QString());
    QTest::mouseClick(o.operator()<QPushButton>("ecrire"), Qt::LeftButton);
    QVERIFY2(o.operator()<QLabel>("message")->text().contains(QStringLiteral("choisissez le port série")),
             qPrintable(o.operator()<QLabel>("message")->text()));

    o.ports = {{"/dev/ttyS0", ""},
               {"/dev/ttyACM10", "Arduino Mega 2560"},
               {"/dev/ttyAMA0", ""},
               {"/dev/serial/by-id/usb-Lenz_LI-USB-if00", ""},
               {"/dev/ttyACM2", "Arduino Uno"},
               {"/dev/ttyUSB0", "FTDI FT232R"}};
    QTest::mouseClick(o.operator()<QPushButton>("actualiser"), Qt::LeftButton);
    QStringList liste;
    for (int i = 0; i < port->count(); ++i)
        liste << port->itemText(i);
    QCOMPARE(liste, (QStringList{"/dev/serial/by-id/usb-Lenz_LI-USB-if00", "/dev/ttyACM2 — Arduino Uno",
                                 "/dev/ttyACM10 — Arduino Mega 2560", "/dev/ttyUSB0 — FTDI FT232R", "/dev/ttyAMA0",
                                 "/dev/ttyS0"}));
    QCOMPARE(port->currentIndex(), 0);

    port->setCurrentIndex(3);
    o.ports.erase(o.ports.begin() + 4);
    QTest::mouseClick(o.operator()<QPushButton>("actualiser"), Qt::LeftButton);
    QCOMPARE(port->count(), 5);
    QCOMPARE(port->currentData().toString(), QStringLiteral("/dev/ttyUSB0"));
    QString erreur;
    QCOMPARE(o.d->station(&erreur)->url(), QStringLiteral("dcc-ex:/dev/ttyUSB0"));

    // A port typed by hand, which the system does not list, stays too.
    port->setEditText(QStringLiteral("ttyACM7"));
    QTest::mouseClick(o.operator()<QPushButton>("actualiser"), Qt::LeftButton);
    QCOMPARE(o.d->station(&erreur)->url(), QStringLiteral("dcc-ex:/dev/ttyACM7"));
}

// « Copier le rapport » and Ctrl+C put the station, the outcome, the table and the message on the
// clipboard, as text to paste into a message or a forum.
void TestDialogueProgrammation::rapportCopie()
{
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"));
    Ouvert o;
    choisit(o.d.get(), QStringLiteral("dcc-ex/tcp"), *simulee);
    repondAuAvertissement(true);
    QTest::mouseClick(o.operator()<QPushButton>("ecrire"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(termine(o.d.get()), 5000);

    QApplication::clipboard()->clear();
    QTest::mouseClick(o.operator()<QPushButton>("copier"), Qt::LeftButton);
    const QString copie = QApplication::clipboard()->text();
    const QStringList lignes = copie.split('\n');
    QVERIFY2(lignes.value(0).startsWith(QStringLiteral("Programmer la carte — la centrale DCC-EX")), qPrintable(copie));
    QCOMPARE(lignes.value(1), QStringLiteral("Écriture terminée : carte vérifiée"));
    QCOMPARE(lignes.value(2), QStringLiteral("CV\tAvant\tÉcrite\tRelue\tÉtat"));
    QCOMPARE(lignes.value(3), QStringLiteral("CV1\t0\t44\t44\tvérifiée"));
    QCOMPARE(lignes.value(8), QStringLiteral("CV38\t0\t\t\tdéjà juste"));
    QVERIFY2(lignes.value(11).startsWith(QStringLiteral("Carte programmée : ")), qPrintable(copie));

    // The address box keeps Ctrl+C for its own text.
    QLineEdit* adresse = o.operator()<QLineEdit>("adresse");
    adresse->setFocus();
    adresse->selectAll();
    QTest::keyClick(adresse, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), adresse->text());

    QApplication::clipboard()->clear();
    auto* table = o.operator()<QTableWidget>("resultats");
    o.d->activateWindow();
    table->setFocus();
    table->setCurrentCell(3, 0);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copie);
}

QTEST_MAIN(TestDialogueProgrammation)
#include "test_dialogue_programmation.moc"
