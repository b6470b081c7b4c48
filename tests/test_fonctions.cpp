// The three check-box columns: CV35 to CV40, the route captions and the coupling of each row.

#include "fenetre.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Row numbers run from 1 to 12 and may come in any order, since they are only searched with
// contains(). A row in neither list is expected to be validated and to read "Droite".
struct Attendu
{
    QStringList valeurs;   // CV35 to CV40
    QList<int> gauche;     // rows whose route caption reads "Gauche"
    QList<int> par_levier; // rows by lever
};

// Reads the captions as displayed, so comparisons are between strings, in the order CV35 to CV40.
QStringList valeurs(const TForm1& form)
{
    QStringList result;
    for (const char* label : {"Label27", "Label28", "Label29", "Label30", "Label31", "Label32"})
        result << caption(form, label);
    return result;
}

QLabel* label(const TForm1& form, int number)
{
    return qobject_cast<QLabel*>(widget(form, QByteArray("Label" + QByteArray::number(number)).constData()));
}

// Leaves attendu.valeurs unchecked; callers compare the CV values themselves. A failed check ends
// this helper only, so the calling test runs on, though it is already marked as failed.
void verifieLignes(const TForm1& form, const Attendu& attendu)
{
    for (int i = 1; i <= 12; ++i) {
        const bool levier = attendu.par_levier.contains(i);
        const bool gauche = attendu.gauche.contains(i);
        // Row i owns boxes i (validation), 12 + i (inversion) and 24 + i (route), its lever label
        // 35 + i and its route caption 48 + i. For M3 these are boxes 3, 15 and 27, Label38 and
        // Label51.
        QLabel* route = label(form, 48 + i);
        const QString row = QString("M%1").arg(i);
        QVERIFY2(checkBox(form, i)->isChecked() == !levier, qPrintable(row));
        QVERIFY2(checkBox(form, 12 + i)->isVisible() == !levier, qPrintable(row));
        QVERIFY2(checkBox(form, 24 + i)->isVisible() == !levier, qPrintable(row));
        QVERIFY2(widget(form, QByteArray("adr_M" + QByteArray::number(i)).constData())->isVisible() == !levier,
                 qPrintable(row));
        QVERIFY2(label(form, 35 + i)->isVisible() == levier, qPrintable(row));
        QVERIFY2(route->isVisible() == !levier, qPrintable(row));
        if (levier) {
            // Hidden boxes must also be cleared, otherwise they would come back checked when the
            // row is validated again.
            QVERIFY2(!checkBox(form, 12 + i)->isChecked() && !checkBox(form, 24 + i)->isChecked(), qPrintable(row));
        }
        // Checked on lever rows too: their hidden caption must have gone back to "Droite" in
        // green.
        QCOMPARE(route->text(), gauche ? "Gauche" : "Droite");
        QCOMPARE(route->palette().color(QPalette::WindowText), gauche ? QColor(255, 0, 0) : QColor(0, 128, 0));
    }
}

// The 12-motor card, so that every row can be reached.
void douzeMoteurs(Fenetre& f)
{
    click(widget(*f, "RadioButton1"));
    QVERIFY(base_12_moteurs);
}

} // namespace

class TestFonctions : public QObject
{
    Q_OBJECT

private slots:
    void colonnes_data();
    void colonnes();
    void valeursCouplageEcritesAvantLaValidation();
    void remiseAZero();
};

