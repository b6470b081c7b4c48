// "Imprimer" through the real print system: the print dialog comes up and is confirmed, CUPS
// prints on its PDF test printer, and the page read back holds every text of the sheet at its
// place, 1/600 inch per dot.

#include "fenetre.h"
#include "feuille_enregistree.h"
#include "print/feuille.h"
#include "toolkit/application.h"

#include <QCheckBox>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <map>

namespace {

struct Mot
{
    double x;
    double y;
    QString text;
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Confirms (or cancels) the print dialog as soon as it is up, and says what it offered.
struct ConfirmeDialogue : QObject
{
    QTimer timer;
    bool confirme = true;
    bool seen = false;
    QString title;
    QAbstractPrintDialog::PrintDialogOptions options;

    explicit ConfirmeDialogue(bool confirm = true) : confirme(confirm)
    {
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                seen = true;
                title = dialog->windowTitle();
                options = dialog->options();
                if (confirme)
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
        timer.start();
    }
};

} // namespace

class TestImpression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { toolkit::loadFrenchTranslation(); }
    void feuilleSurPapier();
    void annulerNImprimeRien();
};

void TestImpression::feuilleSurPapier()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");

    Fenetre f;
    click(widget(*f, "RadioButton1"));
    typeInto(edit(*f, "saisie_adresse"), "300");
    for (const int number : {14, 3, 32, 34, 11})
        click(checkBox(*f, number));
    typeInto(edit(*f, "numero_carte"), "7");
    typeInto(edit(*f, "Edit1"), "12a");
    QFile::remove(pdf);

    ConfirmeDialogue confirme;
    click(widget(*f, "Button1"));
    QVERIFY(confirme.seen);
    QCOMPARE(confirme.title, "Imprimer"); // Qt's own dialogs speak French too
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintToFile));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintSelection));
    QVERIFY(f.reports.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && run("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
    const QString page = run("pdftotext", {"-bbox", pdf, "-"});
    QCOMPARE(page.count("<page "), 1);

    QList<Mot> mots;
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (const QRegularExpressionMatch& m : word.globalMatch(page))
        mots.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});

    // What the sheet draws, as checked text by text in the sheet's own test.
    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));

    // One dot is 72/600 of a PDF point, measured from the motor label "M1" at (700, 1100).
    constexpr double pointsParPoint = 72.0 / 600.0;
    const auto trouve = [&mots](const QString& text, double x, double y) -> const Mot* {
        const Mot* best = nullptr;
        for (const Mot& mot : mots) {
            if (mot.text == text &&
                (best == nullptr || std::hypot(mot.x - x, mot.y - y) < std::hypot(best->x - x, best->y - y)))
                best = &mot;
        }
        return best;
    };
    const Mot* m1 = trouve("M1", 0, 0);
    QVERIFY(m1 != nullptr);
    // The top of a word's box lies below the top of its cell by an amount that depends on the
    // text size: the first text of each size measures it for the others.
    std::map<int, double> decalage;
    for (const Texte& texte : std::as_const(feuille.textes)) {
        const QStringList parts = texte.text.split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty() || texte.text.startsWith(' '))
            continue; // nothing drawn, or a word that does not start at the cell's left edge
        const double x = m1->x + (texte.x - 700) * pointsParPoint;
        const double y = m1->y + (texte.y - 1100) * pointsParPoint;
        const Mot* mot = trouve(parts.first(), x, y);
        QVERIFY2(mot != nullptr, qPrintable(texte.text));
        const double dy = decalage.try_emplace(texte.size, mot->y - y).first->second;
        QVERIFY2(std::abs(mot->x - x) < 0.6,
                 qPrintable(QString("%1: x %2 expected, %3 printed").arg(texte.text).arg(x).arg(mot->x)));
        QVERIFY2(std::abs(mot->y - y - dy) < 0.6,
                 qPrintable(QString("%1: y %2 expected, %3 printed").arg(texte.text).arg(y + dy).arg(mot->y)));
    }
}

void TestImpression::annulerNImprimeRien()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    QFile::remove(pdf);

    ConfirmeDialogue annule(false);
    click(widget(*f, "Button1"));

    QVERIFY(annule.seen);
    QVERIFY(f.reports.isEmpty());
    QVERIFY(run("lpstat", {"-o"}).trimmed().isEmpty());
    QTest::qWait(500);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(caption(*f, "R_CV1"), "44");
}

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
