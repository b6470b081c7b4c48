// Switching between the 12-motor KZR-300 and the 8-motor KZR-300-8 / KZR-300-ECO.

#include "fenetre.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QLabel* label(const TForm1& form, int number)
{
    return qobject_cast<QLabel*>(widget(form, QByteArray("Label" + QByteArray::number(number)).constData()));
}

QString name(const char* prefix, int number)
{
    return QString("%1%2").arg(prefix).arg(number);
}

QWidget* named(const TForm1& form, const QString& objectName)
{
    return widget(form, objectName.toLatin1().constData());
}

// A changed state: address 1012, boxes changed, turnout numbers and a card number typed.
void changeTout(Fenetre& f)
{
    typeInto(edit(*f, "saisie_adresse"), "1012");
    for (const int number : {3, 14, 26, 32})
        click(checkBox(*f, number));
    typeInto(edit(*f, "Edit1"), "A1");
    typeInto(edit(*f, "Edit8"), "B8");
    typeInto(edit(*f, "numero_carte"), "42");
    if (base_12_moteurs) {
        for (const int number : {22, 35, 10})
            click(checkBox(*f, number));
        typeInto(edit(*f, "Edit12"), "C12");
    }
}

// What every switch leaves, whichever card: the table, the address and the turnout numbers reset.
void verifieRemiseAZero(const Fenetre& f)
{
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "1");
    QCOMPARE(adresse_base, 1);
    for (int i = 1; i <= 12; ++i) {
        QCOMPARE(caption(*f, qPrintable(name("adr_M", i))), QString::number(i));
        QVERIFY(checkBox(*f, i)->isChecked());
        QVERIFY(!checkBox(*f, 12 + i)->isChecked());
        QVERIFY(!checkBox(*f, 24 + i)->isChecked());
        QCOMPARE(label(*f, 48 + i)->text(), "Droite");
        QVERIFY(edit(*f, qPrintable(name("Edit", i)))->text().isEmpty());
    }
    QCOMPARE(caption(*f, "R_CV1"), "1");
    QCOMPARE(caption(*f, "R_CV9"), "0");
    for (const char* value : {"Label29", "Label30", "Label31", "Label32"})
        QCOMPARE(caption(*f, value), "0");
    QCOMPARE(caption(*f, "Label27"), "255");
    QCOMPARE(caption(*f, "Label28"), "15");
    QCOMPARE(edit(*f, "numero_carte")->text(), "42");
    QVERIFY(f.reports.isEmpty());
}

void verifieDisposition(const Fenetre& f, bool douze)
{
    QCOMPARE(caption(*f, "Label35"), douze ? "de 1 à 1012" : "de 1 à 1016");
    QCOMPARE(base_12_moteurs, douze);
    QCOMPARE(base_8_moteurs, !douze);
    for (int i = 1; i <= 12; ++i) {
        const bool shown = i <= 8 || douze;
        for (const QString& control :
             {name("Label", 2 + i), name("adr_M", i), name("CheckBox", i), name("CheckBox", 12 + i),
              name("CheckBox", 24 + i), name("Label", 48 + i), name("Edit", i)})
            QVERIFY2(named(*f, control)->isVisible() == shown, qPrintable(control));
        QVERIFY2(!label(*f, 35 + i)->isVisible(), qPrintable(name("Label", 35 + i)));
    }
    for (const char* line : {"Label22", "Label24", "Label26", "Label28", "Label30", "Label32"})
        QVERIFY2(widget(*f, line)->isVisible() == douze, line);
    for (const char* column : {"Bevel6", "Bevel5", "Bevel4", "Bevel3", "Bevel2", "Bevel13"})
        QCOMPARE(widget(*f, column)->height(), douze ? 265 : 177);

    struct Line
    {
        const char* caption;
        const char* value;
        int twelve;
        int eight; // 0: hidden, keeps its last top
    };
    const Line lines[] = {{"CV1", "R_CV1", 264, 264},       {"CV9", "R_CV9", 280, 280},
                          {"Label21", "Label27", 328, 328}, {"Label22", "Label28", 344, 0},
                          {"Label23", "Label29", 376, 360}, {"Label24", "Label30", 392, 0},
                          {"Label25", "Label31", 424, 392}, {"Label26", "Label32", 440, 0}};
    for (const Line& line : lines) {
        const int top = douze || line.eight == 0 ? line.twelve : line.eight;
        QCOMPARE(widget(*f, line.caption)->y(), top);
        QCOMPARE(widget(*f, line.value)->y(), top);
    }
}

} // namespace

