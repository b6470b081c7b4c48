// The base address box: what typing and pasting show in the motor addresses, CV1 and CV9.

#include "fenetre.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

class TestAdresse : public QObject
{
    Q_OBJECT

private slots:
    void adresse_data();
    void adresse();
    void touchesRefusees_data();
    void touchesRefusees();
    void majInserColle();
    void chaqueChangementRemetLeTableau();
    void toucheSupprFonctionne();
    void rapportDansUneVraieBoiteDeMessage();
    void rapportEnTexteBrut_data();
    void rapportEnTexteBrut();
    void collerUnMegaoctet();
};

namespace {

void selectCard(Fenetre& f, bool douze)
{
    if (douze)
        click(widget(*f, "RadioButton1"));
}

QStringList shownAddresses(const TForm1& form)
{
    QStringList addresses;
    for (int i = 1; i <= 12; ++i)
        addresses << caption(form, QByteArray("adr_M" + QByteArray::number(i)).constData());
    return addresses;
}

QStringList addressesFrom(int first)
{
    QStringList addresses;
    for (int i = 0; i < 12; ++i)
        addresses << QString::number(first + i);
    return addresses;
}

} // namespace

void TestAdresse::adresse_data()
{
    QTest::addColumn<bool>("douze");
    QTest::addColumn<bool>("colle");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("premiere");
    QTest::addColumn<QString>("cv1");
    QTest::addColumn<QString>("cv9");
    QTest::addColumn<QString>("texteApres");
    QTest::addColumn<QString>("rapport");
    QTest::addColumn<bool>("zero");

    // Each case starts from the address 300 (CV1 44, CV9 1), so unchanged values show.
    for (const bool douze : {false, true}) {
        const char* carte = douze ? "KZR-300" : "KZR-300-8";
        const auto row = [&](const char* name, bool colle, const QString& texte, int premiere, const char* cv1,
                             const char* cv9, const QString& apres, const QString& rapport = {}) {
            const bool zero = texte == "0" || texte == "00" || texte == "-0";
            QTest::addRow("%s %s", carte, name)
                << douze << colle << texte << premiere << cv1 << cv9 << apres << rapport << zero;
        };
        row("1", false, "1", 1, "1", "0", "1");
        row("255", false, "255", 255, "255", "0", "255");
        row("256", false, "256", 256, "0", "1", "256");
        row("007 keeps its zeros", false, "007", 7, "7", "0", "007");
        row("0 is no address", false, "0", 1, "44", "1", "0");
        row("00 is no address", false, "00", 1, "44", "1", "00");
        row("empty", true, "", 1, "44", "1", "");
        row("abc pasted", true, "abc", 1, "44", "1", "abc", "'abc' is not a valid integer value.");
        row("1a pasted", true, "1a", 1, "44", "1", "1a", "'1a' is not a valid integer value.");
        row("blank pasted in front", true, " 12", 1, "44", "1", " 12", "' 12' is not a valid integer value.");
        row("hexadecimal pasted", true, "0x10", 1, "44", "1", "0x10", "'0x10' is not a valid integer value.");
        row("above 32 bits pasted", true, "2147483648", 1, "44", "1", "2147483648",
            "'2147483648' is not a valid integer value.");
        row("-0 pasted", true, "-0", 1, "44", "1", "-0");
        // A negative address is brought back to 1, as the bound brings larger ones back.
        row("-300 pasted", true, "-300", 1, "1", "0", "1");
        row("+5 pasted", true, "+5", 5, "5", "0", "+5");
        if (douze) {
            row("1012", false, "1012", 1012, "244", "3", "1012");
            row("1013 clamped", false, "1013", 1012, "244", "3", "1012");
            row("1016 clamped", false, "1016", 1012, "244", "3", "1012");
            row("2000 clamped at its last digit", false, "2000", 1012, "244", "3", "1012");
            row("huge paste clamped", true, "2147483647", 1012, "244", "3", "1012");
        } else {
            row("1016", false, "1016", 1016, "248", "3", "1016");
            row("1017 clamped", false, "1017", 1016, "248", "3", "1016");
        }
    }
}

void TestAdresse::adresse()
{
    QFETCH(bool, douze);
    QFETCH(bool, colle);
    QFETCH(QString, texte);
    QFETCH(int, premiere);
    QFETCH(QString, cv1);
    QFETCH(QString, cv9);
    QFETCH(QString, texteApres);
    QFETCH(QString, rapport);
    QFETCH(bool, zero);

    Fenetre f;
    selectCard(f, douze);
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "300");
    QCOMPARE(caption(*f, "R_CV1"), "44");

    if (colle) {
        pasteInto(box, texte);
    } else {
        typeInto(box, texte);
    }

    QCOMPARE(box->text(), texteApres);
    QCOMPARE(shownAddresses(*f), addressesFrom(premiere));
    QCOMPARE(caption(*f, "R_CV1"), cv1);
    QCOMPARE(caption(*f, "R_CV9"), cv9);
    QCOMPARE(f.reports, rapport.isEmpty() ? QStringList{} : QStringList{rapport});
    // The value 0 is stored before the run stops; an empty or failing text leaves 1.
    QCOMPARE(adresse_base, zero ? 0 : premiere);
}

void TestAdresse::touchesRefusees_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "-";
    QTest::newRow("blank") << int(Qt::Key_Space) << 0 << " ";
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a";
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << 0 << "é";
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r";
    QTest::newRow("Ctrl+V without text") << int(Qt::Key_V) << int(Qt::ControlModifier) << "";
    QTest::newRow("Ctrl+V with its control code") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16";
    // Undo and redo are shortcuts of the box too: discarded like the others.
    QTest::newRow("Ctrl+Z with its control code") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "\x1a";
    QTest::newRow("Ctrl+Y with its control code") << int(Qt::Key_Y) << int(Qt::ControlModifier) << "\x19";
}

