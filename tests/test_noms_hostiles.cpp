// A file received from someone else cannot drive the person's terminal: every command-line output
// that names something from outside (a file's name, a card's name, a turnout number, a field's value,
// a station's address) shows its control characters escaped, whatever the run and wherever it lands.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a hostile name holds: a terminal title set, the screen cleared, a line of its own.
const QString hostile = QStringLiteral("\x1b]0;pwned\x07\x1b[2J\nX\r\u009b");
// The same as the messages must show it.
const QString montre = QStringLiteral("\\x1b]0;pwned\\x07\\x1b[2J\\nX\\r\\xc2\\x9b");

// A string as JSON writes it.
QString json(const QString& texte)
{
    QString result;
    for (const QChar c : texte) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            result += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else if (c == '"' || c == '\\')
            result += QString("\\") + c;
        else
            result += c;
    }
    return result;
}

// A KZR-300-8 card's fields from `adresse`, its first motor with the turnout number given.
QString champs(int adresse, const QString& aiguille, const QString& carte = "KZR-300-8",
               const QString& itineraire = "Droite")
{
    QStringList moteurs;
    for (int i = 0; i < 8; ++i)
        moteurs << QString(R"({"aiguille": "%1", "dcc": true, "inversion": false, "itineraire": "%2"})")
                       .arg(i == 0 ? json(aiguille) : QString(), i == 0 ? json(itineraire) : "Droite");
    return QString(R"("carte": "%1", "numero_carte": "1", "adresse_base": %2, "moteurs": [%3])")
        .arg(json(carte))
        .arg(adresse)
        .arg(moteurs.join(", "));
}

QByteArray kzr(int adresse, const QString& aiguille = {}, const QString& carte = "KZR-300-8",
               const QString& itineraire = "Droite")
{
    return QString(R"({"format": "KZRcalcul", "version": 1, %1})")
        .arg(champs(adresse, aiguille, carte, itineraire))
        .toUtf8();
}

QByteArray reseau(const QList<std::pair<QString, QString>>& cartes, const QString& numerotation = "RCN-213",
                  int adresse = 1)
{
    QStringList textes;
    for (const auto& [nom, aiguille] : cartes)
        textes << QString(R"({"nom": "%1", "emplacement": "", %2})").arg(json(nom), champs(adresse, aiguille));
    return QString(R"({"format": "KZRcalcul-reseau", "version": 1, "nom": "Club", "numerotation": "%1", )"
                   R"("cartes": [%2]})")
        .arg(json(numerotation), textes.join(", "))
        .toUtf8();
}

// The control characters of a program's output, other than the line breaks and the --throw
// listing's tabs, which the program writes itself.
QString controles(const QByteArray& sortie)
{
    QString result;
    const QString texte = QString::fromUtf8(sortie);
    for (const QChar c : texte) {
        const bool c1 = c.unicode() >= 0x80 && c.unicode() < 0xa0;
        if ((c.unicode() < 0x20 && c != '\n' && c != '\t') || c.unicode() == 0x7f || c1)
            result += QString("U+%1 ").arg(c.unicode(), 4, 16, QChar('0'));
    }
    return result;
}

} // namespace

class TestNomsHostiles : public QObject
{
    Q_OBJECT

private slots:
    void sortie_data();
    void sortie();
};

