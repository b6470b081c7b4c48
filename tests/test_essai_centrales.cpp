// Trying every motor of both cards against the simulated stations of each protocol and link, which
// record each accessory command with its time: the outputs reached, « Gauche » then « Droite », each
// « on » switched off within its time, never two on at once, and nothing sent on a track without power.

#include "essai/essai.h"
#include "essai/moteurs.h"
#include "station/address.h"
#include "station/simulation/station.h"

#include <QSignalSpy>
#include <QTest>

using station::simulation::SimulatedStation;

namespace {

std::unique_ptr<SimulatedStation> centrale(const QString& genre, bool alimentee, const QString& version = {})
{
    station::simulation::StationOptions options;
    if (!version.isEmpty())
        options.dccex.version = version;
    options.protocol = genre.section('/', 0, 0);
    options.link = genre.section('/', 1, 1);
    options.dccex.powerOn = alimentee;
    options.xpressnet.trackPowerOn = alimentee;
    options.z21.trackPowerOn = alimentee;
    auto simulee = std::make_unique<SimulatedStation>(options);
    QString erreur;
    if (!simulee->start(&erreur))
        qFatal("%s", qPrintable(erreur));
    return simulee;
}

// The card of the example: from 1021, across decoder address 256, up to the last address.
configuration::Configuration carte(configuration::Carte modele, int adresse)
{
    configuration::Configuration c;
    c.carte = modele;
    c.adresse_base = adresse;
    c.moteurs.resize(static_cast<std::size_t>(configuration::nombreDeMoteurs(modele)));
    c.moteurs[2].dcc = false;
    return c;
}

essai::Bilan essaie(SimulatedStation& simulee, const std::vector<essai::Moteur>& moteurs)
{
    QString erreur;
    const std::optional<station::Address> adresse = station::parseAddress(simulee.url(), &erreur);
    if (!adresse)
        qFatal("%s", qPrintable(erreur));
    station::Bounds bornes;
    bornes.operation = 5000;
    bornes.retry = 200; // a lost datagram asked again sooner than a person's station would

    std::unique_ptr<station::Station> station = station::makeStation(*adresse, bornes, &erreur);
    if (!station)
        qFatal("%s", qPrintable(erreur));
    essai::Essai essai(*station, 20);
    QSignalSpy fin(&essai, &essai::Essai::termine);
    essai.essaieTout(moteurs);
    if (!fin.wait(60000))
        qFatal("the run did not end");
    return fin.at(0).at(0).value<essai::Bilan>();
}

const QStringList genres = {"dcc-ex/tcp", "dcc-ex/pty", "z21/udp", "xpressnet/tcp", "xpressnet/pty"};

} // namespace

class TestEssaiCentrales : public QObject
{
    Q_OBJECT
private slots:
    void chaqueMoteur_data();
    void chaqueMoteur();
    void datagrammesPerdus_data();
    void datagrammesPerdus();
    void voieHorsTension_data();
    void voieHorsTension();
};

void TestEssaiCentrales::chaqueMoteur_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<int>("carte");
    QTest::addColumn<int>("adresse");
    QTest::addColumn<QString>("version"); // DCC-EX's firmware
    for (const QString& genre : genres) {
        QTest::newRow(qPrintable(genre + " KZR-300 from 1"))
            << genre << int(configuration::Carte::kzr300) << 1 << QString();
        QTest::newRow(qPrintable(genre + " KZR-300-8 up to 1023"))
            << genre << int(configuration::Carte::kzr300_8) << 1016 << QString();
    }
    // The power before the identity, and the main track's alone, before 4.2.
    for (const char* version : {"3.0.0", "4.1.0"})
        QTest::newRow(qPrintable(QStringLiteral("dcc-ex/tcp %1").arg(version)))
            << "dcc-ex/tcp" << int(configuration::Carte::kzr300_8) << 300 << QString::fromLatin1(version);
}

