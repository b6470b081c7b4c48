// The command line: what is taken, what is refused, and what the program prints and returns.

#include "app/ligne_de_commande.h"
#include "configuration/roster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <utility>

namespace {

// A card of the layout's files: a KZR-300-8 from `adresse`, M1 with the turnout number given.
QString carte(const QString& nom, int adresse, const QString& aiguille)
{
    // Only M1 gets `aiguille`; the other seven motors get an empty number. Two cards with the same
    // `aiguille` therefore share one turnout number, reported as M1 of each, while the empty ones
    // raise no duplicate: the layout of A « 1 » and B « 2 » passes as having no clash.
    QStringList moteurs;
    for (int i = 0; i < 8; ++i)
        moteurs << QString(R"({"aiguille": "%1", "dcc": true, "inversion": false, "itineraire": "Droite"})")
                       .arg(i == 0 ? aiguille : QString());
    // The name goes in unescaped and is filled first, so it must hold no quote, no backslash and
    // no % marker that a later arg() would replace.
    return QString(R"({"nom": "%1", "emplacement": "", "carte": "KZR-300-8", "numero_carte": "1", )"
                   R"("adresse_base": %2, "moteurs": [%3], "cv": {}})")
        .arg(nom)
        .arg(adresse)
        .arg(moteurs.join(", "));
}

// Wraps the texts of the cards in the head of a layout file. The test class has a slot of the same
// name, so its methods must write ::reseau to reach this one.
QByteArray reseau(const QStringList& cartes)
{
    // The cards are joined with two characters, ", ", which surUneAdresse() counts in its running
    // size. UTF-8 matters for names such as « Dépôt ».
    return QString(R"({"format": "KZRcalcul-reseau", "version": 1, "nom": "Club", "numerotation": "RCN-213", )"
                   R"("cartes": [%1]})")
        .arg(cartes.join(", "))
        .toUtf8();
}

// The most cards a layout file may hold, all at address 1, every motor by lever with the turnout
// number « 1 »: each card clashes with every other one.
// How many cards it holds.
int cartesSurUneAdresse = 0;
// Besides returning the file, this sets cartesSurUneAdresse, from which the expected texts are
// worked out. The result is the same at each call, so the count taken while the rows are built
// also holds for the file written later.
QByteArray surUneAdresse()
{
    const QString moteurs = QStringList(8, R"({"aiguille":"1","dcc":false})").join(",");
    QStringList cartes;
    // More than the fixed fields really take, so the finished file stays under the limit. Sizes
    // are counted in characters, which equal bytes here because the text is pure ASCII.
    qsizetype taille = 300; // the layout's fields around its cards
    // The loop has no bound of its own: the size test ends it. Card c0 takes 329 characters and
    // counts for 331, so a little over 3000 cards fit.
    for (int i = 0;; ++i) {
        const QString carte = QString(R"({"nom":"c%1","emplacement":"","carte":"KZR-300-8","numero_carte":"1",)"
                                      R"("adresse_base":1,"moteurs":[%2]})")
                                  .arg(i)
                                  .arg(moteurs);
        taille += carte.size() + 2; // ", " between two cards
        // The test comes before the card is added, so the card that would cross 1 MiB is left out.
        if (taille > 1024 * 1024)
            break;
        cartes << carte;
    }
    cartesSurUneAdresse = static_cast<int>(cartes.size());
    return reseau(cartes);
}

// Whether the process has its handler for the signal in place (/proc/PID/status, SigCgt).
bool attrape(qint64 pid, int signal)
{
    // Linux only. A process that has already gone has no such file, and the answer is then false,
    // as for a handler not yet in place.
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Read in one go: files under /proc report a size of zero, so a loop that relies on atEnd()
    // could stop before the first line.
    for (const QByteArray& ligne : status.readAll().split('\n')) {
        if (ligne.startsWith("SigCgt:"))
            return (ligne.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// A .kzr file of the same card.
QByteArray kzr(int adresse)
{
    QString texte = carte("x", adresse, "");
    // Swaps the fields of a layout's card for the head of a .kzr file. The search text must match
    // what carte() writes for the name "x" to the last space; otherwise nothing is replaced and
    // the text stays a layout's card.
    texte.replace(R"("nom": "x", "emplacement": "", )", R"("format": "KZRcalcul", "version": 1, )");
    return texte.toUtf8();
}

} // namespace

// Qt Test runs each slot once per row of the _data slot with the same name. lue() and casse() call
// the parser inside the test; programme(), reseau() and signalDeFin() start the built program,
// since exit status, streams, files and signals can only be seen from outside.
class TestLigneDeCommande : public QObject
{
    Q_OBJECT

private slots:
    void lue_data();
    void lue();
    void programme_data();
    void programme();
    void reseau_data();
    void reseau();
    void signalDeFin_data();
    void signalDeFin();
    void casse_data();
    void casse();
};

// Rows for the parser alone: no file named here has to exist. Rows that expect an error also
// expect an empty `fichier`, so a refused command line must not hand over a file it had already
// read.
void TestLigneDeCommande::lue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("erreur");

    // The actions travel through the table as int, which Qt Test can store and print without the
    // enum being declared to its type system.
    const int fenetre = int(LigneDeCommande::Action::fenetre);
    const int aide = int(LigneDeCommande::Action::aide);
    const int version = int(LigneDeCommande::Action::version);
    const int erreur = int(LigneDeCommande::Action::erreur);
    QTest::newRow("nothing") << QStringList{} << fenetre << ""
                             << "";
    QTest::newRow("one file") << QStringList{"carte 7.kzr"} << fenetre << "carte 7.kzr"
                              << "";
    QTest::newRow("--help") << QStringList{"--help"} << aide << ""
                            << "";
    // Help wins over a file already read, and the file is dropped from the result.
    QTest::newRow("-h after a file") << QStringList{"a.kzr", "-h"} << aide << ""
                                     << "";
    QTest::newRow("--version") << QStringList{"--version"} << version << ""
                               << "";
    QTest::newRow("unknown option") << QStringList{"--ouvrir", "a.kzr"} << erreur << ""
                                    << "option inconnue : --ouvrir";
    QTest::newRow("second file") << QStringList{"a.kzr", "b.kzr"} << erreur << ""
                                 << "un seul fichier à la fois : « a.kzr » et « b.kzr »";
    QTest::newRow("a file named like an option, after --") << QStringList{"--", "-carte.kzr"} << fenetre << "-carte.kzr"
                                                           << "";
    // -style and -platform take the next word as their value, while -reverse takes none and
    // --stylesheet= carries its own. If « fusion » or « xcb » were taken for files, a.kzr would be
    // refused as a second one.
    QTest::newRow("Qt's own options, ignored")
        << QStringList{"-reverse", "-style", "fusion", "--stylesheet=x.qss", "-platform", "xcb", "a.kzr"} << fenetre
        << "a.kzr"
        << "";
    QTest::newRow("a Qt option's value is no file") << QStringList{"-qwindowtitle", "titre"} << fenetre << ""
                                                    << "";
    const int verifier = int(LigneDeCommande::Action::verifier);
    const int plan = int(LigneDeCommande::Action::plan);
    QTest::newRow("a layout to open") << QStringList{"club.kzrr"} << fenetre << "club.kzrr"
                                      << "";
    // With --check, `fichier` stays empty even though files are given, and several are allowed,
    // before or after the option.
    QTest::newRow("--check, files after it") << QStringList{"--check", "a.kzr", "b.kzr"} << verifier << ""
                                             << "";
    QTest::newRow("--check, a file before it") << QStringList{"a.kzr", "--check", "b.kzr"} << verifier << ""
                                               << "";
    QTest::newRow("--check alone") << QStringList{"--check"} << erreur << ""
                                   << "--check attend un réseau .kzrr ou des cartes .kzr";
    QTest::newRow("--check with --output") << QStringList{"--check", "a.kzrr", "--output", "x"} << erreur << ""
                                           << "--check ne prend que des fichiers : un réseau .kzrr ou des cartes .kzr";
    QTest::newRow("--plan") << QStringList{"--plan", "club.kzrr", "--output", "plan.pdf"} << plan << "club.kzrr"
                            << "";
    QTest::newRow("--plan without --output") << QStringList{"--plan", "club.kzrr"} << erreur << ""
                                             << "--output PLAN.pdf manque";
    QTest::newRow("--plan and --check") << QStringList{"--check", "a.kzrr", "--plan", "b.kzrr"} << erreur << ""
                                        << "--check ne va pas avec --write, --read ou --plan";
    const int jmriDecodeur = int(LigneDeCommande::Action::jmriDecodeur);
    const int jmriEntrees = int(LigneDeCommande::Action::jmriEntrees);
    const int jmriAiguilles = int(LigneDeCommande::Action::jmriAiguilles);
    QTest::newRow("--jmri-decoder") << QStringList{"--jmri-decoder", "--output", "KZR-310.xml"} << jmriDecodeur << ""
                                    << "";
    QTest::newRow("--jmri-roster of a card")
        << QStringList{"--jmri-roster", "a.kzr", "--output", "roster"} << jmriEntrees << "a.kzr"
        << "";
    QTest::newRow("--jmri-turnouts=") << QStringList{"--jmri-turnouts=club.kzrr", "--output=t.xml"} << jmriAiguilles
                                      << "club.kzrr"
                                      << "";
    // A value glued on with = and a separate word are refused by different messages: this row
    // covers the first, the next row the second.
    QTest::newRow("--jmri-decoder with a value") << QStringList{"--jmri-decoder=x", "--output", "d.xml"} << erreur << ""
                                                 << "--jmri-decoder ne prend pas de valeur";
    QTest::newRow("--jmri-decoder with a file")
        << QStringList{"--jmri-decoder", "a.kzr", "--output", "d.xml"} << erreur << ""
        << "argument de trop : « a.kzr »";
    QTest::newRow("--jmri-roster without --output") << QStringList{"--jmri-roster", "a.kzrr"} << erreur << ""
                                                    << "--output DOSSIER manque";
    // The word after --jmri-turnouts is another option, so it is not swallowed as the missing
    // value.
    QTest::newRow("--jmri-turnouts without its file")
        << QStringList{"--jmri-turnouts", "--output", "t.xml"} << erreur << ""
        << "--jmri-turnouts attend une valeur";
    QTest::newRow("--jmri-roster with a station")
        << QStringList{"--jmri-roster", "a.kzr", "--output", "r", "--station", "z21://x"} << erreur << ""
        << "--jmri-decoder, --jmri-roster et --jmri-turnouts ne prennent que --output";
    QTest::newRow("two JMRI files at once")
        << QStringList{"--jmri-roster", "a.kzrr", "--jmri-turnouts", "a.kzrr", "--output", "r"} << erreur << ""
        << "--jmri-decoder, --jmri-roster et --jmri-turnouts vont seuls, un à la fois, avec --output";
    // --output is missing here as well, but the clash between the two modes is what must be
    // reported.
    QTest::newRow("--jmri-decoder and --write") << QStringList{"--write", "a.kzr", "--jmri-decoder"} << erreur << ""
                                                << "--jmri-decoder, --jmri-roster et --jmri-turnouts vont seuls, un à "
                                                   "la fois, avec --output";
    QTest::newRow("--plan with a station")
        << QStringList{"--plan", "a.kzrr", "--output", "p.pdf", "--station", "z21://x"} << erreur << ""
        << "--plan ne prend que --output : --station, --card et les délais vont "
           "avec --write ou --read";
    // --plan has two refusals, depending on the kind of extra option: one for the station, card
    // and delays, another for --motor and --route. This row and the next hold the second.
    QTest::newRow("--plan with a motor") << QStringList{"--plan", "a.kzrr", "--output", "p.pdf", "--motor", "3"}
                                         << erreur << ""
                                         << "--plan ne prend que --output : --motor et --route vont avec --throw";
    QTest::newRow("--plan with a route") << QStringList{"--plan", "a.kzrr", "--output", "p.pdf", "--route", "Droite"}
                                         << erreur << ""
                                         << "--plan ne prend que --output : --motor et --route vont avec --throw";
}

void TestLigneDeCommande::lue()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, fichier);
    QFETCH(QString, erreur);

