// Trying the motors, above any station: the card's rows and the number to type on each kind of
// station, then the run against a station in the test's hands, which records every command and
// answers or fails as each case says.

#include "essai/essai.h"
#include "essai/moteurs.h"
#include "station/address.h"
#include "station/numerotation.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(station::Numerotation)
Q_DECLARE_METATYPE(station::Protocol)
Q_DECLARE_METATYPE(station::Failure)
Q_DECLARE_METATYPE(std::optional<station::Failure>)

namespace {

// A station that answers at once, from the event loop, as a real one answers from its link.
class StationDeTest : public station::Station
{
    Q_OBJECT
public:
    struct Commande
    {
        int adresse;
        bool droite;
        bool operator==(const Commande&) const = default;
    };

    std::optional<bool> alimentation = true; // the track power the station gives at the start
    bool injoignable = false;
    bool redemarre = false;   // opening the link restarted the station, as a DCC-EX on its USB port
    int echecALaCommande = 0; // 1-based; 0: every command is taken
    station::Failure echec = station::Failure::Silence; // what that command fails with
    QString detailDeLEchec = QStringLiteral("20");
    std::function<void(int)> apresCommande; // called once a command is recorded, with its rank

    std::vector<Commande> commandes;
    int ouvertures = 0;
    int departs = 0;
    int abandons = 0;

    void open() override
    {
        ++ouvertures;
        plusTard([this] {
            if (injoignable)
                emit failed(station::Failure::Unreachable, QStringLiteral("192.0.2.1\nconnexion refusée"));
            else
                emit ready();
        });
    }
    void read(int) override {}
    void write(int, int) override {}
    void abandon() override { ++abandons; }
    void leave() override
    {
        ++departs;
        plusTard([this] { emit left(); });
    }
    QString name() const override { return QStringLiteral("la centrale d’essai"); }
    std::optional<bool> trackPowerAtStart() const override { return alimentation; }
    bool restartedWhenOpened() const override { return redemarre; }
    int misesSousTension = 0;
    std::optional<station::Failure> echecALaMiseSousTension; // what the power-on fails with
    void powerOn() override
    {
        ++misesSousTension;
        plusTard([this] {
            if (echecALaMiseSousTension)
                return emit failed(*echecALaMiseSousTension, {});
            alimentation = true;
            emit done(1);
        });
    }
    void accessory(int adresse, bool droite) override
    {
        commandes.push_back({adresse, droite});
        const int rang = static_cast<int>(commandes.size());
        if (apresCommande)
            apresCommande(rang);
        plusTard([this, adresse, rang] {
            if (rang == echecALaCommande)
                emit failed(echec, detailDeLEchec);
            else
                emit done(adresse);
        });
    }

private:
    void plusTard(std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }
};

// The example card of the other tests: motors from 300, M3 and M11 worked by lever.
configuration::Configuration carte(configuration::Carte modele = configuration::Carte::kzr300)
{
    configuration::Configuration c;
    c.carte = modele;
    c.adresse_base = 300;
    c.moteurs.resize(static_cast<std::size_t>(configuration::nombreDeMoteurs(modele)));
    c.moteurs[0].aiguille = "12";
    c.moteurs[2].dcc = false;
    if (c.moteurs.size() > 10)
        c.moteurs[10].dcc = false;
    return c;
}

essai::Bilan attend(essai::Essai& essai)
{
    QSignalSpy fin(&essai, &essai::Essai::termine);
    if (!fin.wait(5000))
        qFatal("the run did not end");
    return fin.at(0).at(0).value<essai::Bilan>();
}

using Commandes = std::vector<StationDeTest::Commande>;

} // namespace

