// KZRcalcul --write and --read as a script runs them, against simulated stations of each protocol:
// the exit status, the table on stdout, the progress and the cause on stderr, the file written.

#include "configuration/configuration.h"
#include "configuration/cvs.h"
#include "disque_plein.h"
#include "ligne.h"
#include "station/simulation/station.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using station::simulation::Fault;

// Registers Fault with the meta-type system, through which QTest::addColumn<Fault> and QFETCH
// carry the fault of a data row.
Q_DECLARE_METATYPE(station::simulation::Fault)

namespace {

// A KZR-300's eight CVs, and the card as it was before.
const std::map<int, int> voulues = {{1, 45}, {9, 1}, {35, 255}, {36, 15}, {37, 18}, {38, 0}, {39, 170}, {40, 5}};
// Differs from the wanted values on every CV but CV38, which is 0 in both, so a CV left unwritten
// shows when the card is compared. The address here is 3; the wanted one is 1 × 256 + 45 = 301.
const std::map<int, int> avant = {{1, 3}, {9, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 0}, {40, 0}};

// CV1 heads the table even though the run writes it last, so this list must not be taken for the
// order of writing.
const QStringList ordreDeLaFenetre = {"CV1", "CV9", "CV35", "CV36", "CV37", "CV38", "CV39", "CV40"};

// The CVs of the table printed, its header left out.
QStringList premiereColonne(const QString& tableau)
{
    QStringList cvs;
    // SkipEmptyParts drops the empty piece after the last newline, and mid(1) drops the header; an
    // empty table gives an empty list.
    for (const QString& ligne : tableau.split('\n', Qt::SkipEmptyParts).mid(1))
        cvs << ligne.section('\t', 0, 0);
    return cvs;
}

// The progress lines whose count is not that of their phase: « [lecture 3/8] », the total the same
// through a phase and its steps one after the other from 1. Empty when all is as it should be.
QStringList comptesIrreguliers(const QString& erreurs)
{
    // Captures the phase, the step and the total. The phase must be one word without spaces, and a
    // space must follow the bracket.
    static const QRegularExpression compte(QStringLiteral("^\\[(\\S+) (\\d+)/(\\d+)\\] "));
    QStringList fautes;
    QString phase;
    int etape = 0, etapes = 0;
    for (const QString& ligne : erreurs.split('\n')) {
        const QRegularExpressionMatch trouve = compte.match(ligne);
        if (!trouve.hasMatch()) {
            // A line that opens a bracket without fitting the pattern is a malformed count and is
            // reported; other lines are ordinary messages and are passed over.
            if (ligne.startsWith('['))
                fautes << ligne;
            continue;
        }
        const int n = trouve.captured(2).toInt();
        const int total = trouve.captured(3).toInt();
        // The first line of a phase sets the total that the rest must repeat, and the step goes
        // back to 0 so that this line must say 1.
        if (trouve.captured(1) != phase) {
            phase = trouve.captured(1);
            etapes = total;
            etape = 0;
        }
        // A CV's check shares the step of its write.
        const bool verification = ligne.contains(QStringLiteral("] Vérification de "));
        // After a write at 3/8, its check must say 3/8 again and the next write 4/8. Only lines
        // that are present are judged, so a phase cut short by a failure is not irregular, which
        // the failing rows of ecrit() rely on.
        if (total != etapes || n != (verification ? etape : etape + 1) || n > total)
            fautes << ligne;
        // Goes on from the count found, even a wrong one, so that one gap is reported once: after
        // 1/8, a 3/8 is a fault but the 4/8 that follows it is not.
        etape = n;
    }
    return fautes;
}

// Starts a simulated station of the given kind and loads its card with the values of avant. The
// caller must keep the pointer for as long as the program under test talks to the station. The
// protocol and link set in options are overwritten; the faults in it are kept.
std::unique_ptr<station::simulation::SimulatedStation> centrale(const QString& genre,
                                                                station::simulation::StationOptions options)
{
    // The kind is written protocol/link: "dcc-ex/tcp" gives the protocol "dcc-ex" and the link
    // "tcp".
    options.protocol = genre.section('/', 0, 0);
    options.link = genre.section('/', 1, 1);
    auto simulee = std::make_unique<station::simulation::SimulatedStation>(options);
    QString erreur;
    // qFatal ends the whole test program: QVERIFY cannot stand here, since it returns without a
    // value and this function must return one.
    if (!simulee->start(&erreur))
        qFatal("%s", qPrintable(erreur));
    for (const auto& [cv, valeur] : avant)
        simulee->card().setCv(cv, static_cast<std::uint8_t>(valeur));
    return simulee;
}

const QStringList toutesLesCentrales = {"dcc-ex/tcp", "dcc-ex/pty", "z21/udp", "xpressnet/tcp", "xpressnet/pty"};

} // namespace

