// kzr-station-simulee as a person types it: its help in French, each refusal in French pointing to
// --help, and a stuck bit that strikes the bit it is told.

#include "configuration/configuration.h"
#include "configuration/cvs.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The status stays at -1 unless the program exits by itself, so a crash or a timeout cannot pass
// for one of the statuses 0, 1 or 2 that the tests expect.
struct Sortie
{
    int statut = -1;
    QString sortie;
    QString erreurs;
};

// Runs a program to its end and collects its status and both outputs. It blocks for up to 30 s;
// past that the program is killed, and what it had written so far is still returned for the
// failure report.
Sortie lance(const QString& programme, const QStringList& arguments)
{
    QProcess processus;
    processus.start(programme, arguments);
    Sortie sortie;
    if (!processus.waitForFinished(30000)) {
        processus.kill();
        // Waits again after the kill, so that the process is gone before its outputs are read and
        // the QProcess is destroyed.
        processus.waitForFinished();
    } else if (processus.exitStatus() == QProcess::NormalExit) {
        sortie.statut = processus.exitCode();
    }
    // Read with plain spaces: the program writes the non-breaking ones of French typography.
    const auto lisible = [](const QByteArray& octets) {
        // Expected texts in the tests must therefore be typed with ordinary spaces, even before a
        // colon or inside « ».
        return QString::fromUtf8(octets).replace(QChar(0x00a0), ' ').replace(QChar(0x202f), ' ');
    };
    sortie.sortie = lisible(processus.readAllStandardOutput());
    sortie.erreurs = lisible(processus.readAllStandardError());
    return sortie;
}

// The simulated station started for one case: its address read from its first line; stopped when
// the case ends.
class Centrale
{
public:
    // Blocks until the station writes something, which also means that it is running before a test
    // uses it. If nothing comes within 30 s, url stays empty, so a test has to check it first.
    explicit Centrale(const QStringList& arguments)
    {
        m_processus.start(QStringLiteral(KZR_STATION_SIMULEE), arguments);
        if (m_processus.waitForReadyRead(30000))
            url = QString::fromUtf8(m_processus.readLine()).trimmed();
    }
    ~Centrale()
    {
        // Asks the station to stop, and kills it only if it has not ended after 30 s. The last
        // wait covers the kill, and returns at once when the process has already ended.
        m_processus.terminate();
        if (!m_processus.waitForFinished(30000))
            m_processus.kill();
        m_processus.waitForFinished();
    }
    Centrale(const Centrale&) = delete;
    Centrale& operator=(const Centrale&) = delete;

    QString url;

private:
    QProcess m_processus;
};

// The final newline matters: refus() compares this with the end of the error output, so the
// pointer to the help has to be its last line.
const QString versLAide = QStringLiteral("« kzr-station-simulee --help » en donne l’usage.\n");

} // namespace

class TestStationSimulee : public QObject
{
    Q_OBJECT
private slots:
    void aide();
    void refus_data();
    void refus();
    void bitColle_data();
    void bitColle();
};

void TestStationSimulee::aide()
{
    const Sortie sortie = lance(QStringLiteral(KZR_STATION_SIMULEE), {QStringLiteral("--help")});
    QCOMPARE(sortie.statut, 0);
    QVERIFY2(sortie.sortie.startsWith(QStringLiteral("Usage : kzr-station-simulee [OPTIONS]\n")),
             qPrintable(sortie.sortie));
    // "Usage:" and "Options:" have no space before the colon, so they match English headings
    // without matching the French "Usage :" and "Options :".
    for (const char* anglais : {"Usage:", "Options:", "Displays", "help-all", "commandline"})
        QVERIFY2(!sortie.sortie.contains(QLatin1String(anglais)), anglais);
    QVERIFY(sortie.sortie.contains(QStringLiteral("Options :\n")));
    // Each fault said with what it does, the stuck bit with its parameter.
    for (const char* texte : {"pas-d-acquittement, la carte ne répond pas", "court-circuit sur la voie",
                              "occupee, la centrale sert autre chose", "silence, la centrale ne répond jamais",
                              "bit-colle, une écriture est acquittée", "--bit-colle <bit>", "--cv-en-panne <cv>"}) {
        const QString attendu = QString::fromUtf8(texte);
        // The help is wrapped to 80 columns, so an expected phrase may be cut by a line break and
        // indentation. Each run of white space becomes one space, in a copy, since replace()
        // changes the string it is called on.
        QVERIFY2(QString(sortie.sortie)
                     .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
                     .contains(attendu),
                 texte);
    }
    // The size counts UTF-16 units, not UTF-8 bytes, so an accented letter counts as one column.
    for (const QString& ligne : sortie.sortie.split('\n'))
        QVERIFY2(ligne.size() <= 80, qPrintable(ligne));
    QCOMPARE(sortie.erreurs, QString());
}