class TestEssai : public QObject
{
    Q_OBJECT
private slots:
    void lignesDeLaCarte();
    void numeroATaper_data();
    void numeroATaper();
    void numerotationDesProtocoles();
    void unMoteur();
    void toutEssayer();
    void alimentationCoupee_data();
    void alimentationCoupee();
    void alimentationInconnue();
    void miseSousTension_data();
    void miseSousTension();
    void echecAuMilieu();
    void centraleInjoignable();
    void arreterApresLeMoteurEnCours_data();
    void arreterApresLeMoteurEnCours();
    void rienAEssayer();
    void liaisonGardee();
    void liaisonApresUnRefus_data();
    void liaisonApresUnRefus();
};

void TestEssai::lignesDeLaCarte()
{
    const std::vector<essai::Moteur> moteurs = essai::moteursDeLaCarte(carte());
    QCOMPARE(moteurs.size(), std::size_t{12});
    QCOMPARE(moteurs[0], (essai::Moteur{1, "12", 300, true}));
    QCOMPARE(moteurs[2], (essai::Moteur{3, "", 302, false}));
    QCOMPARE(moteurs[11], (essai::Moteur{12, "", 311, true}));
    QCOMPARE(essai::moteursDeLaCarte(carte(configuration::Carte::kzr300_8)).size(), std::size_t{8});
}

void TestEssai::numeroATaper_data()
{
    QTest::addColumn<int>("adresse");
    QTest::addColumn<station::Numerotation>("numerotation");
    QTest::addColumn<int>("numero");
    QTest::newRow("M1 à 1, RCN-213") << 1 << station::Numerotation::rcn213 << 1;
    QTest::newRow("M1 à 1, Roco") << 1 << station::Numerotation::roco << 5;
    QTest::newRow("adresse 300, RCN-213") << 300 << station::Numerotation::rcn213 << 300;
    QTest::newRow("adresse 300, Roco") << 300 << station::Numerotation::roco << 304;
    QTest::newRow("dernière adresse, Roco") << 1023 << station::Numerotation::roco << 1027;
}

void TestEssai::numeroATaper()
{
    QFETCH(int, adresse);
    QFETCH(station::Numerotation, numerotation);
    QFETCH(int, numero);
    QCOMPARE(station::numeroATaper(adresse, numerotation), numero);
}

void TestEssai::numerotationDesProtocoles()
{
    QCOMPARE(station::numerotationParDefaut(station::Protocol::DccEx), station::Numerotation::rcn213);
    QCOMPARE(station::numerotationParDefaut(station::Protocol::XpressNet), station::Numerotation::rcn213);
    QCOMPARE(station::numerotationParDefaut(station::Protocol::Z21), station::Numerotation::roco);
    // What a file or a setting keeps comes back as it was, and the words of older settings still read;
    // anything else is no numbering.
    for (const auto n : {station::Numerotation::rcn213, station::Numerotation::roco})
        QCOMPARE(station::numerotationNommee(station::nomNumerotation(n)), n);
    QCOMPARE(station::numerotationNommee("standard"), station::Numerotation::rcn213);
    QCOMPARE(station::numerotationNommee("roco"), station::Numerotation::roco);
    QCOMPARE(station::numerotationNommee("ROCO"), std::nullopt);
    QCOMPARE(station::numerotationNommee(""), std::nullopt);
}

void TestEssai::unMoteur()
{
    StationDeTest station;
    essai::Essai essai(station, 0);
    essai.essaie(essai::moteursDeLaCarte(carte())[0], true);
    const essai::Bilan bilan = attend(essai);
    QVERIFY(bilan.fait);
    QCOMPARE(station.commandes, (Commandes{{300, true}}));
    QCOMPARE(station.departs, 1);
    QCOMPARE(bilan.message,
             QStringLiteral("Commande « Droite » de M1 (aiguille 12, adresse 300) prise par la centrale."));
}

