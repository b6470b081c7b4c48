// "Imprimer" through the real print system: the print dialog comes up and is confirmed, CUPS
// prints on its PDF test printer, and the page read back holds every text of the sheet at its
// place, 1/600 inch per dot.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "fenetre.h"
#include "feuille_enregistree.h"
#include "pdf.h"
#include "print/feuille.h"
#include "reseau/fenetre_reseau.h"
#include "reseau/plan.h"
#include "toolkit/application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Confirms (or cancels) the print dialog as soon as it is up, and says what it offered.
struct ConfirmeDialogue : QObject
{
    QTimer timer;
    bool confirme = true;
    bool seen = false;
    int copiesToSet = 0; // 0: leave the number of copies as the dialog shows it
    int copiesShown = 0;
    QString printerShown;
    QString printerToChoose;                         // empty: leave the printer as the dialog shows it
    std::function<void(QPrintDialog*)> beforeAnswer; // what the user does before answering
    bool propertiesShown = false;
    bool copiesOffered = false;
    bool pageSetShown = true;
    bool reverseShown = true;
    bool labelsPlain = false; // the printer's name, location and description never read as markup
    bool pageRangeShown = true;
    QString title;
    QAbstractPrintDialog::PrintDialogOptions options;

    explicit ConfirmeDialogue(bool confirm = true) : confirme(confirm)
    {
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                seen = true;
                title = dialog->windowTitle();
                auto* copies = dialog->findChild<QSpinBox*>("copies");
                auto* printers = dialog->findChild<QComboBox*>("printers");
                copiesShown = copies != nullptr ? copies->value() : -1;
                printerShown = printers != nullptr ? printers->currentText() : QString();
                if (copies != nullptr && copiesToSet > 0)
                    copies->setValue(copiesToSet);
                options = dialog->options();
                const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
                labelsPlain = !labels.isEmpty() && std::all_of(labels.begin(), labels.end(), [](QLabel* label) {
                    return label->textFormat() == Qt::PlainText;
                });
                // The user opens the dialog's options to see them all.
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text().contains("Options") && button->text().contains(">>"))
                        button->click();
                }
                const auto shown = [dialog](const char* name) {
                    auto* child = dialog->findChild<QWidget*>(name);
                    return child != nullptr && child->isVisible() && child->isEnabled();
                };
                propertiesShown = shown("properties");
                copiesOffered = shown("copies");
                pageSetShown = shown("pageSetCombo");
                reverseShown = shown("reverse");
                pageRangeShown = false;
                for (const char* range : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit",
                                          "printCurrentPage", "printSelection"})
                    pageRangeShown = pageRangeShown || shown(range);
                if (!printerToChoose.isEmpty() && printers != nullptr)
                    printers->setCurrentText(printerToChoose);
                if (beforeAnswer)
                    beforeAnswer(dialog);
                if (confirme)
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
        timer.start();
    }
};

const char* const file = "KZR_PDF";

// Runs an administration command of the tests' own print system (scripts/cups.sh), which belongs
// to the user who runs the tests and is named by CUPS_SERVER.
bool administre(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Puts the test printer back as scripts/test.sh made it: a fresh queue, accepting, the default.
bool restaureFile()
{
    administre("lpadmin", {"-x", file});
    return administre(KZR_CUPS_SH, {"queue"});
}

} // namespace

class TestImpression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { toolkit::loadFrenchTranslation(); }
    void feuilleSurPapier();
    void annulerNImprimeRien();
    void secondeImpressionSurLesMemesReglages();
    void imprimanteChoisieSansDefautSysteme();
    void feuilleRefusee_data();
    void feuilleRefusee();
    void fileEnPauseAccepte();
    void planSurPapier();
    void cleanup() { QVERIFY(restaureFile()); }
};

void TestImpression::feuilleSurPapier()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");

    Fenetre f;
    configureExemple(f);
    QFile::remove(pdf);

    ConfirmeDialogue confirme;
    click(widget(*f, "Button1"));
    QVERIFY(confirme.seen);
    QCOMPARE(confirme.title, "Imprimer"); // Qt's own dialogs speak French too
    QVERIFY(confirme.labelsPlain);
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintToFile));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintSelection));
    // The printer's properties (paper, orientation, its own options) are offered; choices with
    // which the one-page sheet could print nothing are not.
    QVERIFY(confirme.propertiesShown);
    QVERIFY(confirme.copiesOffered);
    QVERIFY(!confirme.pageSetShown);
    QVERIFY(!confirme.reverseShown);
    QVERIFY(!confirme.pageRangeShown);
    QVERIFY2(f.reports.isEmpty(), qPrintable(f.reports.join('\n')));

    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
    const PagePdf page = litPdf(pdf);
    QCOMPARE(page.pages, 1);

    // What the sheet draws, as checked text by text in the sheet's own test.
    FeuilleEnregistree feuille;
    dessine_feuille(feuille, *f, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));

    const QString ecart = ecartAuxPlaces(page, feuille.textes);
    QVERIFY2(ecart.isEmpty(), qPrintable(ecart));
}

