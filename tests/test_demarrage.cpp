// Start-up: the window as built from its control table, its place on the screen, the first
// activation, the stacking of the controls and the keyboard's way through them.

#include "fenetre.h"
#include "window/control_table.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

class TestDemarrage : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void placementALAffichage_data();
    void placementALAffichage();
    void cadre();
    void controlesALeurPlace();
    void avantEtApresLaPremiereActivation();
    void activationUneSeuleFois();
    void controlesSaisisAuDessusDesLibelles();
    void tabulation();
    void flechesSurLesBoutons();
};

void TestDemarrage::placement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("1024 x 768") << 1024 << 768 << 212 << 99;
    QTest::newRow("800 x 600") << 800 << 600 << 100 << 15;
    QTest::newRow("801 x 601, halves rounded down") << 801 << 601 << 100 << 15;
    QTest::newRow("640 x 480, partly above the screen") << 640 << 480 << 20 << -45;
}

void TestDemarrage::placement()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(int, top);
    TForm1 form(toolkit::Screen{width, height});
    QCOMPARE(form.left(), left);
    QCOMPARE(form.top(), top);
    QCOMPARE(demi_largeur_ecran, width / 2);
    QCOMPARE(demi_hauteur_ecran, height / 2);
}

void TestDemarrage::placementALAffichage_data()
{
    // A screen of so many pixels at a scale factor, as Qt gives it to the program: in logical
    // pixels, the physical ones divided by the scale; optionally a desktop panel along its top.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    // Where the frame fits, the window is shown where it was put.
    QTest::newRow("1024 x 768") << 1024 << 768 << 1.0 << 0 << 212 << 99;
    QTest::newRow("800 x 600") << 800 << 600 << 1.0 << 0 << 100 << 15;
    QTest::newRow("1366 x 768 at 125 %") << 1366 << 768 << 1.25 << 0 << 246 << 22;
    QTest::newRow("1920 x 1080 with a panel of 32") << 1920 << 1080 << 1.0 << 32 << 660 << 255;
    // Where it does not, it moves just enough, title bar first.
    QTest::newRow("640 x 480") << 640 << 480 << 1.0 << 0 << 20 << 0;
    QTest::newRow("1280 x 720 at 150 %") << 1280 << 720 << 1.5 << 0 << 126 << 0;
    QTest::newRow("1920 x 1080 at 200 %") << 1920 << 1080 << 2.0 << 0 << 180 << 0;
    QTest::newRow("800 x 600 with a panel of 32") << 800 << 600 << 1.0 << 32 << 100 << 32;
    QTest::newRow("narrower than the window: 480 x 800") << 480 << 800 << 1.0 << 0 << 0 << 115;
    QTest::newRow("low and wide: 1600 x 500") << 1600 << 500 << 1.0 << 0 << 500 << 0;
}

void TestDemarrage::placementALAffichage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, scale);
    QFETCH(int, panel);
    QFETCH(int, left);
    QFETCH(int, top);
    const int logicalWidth = int(width / scale);
    const int logicalHeight = int(height / scale);
    const toolkit::Area available{0, panel, logicalWidth, logicalHeight - panel};

    TForm1 form(toolkit::Screen{logicalWidth, logicalHeight, available});
    form.show();

    QCOMPARE(form.left(), left);
    QCOMPARE(form.top(), top);
    // The title bar lies inside the available area, and so does the whole frame where it fits.
    QVERIFY(form.top() >= available.top);
    QVERIFY(form.left() >= available.left);
    const QRect frame = form.widget()->frameGeometry();
    if (frame.height() + 36 <= available.height)
        QVERIFY(form.top() + frame.height() + 36 <= available.top + available.height);
}

void TestDemarrage::cadre()
{
    Fenetre f;
    QWidget* window = f->widget();
    QCOMPARE(window->windowTitle(), "KZRmoteur     Calcul des CVs de la carte KZR-310       V 2");
    QCOMPARE(window->size(), QSize(584, 531));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(166, 202, 240));
    QCOMPARE(window->font().pixelSize(), 11);
    QVERIFY(window->font().bold());
}

