// The configuration sheet as a list of texts: place, size, weight and text, in drawing order.

#include "fenetre.h"
#include "feuille_enregistree.h"
#include "pdf.h"
#include "print/feuille.h"
#include "toolkit/handler_error.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const QString entete1 = "N° aiguille   Moteur    Adresse     Mouvement    Itinéraire" + QString(38, ' ') + "CVs ";
const QString entete2 = " DCC          inversé           initial";
const QString filet = QString(45, '_') + QString(32, ' ') + QString(12, '_');

QList<Texte> tete(const QString& carte, const QString& base)
{
    return {
        {2800, 360, 10, false, "mercredi 16 décembre 2026"},
        {200, 360, 10, true, "Carte KZR-310 n° "},
        {200, 600, 10, true, "Carte de commande : "},
        {1000, 340, 12, true, carte},
        {1200, 580, 12, true, base},
        {200, 800, 10, false, entete1},
        {1050, 900, 10, false, entete2},
        {200, 1000, 10, false, filet},
    };
}

// One motor row as printed: turnout number, motor, then address and route or "par levier",
// then "X" for an inverted movement.
QList<Texte> moteur(int i, const QString& aiguille, const QString& adresse, const QString& route, bool inverse = false)
{
    const int y = 1000 + 100 * i;
    QList<Texte> row{{200, y, 10, false, aiguille}, {700, y, 10, false, QString("M%1").arg(i)}};
    if (adresse.isEmpty())
        row.append({1000, y, 10, false, "par levier"});
    else
        row.append({{1080, y, 10, false, adresse}, {1920, y, 10, false, route}});
    if (inverse)
        row.append({1600, y, 10, false, "X"});
    return row;
}

QList<Texte> cv(int y, const QString& nom, const QString& valeur)
{
    return {{3000, y, 11, true, nom}, {3400, y, 11, true, valeur}};
}

} // namespace

class TestFeuille : public QObject
{
    Q_OBJECT

private slots:
    void huitMoteursAuDemarrage();
    void douzeMoteurs();
    void secondeFeuilleCommenceEnMaigre();
    void memesPlacesQuelleQueSoitLaResolution_data();
    void memesPlacesQuelleQueSoitLaResolution();
    void imprimanteQuiNePeutPasDessiner();
    void textesEntiersEtSeuls_data();
    void textesEntiersEtSeuls();
};

void TestFeuille::huitMoteursAuDemarrage()
{
    Fenetre f;
    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, "mercredi 16 décembre 2026");

    QList<Texte> attendu = tete("1", "KZR - 300 - ECO");
    for (int i = 1; i <= 8; ++i)
        attendu += moteur(i, "", QString::number(i), "Droite");
    attendu += cv(1100, "CV1  = ", "1") + cv(1200, "CV9  = ", "0") + cv(1400, "CV35 = ", "255") +
               cv(1700, "CV37 = ", "0") + cv(2000, "CV39 = ", "0");
    QCOMPARE(feuille.textes, attendu);
    QVERIFY(!feuille.bold());
}

void TestFeuille::douzeMoteurs()
{
    Fenetre f;
    configureExemple(f);

    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, "mercredi 16 décembre 2026");

    QList<Texte> attendu = tete("7", "KZR - 300");
    attendu += moteur(1, "12a", "300", "Droite");
    attendu += moteur(2, "", "301", "Droite", true);
    attendu += moteur(3, "", "", "");
    attendu += moteur(4, "", "303", "Droite");
    attendu += moteur(5, "", "304", "Droite");
    attendu += moteur(6, "", "305", "Droite");
    attendu += moteur(7, "", "306", "Droite");
    attendu += moteur(8, "", "307", "Gauche");
    attendu += moteur(9, "", "308", "Droite");
    attendu += moteur(10, "5", "309", "Gauche");
    attendu += moteur(11, "", "", "");
    attendu += moteur(12, "", "311", "Droite");
    attendu += cv(1100, "CV1  = ", "44") + cv(1200, "CV9  = ", "1") + cv(1400, "CV35 = ", "251") +
               cv(1500, "CV36 = ", "11") + cv(1700, "CV37 = ", "2") + cv(1800, "CV38 = ", "0") +
               cv(2000, "CV39 = ", "128") + cv(2100, "CV40 = ", "2");
    QCOMPARE(feuille.textes, attendu);
}