// Maj+Inser types no character: the filter never sees it, and the box pastes what the clipboard holds.
void TestAdresse::majInserColle()
{
    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "");
    QApplication::clipboard()->setText("45");
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(box->text(), "45");
    QCOMPARE(caption(*f, "R_CV1"), "45");
    QVERIFY(f.reports.isEmpty());
}

void TestAdresse::touchesRefusees()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);

    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "300");
    click(checkBox(*f, 13)); // a reset of the table would clear it again
    QApplication::clipboard()->setText("999");
    box->setFocus(Qt::MouseFocusReason);
    box->end(false);

    QTest::sendKeyEvent(QTest::Click, box, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(box->text(), "300");
    QVERIFY(checkBox(*f, 13)->isChecked());
    QVERIFY(f.reports.isEmpty());
}

void TestAdresse::chaqueChangementRemetLeTableau()
{
    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "300");
    edit(*f, "Edit2")->setText("A12");
    edit(*f, "numero_carte")->setText("7");
    click(checkBox(*f, 13));
    click(checkBox(*f, 27));
    click(checkBox(*f, 4));

    // Backspace is a typed character that passes the filter: "300" becomes "30".
    box->setFocus(Qt::MouseFocusReason);
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);

    QCOMPARE(box->text(), "30");
    QCOMPARE(caption(*f, "adr_M1"), "30");
    for (int number = 1; number <= 36; ++number)
        QCOMPARE(checkBox(*f, number)->isChecked(), number <= 12);
    QCOMPARE(caption(*f, "Label27"), "255");
    QCOMPARE(caption(*f, "Label29"), "0");
    QCOMPARE(caption(*f, "Label31"), "0");
    QVERIFY(widget(*f, "adr_M4")->isVisible());
    QVERIFY(!widget(*f, "Label39")->isVisible());
    QCOMPARE(edit(*f, "Edit2")->text(), "A12");
    QCOMPARE(edit(*f, "numero_carte")->text(), "7");
}

void TestAdresse::toucheSupprFonctionne()
{
    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "300");
    box->setFocus(Qt::MouseFocusReason);
    box->home(false);

    // Under X11 the Delete key carries the text DEL; it edits and types nothing.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);

    QCOMPARE(box->text(), "00");
    QCOMPARE(caption(*f, "adr_M1"), "1");
}

void TestAdresse::rapportDansUneVraieBoiteDeMessage()
{
    Fenetre f;
    f->setFailureReport({}); // the real message box
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    pasteInto(edit(*f, "saisie_adresse"), "abc");

    QCOMPARE(text, "'abc' is not a valid integer value.");
    QCOMPARE(title, "test_adresse"); // the program file's name, first character as it stands
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The program goes on: the next edit works.
    typeInto(edit(*f, "saisie_adresse"), "256");
    QCOMPARE(caption(*f, "R_CV9"), "1");
}

void TestAdresse::rapportEnTexteBrut_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    QTest::newRow("markup") << "<b>5</b>"
                            << "'<b>5</b>' is not a valid integer value.";
    QTest::newRow("link") << "<a href=\"file:///etc/passwd\">5</a>"
                          << "'<a href=\"file:///etc/passwd\">5</a>' is not a valid integer value.";
    QTest::newRow("null character") << QString("12") + QChar(0) + "abc"
                                    << "'12\u2400abc' is not a valid integer value.";
}

void TestAdresse::rapportEnTexteBrut()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);

    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    pasteInto(box, pasted);
    // The failure carries the whole text, null character included.
    QCOMPARE(f.reports, QStringList{"'" + pasted + "' is not a valid integer value."});

    typeInto(box, "1");
    f->setFailureReport({}); // the real message box
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* messageBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(messageBox != nullptr);
        text = messageBox->text();
        format = messageBox->textFormat();
        messageBox->button(QMessageBox::Ok)->click();
    });
    pasteInto(box, pasted);

    QCOMPARE(text, shown);
    QCOMPARE(format, Qt::PlainText);
}

void TestAdresse::collerUnMegaoctet()
{
    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "300");
    const QString megaoctet(1 << 20, QLatin1Char('7'));
    const QString coupe(32767, QLatin1Char('7')); // an edit box holds 32,767 characters

    pasteInto(edit(*f, "saisie_adresse"), megaoctet);
    pasteInto(edit(*f, "Edit1"), megaoctet);

    QCOMPARE(f.reports, QStringList{"'" + coupe + "' is not a valid integer value."});
    QCOMPARE(edit(*f, "saisie_adresse")->text(), coupe);
    QCOMPARE(edit(*f, "Edit1")->text(), coupe);
    QCOMPARE(caption(*f, "R_CV1"), "44");
    QCOMPARE(caption(*f, "adr_M1"), "1");

    // The message box shows the beginning and the end of so long a message.
    f->setFailureReport({});
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    pasteInto(edit(*f, "saisie_adresse"), "8" + megaoctet);
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "8" + coupe.left(32766));
    QVERIFY(shown.size() <= 1001);
    QVERIFY(shown.startsWith("'877"));
    QVERIFY(shown.endsWith("777' is not a valid integer value."));
    QVERIFY(shown.contains(QChar(0x2026)));
}

QTEST_MAIN(TestAdresse)
#include "test_adresse.moc"
