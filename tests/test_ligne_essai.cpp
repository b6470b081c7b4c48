// KZRcalcul --throw as a script runs it: the exit status and what it says, for a motor the card does
// not have, a motor worked by lever, a route that does not exist, a refused file, and a station that
// cannot be reached or does not take the command.

#include "configuration/configuration.h"
#include "ligne.h"
#include "station/simulation/station.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A KZR-300-8 from address 300, M3 worked by lever, turnout 12a on M1.
configuration::Configuration carte()
{
    configuration::Configuration c;
    c.carte = configuration::Carte::kzr300_8;
    c.adresse_base = 300;
    c.moteurs.resize(8);
    c.moteurs[0].aiguille = "12a";
    c.moteurs[2].dcc = false;
    return c;
}

} // namespace

class TestLigneEssai : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void usage_data();
    void usage();
    void centraleInjoignable();
    void commandesPrises_data();
    void commandesPrises();
    void signalDeFin();

private:
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_fichier;
};

void TestLigneEssai::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_fichier = m_dossier->filePath(QStringLiteral("carte.kzr"));
    configuration::enregistre(carte(), m_fichier.toStdString());
}

void TestLigneEssai::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dit");
    const QString station = QStringLiteral("dcc-ex://127.0.0.1:9");
    QTest::newRow("motor worked by lever")
        << QStringList{"--throw", "@fichier", "--motor", "3", "--route", "Droite", "--station", station}
        << "M3 est commandé par levier";
    QTest::newRow("motor the card does not have")
        << QStringList{"--throw", "@fichier", "--motor", "13", "--route", "Gauche", "--station", station}
        << "la carte n’a pas de moteur 13";
    QTest::newRow("unknown route") << QStringList{"--throw", "@fichier", "--motor",   "1",
                                                  "--route", "Nord",     "--station", station}
                                   << "itinéraire « Nord » inconnu";
    QTest::newRow("no route") << QStringList{"--throw", "@fichier", "--motor", "1", "--station", station}
                              << "--route Droite ou --route Gauche manque";
    QTest::newRow("route with all") << QStringList{"--throw", "@fichier", "--motor",   "all",
                                                   "--route", "Droite",   "--station", station}
                                    << "--route n’y va pas";
    QTest::newRow("motor that is no number")
        << QStringList{"--throw", "@fichier", "--motor", "M1", "--route", "Droite", "--station", station}
        << "--motor attend le numéro d’un moteur";
    QTest::newRow("no motor") << QStringList{"--throw", "@fichier", "--station", station} << "--motor N";
    QTest::newRow("with write") << QStringList{"--throw", "@fichier", "--write", "@fichier", "--station", station}
                                << "--throw ne va ni avec --write ni avec --read";
    QTest::newRow("motor with write") << QStringList{"--write", "@fichier", "--motor", "1", "--station", station}
                                      << "--motor et --route vont avec --throw";
    QTest::newRow("file that does not exist")
        << QStringList{"--throw", "absente.kzr", "--motor", "1", "--route", "Droite", "--station", station}
        << "absente.kzr";
    QTest::newRow("no station") << QStringList{"--throw", "@fichier", "--motor", "1", "--route", "Droite"}
                                << "--station URL manque";
    QTest::newRow("power on with write") << QStringList{"--write", "@fichier", "--power-on", "--station", station}
                                         << "--power-on va avec --throw";
    QTest::newRow("power on twice") << QStringList{"--throw",    "@fichier",   "--motor",   "all",
                                                   "--power-on", "--power-on", "--station", station}
                                    << "--power-on donné deux fois";
}

// Exit status 2, the refusal said, and nothing sent.
void TestLigneEssai::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dit);
    arguments.replaceInStrings(QStringLiteral("@fichier"), m_fichier);
    const Sortie sortie = lance(arguments, m_dossier->path());
    QCOMPARE(sortie.statut, 2);
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    QVERIFY(sortie.sortie.isEmpty());
    // Every refusal but that of the file points to the usage.
    const bool fichier = QTest::currentDataTag() == QLatin1String("file that does not exist");
    QVERIFY2(sortie.erreurs.endsWith(QStringLiteral(" --help » en donne l’usage.\n")) != fichier,
             qPrintable(sortie.erreurs));
}

void TestLigneEssai::centraleInjoignable()
{
    // Nothing listens on the port: the station failed, exit status 1, and no command went out.
    QTcpServer ferme;
    QVERIFY(ferme.listen(QHostAddress::LocalHost));
    const quint16 port = ferme.serverPort();
    ferme.close();
    const Sortie sortie =
        lance({"--throw", m_fichier, "--motor", "all", "--station", QStringLiteral("dcc-ex://127.0.0.1:%1").arg(port)},
              m_dossier->path());
    QCOMPARE(sortie.statut, 1);
    QVERIFY2(sortie.erreurs.contains(QStringLiteral("Aucune commande n’a été envoyée : impossible de joindre")),
             qPrintable(sortie.erreurs));
    // The motors tried and the number to type on a DCC-EX station's own numbering, M3 left out.
    QVERIFY2(sortie.sortie.startsWith(QStringLiteral("moteur\taiguille\tadresse\tà taper (numérotation RCN-213)\n"
                                                     "M1\t12a\t300\t300\nM2\t\t301\t301\nM4\t\t303\t303\n")),
             qPrintable(sortie.sortie));
}