class TestCarte : public QObject
{
    Q_OBJECT

private slots:
    void versDouzeMoteurs();
    void versHuitMoteurs();
    void bornes_data();
    void bornes();
    void boutonDejaChoisi();
    void ligneParLevierRevient();
};

void TestCarte::versDouzeMoteurs()
{
    Fenetre f;
    changeTout(f);
    click(widget(*f, "RadioButton1"));
    verifieRemiseAZero(f);
    verifieDisposition(f, true);
}

void TestCarte::versHuitMoteurs()
{
    Fenetre f;
    click(widget(*f, "RadioButton1"));
    changeTout(f);
    QVERIFY(label(*f, 45)->isVisible()); // M10 by lever

    click(widget(*f, "RadioButton2"));
    verifieRemiseAZero(f);
    verifieDisposition(f, false);
}

void TestCarte::bornes_data()
{
    QTest::addColumn<bool>("douze");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("texte");
    QTest::newRow("KZR-300, 1013") << true << "1013"
                                   << "1012";
    QTest::newRow("KZR-300, 1016") << true << "1016"
                                   << "1012";
    QTest::newRow("KZR-300, 1012") << true << "1012"
                                   << "1012";
    QTest::newRow("8 motors, 1017") << false << "1017"
                                    << "1016";
    QTest::newRow("8 motors, 1016") << false << "1016"
                                    << "1016";
}

void TestCarte::bornes()
{
    QFETCH(bool, douze);
    QFETCH(QString, tape);
    QFETCH(QString, texte);
    Fenetre f;
    // There and back, so that the clamp follows the card selected last.
    click(widget(*f, "RadioButton1"));
    if (!douze)
        click(widget(*f, "RadioButton2"));
    typeInto(edit(*f, "saisie_adresse"), tape);
    QCOMPARE(edit(*f, "saisie_adresse")->text(), texte);
    QCOMPARE(caption(*f, "adr_M1"), texte);
}

void TestCarte::boutonDejaChoisi()
{
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    typeInto(edit(*f, "Edit1"), "A1");
    click(checkBox(*f, 13));

    click(widget(*f, "RadioButton2"));

    QCOMPARE(edit(*f, "saisie_adresse")->text(), "300");
    QCOMPARE(edit(*f, "Edit1")->text(), "A1");
    QVERIFY(checkBox(*f, 13)->isChecked());
    QCOMPARE(caption(*f, "Label29"), "1");
}

void TestCarte::ligneParLevierRevient()
{
    Fenetre f;
    click(widget(*f, "RadioButton1"));
    click(checkBox(*f, 10));
    QVERIFY(label(*f, 45)->isVisible());

    click(widget(*f, "RadioButton2"));
    QVERIFY(!label(*f, 45)->isVisible());
    QVERIFY(!widget(*f, "adr_M10")->isVisible());
    click(widget(*f, "RadioButton1"));

    QVERIFY(checkBox(*f, 10)->isChecked());
    QVERIFY(widget(*f, "adr_M10")->isVisible());
    QVERIFY(!label(*f, 45)->isVisible());
    QCOMPARE(caption(*f, "Label28"), "15");
}

QTEST_MAIN(TestCarte)
#include "test_carte.moc"