void TestDemarrage::controlesALeurPlace()
{
    Fenetre f;
    int drawn = 0;
    for (const window::ControlDef& def : window::controlTable()) {
        if (std::holds_alternative<TPrintDialog * TForm1::*>(def.slot))
            continue;
        ++drawn;
        QWidget* control = widget(*f, def.props.name.c_str());
        const bool isLabel = std::holds_alternative<TLabel * TForm1::*>(def.slot);
        QCOMPARE(control->pos(), QPoint(def.props.left, def.props.top));
        // Labels size themselves to their caption; every other control has its stored size.
        if (!isLabel)
            QCOMPARE(control->size(), QSize(def.props.width, def.props.height));
    }
    QCOMPARE(drawn, 145);
    // A few places as a person measures them on the window.
    QCOMPARE(widget(*f, "adr_M3")->y(), 304);
    QCOMPARE(widget(*f, "Label5")->y(), 307);
    QCOMPARE(widget(*f, "RadioButton2")->pos(), QPoint(336, 112));
    QCOMPARE(widget(*f, "Image2")->geometry(), QRect(-16, 0, 600, 89));
    QCOMPARE(qobject_cast<QLabel*>(widget(*f, "Image2"))->pixmap().size(), QSize(600, 87));
    QCOMPARE(caption(*f, "Label35"), "de 1 à 1016");
    QCOMPARE(caption(*f, "Label1"), "Carte KZR-310  n°");
}

void TestDemarrage::avantEtApresLaPremiereActivation()
{
    auto form = std::make_unique<TForm1>(toolkit::Screen{1024, 768});
    // Built, not yet activated: nothing has run.
    QCOMPARE(adresse_base, 0);
    QVERIFY(!base_12_moteurs);
    QVERIFY(base_8_moteurs);
    QVERIFY(!form->Label36->widget()->isHidden());
    QVERIFY(form->CheckBox1->checked());
    QVERIFY(form->RadioButton2->checked());
    QCOMPARE(form->saisie_adresse->text(), "1");
    form.reset();

    Fenetre f;
    QCOMPARE(adresse_base, 1);
    for (int i = 1; i <= 8; ++i) {
        QVERIFY(widget(*f, QByteArray("adr_M" + QByteArray::number(i)).constData())->isVisible());
        QVERIFY(!widget(*f, QByteArray("Label" + QByteArray::number(35 + i)).constData())->isVisible());
    }
    QCOMPARE(caption(*f, "R_CV1"), "1");
    QCOMPARE(caption(*f, "R_CV9"), "0");
    QCOMPARE(QApplication::focusWidget(), widget(*f, "RadioButton2"));
}

void TestDemarrage::activationUneSeuleFois()
{
    Fenetre f;
    click(checkBox(*f, 13)); // a second run of the address handler would clear it

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    f->widget()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->widget()));

    QVERIFY(checkBox(*f, 13)->isChecked());
}

void TestDemarrage::controlesSaisisAuDessusDesLibelles()
{
    Fenetre f;
    const QObjectList stack = f->widget()->children(); // bottom to top
    qsizetype topmostDrawn = -1;
    qsizetype lowestWindowed = stack.size();
    for (qsizetype i = 0; i < stack.size(); ++i) {
        auto* child = qobject_cast<QWidget*>(stack[i]);
        if (child == nullptr)
            continue;
        if (child->focusPolicy() == Qt::NoFocus)
            topmostDrawn = i;
        else
            lowestWindowed = std::min(lowestWindowed, i);
    }
    QVERIFY(topmostDrawn < lowestWindowed);
    // Frames take no mouse input: a click inside the route column reaches the check box.
    QCOMPARE(f->widget()->childAt(390, 270), widget(*f, "CheckBox25"));
}

void TestDemarrage::tabulation()
{
    Fenetre f;
    QStringList expected{"saisie_adresse"};
    for (const int first : {1, 13, 25})
        for (int i = first; i < first + 8; ++i)
            expected << QString("CheckBox%1").arg(i);
    expected << "numero_carte"
             << "Button1";
    for (int i = 1; i <= 8; ++i)
        expected << QString("Edit%1").arg(i);
    expected << "RadioButton2";

    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void TestDemarrage::flechesSurLesBoutons()
{
    Fenetre f;
    // Down from the 8-motor button reaches the address box, its whole text selected.
    QTest::keyClick(widget(*f, "RadioButton2"), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), widget(*f, "saisie_adresse"));
    QCOMPARE(edit(*f, "saisie_adresse")->selectedText(), "1");

    // Up from the first validation box comes back to the address box.
    checkBox(*f, 1)->setFocus();
    QTest::keyClick(checkBox(*f, 1), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), widget(*f, "saisie_adresse"));

    // Up from the 8-motor button moves onto the 12-motor button and selects that card.
    QTest::keyClick(widget(*f, "RadioButton2"), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), widget(*f, "RadioButton1"));
    QVERIFY(qobject_cast<QRadioButton*>(widget(*f, "RadioButton1"))->isChecked());
    QVERIFY(base_12_moteurs);
    QCOMPARE(caption(*f, "Label35"), "de 1 à 1012");
}

QTEST_MAIN(TestDemarrage)
#include "test_demarrage.moc"