    // The parser takes the words without the program's name, in UTF-8; the row with an empty list
    // thus stands for a start with no argument.
    std::vector<std::string> mots;
    for (const QString& argument : arguments)
        mots.push_back(argument.toStdString());
    const LigneDeCommande ligne = lueLigneDeCommande(mots);
    QCOMPARE(int(ligne.action), action);
    QCOMPARE(QString::fromStdString(ligne.fichier), fichier);
    QCOMPARE(QString::fromStdString(ligne.erreur), erreur);
}

// Rows for answers given without opening a window: status 0 for help and version, 2 for a refused
// command line. The expected texts are beginnings, so the help needs only its first line here.
void TestLigneDeCommande::programme_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("sortie");
    QTest::addColumn<QString>("erreurs");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage : KZRcalcul [FICHIER.kzr]\n"
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "KZRcalcul 2.0\n"
                               << "";
    QTest::newRow("unknown option") << QStringList{"--imprimer"} << 2 << ""
                                    << "KZRcalcul : option inconnue : --imprimer\n";
    QTest::newRow("second file") << QStringList{"a.kzr", "b.kzr"} << 2 << ""
                                 << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b.kzr »\n";
    // A terminal would clear its screen, set its title or break the line: each control character is shown
    // escaped instead.
    QTest::newRow("control characters in a file name")
        << QStringList{"a.kzr", "b\x1b[2J\n.kzr"} << 2 << ""
        << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b\\x1b[2J\\n.kzr »\n";
    // ESC ] 0 ; up to BEL is the sequence that sets a terminal's title. Only the two control
    // characters change; the printable text between them stays as typed.
    QTest::newRow("control characters in an option") << QStringList{"--\x1b]0;titre\x07"} << 2 << ""
                                                     << "KZRcalcul : option inconnue : --\\x1b]0;titre\\x07\n";
    // U+009B is a one-character form of ESC [. In UTF-8 it is the two bytes C2 9B, and both must
    // come out escaped. It is added as a QChar because a lone \x9b byte in the literal would not
    // be valid UTF-8.
    QTest::newRow("a C1 control character, in UTF-8")
        << QStringList{"a.kzr", QString("b") + QChar(0x9b) + "2J.kzr"} << 2 << ""
        << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b\\xc2\\x9b2J.kzr »\n";
}