void TestFeuille::secondeFeuilleCommenceEnMaigre()
{
    Fenetre f;
    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, "d");
    const qsizetype premiere = feuille.textes.size();
    dessine_feuille(feuille, *f, "d");

    QCOMPARE(feuille.textes.size(), 2 * premiere);
    QCOMPARE(feuille.textes[premiere], (Texte{2800, 360, 10, false, "d"}));
    QCOMPARE(feuille.textes[premiere + 3], (Texte{1000, 340, 12, true, "1"}));
}

void TestFeuille::memesPlacesQuelleQueSoitLaResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("300 dpi") << 300;
    QTest::newRow("1200 dpi") << 1200;
}

// Every text lands on paper where a 600-dpi printer puts it, whatever the printer's resolution.
void TestFeuille::memesPlacesQuelleQueSoitLaResolution()
{
    QFETCH(int, dpi);
    Fenetre f;
    click(widget(*f, "RadioButton1"));
    click(checkBox(*f, 3));
    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, "mercredi 16 décembre 2026");
    // In a folder of the test's own: test runs of other trees at the same time write theirs beside it.
    const QTemporaryDir dossier;
    const auto imprime = [&f, &dossier](int resolution) {
        const QString path = dossier.filePath(QString("kzrcalcul-feuille-%1.pdf").arg(resolution));
        toolkit::PdfPrinter printer(path.toStdString(), resolution);
        printer.beginDoc();
        dessine_feuille(printer.canvas(), *f, "mercredi 16 décembre 2026");
        printer.endDoc();
        const PagePdf page = litPdf(path);
        QFile::remove(path);
        return page;
    };
    const PagePdf reference = imprime(600);
    const PagePdf page = imprime(dpi);

    QCOMPARE(page.pages, 1);
    const QString ecart = ecartAuxPlaces(page, feuille.textes);
    QVERIFY2(ecart.isEmpty(), qPrintable(ecart));
    // The same origin too: the first text of the sheet stands where it stands at 600 dpi.
    QVERIFY(!page.mots.isEmpty() && !reference.mots.isEmpty());
    QVERIFY(std::abs(page.mots.first().x - reference.mots.first().x) < 0.3);
    QVERIFY(std::abs(page.mots.first().y - reference.mots.first().y) < 0.3);
}

void TestFeuille::imprimanteQuiNePeutPasDessiner()
{
    toolkit::PdfPrinter printer("/nonexistent/kzrcalcul/feuille.pdf", 600);
    QString message;
    try {
        printer.beginDoc();
    } catch (const toolkit::HandlerError& failure) {
        message = failure.what();
    }
    QCOMPARE(message, "Printer selected is not valid");
    QVERIFY(!printer.printing()); // no document is left open
}

void TestFeuille::textesEntiersEtSeuls_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed"); // as read back: whole, or cut with an ellipsis
    QTest::addColumn<bool>("fullSize");

    const QString separateur(QChar(0x2028));
    QTest::newRow("one character keeps its size") << "Edit1"
                                                  << "5"
                                                  << "5" << true;
    QTest::newRow("a number that ends just before M1 keeps its size") << "Edit1"
                                                                      << "0000000000."
                                                                      << "0000000000." << true;
    QTest::newRow("turnout name under M6") << "Edit6"
                                           << "Dépôt-Sud 15"
                                           << "Dépôt-Sud 15" << false;
    QTest::newRow("turnout name under M7") << "Edit7"
                                           << "Bifurcation 22"
                                           << "Bifurcation 22" << false;
    QTest::newRow("line separator printed as a space") << "Edit2"
                                                       << "Gare" + separateur + "Nord"
                                                       << "Gare Nord" << true;
    QTest::newRow("200 wide letters, cut") << "Edit12" << QString(200, 'W') << "…" << false;
    QTest::newRow("card number of 200 digits, cut") << "numero_carte" << QString(200, '8') << "…" << false;
    QTest::newRow("card number of 40 digits") << "numero_carte" << QString(40, '8') << QString(40, '8') << false;
    QTest::newRow("short card number keeps its size") << "numero_carte"
                                                      << "A7"
                                                      << "A7" << true;
}