// Each message is only the beginning of what follows the program's name, so a refusal may say more
// after it.
void TestStationSimulee::refus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bof"} << "option inconnue : --bof";
    QTest::newRow("option without its value") << QStringList{"--panne"} << "--panne attend une valeur (<panne>)";
    QTest::newRow("stray argument") << QStringList{"dcc-ex"} << "argument inattendu : « dcc-ex »";
    QTest::newRow("unknown fault") << QStringList{"--panne", "bof"} << "panne inconnue : « bof »";
    QTest::newRow("unknown kind") << QStringList{"--protocole", "dccex"} << "protocole inconnu : « dccex »";
    // 8 is the first value past the range, the bits of a byte being numbered 0 to 7.
    QTest::newRow("bit out of a byte") << QStringList{"--panne", "bit-colle", "--bit-colle", "8"}
                                       << "--bit-colle attend un numéro de bit de 0 à 7";
    QTest::newRow("unreadable port") << QStringList{"--port", "x"} << "--port attend un numéro de port";
}

void TestStationSimulee::refus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Sortie sortie = lance(QStringLiteral(KZR_STATION_SIMULEE), arguments);
    // A refused command line exits with 2, and leaves standard output empty.
    QCOMPARE(sortie.statut, 2);
    QVERIFY2(sortie.erreurs.startsWith(QStringLiteral("kzr-station-simulee : ") + message), qPrintable(sortie.erreurs));
    QVERIFY2(sortie.erreurs.endsWith(versLAide), qPrintable(sortie.erreurs));
    QCOMPARE(sortie.sortie, QString());
}

// A KZR-300 whose CV37 is 18 (bits 1 and 4) written to a card with a stuck bit of CV37 that reads 0:
// the bit told sticks, and the write fails only when that bit has to change.
void TestStationSimulee::bitColle_data()
{
    QTest::addColumn<QString>("bit");
    QTest::addColumn<int>("statut");
    // 18 is 16 + 2. With bit 4 held at 0 the card would hold 2, which differs from 18, so the
    // write fails. Bit 3 is worth 8 and is already 0 in 18, so holding it there changes nothing.
    QTest::newRow("bit 4 (16) stuck at 0: CV37 fails") << "4" << 1;
    QTest::newRow("bit 3 (8) stuck at 0, as it must be: written") << "3" << 0;
}

void TestStationSimulee::bitColle()
{
    QFETCH(QString, bit);
    QFETCH(int, statut);
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    const std::map<int, int> cvs = {{1, 45}, {9, 1}, {35, 255}, {36, 15}, {37, 18}, {38, 0}, {39, 170}, {40, 5}};
    const QString carte = dossier.filePath(QStringLiteral("carte.kzr"));
    configuration::enregistre(configuration::configurationLue(configuration::Carte::kzr300, cvs), carte.toStdString());
    // The station has to be up before the program is launched, since its address is passed to
    // --station.
    const Centrale centrale({"--panne", "bit-colle", "--cv-en-panne", "37", "--bit-colle", bit});
    QVERIFY(!centrale.url.isEmpty());
    const Sortie sortie = lance(QStringLiteral(KZR_PROGRAMME),
                                {QStringLiteral("--write"), carte, QStringLiteral("--station"), centrale.url});
    QCOMPARE(sortie.statut, statut);
    // Naming CV37 shows that the failure comes from the faulty CV and not, for instance, from the
    // connection.
    if (statut != 0)
        QVERIFY2(sortie.erreurs.contains(QStringLiteral("CV37")), qPrintable(sortie.erreurs));
}

QTEST_GUILESS_MAIN(TestStationSimulee)
#include "test_station_simulee.moc"