// Runs the program through lance against a station simulated in the test, then compares three
// things: the exit status, the two output streams, and the state of the station's card or of the
// output file. The statuses expected are 0 for success, 1 for a run that failed, 2 for a command
// line or file refused, and 128 plus the number for a signal. Each _data method supplies the rows
// of the test it is named after, and init() gives each row a new folder and a new file to write
// from.
class TestLigneProgrammation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void ecrit_data();
    void ecrit();
    void lit_data();
    void lit();
    void usage_data();
    void usage();
    void sortieRefusee_data();
    void sortieRefusee();
    void signalDeFin_data();
    void signalDeFin();

private:
    // Replaced by init() for each row; the folder of the row before is deleted with its
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_fichier;
};

// QTest calls this before each data row, so no row sees the files of another. The file saved holds
// the configuration worked out from the CVs of voulues, which is why ecrit() can compare the card
// with that map.
void TestLigneProgrammation::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_fichier = m_dossier->filePath(QStringLiteral("carte.kzr"));
    configuration::enregistre(configuration::configurationLue(configuration::Carte::kzr300, voulues),
                              m_fichier.toStdString());
}

// The columns of ligneCv37 are the CV, its value before, the value written, the value read back
// and the state. A dash means there is no such value: a write that was refused has neither of the
// last two values, while one sent without an answer still shows what was sent.
void TestLigneProgrammation::ecrit_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<Fault>("panne");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("dit");
    QTest::addColumn<QString>("ligneCv37");
    for (const QString& genre : toutesLesCentrales)
        QTest::newRow(genre.toLatin1()) << genre << Fault::None << 0 << "Carte programmée : "
                                        << "CV37\t0\t18\t18\tvérifiée";
    QTest::newRow("no acknowledgement") << "dcc-ex/tcp" << Fault::NoAcknowledge << 1
                                        << "Échec sur CV37 : la carte n’a pas répondu"
                                        << "CV37\t0\t-\t-\téchec";
    QTest::newRow("short circuit") << "xpressnet/tcp" << Fault::ShortCircuit << 1 << "Échec sur CV37 : court-circuit"
                                   << "CV37\t0\t-\t-\téchec";
    QTest::newRow("busy") << "dcc-ex/pty" << Fault::Busy << 1 << "Échec sur CV37 : la centrale est occupée"
                          << "CV37\t0\t-\t-\téchec";
    // The 0.5 s in the message is the bound that ecrit() passes for this fault; the two must
    // change together.
    QTest::newRow("silence") << "z21/udp" << Fault::Silence << 1
                             << "Échec sur CV37 : la centrale n’a pas répondu en 0.5 s"
                             << "CV37\t0\t18\t-\tenvoyée, sans réponse";
    // 18 is 10010 in binary and 16 is 10000: the bit worth 2 stays at 0, so the write is accepted
    // and only the reading back finds the difference.
    QTest::newRow("a bit that will not change")
        << "dcc-ex/tcp" << Fault::StuckBit << 1 << "Échec sur CV37 : CV37 relue 16, attendue 18."
        << "CV37\t0\t18\t16\téchec";
}