void TestEssai::toutEssayer()
{
    StationDeTest station;
    essai::Essai essai(station, 0);
    QSignalSpy progression(&essai, &essai::Essai::progression);
    essai.essaieTout(essai::moteursDeLaCarte(carte(configuration::Carte::kzr300_8)));
    const essai::Bilan bilan = attend(essai);
    QVERIFY(bilan.fait);
    QCOMPARE(bilan.moteursEssayes, 7);
    // Each DCC motor to « Gauche », then back to « Droite », in the card's order; M3 by lever is left out.
    Commandes attendues;
    for (int adresse : {300, 301, 303, 304, 305, 306, 307}) {
        attendues.push_back({adresse, false});
        attendues.push_back({adresse, true});
    }
    QCOMPARE(station.commandes, attendues);
    // Which one moves, said as each command goes out: the connection, then M1 twice.
    QCOMPARE(progression.size(), 15);
    QCOMPARE(progression.at(1).at(0).toInt(), 1);
    QCOMPARE(progression.at(1).at(1).toBool(), false);
    QCOMPARE(progression.at(1).at(2).toString(), QStringLiteral("M1 (aiguille 12, adresse 300) sur « Gauche »"));
    QVERIFY(bilan.message.startsWith(QStringLiteral("7 moteurs essayés")));
}

// A board that restarted as its USB port opened is said to be why its tracks are off.
void TestEssai::alimentationCoupee_data()
{
    QTest::addColumn<bool>("redemarre");
    QTest::newRow("centrale") << false;
    QTest::newRow("carte redémarrée") << true;
}

void TestEssai::alimentationCoupee()
{
    QFETCH(bool, redemarre);
    StationDeTest station;
    station.alimentation = false;
    station.redemarre = redemarre;
    essai::Essai essai(station, 0);
    essai.essaieTout(essai::moteursDeLaCarte(carte()));
    const essai::Bilan bilan = attend(essai);
    QVERIFY(!bilan.fait);
    QVERIFY(bilan.alimentationCoupee);
    QVERIFY(station.commandes.empty());
    QCOMPARE(station.departs, 1);
    QVERIFY(bilan.message.contains(QStringLiteral("coupée sur la centrale d’essai")));
    QVERIFY(bilan.message.contains(QStringLiteral("aucune commande")));
    QCOMPARE(bilan.message.contains(QStringLiteral("a redémarré la carte")), redemarre);
}

// The power switched on only when asked, before the first command; the track is left powered, and
// the next run goes without asking again.
void TestEssai::miseSousTension_data()
{
    QTest::addColumn<std::optional<station::Failure>>("echec");
    QTest::addColumn<int>("commandes"); // sent
    QTest::addColumn<QString>("dit");
    QTest::newRow("mise sous tension") << std::optional<station::Failure>() << 1
                                       << QStringLiteral("La voie a été mise sous tension à votre demande");
    QTest::newRow("court-circuit") << std::optional<station::Failure>(station::Failure::ShortCircuit) << 0
                                   << QStringLiteral("La voie n’a pas été mise sous tension : ");
}

void TestEssai::miseSousTension()
{
    QFETCH(std::optional<station::Failure>, echec);
    QFETCH(int, commandes);
    QFETCH(QString, dit);
    StationDeTest station;
    station.alimentation = false;
    station.echecALaMiseSousTension = echec;
    essai::Essai essai(station, 0);
    essai.gardeLaLiaison(true);
    essai.essaie(essai::moteursDeLaCarte(carte())[1], false);
    QVERIFY(attend(essai).alimentationCoupee);
    QCOMPARE(station.misesSousTension, 0);

    essai.metSousTensionDAbord();
    essai.essaie(essai::moteursDeLaCarte(carte())[1], false);
    const essai::Bilan bilan = attend(essai);
    QCOMPARE(station.misesSousTension, 1);
    QCOMPARE(bilan.fait, !echec);
    QCOMPARE(bilan.misSousTension, !echec);
    QCOMPARE(static_cast<int>(station.commandes.size()), commandes);
    QVERIFY2(bilan.message.contains(dit), qPrintable(bilan.message));
    if (echec)
        return;
    // Asked once: the next run finds the track powered and does not switch it on again.
    essai.essaie(essai::moteursDeLaCarte(carte())[0], true);
    const essai::Bilan suivant = attend(essai);
    QVERIFY(suivant.fait);
    QVERIFY(!suivant.misSousTension);
    QCOMPARE(station.misesSousTension, 1);
}