void TestNomsHostiles::sortie_data()
{
    QTest::addColumn<QStringList>("arguments"); // @ stands for the test's folder, H for the hostile name
    QTest::addColumn<QString>("fichier");       // the file the test writes, H for the hostile name
    QTest::addColumn<QByteArray>("contenu");    // the hostile name in its place

    const QByteArray propre = reseau({{"A", ""}, {"B", ""}}, "RCN-213");
    QTest::newRow("a layout's file name, refused")
        << QStringList{"--check", "@/H.kzrr"} << "H.kzrr" << reseau({{"A", ""}}, "RCN-213", 2000);
    QTest::newRow("a layout's file name, missing") << QStringList{"--check", "@/H.kzrr"} << "" << QByteArray();
    QTest::newRow("a card's file name, in a clash")
        << QStringList{"--check", "@/H.kzr", "@/b.kzr"} << "H.kzr" << kzr(1);
    QTest::newRow("a card's file name, refused") << QStringList{"--check", "@/H.kzr"} << "H.kzr" << kzr(2000);
    QTest::newRow("a card's name, in a clash")
        << QStringList{"--check", "@/r.kzrr"} << "r.kzrr" << reseau({{hostile, ""}, {"B", ""}});
    QTest::newRow("a card's name, given twice")
        << QStringList{"--check", "@/r.kzrr"} << "r.kzrr" << reseau({{hostile, ""}, {hostile, ""}});
    QTest::newRow("a card's name, with a wrong field")
        << QStringList{"--check", "@/r.kzrr"} << "r.kzrr"
        << QString::fromUtf8(reseau({{hostile, ""}})).replace("\"adresse_base\": 1", "\"adresse_base\": 0").toUtf8();
    QTest::newRow("a turnout number given twice")
        << QStringList{"--check", "@/r.kzrr"} << "r.kzrr" << reseau({{"A", hostile}, {"B", hostile}});
    QTest::newRow("the layout's numbering")
        << QStringList{"--check", "@/r.kzrr"} << "r.kzrr" << reseau({{"A", ""}}, hostile);
    QTest::newRow("a card's type") << QStringList{"--check", "@/a.kzr"} << "a.kzr" << kzr(1, "", hostile);
    QTest::newRow("a motor's route") << QStringList{"--check", "@/a.kzr"} << "a.kzr"
                                     << kzr(1, "", "KZR-300-8", hostile);
    QTest::newRow("the plan's layout, refused") << QStringList{"--plan", "@/H.kzrr", "--output", "@/plan.pdf"}
                                                << "H.kzrr" << reseau({{"A", ""}}, "RCN-213", 2000);
    QTest::newRow("the plan's output, in a folder that is gone")
        << QStringList{"--plan", "@/r.kzrr", "--output", "@/H/plan.pdf"} << "r.kzrr" << propre;
    QTest::newRow("an unknown option") << QStringList{"--H"} << "" << QByteArray();
    QTest::newRow("a second file") << QStringList{"a.kzr", "H.kzr"} << "" << QByteArray();
    QTest::newRow("a card type on the command line")
        << QStringList{"--read", "--station", "z21://127.0.0.1", "--card", "H", "--output", "@/a.kzr"} << ""
        << QByteArray();
    QTest::newRow("a station's address") << QStringList{"--write", "@/a.kzr", "--station", "dcc-ex://H"} << "a.kzr"
                                         << kzr(1);
    QTest::newRow("a station's protocol")
        << QStringList{"--write", "@/a.kzr", "--station", "H://x"} << "a.kzr" << kzr(1);
    QTest::newRow("a station's serial port, for --throw")
        << QStringList{"--throw", "@/a.kzr", "--motor", "1", "--route", "Droite", "--station", "dcc-ex:/dev/H"}
        << "a.kzr" << kzr(1);
    QTest::newRow("a card's file name, for --write")
        << QStringList{"--write", "@/H.kzr", "--station", "dcc-ex://127.0.0.1:1", "--connect-timeout", "1"} << ""
        << QByteArray();
    // The listing of the motors comes before the station is reached; the station is not there.
    QTest::newRow("a turnout number in the --throw listing")
        << QStringList{"--throw",           "@/a.kzr", "--motor",   "1",
                       "--route",           "Droite",  "--station", "dcc-ex://127.0.0.1:1",
                       "--connect-timeout", "1"}
        << "a.kzr" << kzr(1, hostile);
}

void TestNomsHostiles::sortie()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fichier);
    QFETCH(QByteArray, contenu);

    QTemporaryDir dossier;
    if (!fichier.isEmpty()) {
        QFile file(dossier.filePath(QString(fichier).replace("H", hostile)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contenu);
    }
    {
        QFile b(dossier.filePath("b.kzr"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(kzr(5));
    }
    for (QString& argument : arguments)
        argument.replace("H", hostile).replace("@", dossier.path());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("XDG_RUNTIME_DIR", dossier.path());
    process.setProcessEnvironment(environment);
    process.start(KZR_PROGRAMME, arguments);
    // A bound far beyond the runs' own (a station not there is given up after a second).
    QVERIFY(process.waitForFinished(60000));
    const QByteArray sortie = process.readAllStandardOutput();
    const QByteArray erreurs = process.readAllStandardError();
    const QString tout = QString::fromUtf8(sortie + erreurs);
    QVERIFY2(controles(sortie).isEmpty(), qPrintable(controles(sortie) + "in: " + QString::fromUtf8(sortie)));
    QVERIFY2(controles(erreurs).isEmpty(), qPrintable(controles(erreurs) + "in: " + QString::fromUtf8(erreurs)));
    // The name is shown, escaped: the person sees what the file holds.
    QVERIFY2(tout.contains(montre), qPrintable(tout));
}

QTEST_GUILESS_MAIN(TestNomsHostiles)
#include "test_noms_hostiles.moc"