// Writes the file of init() to a card and follows CV37, the one CV on which the fault is placed,
// through the messages and the table. A row with a fault must also show that the run stopped
// before the address.
void TestLigneProgrammation::ecrit()
{
    QFETCH(QString, genre);
    QFETCH(Fault, panne);
    QFETCH(int, statut);
    QFETCH(QString, dit);
    QFETCH(QString, ligneCv37);
    station::simulation::StationOptions options;
    options.fault = panne;
    options.faultCv = 37;
    // The card has eight CVs to read first, so a fault from the ninth on spares CV37's own first
    // reading. That is why the failing rows still expect 0 in its column for the value before.
    options.faultFrom = 9; // after the reads before writing
    const auto simulee = centrale(genre, options);

    // A short bound makes the silent station's row quick; the others keep the usual one, which a loaded
    // machine under the sanitizers never reaches.
    const QString borne = panne == Fault::Silence ? QStringLiteral("0.5") : QStringLiteral("20");
    const Sortie sortie =
        lance({"--write", m_fichier, "--station", simulee->url(), "--operation-timeout", borne}, m_dossier->path());

    QVERIFY2(sortie.statut == statut, qPrintable(QString::number(sortie.statut) + '\n' + sortie.erreurs));
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    // This reminder is expected in every row, whether the run succeeds or fails.
    QVERIFY2(sortie.erreurs.contains(QStringLiteral("la carte doit y être seule")), qPrintable(sortie.erreurs));
    QVERIFY2(sortie.sortie.startsWith(QStringLiteral("CV\tavant\técrite\trelue\tétat\n")), qPrintable(sortie.sortie));
    // The newline ties the state to the end of its line, so a longer state that merely begins with
    // the same word does not pass.
    QVERIFY2(sortie.sortie.contains(ligneCv37 + '\n'), qPrintable(sortie.sortie));
    // The table in the window's order, whatever the run's.
    QCOMPARE(premiereColonne(sortie.sortie), ordreDeLaFenetre);
    QCOMPARE(comptesIrreguliers(sortie.erreurs), QStringList());
    // Looks at the station's card itself, so a table that claims success without the writes having
    // taken effect would fail here.
    if (statut == 0) {
        for (const auto& [cv, valeur] : voulues)
            QCOMPARE(simulee->card().cv(cv), valeur);
    }
    // The address goes last: after a failure the card keeps its own.
    if (statut != 0) {
        QCOMPARE(simulee->card().cv(1), 3);
        QVERIFY(sortie.sortie.contains(QStringLiteral("CV1\t3\t-\t-\tnon écrite\n")));
    }
    // The program may have ended before the station has handled its last message, so this is
    // polled for up to a second and not read once.
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 1000);
}

// The base address is CV9 × 256 + CV1, and lit() chooses CV9 from cv1. A refused card gives status
// 1, since the station worked and the values read are what is wrong.
void TestLigneProgrammation::lit_data()
{
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("carte");
    QTest::addColumn<int>("cv1");
    QTest::addColumn<int>("cv36");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("dit");
    for (const QString& genre : toutesLesCentrales)
        QTest::newRow(genre.toLatin1()) << genre << "KZR-300" << 45 << 15 << 0 << "Configuration enregistrée";
    // 200 has bits above the low four, which the KZR-300 would refuse, so success here shows that
    // the value had no effect on an 8-motor card.
    QTest::newRow("8-motor card: CV36 is not read") << "dcc-ex/tcp"
                                                    << "KZR-300-8" << 45 << 200 << 0 << "Configuration enregistrée";
    QTest::newRow("the ECO, an 8-motor card") << "z21/udp"
                                              << "KZR-300-ECO" << 45 << 200 << 0 << "Configuration enregistrée";
    // lit() puts 3 in CV9 for this row: 3 × 256 + 250 = 1018, past the last address, 1012.
    QTest::newRow("address beyond the card's last")
        << "dcc-ex/tcp"
        << "KZR-300" << 250 << 15 << 1 << "l’adresse de base 1018 (CV9 × 256 + CV1) sort de 1 à 1012";
    QTest::newRow("address 0") << "z21/udp"
                               << "KZR-300" << 0 << 15 << 1 << "sort de 1 à 1012";
    // 15 fills the four bits that are allowed and 16 is the first one above them, so this row sits
    // just past the limit that the ordinary rows reach.
    QTest::newRow("bits beyond the motors") << "xpressnet/pty"
                                            << "KZR-300" << 45 << 16 << 1 << "CV36 = 16 a des bits au-delà de M12";
}