void TestEssai::alimentationInconnue()
{
    // A station that does not say its power is not taken for one that is off.
    StationDeTest station;
    station.alimentation = std::nullopt;
    essai::Essai essai(station, 0);
    essai.essaie(essai::moteursDeLaCarte(carte())[1], false);
    QVERIFY(attend(essai).fait);
    QCOMPARE(station.commandes, (Commandes{{301, false}}));
}

void TestEssai::echecAuMilieu()
{
    // The third command (M2 to « Gauche ») is not answered: nothing more is sent.
    StationDeTest station;
    station.echecALaCommande = 3;
    essai::Essai essai(station, 0);
    essai.essaieTout(essai::moteursDeLaCarte(carte()));
    const essai::Bilan bilan = attend(essai);
    QVERIFY(!bilan.fait);
    QCOMPARE(bilan.echec, station::Failure::Silence);
    QCOMPARE(bilan.moteursEssayes, 1);
    QCOMPARE(station.commandes, (Commandes{{300, false}, {300, true}, {301, false}}));
    QCOMPARE(station.departs, 1);
    QVERIFY2(bilan.message.startsWith(QStringLiteral("La commande « Gauche » de M2 (adresse 301) n’a pas abouti : "
                                                     "la centrale n’a pas répondu en 20 s.")),
             qPrintable(bilan.message));
    QVERIFY(bilan.message.contains(QStringLiteral("1 moteur essayé")));
}

void TestEssai::centraleInjoignable()
{
    StationDeTest station;
    station.injoignable = true;
    essai::Essai essai(station, 0);
    essai.essaie(essai::moteursDeLaCarte(carte())[0], true);
    const essai::Bilan bilan = attend(essai);
    QCOMPARE(bilan.echec, station::Failure::Unreachable);
    QVERIFY(station.commandes.empty());
    QVERIFY2(bilan.message.startsWith(QStringLiteral("Aucune commande n’a été envoyée : impossible de joindre")),
             qPrintable(bilan.message));
}

void TestEssai::arreterApresLeMoteurEnCours_data()
{
    // « Arrêter » pressed as the command of that rank goes out.
    QTest::addColumn<int>("rang");
    QTest::addColumn<int>("commandes");
    QTest::addColumn<int>("essayes");
    QTest::newRow("M1 sur « Gauche » : M1 revient sur « Droite »") << 1 << 2 << 1;
    QTest::newRow("M1 sur « Droite »") << 2 << 2 << 1;
    QTest::newRow("M2 sur « Gauche »") << 3 << 4 << 2;
}

void TestEssai::arreterApresLeMoteurEnCours()
{
    QFETCH(int, rang);
    QFETCH(int, commandes);
    QFETCH(int, essayes);
    StationDeTest station;
    essai::Essai essai(station, 0);
    station.apresCommande = [&](int r) {
        if (r == rang)
            essai.arrete();
    };
    essai.essaieTout(essai::moteursDeLaCarte(carte()));
    const essai::Bilan bilan = attend(essai);
    QCOMPARE(static_cast<int>(station.commandes.size()), commandes);
    QVERIFY(station.commandes.back().droite);
    QCOMPARE(bilan.moteursEssayes, essayes);
    QCOMPARE(bilan.echec, station::Failure::Cancelled);
    QVERIFY(bilan.message.startsWith(QStringLiteral("Essai arrêté : ")));
}

void TestEssai::rienAEssayer()
{
    configuration::Configuration c = carte(configuration::Carte::kzr300_8);
    for (configuration::Moteur& moteur : c.moteurs)
        moteur.dcc = false;
    StationDeTest station;
    essai::Essai essai(station, 0);
    essai.essaieTout(essai::moteursDeLaCarte(c));
    const essai::Bilan bilan = attend(essai);
    QVERIFY(!bilan.fait);
    QCOMPARE(station.ouvertures, 0);
    QVERIFY(bilan.message.contains(QStringLiteral("rien à essayer")));
}