void TestLigneEssai::commandesPrises_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<bool>("alimentee");
    QTest::addColumn<QStringList>("moteur");
    QTest::addColumn<int>("statut");
    QTest::addColumn<int>("commandes");
    QTest::addColumn<QString>("dit");
    const QStringList m2 = {"--motor", "2", "--route", "Gauche"};
    const QStringList tous = {"--motor", "all"};
    QTest::newRow("one motor, DCC-EX") << "dcc-ex/tcp" << true << m2 << 0 << 1 << "prise par la centrale";
    // On, then off twice: a datagram may be lost.
    QTest::newRow("one motor, Z21") << "z21/udp" << true << m2 << 0 << 3 << "prise par la centrale";
    QTest::newRow("power off, Z21") << "z21/udp" << false << m2 << 1 << 0 << "coupée";
    QTest::newRow("one motor, XpressNet") << "xpressnet/tcp" << true << m2 << 0 << 2 << "prise par la centrale";
    // At a pace a person follows, 1.5 s between commands: a card with two DCC motors keeps it short.
    QTest::newRow("all, DCC-EX") << "dcc-ex/tcp" << true << tous << 0 << 4 << "2 moteurs essayés";
    QTest::newRow("power off, DCC-EX") << "dcc-ex/tcp" << false << m2 << 1 << 0 << "coupée";
    QTest::newRow("power off, XpressNet") << "xpressnet/tcp" << false << tous << 1 << 0 << "Avec --power-on";
    // Switched on as asked, then thrown; the track is left on.
    const QStringList m2SousTension = m2 + QStringList{"--power-on"};
    const QString laisseeSousTension = QStringLiteral("La voie a été mise sous tension à votre demande");
    QTest::newRow("power on, DCC-EX") << "dcc-ex/tcp" << false << m2SousTension << 0 << 1 << laisseeSousTension;
    QTest::newRow("power on, Z21") << "z21/udp" << false << m2SousTension << 0 << 3 << laisseeSousTension;
    QTest::newRow("power on, XpressNet") << "xpressnet/tcp" << false << m2SousTension << 0 << 2 << laisseeSousTension;
}

// Exit status 0 when the station took every command, 1 when its track power is off: nothing sent then.
void TestLigneEssai::commandesPrises()
{
    QFETCH(QString, genre);
    QFETCH(bool, alimentee);
    QFETCH(QStringList, moteur);
    QFETCH(int, statut);
    QFETCH(int, commandes);
    QFETCH(QString, dit);
    station::simulation::StationOptions options;
    options.protocol = genre.section('/', 0, 0);
    options.link = genre.section('/', 1, 1);
    options.dccex.powerOn = alimentee;
    options.xpressnet.trackPowerOn = alimentee;
    options.z21.trackPowerOn = alimentee;
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    configuration::Configuration deux = carte();
    for (std::size_t i = 2; i < deux.moteurs.size(); ++i)
        deux.moteurs[i].dcc = false;
    configuration::enregistre(deux, m_fichier.toStdString());
    const Sortie sortie =
        lance(QStringList{"--throw", m_fichier, "--station", simulee.url()} + moteur, m_dossier->path());
    QCOMPARE(sortie.statut, statut);
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    QCOMPARE(static_cast<int>(simulee.accessoryCommands().size()), commandes);
    if (moteur.contains(QLatin1String("--power-on")) && simulee.xpressnet())
        QVERIFY(simulee.xpressnet()->trackPowerOn());
    if (moteur.contains(QLatin1String("--power-on")) && simulee.z21())
        QVERIFY(simulee.z21()->trackPowerOn());
    if (commandes > 0) {
        QCOMPARE(simulee.accessoryCommands().front().address, moteur.at(1) == QLatin1String("2") ? 301 : 300);
        QCOMPARE(simulee.accessoryCommands().front().droite, false);
    }
    // The number to type on the station's own handsets: 4 higher on a Z21, for the same packet.
    if (moteur.at(1) == QLatin1String("2"))
        QVERIFY2(sortie.sortie.contains(genre.startsWith(QLatin1String("z21")) ? QStringLiteral("M2\t\t301\t305\n")
                                                                               : QStringLiteral("M2\t\t301\t301\n")),
                 qPrintable(sortie.sortie));
}

// An end signal stops « --motor all » as « Arrêter » does: the motor moving comes back to « Droite »,
// no other gets a command, and the program ends with 128 + the signal.
void TestLigneEssai::signalDeFin()
{
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    station::simulation::SimulatedStation simulee(options);
    QString erreur;
    QVERIFY2(simulee.start(&erreur), qPrintable(erreur));
    const Sortie sortie =
        lance({"--throw", m_fichier, "--motor", "all", "--station", simulee.url()}, m_dossier->path(), SIGINT,
              QRegularExpression(
                  QRegularExpression::escape(QStringLiteral("M1 (aiguille 12a, adresse 300) sur « Gauche »"))));
    QVERIFY2(sortie.statut == 128 + SIGINT, qPrintable(QString::number(sortie.statut) + '\n' + sortie.erreurs));
    QVERIFY2(sortie.erreurs.contains(QStringLiteral("Essai arrêté : 1 moteur essayé sur 7")),
             qPrintable(sortie.erreurs));
    const auto& recues = simulee.accessoryCommands();
    QCOMPARE(recues.size(), std::size_t{4});
    for (const auto& commande : recues)
        QCOMPARE(commande.address, 300);
    QVERIFY(recues.back().droite);
    QVERIFY(!recues.back().activate);
}

QTEST_GUILESS_MAIN(TestLigneEssai)
#include "test_ligne_essai.moc"