// Loads the card with known values, has the program read it into a new file, and opens that file
// again to check what was understood. Refused values must still appear in the table but leave no
// file.
void TestLigneProgrammation::lit()
{
    QFETCH(QString, genre);
    QFETCH(QString, carte);
    QFETCH(int, cv1);
    QFETCH(int, cv36);
    QFETCH(int, statut);
    QFETCH(QString, dit);
    const auto simulee = centrale(genre, {});
    for (const auto& [cv, valeur] : voulues)
        simulee->card().setCv(cv, static_cast<std::uint8_t>(valeur));
    simulee->card().setCv(1, static_cast<std::uint8_t>(cv1));
    // Completes the address for each cv1 of the rows: 0 gives address 0, 250 gives 1018, and 45
    // gives 301.
    simulee->card().setCv(9, cv1 == 0 ? 0 : (cv1 == 250 ? 3 : 1));
    simulee->card().setCv(36, static_cast<std::uint8_t>(cv36));
    const QString lue = m_dossier->filePath(QStringLiteral("lue.kzr"));

    const Sortie sortie =
        lance({"--read", "--station", simulee->url(), "--card", carte, "--output", lue}, m_dossier->path());

    QCOMPARE(sortie.statut, statut);
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    // Expected in the refused rows too: the table shows the values read, whatever the program then
    // makes of them.
    QVERIFY2(sortie.sortie.startsWith(QStringLiteral("CV\tlue\tétat\nCV1\t%1\tlue\n").arg(cv1)),
             qPrintable(sortie.sortie));
    QCOMPARE(sortie.sortie.contains(QStringLiteral("CV36")), carte == QLatin1String("KZR-300"));
    QCOMPARE(QFile::exists(lue), statut == 0);
    // A reading must never write to the card. The setCv calls above are the test's own preparation
    // and do not count as writes.
    QCOMPARE(simulee->card().writes(), 0);
    if (statut == 0) {
        const configuration::Configuration configuration = configuration::ouvre(lue.toStdString());
        // The file names the ECO as the 8-motor card it is.
        QCOMPARE(QString::fromStdString(configuration::nomCarte(configuration.carte)),
                 carte == QLatin1String("KZR-300") ? carte : QStringLiteral("KZR-300-8"));
        // 1 × 256 + 45, from CV9 and CV1.
        QCOMPARE(configuration.adresse_base, 301);
        // Motors are counted from 0, so at(1) is the second. The first is checked for the
        // opposite, so flags shifted by one motor or set on all of them would not pass.
        QVERIFY(configuration.moteurs.at(1).inversion);
        QVERIFY(configuration.moteurs.at(1).itineraire == configuration::Itineraire::gauche);
        QVERIFY(!configuration.moteurs.at(0).inversion);
    }
}