// The real program, with no display: these answers come before any window.
void TestLigneDeCommande::programme()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, statut);
    QFETCH(QString, sortie);
    QFETCH(QString, erreurs);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // No such Qt platform exists, so a program that set up its graphical side would abort at once
    // and fail the exit checks below.
    environment.insert("QT_QPA_PLATFORM", "nonexistent");
    process.setProcessEnvironment(environment);
    process.start(KZR_PROGRAMME, arguments);
    QVERIFY(process.waitForFinished(10000));
    // Checked before the exit code, which means something only when the process ended by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), statut);
    // Each text as it begins; nothing at all where none is expected.
    const QString ecrite = QString::fromUtf8(process.readAllStandardOutput());
    const QString recues = QString::fromUtf8(process.readAllStandardError());
    // An empty expectation needs its own case: every text starts with the empty string, so
    // startsWith() alone would let unexpected output through.
    QVERIFY2(sortie.isEmpty() ? ecrite.isEmpty() : ecrite.startsWith(sortie), qPrintable(ecrite));
    QVERIFY2(erreurs.isEmpty() ? recues.isEmpty() : recues.startsWith(erreurs), qPrintable(recues));
}

// Rows for the commands that read real files. Status 1 means at least one address clash, 2 a
// refusal, 0 the rest, even with a turnout number given twice. Standard output is expected whole,
// standard error by its beginning.
void TestLigneDeCommande::reseau_data()
{
    QTest::addColumn<QStringList>("arguments"); // @ stands for the test's folder
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("sortie");
    QTest::addColumn<QString>("erreurs");

    QTest::newRow("no clash") << QStringList{"--check", "@/propre.kzrr"} << 0 << ""
                              << "Réseau vérifié (2 cartes, 16 moteurs) : aucun conflit.\n";
    // Each card takes eight addresses from its base: 300 to 307 and 306 to 313 overlap on 306 and
    // 307, which make one clash, not two.
    QTest::newRow("a clash and a turnout given twice")
        << QStringList{"--check", "@/conflit.kzrr"} << 1
        << "Gare nord (300–307) et Dépôt (306–313) : adresses 306 à 307\n"
           "Attention : Aiguille « 12 » en double : Gare nord M1 et Dépôt M1\n"
        << "Réseau vérifié (2 cartes, 16 moteurs) : 1 conflit d’adresses, 1 numéro d’aiguille en double.\n";
    QTest::newRow("only a turnout given twice")
        << QStringList{"--check", "@/aiguilles.kzrr"} << 0 << "Attention : Aiguille « 5 » en double : A M1 et B M1\n"
        << "Réseau vérifié (2 cartes, 16 moteurs) : 0 conflit d’adresses, 1 numéro d’aiguille en double.\n";
    // Cards given as separate files are named after their files. a.kzr ends at 1 + 7 = 8, where
    // b.kzr begins, so the clash is on a single address and the message is in the singular.
    QTest::newRow("two .kzr cards") << QStringList{"--check", "@/a.kzr", "@/b.kzr"} << 1
                                    << "a.kzr (1–8) et b.kzr (8–15) : adresse 8\n"
                                    << "Réseau vérifié (2 cartes, 16 moteurs)";
    QTest::newRow("a refused layout") << QStringList{"--check", "@/refuse.kzrr"} << 2 << ""
                                      << "KZRcalcul : Le réseau « @/refuse.kzrr » n’a pas été ouvert : la carte "
                                         "« A » : le champ « adresse_base » vaut 2000";
    QTest::newRow("a missing card") << QStringList{"--check", "@/a.kzr", "@/absente.kzr"} << 2 << ""
                                    << "KZRcalcul : La configuration « @/absente.kzr » n’a pas été ouverte : ce "
                                       "fichier n’existe pas";
    QTest::newRow("a JMRI roster entry checked beside a .kzr")
        << QStringList{"--check", "@/a.xml", "@/b.kzr"} << 1 << "a.xml (1–8) et b.kzr (8–15) : adresse 8\n"
        << "Réseau vérifié (2 cartes, 16 moteurs)";
    QTest::newRow("the JMRI definition") << QStringList{"--jmri-decoder", "--output", "@/KZR-310.xml"} << 0 << ""
                                         << "Définition DecoderPro de la KZR-310 écrite dans « @/KZR-310.xml "
                                            "».\n";
    // One path per card goes to standard output, the summary to standard error. In the file names
    // the space becomes an underscore, while the accented letters stay.
    QTest::newRow("a layout's roster entries")
        << QStringList{"--jmri-roster", "@/conflit.kzrr", "--output", "@"} << 0 << "@/Gare_nord.xml\n@/Dépôt.xml\n"
        << "2 entrées du roster JMRI écrites dans « @ ».\n";
    QTest::newRow("a roster entry of a roster entry")
        << QStringList{"--jmri-roster", "@/a.xml", "--output", "@/r"} << 2 << ""
        << "KZRcalcul : Aucune entrée JMRI n’a été écrite "
           ": le dossier « @/r » n’existe pas.\n";
    QTest::newRow("the turnouts of a layout")
        << QStringList{"--jmri-turnouts", "@/propre.kzrr", "--output", "@/t.xml"} << 0 << ""
        << "Table des aiguilles PanelPro écrite dans « @/t.xml ».\n";
    // A shared address is refused here, not just reported. Motors follow on from the base address,
    // so 306 is M7 of the card at 300 (300 + 6) and M1 of the card at 306.
    QTest::newRow("the turnouts of a layout with a clash")
        << QStringList{"--jmri-turnouts", "@/conflit.kzrr", "--output", "@/t.xml"} << 2 << ""
        << "KZRcalcul : La table des aiguilles n’a pas été écrite : l’adresse 306 sert à « Gare nord "
           "» M7 et à « Dépôt » M1";
    QTest::newRow("the turnouts of a card")
        << QStringList{"--jmri-turnouts", "@/a.kzr", "--output", "@/t.xml"} << 2 << ""
        << "KZRcalcul : La table des aiguilles n’a pas été écrite : « "
           "@/a.kzr » n’est pas un réseau .kzrr";
    QString centPremiers;
    for (int paire = 0; paire < 100; ++paire)
        centPremiers += QString("P%1a (%2–%3) et P%1b (%2–%3)\u00a0: adresses %2 à %3\n")
                            .arg(paire)
                            .arg(1 + 8 * paire)
                            .arg(8 + 8 * paire);
    QTest::newRow("past a hundred clashes, the rest counted")
        << QStringList{"--check", "@/cent_vingt.kzrr"} << 1 << centPremiers + "… et 20 autres conflits.\n"
        << "Réseau vérifié (240 cartes, 1920 moteurs)\u00a0: 120 conflits d’adresses, 0 numéro d’aiguille en double.\n";
    // Called only to set cartesSurUneAdresse, which is still 0 at this point unless an earlier
    // call has set it; the file itself is written by reseau(). It must stay ahead of the row
    // below, which computes its texts at once.
    surUneAdresse();
    // At most ten cards and ten motors are named, and the rest counted, so the output stays short
    // however large the layout. The cards come in the order of their names as text, c10 before c2.
    // With n cards, n - 10 cards and 8n - 10 motors are left to count.
    QTest::newRow("the largest layout, all on one address")
        << QStringList{"--check", "@/sur_une_adresse.kzrr"} << 1
        << QString("c0 (1–8), c1 (1–8), c10 (1–8), c100 (1–8), c1000 (1–8), c1001 (1–8), c1002 (1–8), c1003 (1–8), "
                   "c1004 (1–8), c1005 (1–8) et %1 autres cartes\u00a0: adresses 1 à 8\n"
                   "Attention\u00a0: Aiguille «\u00a01\u00a0» en double\u00a0: c0 M1, c0 M2, c0 M3, c0 M4, c0 M5, "
                   "c0 M6, c0 M7, c0 M8, c1 M1, c1 M2 et %2 autres moteurs\n")
               .arg(cartesSurUneAdresse - 10)
               .arg(8 * cartesSurUneAdresse - 10)
        << QString(
               "Réseau vérifié (%1 cartes, %2 moteurs)\u00a0: 1 conflit d’adresses, 1 numéro d’aiguille en double.\n")
               .arg(cartesSurUneAdresse)
               .arg(8 * cartesSurUneAdresse);
    QTest::newRow("the plan of the largest layout")
        << QStringList{"--plan", "@/sur_une_adresse.kzrr", "--output", "@/plan.pdf"} << 0 << ""
        << "Plan du réseau (";
    // Where the plan went, and what it holds.
    QTest::newRow("the plan") << QStringList{"--plan", "@/conflit.kzrr", "--output", "@/plan.pdf"} << 0 << ""
                              << "Plan du réseau (2 cartes, 16 moteurs) enregistré en PDF dans @/plan.pdf.\n";
    QTest::newRow("the plan of a refused layout")
        << QStringList{"--plan", "@/refuse.kzrr", "--output", "@/plan.pdf"} << 2 << ""
        << "KZRcalcul : Le réseau « @/refuse.kzrr » n’a pas été ouvert";
    QTest::newRow("the plan into a folder that is not there")
        << QStringList{"--plan", "@/conflit.kzrr", "--output", "@/parti/plan.pdf"} << 2 << ""
        << "KZRcalcul : La version PDF du plan n’a pas été enregistrée dans « @/parti/plan.pdf » : le dossier "
           "« @/parti » n’existe pas. Aucun fichier n’a été modifié.\n";
}

