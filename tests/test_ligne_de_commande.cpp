// The command line: what is taken, what is refused, and what the program prints and returns.

#include "app/ligne_de_commande.h"

#include <QProcess>
#include <QTest>

class TestLigneDeCommande : public QObject
{
    Q_OBJECT

private slots:
    void lue_data();
    void lue();
    void programme_data();
    void programme();
};

void TestLigneDeCommande::lue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("erreur");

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
    QTest::newRow("-h after a file") << QStringList{"a.kzr", "-h"} << aide << ""
                                     << "";
    QTest::newRow("--version") << QStringList{"--version"} << version << ""
                               << "";
    QTest::newRow("unknown option") << QStringList{"--ouvrir", "a.kzr"} << erreur << ""
                                    << "option inconnue : --ouvrir";
    QTest::newRow("second file") << QStringList{"a.kzr", "b.kzr"} << erreur << ""
                                 << "un seul fichier à la fois : « a.kzr » et « b.kzr »";
    QTest::newRow("a file named like an option, after --") << QStringList{"--", "-carte.kzr"} << fenetre << "-carte.kzr"
                                                           << "";
    QTest::newRow("Qt's own options, ignored")
        << QStringList{"-reverse", "-style", "fusion", "--stylesheet=x.qss", "-platform", "xcb", "a.kzr"} << fenetre
        << "a.kzr"
        << "";
    QTest::newRow("a Qt option's value is no file") << QStringList{"-qwindowtitle", "titre"} << fenetre << ""
                                                    << "";
}

void TestLigneDeCommande::lue()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, fichier);
    QFETCH(QString, erreur);

    std::vector<std::string> mots;
    for (const QString& argument : arguments)
        mots.push_back(argument.toStdString());
    const LigneDeCommande ligne = lueLigneDeCommande(mots);
    QCOMPARE(int(ligne.action), action);
    QCOMPARE(QString::fromStdString(ligne.fichier), fichier);
    QCOMPARE(QString::fromStdString(ligne.erreur), erreur);
}

void TestLigneDeCommande::programme_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("sortie");
    QTest::addColumn<QString>("erreurs");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage : KZRcalcul [FICHIER.kzr]\n"
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "KZRcalcul 2.0\n"
                               << "";
    QTest::newRow("unknown option") << QStringList{"--imprimer"} << 2 << ""
                                    << "KZRcalcul : option inconnue : --imprimer\n";
    QTest::newRow("second file") << QStringList{"a.kzr", "b.kzr"} << 2 << ""
                                 << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b.kzr »\n";
    // A terminal would clear its screen, set its title or break the line: each control character is shown
    // escaped instead.
    QTest::newRow("control characters in a file name")
        << QStringList{"a.kzr", "b\x1b[2J\n.kzr"} << 2 << ""
        << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b\\x1b[2J\\n.kzr »\n";
    QTest::newRow("control characters in an option") << QStringList{"--\x1b]0;titre\x07"} << 2 << ""
                                                     << "KZRcalcul : option inconnue : --\\x1b]0;titre\\x07\n";
    QTest::newRow("a C1 control character, in UTF-8")
        << QStringList{"a.kzr", QString("b") + QChar(0x9b) + "2J.kzr"} << 2 << ""
        << "KZRcalcul : un seul fichier à la fois : « a.kzr » et « b\\xc2\\x9b2J.kzr »\n";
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
    environment.insert("QT_QPA_PLATFORM", "nonexistent");
    process.setProcessEnvironment(environment);
    process.start(KZR_PROGRAMME, arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), statut);
    // Each text as it begins; nothing at all where none is expected.
    const QString ecrite = QString::fromUtf8(process.readAllStandardOutput());
    const QString recues = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(sortie.isEmpty() ? ecrite.isEmpty() : ecrite.startsWith(sortie), qPrintable(ecrite));
    QVERIFY2(erreurs.isEmpty() ? recues.isEmpty() : recues.startsWith(erreurs), qPrintable(recues));
}

QTEST_GUILESS_MAIN(TestLigneDeCommande)
#include "test_ligne_de_commande.moc"