// "@fichier" and "@dossier" stand for paths not yet known: QTest calls this method before init()
// has made the folder of the row. usage() puts the real paths in. No station is started for these
// rows, so the refusal has to come without an answer from one.
void TestLigneProgrammation::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dit");
    QTest::addColumn<bool>("aide"); // a usage error, which points to --help; a refused file does not
    QTest::newRow("no station") << QStringList{"--write", "@fichier"} << "--station URL manque" << true;
    QTest::newRow("unknown card") << QStringList{"--read",   "--station", "dcc-ex://127.0.0.1:9", "--card", "KZR-301",
                                                 "--output", "o.kzr"}
                                  << "carte inconnue : « KZR-301 »" << true;
    QTest::newRow("no output") << QStringList{"--read", "--station", "dcc-ex://127.0.0.1:9", "--card", "KZR-300"}
                               << "--output FICHIER.kzr manque" << true;
    QTest::newRow("station alone") << QStringList{"--station", "dcc-ex:/dev/ttyACM0"}
                                   << "vont avec --write, --read ou --throw" << true;
    QTest::newRow("write and read") << QStringList{"--write", "@fichier", "--read", "--station", "z21://127.0.0.1"}
                                    << "--write et --read ne vont pas ensemble" << true;
    QTest::newRow("card with write") << QStringList{"--write",         "@fichier", "--station",
                                                    "z21://127.0.0.1", "--card",   "KZR-300"}
                                     << "--card et --output vont avec --read" << true;
    QTest::newRow("unknown protocol") << QStringList{"--write", "@fichier", "--station", "loconet:/dev/ttyUSB0"}
                                      << "protocole inconnu « loconet »" << true;
    QTest::newRow("a kind mistyped, the nearest one said")
        << QStringList{"--write", "@fichier", "--station", "dccex:/dev/ttyUSB0"}
        << "protocole inconnu « dccex » : voulez-vous dire « dcc-ex » ?" << true;
    QTest::newRow("Z21 on a serial port") << QStringList{"--write", "@fichier", "--station", "z21:/dev/ttyUSB0"}
                                          << "une centrale z21 se joint par le réseau" << true;
    QTest::newRow("file that does not exist")
        << QStringList{"--write", "absente.kzr", "--station", "dcc-ex://127.0.0.1:9"} << "absente.kzr" << false;
    // The reading's refusal, in the command line's words: there is no window here.
    QTest::newRow("a folder given as the file")
        << QStringList{"--write", "@dossier", "--station", "dcc-ex://127.0.0.1:9"}
        << "n’a pas été ouverte : c’est un dossier.\nRien n’a été écrit dans la carte.\n"
        << false;
    QTest::newRow("bound that is no number")
        << QStringList{"--write", "@fichier", "--station", "dcc-ex://127.0.0.1:9", "--operation-timeout", "vite"}
        << "--operation-timeout attend un nombre de secondes" << true;
}

// Gives the program a command line it must refuse, and checks the cause, where it is printed and
// that nothing was begun. Status 2 sets these refusals apart from the 1 of a run that failed.
void TestLigneProgrammation::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dit);
    QFETCH(bool, aide);
    arguments.replaceInStrings(QStringLiteral("@fichier"), m_fichier);
    arguments.replaceInStrings(QStringLiteral("@dossier"), m_dossier->path());
    const Sortie sortie = lance(arguments, m_dossier->path());
    QCOMPARE(sortie.statut, 2);
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    QVERIFY2(!sortie.erreurs.contains(QStringLiteral("fenêtre")), qPrintable(sortie.erreurs));
    // Compared both ways: a usage error must end with the pointer to --help, and a refused file
    // must not.
    QCOMPARE(sortie.erreurs.endsWith(QStringLiteral(" --help » en donne l’usage.\n")), aide);
    // The refusal belongs on stderr alone, so a script that reads the table from stdout gets
    // nothing to parse.
    QVERIFY(sortie.sortie.isEmpty());
    // Nothing was written anywhere.
    QVERIFY(!QFile::exists(m_dossier->filePath(QStringLiteral("o.kzr"))));
}

void TestLigneProgrammation::sortieRefusee_data()
{
    // Selects in sortieRefusee() what is put at the output path before the run: a pipe, a folder,
    // or an old file on a full disk.
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("dit");
    // Whether the refusal comes after the reading, in which case the table must be on stdout.
    QTest::addColumn<bool>("carteLue");

    // Refused before the card is read for nothing.
    QTest::newRow("a named pipe") << "tube"
                                  << "c’est un tube nommé, pas un fichier ordinaire. Aucun fichier n’a été "
                                     "modifié.\nLa carte n’a pas été lue.\n"
                                  << false;
    QTest::newRow("a folder") << "dossier"
                              << "c’est un dossier. Aucun fichier n’a été modifié.\nLa carte n’a pas été lue.\n"
                              << false;
    // The card is read, its table shown; the disk is full and says so only when the file goes to it.
    QTest::newRow("full disk, over an existing file") << "disque plein"
                                                      << "disque plein. Aucun fichier n’a été modifié.\n"
                                                      << true;
}