// Whatever the turnout numbers and the card number, every text of the sheet lies on the page and
// overlaps no other: a text too long for its place is printed smaller, and cut only beyond that.
void TestFeuille::textesEntiersEtSeuls()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QFETCH(bool, fullSize);

    Fenetre f;
    click(widget(*f, "RadioButton1")); // the 12-motor card: every row is printed
    pasteInto(edit(*f, box.toLatin1().constData()), text);
    const QTemporaryDir dossier;
    const QString path = dossier.filePath("kzrcalcul-textes.pdf");
    {
        toolkit::PdfPrinter printer(path.toStdString(), 600);
        printer.beginDoc();
        dessine_feuille(printer.canvas(), *f, "mercredi 16 décembre 2026");
        printer.endDoc();
    }
    const PagePdf page = litPdf(path);
    QFile::remove(path);
    QCOMPARE(page.pages, 1);

    for (const Mot& mot : page.mots) {
        QVERIFY2(mot.x >= 0 && mot.right <= page.width && mot.y >= 0 && mot.bottom <= page.height,
                 qPrintable(mot.text + " off the page"));
    }
    // Letters of one line may touch at their edges, never cover one another.
    constexpr double touch = 0.5;
    for (qsizetype i = 0; i < page.mots.size(); ++i) {
        for (qsizetype j = i + 1; j < page.mots.size(); ++j) {
            const Mot& a = page.mots[i];
            const Mot& b = page.mots[j];
            const bool overlap =
                a.x < b.right - touch && b.x < a.right - touch && a.y < b.bottom - touch && b.y < a.bottom - touch;
            QVERIFY2(!overlap, qPrintable(QString("'%1' overlaps '%2'").arg(a.text, b.text)));
        }
    }

    // The text as printed, its words in the order of the line it is on.
    const bool carte = box == "numero_carte";
    const Mot* repere = nullptr; // "M1" or "Carte", on the same line
    for (const Mot& mot : page.mots) {
        if (mot.text == (carte ? "Carte" : QString("M") + box.mid(4)) && (repere == nullptr || mot.y < repere->y))
            repere = &mot;
    }
    QVERIFY(repere != nullptr);
    const double gauche = carte ? repere->x + 800 * 72.0 / 600 : repere->x - 500 * 72.0 / 600;
    const double droite = carte ? repere->x + 2600 * 72.0 / 600 : repere->x;
    QStringList mots;
    const Mot* premier = nullptr;
    for (const Mot& mot : page.mots) {
        if (std::abs(mot.y - repere->y) < 4 && mot.x > gauche - 1 && mot.right <= droite + 0.5) {
            mots << mot.text;
            if (premier == nullptr)
                premier = &mot;
        }
    }
    const QString lu = mots.join(' ');
    if (printed == "…") {
        QVERIFY2(lu.endsWith(printed) && lu.size() > 3, qPrintable(lu));
        QVERIFY(text.startsWith(lu.chopped(1)));
    } else {
        QCOMPARE(lu, printed);
    }
    // A text that fits keeps the size it has always had: as high as the other texts of its size.
    QVERIFY(premier != nullptr);
    const double hauteur = premier->bottom - premier->y;
    const double reference = carte ? 0 : repere->bottom - repere->y;
    if (!carte)
        QCOMPARE(std::abs(hauteur - reference) < 0.2, fullSize);
    else if (fullSize)
        QVERIFY(hauteur > 11); // 12 points
    else
        QVERIFY(hauteur < 11);
}

QTEST_MAIN(TestFeuille)
#include "test_feuille.moc"