void TestImpression::annulerNImprimeRien()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    QFile::remove(pdf);
    // Every job the print system took, finished or not: a sheet handed over shows there at once.
    const QString travaux = sortieDe("lpstat", {"-W", "all", "-o"});

    ConfirmeDialogue annule(false);
    click(widget(*f, "Button1"));

    QVERIFY(annule.seen);
    QVERIFY2(f.reports.isEmpty(), qPrintable(f.reports.join('\n')));
    QCOMPARE(sortieDe("lpstat", {"-W", "all", "-o"}), travaux);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(caption(*f, "R_CV1"), "44");
}

void TestImpression::secondeImpressionSurLesMemesReglages()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");
    Fenetre f;
    QFile::remove(pdf);
    {
        // Two copies, and in the printer's properties A5 paper in landscape.
        ConfirmeDialogue premiere;
        premiere.copiesToSet = 2;
        premiere.beforeAnswer = [](QPrintDialog* dialog) {
            QTimer::singleShot(200, [] {
                auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(properties != nullptr);
                auto* paper = properties->findChild<QComboBox*>("pageSizeCombo");
                auto* landscape = properties->findChild<QRadioButton*>("landscape");
                QVERIFY(paper != nullptr && landscape != nullptr);
                paper->setCurrentIndex(paper->findText("A5", Qt::MatchStartsWith));
                QVERIFY(paper->currentText().startsWith("A5"));
                landscape->click();
                properties->accept();
            });
            dialog->findChild<QPushButton*>("properties")->click();
        };
        click(widget(*f, "Button1"));
        QVERIFY(premiere.seen);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
    // The print system received those settings: two pages of A5 paper.
    const QString info = sortieDe("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Pages: +2\\n")), qPrintable(info));
    QVERIFY2(info.contains("(A5)"), qPrintable(info));

    // The sheet exported as PDF takes the paper and orientation of that confirmed dialog.
    QTemporaryDir dossier;
    qputenv("XDG_CONFIG_HOME", dossier.filePath("reglages").toUtf8()); // the last folder is kept there
    const QString exportee = dossier.filePath("feuille.pdf");
    MenuFenetre menu(*f);
    menu.exporteDans(exportee.toStdString());
    const QString exporteeInfo = sortieDe("pdfinfo", {exportee});
    QVERIFY2(exporteeInfo.contains(QRegularExpression("Pages: +1\\n")), qPrintable(exporteeInfo));
    // A5 landscape is 595.3 x 419.5 points; Qt writes a page's size in whole points.
    QVERIFY2(exporteeInfo.contains(QRegularExpression("Page size: +595(\\.\\d*)? x (419\\.\\d*|420) pts \\(A5\\)")),
             qPrintable(exporteeInfo));

    ConfirmeDialogue seconde(false);
    click(widget(*f, "Button1"));

    QVERIFY(seconde.seen);
    QCOMPARE(seconde.copiesShown, 2);
    QCOMPARE(seconde.printerShown, QPrinterInfo::defaultPrinterName());
    QVERIFY2(f.reports.isEmpty(), qPrintable(f.reports.join('\n')));
}