// --output that cannot take the configuration: exit status 2, the cause, the file there as it was, and
// never « Configuration enregistrée ».
void TestLigneProgrammation::sortieRefusee()
{
    QFETCH(QString, cas);
    QFETCH(QString, dit);
    QFETCH(bool, carteLue);

    QString dossier = m_dossier->path();
    if (cas == "disque plein") {
        // The full disk is prepared outside this program and its folder given by this variable;
        // without it the row is skipped, not failed.
        dossier = qEnvironmentVariable("KZR_DISQUE_PLEIN");
        if (dossier.isEmpty())
            QSKIP("no mount namespace for a full disk here (tests/disque_plein.sh)");
    }
    const QString lue = QDir(dossier).filePath(QStringLiteral("lue.kzr"));
    QString remplissage;
    if (cas == "tube") {
        // Nothing reads from this pipe, so a program that opened it for writing in the ordinary
        // way would wait there without end.
        QVERIFY(mkfifo(QFile::encodeName(lue).constData(), 0600) == 0);
    } else if (cas == "dossier") {
        QVERIFY(QDir(dossier).mkdir(QStringLiteral("lue.kzr")));
    } else {
        // The old file must be written before the disk is filled, as there would be no room for it
        // afterwards.
        QFile ancien(lue);
        QVERIFY(ancien.open(QIODevice::WriteOnly));
        QCOMPARE(ancien.write("ancien"), 6);
        ancien.close();
        remplissage = remplit(dossier);
    }
    // Hides the map of the same name for the rest of this method; centrale() still loads the card
    // from the map.
    struct stat avant;
    QCOMPARE(::stat(QFile::encodeName(lue).constData(), &avant), 0);
    const auto simulee = centrale(QStringLiteral("dcc-ex/tcp"), {});
    for (const auto& [cv, valeur] : voulues)
        simulee->card().setCv(cv, static_cast<std::uint8_t>(valeur));

    const Sortie sortie =
        lance({"--read", "--station", simulee->url(), "--card", "KZR-300", "--output", lue}, m_dossier->path());

    // Done before the checks: a QCOMPARE that fails returns at once and would leave the disk full
    // for later tests.
    if (!remplissage.isEmpty())
        QFile::remove(remplissage);
    QCOMPARE(sortie.statut, 2);
    QVERIFY2(sortie.erreurs.endsWith("La configuration n’a pas été enregistrée dans « " + lue + " » : " + dit),
             qPrintable(sortie.erreurs));
    QVERIFY2(!sortie.erreurs.contains(QStringLiteral("Configuration enregistrée")), qPrintable(sortie.erreurs));
    QCOMPARE(sortie.sortie.startsWith(QStringLiteral("CV\tlue\tétat\nCV1\t45\tlue\n")), carteLue);
    struct stat apres;
    QCOMPARE(::stat(QFile::encodeName(lue).constData(), &apres), 0);
    // The same inode shows that the entry was not replaced by a new file under the same name; the
    // mode, which includes the type, shows that a pipe is still a pipe and a folder still a
    // folder.
    QCOMPARE(apres.st_ino, avant.st_ino);
    QCOMPARE(apres.st_mode, avant.st_mode);
    // Only this case has contents to compare; opening the pipe to read it would wait for a writer.
    if (cas == "disque plein") {
        QFile ecrit(lue);
        QVERIFY(ecrit.open(QIODevice::ReadOnly));
        QCOMPARE(ecrit.readAll(), QByteArray("ancien"));
        ecrit.close();
        // The full disk's folder is not the temporary one of init(), so what the test put there
        // has to be removed by hand.
        QFile::remove(lue);
    }
    QCOMPARE(simulee->card().writes(), 0);
}