void TestEssaiCentrales::chaqueMoteur()
{
    QFETCH(QString, genre);
    QFETCH(int, carte);
    QFETCH(int, adresse);
    QFETCH(QString, version);
    const auto simulee = centrale(genre, true, version);
    const std::vector<essai::Moteur> moteurs =
        essai::moteursDeLaCarte(::carte(static_cast<configuration::Carte>(carte), adresse));
    const essai::Bilan bilan = essaie(*simulee, moteurs);
    QVERIFY2(bilan.fait, qPrintable(bilan.message));

    // What reached the rails, in order: each DCC motor's output to « Gauche », then « Droite »; on the
    // stations that are told to switch it off, each « on » followed by its « off » alone.
    const bool offSent = !genre.startsWith(QLatin1String("dcc-ex"));
    const auto& recues = simulee->accessoryCommands();
    std::size_t i = 0;
    for (const essai::Moteur& moteur : moteurs) {
        if (!moteur.dcc)
            continue;
        for (const bool droite : {false, true}) {
            QVERIFY2(i < recues.size(), qPrintable(QStringLiteral("M%1 missing").arg(moteur.numero)));
            QCOMPARE(recues[i].address, moteur.adresse);
            QCOMPARE(recues[i].droite, droite);
            QVERIFY(recues[i].activate);
            ++i;
            if (!offSent)
                continue;
            QVERIFY(i < recues.size());
            QCOMPARE(recues[i].address, moteur.adresse);
            QVERIFY(!recues[i].activate);
            // A tenth of a second after, with room for a loaded machine: never a coil left on.
            QVERIFY2(recues[i].at - recues[i - 1].at < 1000, qPrintable(QString::number(recues[i].at)));
            ++i;
            // The Z21's « off » goes twice, for a datagram lost on the way.
            if (genre.startsWith(QLatin1String("z21"))) {
                QVERIFY(i < recues.size() && recues[i].address == moteur.adresse && !recues[i].activate);
                ++i;
            }
        }
    }
    QCOMPARE(i, recues.size());
    // A Z21 is never given queued and unqueued commands together: all go unqueued.
    if (const auto* z21 = simulee->z21())
        QVERIFY(!z21->queuedTurnouts());
}

void TestEssaiCentrales::datagrammesPerdus_data()
{
    QTest::addColumn<int>("requetes"); // one datagram to the station lost in so many
    QTest::addColumn<int>("reponses"); // one answer lost in so many
    QTest::newRow("requests lost") << 3 << 0;
    QTest::newRow("answers lost") << 0 << 2;
}

// A Z21 over UDP: a lost « on » shows in the position asked back, and the turnout is switched again; a
// lost answer is asked again. Every motor still reaches its route, and no output is ever left on.
void TestEssaiCentrales::datagrammesPerdus()
{
    QFETCH(int, requetes);
    QFETCH(int, reponses);
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("z21");
    options.link = QStringLiteral("udp");
    options.linkFaults.loseEvery = requetes;
    options.z21.loseAnswerEvery = reponses;
    SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    const std::vector<essai::Moteur> moteurs = essai::moteursDeLaCarte(carte(configuration::Carte::kzr300_8, 300));
    const essai::Bilan bilan = essaie(simulee, moteurs);
    QVERIFY2(bilan.fait, qPrintable(bilan.message));
    const auto& recues = simulee.accessoryCommands();
    std::optional<int> allumee;
    std::vector<std::pair<int, bool>> positions; // each « on », in order, without the repeats
    for (const auto& commande : recues) {
        if (commande.activate) {
            QVERIFY2(!allumee, "two outputs on at once");
            allumee = commande.address;
            if (positions.empty() || positions.back() != std::pair{commande.address, commande.droite})
                positions.emplace_back(commande.address, commande.droite);
        } else {
            allumee.reset();
        }
    }
    QVERIFY(!allumee);
    std::vector<std::pair<int, bool>> attendues;
    for (const essai::Moteur& moteur : moteurs) {
        if (moteur.dcc) {
            attendues.emplace_back(moteur.adresse, false);
            attendues.emplace_back(moteur.adresse, true);
        }
    }
    QCOMPARE(positions, attendues);
}

void TestEssaiCentrales::voieHorsTension_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("version");
    for (const QString& genre : genres)
        QTest::newRow(qPrintable(genre)) << genre << QString();
    for (const char* version : {"3.0.0", "4.1.0"})
        QTest::newRow(qPrintable(QStringLiteral("dcc-ex/tcp %1").arg(version)))
            << "dcc-ex/tcp" << QString::fromLatin1(version);
}

void TestEssaiCentrales::voieHorsTension()
{
    QFETCH(QString, genre);
    QFETCH(QString, version);
    const auto simulee = centrale(genre, false, version);
    const essai::Bilan bilan = essaie(*simulee, essai::moteursDeLaCarte(carte(configuration::Carte::kzr300_8, 300)));
    QVERIFY(!bilan.fait);
    QVERIFY(bilan.alimentationCoupee);
    QVERIFY2(bilan.message.contains(QStringLiteral("aucune commande n’a été envoyée")), qPrintable(bilan.message));
    QVERIFY(simulee->accessoryCommands().empty());
    // The layout's power is the person's: still off.
    if (genre.startsWith(QLatin1String("dcc-ex")))
        QVERIFY(!simulee->mainTrackPowered());
    else if (genre.startsWith(QLatin1String("z21")))
        QVERIFY(!simulee->z21()->trackPowerOn());
    else
        QVERIFY(!simulee->xpressnet()->trackPowerOn());
}

QTEST_GUILESS_MAIN(TestEssaiCentrales)
#include "test_essai_centrales.moc"