// The real program, with no display at all: checking and planning need none.
void TestLigneDeCommande::reseau()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, statut);
    QFETCH(QString, sortie);
    QFETCH(QString, erreurs);

    // A new folder for each row, so a file found in it after the run can only come from the setup
    // below or from this run.
    QTemporaryDir dossier;
    // The file object goes out of scope with the call, which closes it: the contents are on disk
    // before the program starts.
    const auto ecrit = [&dossier](const QString& nom, const QByteArray& contenu) {
        QFile fichier(dossier.filePath(nom));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
    };
    ecrit("propre.kzrr", ::reseau({carte("A", 1, "1"), carte("B", 9, "2")}));
    ecrit("conflit.kzrr", ::reseau({carte("Gare nord", 300, "12"), carte("Dépôt", 306, "12")}));
    ecrit("aiguilles.kzrr", ::reseau({carte("A", 1, "5"), carte("B", 9, "5")}));
    ecrit("refuse.kzrr", ::reseau({carte("A", 2000, "")}));
    QStringList paires;
    // Both cards of a pair share the same base address and the pairs lie eight apart: pair 0 on 1
    // to 8, pair 119 on 953 to 960. That gives 120 separate clashes, and the empty turnout numbers
    // add no duplicate.
    for (int paire = 0; paire < 120; ++paire)
        paires << carte(QString("P%1a").arg(paire), 1 + 8 * paire, "")
               << carte(QString("P%1b").arg(paire), 1 + 8 * paire, "");
    ecrit("cent_vingt.kzrr", ::reseau(paires));
    ecrit("sur_une_adresse.kzrr", surUneAdresse());
    ecrit("a.kzr", kzr(1));
    ecrit("b.kzr", kzr(8));
    // The roster entry is made from the same card as a.kzr by the project's own functions, so rows
    // can use either file and expect the same addresses.
    ecrit("a.xml",
          QByteArray::fromStdString(configuration::entreeJmri(configuration::lue(kzr(1).toStdString(), "a.kzr"), "a")));
    // The folder's name is known only now. It goes into the expected texts as well as the
    // arguments, since the messages quote the paths as given.
    for (QString& argument : arguments)
        argument.replace("@", dossier.path());
    erreurs.replace("@", dossier.path());
    sortie.replace("@", dossier.path());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // An inherited platform such as offscreen would hide a need for a display; without it the
    // program must manage by itself.
    environment.remove("QT_QPA_PLATFORM");
    // Qt can warn on standard error when this variable is unset, which would spoil the comparison
    // of the messages. The temporary folder is private to the user, as Qt expects of a runtime
    // folder.
    environment.insert("XDG_RUNTIME_DIR", dossier.path());
    process.setProcessEnvironment(environment);
    process.start(KZR_PROGRAMME, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString ecrite = QString::fromUtf8(process.readAllStandardOutput());
    const QString recues = QString::fromUtf8(process.readAllStandardError());
    // The program's own messages are shown on failure, since a bare pair of numbers would not tell
    // which refusal occurred.
    QVERIFY2(process.exitCode() == statut, qPrintable(recues));
    QCOMPARE(ecrite, sortie);
    QVERIFY2(erreurs.isEmpty() ? recues.isEmpty() : recues.startsWith(erreurs), qPrintable(recues));
    // What was written for JMRI reads back as the cards it came from.
    if (arguments.first() == "--jmri-roster" && statut == 0)
        QCOMPARE(configuration::ouvre(dossier.filePath("Dépôt.xml").toStdString()).adresse_base, 306);
    if (arguments.first() == "--plan") {
        QFile plan(dossier.filePath("plan.pdf"));
        // The plan must exist exactly when the run succeeded: a refused layout or a missing target
        // folder leaves no plan.pdf behind.
        QCOMPARE(plan.exists(), statut == 0);
        if (statut == 0) {
            QVERIFY(plan.open(QIODevice::ReadOnly));
            QVERIFY(plan.read(5) == "%PDF-");
        }
    }
}