// Crosses three signals with four moments of a run, which makes twelve rows. In the reading rows
// nothing may have been written, neither to the card nor to a file; in the row that writes CV35
// the summary must list the CVs left over.
void TestLigneProgrammation::signalDeFin_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ecriture");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<Fault>("panne");
    QTest::addColumn<QString>("quand"); // the progress line after which the signal comes
    QTest::addColumn<QString>("dit");
    const std::pair<const char*, int> signaux[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& [nom, numero] : signaux) {
        const QByteArray n(nom);
        QTest::newRow(n + ", reading before writing")
            << numero << true << "dcc-ex/tcp" << Fault::None << "Lecture de CV37"
            << "Aucune CV n’a été écrite.";
        QTest::newRow(n + ", writing the function CVs")
            << numero << true << "xpressnet/pty" << Fault::None << "Écriture de CV35"
            << "CV non écrites : ";
        // The station never answers and the bound is an hour, so the signal has to interrupt the
        // wait itself and not merely be noticed at the next answer.
        QTest::newRow(n + ", a station that stays silent")
            << numero << true << "z21/udp" << Fault::Silence << "Lecture de CV35"
            << "Aucune CV n’a été écrite.";
        QTest::newRow(n + ", reading a card") << numero << false << "dcc-ex/pty" << Fault::None << "Lecture de CV36"
                                              << "Aucun fichier n’a été écrit.";
    }
}

// An end signal stops a run as « Annuler » does: the station leaves programming mode, the card keeps
// its address, and the program says what was and was not done before it ends with 128 + the signal.
void TestLigneProgrammation::signalDeFin()
{
    QFETCH(int, signal);
    QFETCH(bool, ecriture);
    QFETCH(QString, genre);
    QFETCH(Fault, panne);
    QFETCH(QString, quand);
    QFETCH(QString, dit);
    station::simulation::StationOptions options;
    options.fault = panne;
    options.linkFaults.answerDelay = 150; // a card that takes its time, so that the signal finds the run under way
    const auto simulee = centrale(genre, options);
    const QString lue = m_dossier->filePath(QStringLiteral("lue.kzr"));
    // Bounds far beyond the test's: only the signal can end the run in time.
    QStringList arguments = {"--station", simulee->url(), "--operation-timeout", "3600"};
    arguments +=
        ecriture ? QStringList{"--write", m_fichier} : QStringList{"--read", "--card", "KZR-300", "--output", lue};

    // lance sends the signal once the progress line appears; escape makes the text match
    // literally, not as a pattern.
    const Sortie sortie =
        lance(arguments, m_dossier->path(), signal, QRegularExpression(QRegularExpression::escape(quand)));

    // duree is the time in milliseconds from the signal to the end. A negative one must be caught
    // here, since it would pass the upper limit below.
    QVERIFY2(sortie.duree >= 0, qPrintable(sortie.erreurs));
    // By the usual numbering this is 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP, as a
    // shell reports a process ended by that signal.
    QVERIFY2(sortie.statut == 128 + signal, qPrintable(QString::number(sortie.statut) + '\n' + sortie.erreurs));
    QVERIFY2(sortie.erreurs.contains(QStringLiteral("Programmation annulée.")), qPrintable(sortie.erreurs));
    QVERIFY2(sortie.erreurs.contains(dit), qPrintable(sortie.erreurs));
    // The summary's table comes out whole.
    QVERIFY2(sortie.sortie.startsWith(ecriture ? QStringLiteral("CV\tavant\técrite\trelue\tétat\n")
                                               : QStringLiteral("CV\tlue\tétat\n")),
             qPrintable(sortie.sortie));
    // Well before any bound of the run's: the margin holds on a loaded machine under sanitizers.
    QVERIFY2(sortie.duree < 10000, qPrintable(QStringLiteral("ended %1 ms after the signal").arg(sortie.duree)));
    // Both halves of the address are checked: a new CV1 with an old CV9, or the reverse, would
    // leave the card at an address nobody chose.
    QCOMPARE(simulee->card().cv(1), 3);
    QCOMPARE(simulee->card().cv(9), 0);
    QVERIFY(!QFile::exists(lue));
    // Without a request for programming mode, having left it would prove nothing.
    QVERIFY(simulee->serviceModeRequests() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(simulee->programmingLeft(), 2000);
}

// Creates a QCoreApplication without a graphical interface, so these tests run with no display.
QTEST_GUILESS_MAIN(TestLigneProgrammation)
#include "test_ligne_programmation.moc"
