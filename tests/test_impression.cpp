// "Imprimer" through the real print system: the print dialog comes up and is confirmed, CUPS
// prints on its PDF test printer, and the page read back holds every text of the sheet at its
// place, 1/600 inch per dot.

#include "fenetre.h"
#include "feuille_enregistree.h"
#include "pdf.h"
#include "print/feuille.h"
#include "toolkit/application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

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
    QString printerToChoose; // empty: leave the printer as the dialog shows it
    std::function<void()> beforeAnswer;
    bool propertiesShown = false;
    bool pageSetShown = true;
    bool reverseShown = true;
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
                const auto shown = [dialog](const char* name) {
                    auto* child = dialog->findChild<QWidget*>(name);
                    return child != nullptr && child->isVisibleTo(dialog);
                };
                propertiesShown = shown("properties");
                pageSetShown = shown("pageSetCombo");
                reverseShown = shown("reverse");
                if (!printerToChoose.isEmpty() && printers != nullptr)
                    printers->setCurrentText(printerToChoose);
                if (beforeAnswer)
                    beforeAnswer();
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
    void secondeImpressionSurLesMemesReglages();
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
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintToFile));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!confirme.options.testFlag(QAbstractPrintDialog::PrintSelection));
    // The printer's properties (paper, orientation, its own options) are offered; choices with
    // which the one-page sheet could print nothing are not.
    QVERIFY(confirme.propertiesShown);
    QVERIFY(!confirme.pageSetShown);
    QVERIFY(!confirme.reverseShown);
    QVERIFY(f.reports.isEmpty());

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

    ConfirmeDialogue annule(false);
    click(widget(*f, "Button1"));

    QVERIFY(annule.seen);
    QVERIFY(f.reports.isEmpty());
    QVERIFY(sortieDe("lpstat", {"-o"}).trimmed().isEmpty());
    QTest::qWait(500);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(caption(*f, "R_CV1"), "44");
}

void TestImpression::secondeImpressionSurLesMemesReglages()
{
    const QString pdf = qEnvironmentVariable("KZR_PDF_OUTPUT");
    if (pdf.isEmpty())
        QFAIL("no PDF test printer: scripts/test.sh sets one up in CUPS and names its output in KZR_PDF_OUTPUT");
    Fenetre f;
    {
        ConfirmeDialogue premiere;
        premiere.copiesToSet = 2;
        click(widget(*f, "Button1"));
        QVERIFY(premiere.seen);
    }
    QTRY_VERIFY_WITH_TIMEOUT(sortieDe("lpstat", {"-o"}).trimmed().isEmpty(), 60000);

    ConfirmeDialogue seconde(false);
    click(widget(*f, "Button1"));

    QVERIFY(seconde.seen);
    QCOMPARE(seconde.copiesShown, 2);
    QCOMPARE(seconde.printerShown, QPrinterInfo::defaultPrinterName());
    QVERIFY(f.reports.isEmpty());
}

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