void TestLigneDeCommande::signalDeFin_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("auDemarrage"); // sent as the program starts, else while it works

    // The first pair fixes the element type and the others convert to it. Three signals with three
    // rows each make nine runs.
    for (const auto& [nom, signal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
        QTest::addRow("--check, %s as it starts", nom) << "--check" << signal << true;
        QTest::addRow("--plan, %s as it starts", nom) << "--plan" << signal << true;
        QTest::addRow("--plan, %s while it works", nom) << "--plan" << signal << false;
    }
}

// An end signal ends a run without a window within its bound, with 128 + the signal's number, the
// plan either not written or written whole, nothing left beside it. The layout is the largest the
// file limit lets through, so that the plan is still being worked out when the signal comes.
void TestLigneDeCommande::signalDeFin()
{
    QFETCH(QString, option);
    QFETCH(int, signal);
    QFETCH(bool, auDemarrage);

    QTemporaryDir dossier;
    // The output has a folder to itself, apart from the layout and the runtime folder, so that its
    // listing shows nothing but what the program left.
    QTemporaryDir sortie;
    {
        // The block closes the file, and so flushes it, before the program reads it.
        QFile fichier(dossier.filePath("club.kzrr"));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(surUneAdresse());
    }
    QStringList arguments{option, dossier.filePath("club.kzrr")};
    // --check refuses --output, and the run would then end with status 2 instead of being stopped
    // by the signal.
    if (option == "--plan")
        arguments << "--output" << sortie.filePath("plan.pdf");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.insert("XDG_RUNTIME_DIR", dossier.path());
    process.setProcessEnvironment(environment);
    // The test's own signals may be ignored (a shell without job control, nohup): not the program's.
    QStringList env{"--default-signal=TERM,INT,HUP"};
    // Signal masks and pending signals both survive exec. The signal the shell sends itself
    // therefore stays pending, and reaches the program once it unblocks that signal.
    if (auDemarrage) {
        // The signal sent before the program's first instant, blocked until then: the shell sends it to
        // itself, then becomes the program.
        env << "--block-signal=TERM,INT,HUP"
            << "sh"
            << "-c" << QString("kill -s %1 $$ && exec \"$0\" \"$@\"").arg(QString(sigabbrev_np(signal)));
        // After the script, sh takes the next word as $0 and the others as $@: $0 is the program's
        // path and "$@" its arguments, quoted so that spaces in paths survive. exec keeps the
        // process number, so QProcess follows the program itself and sees its exit status.
        process.start("env", env + QStringList{KZR_PROGRAMME} + arguments);
        QVERIFY(process.waitForStarted());
    } else {
        process.start("env", env + QStringList{KZR_PROGRAMME} + arguments);
        QVERIFY(process.waitForStarted());
        // Before the handler is in place, the signal's default action would kill the process and
        // the test would fail for the wrong reason. env also becomes the program through exec, so
        // the process number asked about is the right one.
        QTRY_VERIFY_WITH_TIMEOUT(attrape(process.processId(), signal), 30000);
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
    }
    // A bound far beyond a second, for a loaded machine under the sanitizers.
    QVERIFY2(process.waitForFinished(30000), "still running 30 s after the signal");
    // A process killed by the signal would count as CrashExit: the program must catch it and leave
    // by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // For instance 143 for SIGTERM (15), 130 for SIGINT (2) and 129 for SIGHUP (1).
    QCOMPARE(process.exitCode(), 128 + signal);
    const QStringList laisses = QDir(sortie.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QVERIFY2(laisses.isEmpty() || laisses == QStringList{"plan.pdf"}, qPrintable(laisses.join(", ")));
    if (!laisses.isEmpty()) {
        QFile plan(sortie.filePath("plan.pdf"));
        QVERIFY(plan.open(QIODevice::ReadOnly));
        // A PDF ends with this marker, so a file cut short fails here. trimmed() allows for a line
        // break after it.
        QVERIFY(plan.readAll().trimmed().endsWith("%%EOF"));
    }
    // With the signal pending from the start, a finished plan is not accepted either. Only a
    // signal sent during the work may find the plan already written.
    if (auDemarrage)
        QVERIFY(laisses.isEmpty());
}

// The card's name and the route whatever their case, as a person types them.
void TestLigneDeCommande::casse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("carte");
    QTest::addColumn<bool>("droite");
    QTest::addColumn<QString>("erreur");
    // Both lists end with the option under test, so each row just appends its value. The other
    // words make the command line complete, leaving that value as the only possible cause of an
    // error.
    const QStringList essai{"--throw", "a.kzr", "--station", "z21://x", "--motor", "1", "--route"};
    const QStringList lecture{"--read", "--station", "z21://x", "--output", "o.kzr", "--card"};
    QTest::newRow("route in lower case") << essai + QStringList{"gauche"} << "" << false << "";
    QTest::newRow("route in capitals") << essai + QStringList{"DROITE"} << "" << true << "";
    QTest::newRow("route unknown") << essai + QStringList{"gauchee"} << "" << false
                                   << "itinéraire « gauchee » inconnu (Droite ou Gauche)";
    // The name comes back in its official spelling, not as typed, so later code can compare it
    // exactly.
    QTest::newRow("card in lower case") << lecture + QStringList{"kzr-300-eco"} << "KZR-300-ECO" << false << "";
    QTest::newRow("card unknown, shown as typed") << lecture + QStringList{"kzr-301"} << "" << false
                                                  << "carte inconnue : « kzr-301 » (KZR-300, KZR-300-8 ou KZR-300-ECO)";
}

void TestLigneDeCommande::casse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, carte);
    QFETCH(bool, droite);
    QFETCH(QString, erreur);
    std::vector<std::string> mots;
    for (const QString& argument : arguments)
        mots.push_back(argument.toStdString());
    const LigneDeCommande ligne = lueLigneDeCommande(mots);
    QCOMPARE(QString::fromStdString(ligne.erreur), erreur);
    // After an error the other fields are not compared, so the values in those rows are only
    // fillers.
    if (erreur.isEmpty()) {
        QCOMPARE(QString::fromStdString(ligne.carte), carte);
        // `droite` has a meaning only when a motor is tried; the rows that read a card leave it
        // unchecked.
        if (ligne.action == LigneDeCommande::Action::essayer)
            QCOMPARE(ligne.droite, droite);
    }
}

QTEST_GUILESS_MAIN(TestLigneDeCommande)
#include "test_ligne_de_commande.moc"