void TestImpression::imprimanteChoisieSansDefautSysteme()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    // Another printer is the system's default; the user prints on the test printer.
    QVERIFY(administre("lpadmin", {"-p", "KZR_AUTRE", "-E", "-v", "file:///dev/null", "-m",
                                   "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"}));
    QVERIFY(administre("lpadmin", {"-d", "KZR_AUTRE"}));
    Fenetre f;
    {
        ConfirmeDialogue premiere;
        premiere.printerToChoose = file;
        click(widget(*f, "Button1"));
        QVERIFY(premiere.seen);
    }
    QTRY_VERIFY_WITH_TIMEOUT(sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
    // The default printer goes away: the system has none left.
    QVERIFY(administre("lpadmin", {"-x", "KZR_AUTRE"}));
    QVERIFY(sortieDe("lpstat", {"-d"}).contains("no system default"));
    QFile::remove(pdf);

    ConfirmeDialogue seconde;
    click(widget(*f, "Button1"));

    QVERIFY(seconde.seen);
    QCOMPARE(seconde.printerShown, file);
    QVERIFY2(f.reports.isEmpty(), qPrintable(f.reports.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
}

enum class Refus { FileSupprimee, FileRefuseLesTravaux, SortieImpossible };

void TestImpression::feuilleRefusee_data()
{
    QTest::addColumn<int>("refus");
    QTest::addColumn<QString>("cause");

    QTest::newRow("queue deleted") << int(Refus::FileSupprimee) << "The printer or class does not exist.";
    QTest::newRow("queue rejects jobs") << int(Refus::FileRefuseLesTravaux) << "not accepting jobs";
    QTest::newRow("device cannot write its output")
        << int(Refus::SortieImpossible) << "the print system stopped the job";
}

// Between opening the dialog and confirming it, the chosen printer stops taking sheets: the press
// ends with a message naming the cause, nothing is printed and nothing in the window changes.
void TestImpression::feuilleRefusee()
{
    QFETCH(int, refus);
    QFETCH(QString, cause);
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    QFile::remove(pdf);

    ConfirmeDialogue confirme;
    confirme.beforeAnswer = [refus](QPrintDialog*) {
        switch (Refus(refus)) {
        case Refus::FileSupprimee:
            administre("lpadmin", {"-x", file});
            break;
        case Refus::FileRefuseLesTravaux:
            administre("cupsreject", {file});
            break;
        case Refus::SortieImpossible:
            administre("lpadmin", {"-p", file, "-v", "file:///nonexistent/kzrcalcul/sortie.pdf"});
            break;
        }
    };
    click(widget(*f, "Button1"));

    QVERIFY(confirme.seen);
    QCOMPARE(f.reports.size(), 1);
    const QString message = f.reports.first();
    QVERIFY2(message.startsWith("The sheet was not printed on KZR_PDF: "), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QVERIFY(message.size() > QString("The sheet was not printed on KZR_PDF: ").size() + 1);
    qInfo("%s", qPrintable(message));
    QCOMPARE(caption(*f, "R_CV1"), "44");
    // The queue took no sheet (removed, refusing jobs), or writes elsewhere than the test's output.
    QVERIFY(!QFile::exists(pdf));
}

// A queue that the administrator paused keeps the sheet until it resumes: that is not a failure.
void TestImpression::fileEnPauseAccepte()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    QVERIFY(administre("cupsdisable", {file}));
    Fenetre f;
    QFile::remove(pdf);

    ConfirmeDialogue confirme;
    click(widget(*f, "Button1"));

    QVERIFY(confirme.seen);
    QVERIFY2(f.reports.isEmpty(), qPrintable(f.reports.join('\n')));
    QVERIFY(!sortieDe("lpstat", {"-o", file}).trimmed().isEmpty()); // waiting in the queue
    QVERIFY(administre("cupsenable", {file}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
}

// « Imprimer le plan… » of the « Réseau » window: the same dialog and print path as the sheet, every
// page of the plan in one job.
void TestImpression::planSurPapier()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");
    Fenetre f;
    configureExemple(f);
    MenuFenetre menu(*f);
    reseau::FenetreReseau& fenetre = menu.fenetreReseau();
    QStringList rapports;
    fenetre.setFailureReport(
        [&rapports](const std::string&, const std::string& message) { rapports << QString::fromStdString(message); });
    configuration::Configuration carte = configurationDeLaFenetre(*f, "test");
    for (int i = 0; i < 6; ++i) {
        carte.adresse_base = 1 + 12 * i;
        fenetre.ajoute("Carte" + std::to_string(i), carte);
    }
    const int pages = reseau::Plan(fenetre.reseau(), "").pages();
    QVERIFY(pages > 1);
    QFile::remove(pdf);

    ConfirmeDialogue confirme;
    confirme.copiesToSet = 1; // an earlier print of the run may have asked for more
    fenetre.widget()->findChild<QPushButton*>("imprimerPlan")->click();
    QVERIFY(confirme.seen);
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 0 && sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);
    QVERIFY2(rapports.isEmpty(), qPrintable(rapports.join('\n')));
    const PagePdf papier = litPdf(pdf);
    QCOMPARE(papier.pages, pages);
    for (int i = 0; i < 6; ++i) {
        const QString nom = QString("Carte%1").arg(i);
        QVERIFY2(
            std::any_of(papier.mots.begin(), papier.mots.end(), [&nom](const Mot& mot) { return mot.text == nom; }),
            qPrintable(nom));
    }
}

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