void TestFonctions::colonnes_data()
{
    QTest::addColumn<QList<int>>("clics");
    QTest::addColumn<bool>("clavier");
    QTest::addColumn<QStringList>("valeurs");
    QTest::addColumn<QList<int>>("gauche");
    QTest::addColumn<QList<int>>("levier");

    // Adds each case twice, once per input device. The values must be streamed in the order of the
    // addColumn calls above.
    const auto row = [](const char* name, QList<int> clics, const Attendu& attendu) {
        for (const bool clavier : {false, true}) {
            QTest::addRow("%s (%s)", name, clavier ? "space bar" : "mouse")
                << clics << clavier << attendu.valeurs << attendu.gauche << attendu.par_levier;
        }
    };
    row("default", {}, {{"255", "15", "0", "0", "0", "0"}, {}, {}});
    // Row M1 weighs 1, M2 weighs 2, up to 128 for M8. M3 by lever gives 255 - 4 = 251, inverting
    // M2 and M5 gives 2 + 16 = 18, and M1 and M8 on the left give 1 + 128 = 129.
    row("M2 M5 inverted, M1 M8 left, M3 by lever", {14, 17, 25, 32, 3},
        {{"251", "15", "18", "0", "129", "0"}, {1, 8}, {3}});
    row("same, M3 cleared first", {3, 14, 17, 25, 32}, {{"251", "15", "18", "0", "129", "0"}, {1, 8}, {3}});
    row("clearing M3 clears its inversion and route", {15, 27, 3}, {{"251", "15", "0", "0", "0", "0"}, {}, {3}});
    row("M3 validated again comes back cleared", {15, 27, 3, 3}, {{"255", "15", "0", "0", "0", "0"}, {}, {}});
    row("all eight by lever", {1, 2, 3, 4, 5, 6, 7, 8},
        {{"0", "15", "0", "0", "0", "0"}, {}, {1, 2, 3, 4, 5, 6, 7, 8}});
    row("only M4 inverted", {16}, {{"255", "15", "8", "0", "0", "0"}, {}, {}});
    row("route box set and cleared", {28, 28}, {{"255", "15", "0", "0", "0", "0"}, {}, {}});
    // M9 to M12 weigh 1, 2, 4 and 8 in CV36, CV38 and CV40: M11 by lever leaves 15 - 4 = 11, M10
    // inverted gives 2, M9 and M12 on the left give 1 + 8 = 9.
    row("rows M9 to M12", {22, 36, 33, 11}, {{"255", "11", "0", "2", "0", "9"}, {9, 12}, {11}});
    row("M12 inverted then by lever", {24, 12}, {{"255", "7", "0", "0", "0", "0"}, {}, {12}});
}

void TestFonctions::colonnes()
{
    QFETCH(QList<int>, clics);
    QFETCH(bool, clavier);
    QFETCH(QStringList, valeurs);
    QFETCH(QList<int>, gauche);
    QFETCH(QList<int>, levier);

    Fenetre f;
    douzeMoteurs(f);
    for (const int number : clics) {
        QCheckBox* box = checkBox(*f, number);
        // Clicks are played in order, and clearing a row hides its other two boxes, so a sequence
        // must use those before it clears the row.
        QVERIFY2(box->isVisible(), qPrintable(box->objectName()));
        if (clavier) {
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            click(box);
        }
    }

    // The global qualifier is needed because QFETCH declares a local variable that hides the
    // function.
    QCOMPARE(::valeurs(*f), valeurs);
    verifieLignes(*f, {valeurs, gauche, levier});
    QVERIFY(f.reports.isEmpty());
}

// Observes the order of the writes through resize events, as the final captions alone cannot show
// it.
void TestFonctions::valeursCouplageEcritesAvantLaValidation()
{
    Fenetre f;
    douzeMoteurs(f);
    // Only M3 and M4 under DCC, both inverted and on "Gauche": CV35, CV37 and CV39 all read 12.
    for (const int number : {1, 2, 5, 6, 7, 8, 15, 16, 27, 28})
        click(checkBox(*f, number));
    QCOMPARE(::valeurs(*f), (QStringList{"12", "15", "12", "0", "12", "0"}));

    // Clearing M3 brings all three to 8: each value label narrows as its caption is written.
    QStringList written;
    struct Resizes : QObject
    {
        QStringList& written;
        explicit Resizes(QStringList& list) : written(list) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                written << watched->objectName();
            // Returning false lets the label handle the event as usual.
            return false;
        }
    } resizes(written);
    for (const char* value : {"Label27", "Label29", "Label31"})
        widget(*f, value)->installEventFilter(&resizes);
    click(checkBox(*f, 3));

    // CV37 and CV39 come first, then CV35. The fall from two digits to one is what makes each
    // label resize, so other values might leave no trace.
    QCOMPARE(written, (QStringList{"Label29", "Label31", "Label27"}));
    QCOMPARE(::valeurs(*f), (QStringList{"8", "15", "8", "0", "8", "0"}));
}

void TestFonctions::remiseAZero()
{
    Fenetre f;
    douzeMoteurs(f);
    // Boxes 14, 22 and 26 come before 2 and 10, which hide them. Clearing M2 and M10 drops their
    // inversions and M2's route, leaving M1 and M9 inverted and M9 and M12 on the left.
    for (const int number : {13, 14, 21, 22, 26, 33, 36, 2, 10})
        click(checkBox(*f, number));
    QCOMPARE(::valeurs(*f), (QStringList{"253", "13", "1", "1", "0", "9"}));

    typeInto(edit(*f, "saisie_adresse"), "42");

    QCOMPARE(::valeurs(*f), (QStringList{"255", "15", "0", "0", "0", "0"}));
    // Empty lists mean that all twelve rows are validated and on "Droite".
    verifieLignes(*f, {{}, {}, {}});
}

QTEST_MAIN(TestFonctions)
#include "test_fonctions.moc"