// The dialog keeps the link open between its buttons: the second run sends at once, a failed run
// closes the link, and ferme() closes it for good.
void TestEssai::liaisonGardee()
{
    StationDeTest station;
    essai::Essai essai(station, 0);
    essai.gardeLaLiaison(true);
    const std::vector<essai::Moteur> moteurs = essai::moteursDeLaCarte(carte());
    essai.essaie(moteurs[0], true);
    QVERIFY(attend(essai).fait);
    essai.essaie(moteurs[1], false);
    QVERIFY(attend(essai).fait);
    QCOMPARE(station.ouvertures, 1);
    QCOMPARE(station.departs, 0);
    QVERIFY(essai.liaisonOuverte());
    QCOMPARE(station.commandes, (Commandes{{300, true}, {301, false}}));

    // A failed command closes the link; the next run reaches the station again.
    station.echecALaCommande = 3;
    essai.essaie(moteurs[3], true);
    QVERIFY(!attend(essai).fait);
    QVERIFY(!essai.liaisonOuverte());
    QCOMPARE(station.departs, 1);
    essai.essaie(moteurs[3], true);
    QVERIFY(attend(essai).fait);
    QCOMPARE(station.ouvertures, 2);

    QSignalSpy fermee(&essai, &essai::Essai::fermee);
    essai.ferme();
    QVERIFY(fermee.wait(5000));
    QCOMPARE(station.departs, 2);
    QVERIFY(!essai.liaisonOuverte());
    QVERIFY(!essai.enCours());
}

// A refusal on a sound link keeps it open, so that a board that restarts when its USB port opens is
// not restarted at the next press; a link that went wrong is reached again.
void TestEssai::liaisonApresUnRefus_data()
{
    QTest::addColumn<station::Failure>("echec");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("gardee");
    QTest::addColumn<QString>("dit");
    QTest::newRow("surcharge") << station::Failure::Overload << QStringLiteral("A\n2997 mA") << true
                               << QStringLiteral("court-circuit sur la voie A (2997 mA)");
    QTest::newRow("voie coupée") << station::Failure::PowerOff << QString() << true
                                 << QStringLiteral("alimentation de la voie est coupée");
    QTest::newRow("refus") << station::Failure::StationError << QStringLiteral("7") << true << QStringLiteral("code 7");
    QTest::newRow("occupée") << station::Failure::Busy << QString() << true << QStringLiteral("occupée");
    QTest::newRow("silence") << station::Failure::Silence << QStringLiteral("20") << false << QStringLiteral("en 20 s");
    QTest::newRow("liaison perdue") << station::Failure::ConnectionLost << QStringLiteral("/dev/ttyACM0") << false
                                    << QStringLiteral("a été perdue");
}

void TestEssai::liaisonApresUnRefus()
{
    QFETCH(station::Failure, echec);
    QFETCH(QString, detail);
    QFETCH(bool, gardee);
    QFETCH(QString, dit);
    StationDeTest station;
    station.echecALaCommande = 1;
    station.echec = echec;
    station.detailDeLEchec = detail;
    essai::Essai essai(station, 0);
    essai.gardeLaLiaison(true);
    const std::vector<essai::Moteur> moteurs = essai::moteursDeLaCarte(carte());
    essai.essaie(moteurs[0], true);
    const essai::Bilan bilan = attend(essai);
    QVERIFY(!bilan.fait);
    QVERIFY2(bilan.message.contains(dit), qPrintable(bilan.message));
    QCOMPARE(essai.liaisonOuverte(), gardee);
    QCOMPARE(station.departs, gardee ? 0 : 1);
    essai.essaie(moteurs[1], true);
    QVERIFY(attend(essai).fait);
    QCOMPARE(station.ouvertures, gardee ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestEssai)
#include "test_essai.moc"
