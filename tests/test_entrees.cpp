// Text that reaches an edit box without a key press: input-method commits go through the key
// filter character by character; undo, redo, a drop and a screen reader's edits raise the change
// handler once, with the new text in place.

#include "fenetre.h"

#include <QAccessible>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

// Counts the runs of the address box's change handler, which still does its work.
struct CompteChangements
{
    explicit CompteChangements(TForm1& form) : box(*form.saisie_adresse), original(box.OnChange)
    {
        box.OnChange = [this](toolkit::TObject* sender) {
            ++runs;
            original(sender);
        };
    }
    toolkit::TEdit& box;
    toolkit::NotifyEvent original;
    int runs = 0;
};

void commit(QLineEdit* box, const QString& preedit, const QString& commitString)
{
    box->setFocus(Qt::OtherFocusReason);
    box->end(false);
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commitString);
    QApplication::sendEvent(box, &event);
}

} // namespace

class TestEntrees : public QObject
{
    Q_OBJECT

private slots:
    void methodeDeSaisie_data();
    void methodeDeSaisie();
    void preEditionAbandonnee();
    void changementsSansFrappe_data();
    void changementsSansFrappe();
    void boutonsParLecteurDEcran_data();
    void boutonsParLecteurDEcran();
    void textesTropLongs_data();
    void textesTropLongs();
    void insertionLointaine_data();
    void insertionLointaine();
};

void TestEntrees::methodeDeSaisie_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("cv1");

    // The address box holds "30" and the inversion box of M1 is checked before each commit.
    QTest::newRow("dead key ^ then e: ê discarded") << "saisie_adresse"
                                                    << "ê"
                                                    << "30" << 0 << "30";
    QTest::newRow("compose sequence giving a digit") << "saisie_adresse"
                                                     << "5"
                                                     << "305" << 1 << "49";
    // "3012" is above the 8-motor bound: its run writes "1016" and runs again nested.
    QTest::newRow("several characters, letters discarded, clamped") << "saisie_adresse"
                                                                    << "a1b2"
                                                                    << "1016" << 2 << "248";
    QTest::newRow("characters beyond Latin-1 discarded") << "saisie_adresse"
                                                         << "€日"
                                                         << "30" << 0 << "30";
    QTest::newRow("turnout box keeps what it is given") << "Edit1"
                                                        << "ê€"
                                                        << "ê€" << 0 << "30";
}

void TestEntrees::methodeDeSaisie()
{
    QFETCH(QString, box);
    QFETCH(QString, committed);
    QFETCH(QString, textAfter);
    QFETCH(int, runs);
    QFETCH(QString, cv1);

    Fenetre f;
    typeInto(edit(*f, "saisie_adresse"), "30");
    click(checkBox(*f, 13));
    CompteChangements compte(*f);

    commit(edit(*f, box.toLatin1().constData()), {}, committed);

    QCOMPARE(edit(*f, box.toLatin1().constData())->text(), textAfter);
    QCOMPARE(compte.runs, runs);
    QCOMPARE(caption(*f, "R_CV1"), cv1);
    QCOMPARE(checkBox(*f, 13)->isChecked(), runs == 0); // every run resets the table
    QVERIFY(f.reports.isEmpty());
}

void TestEntrees::preEditionAbandonnee()
{
    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "30");
    click(checkBox(*f, 13));
    CompteChangements compte(*f);

    commit(box, "^", {}); // a dead key waits for the next one
    commit(box, {}, {});  // and is abandoned

    QCOMPARE(box->text(), "30");
    QCOMPARE(compte.runs, 0);
    QVERIFY(checkBox(*f, 13)->isChecked());
}

enum class Voie { AccessibleValue, AccessibleInsert, AccessibleDelete, AccessibleReplace, Undo, Redo, Drop };
Q_DECLARE_METATYPE(Voie)

void TestEntrees::changementsSansFrappe_data()
{
    QTest::addColumn<Voie>("voie");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("cv1");
    QTest::addColumn<QString>("cv9");
    QTest::addColumn<QString>("report");

    // The box holds "30" (CV1 30, CV9 0) and M1's inversion box is checked before each change.
    QTest::newRow("screen reader sets the text") << Voie::AccessibleValue << "256"
                                                 << "256"
                                                 << "0"
                                                 << "1"
                                                 << "";
    // The failing run has reset the table and stopped before writing the CVs.
    QTest::newRow("screen reader sets a non-number") << Voie::AccessibleValue << "<b>5</b>"
                                                     << "<b>5</b>"
                                                     << "30"
                                                     << "0"
                                                     << "'<b>5</b>' is not a valid integer value.";
    QTest::newRow("screen reader inserts") << Voie::AccessibleInsert << "7"
                                           << "370"
                                           << "114"
                                           << "1"
                                           << "";
    QTest::newRow("screen reader deletes") << Voie::AccessibleDelete << ""
                                           << "3"
                                           << "3"
                                           << "0"
                                           << "";
    QTest::newRow("screen reader replaces") << Voie::AccessibleReplace << "51"
                                            << "510"
                                            << "254"
                                            << "1"
                                            << "";
    QTest::newRow("undo from the context menu") << Voie::Undo << ""
                                                << "30"
                                                << "30"
                                                << "0"
                                                << "";
    QTest::newRow("redo from the context menu") << Voie::Redo << ""
                                                << "256"
                                                << "0"
                                                << "1"
                                                << "";
    QTest::newRow("text dropped at the end") << Voie::Drop << "9"
                                             << "309"
                                             << "53"
                                             << "1"
                                             << "";
}

void TestEntrees::changementsSansFrappe()
{
    QFETCH(Voie, voie);
    QFETCH(QString, argument);
    QFETCH(QString, textAfter);
    QFETCH(QString, cv1);
    QFETCH(QString, cv9);
    QFETCH(QString, report);

    Fenetre f;
    QLineEdit* box = edit(*f, "saisie_adresse");
    typeInto(box, "30");
    if (voie == Voie::Undo || voie == Voie::Redo) {
        pasteInto(box, "256"); // one step to undo
        if (voie == Voie::Redo)
            box->undo();
    }
    click(checkBox(*f, 13));
    CompteChangements compte(*f);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);

    switch (voie) {
    case Voie::AccessibleValue:
        accessible->setText(QAccessible::Value, argument);
        break;
    case Voie::AccessibleInsert:
        accessible->editableTextInterface()->insertText(1, argument);
        break;
    case Voie::AccessibleDelete:
        accessible->editableTextInterface()->deleteText(1, 2);
        break;
    case Voie::AccessibleReplace:
        accessible->editableTextInterface()->replaceText(0, 1, argument);
        break;
    case Voie::Undo:
        box->undo(); // what the context menu's Undo does
        break;
    case Voie::Redo:
        box->redo();
        break;
    case Voie::Drop: {
        QMimeData data;
        data.setText(argument);
        const QPointF end(box->width() - 2, box->height() / 2);
        QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        break;
    }
    }

    QCOMPARE(box->text(), textAfter);
    QCOMPARE(compte.runs, 1);
    QCOMPARE(caption(*f, "R_CV1"), cv1);
    QCOMPARE(caption(*f, "R_CV9"), cv9);
    QVERIFY(!checkBox(*f, 13)->isChecked()); // the run reset the table
    // A failure is reported once the call that brought the change has returned.
    QVERIFY(f.reports.isEmpty());
    QTest::qWait(20);
    QCOMPARE(f.reports, report.isEmpty() ? QStringList{} : QStringList{report});
}

void TestEntrees::boutonsParLecteurDEcran_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");

    QTest::newRow("inversion box of M1 toggled") << "CheckBox13"
                                                 << "Label29"
                                                 << "1";
    QTest::newRow("validation box of M3 toggled") << "CheckBox3"
                                                  << "Label27"
                                                  << "251";
    QTest::newRow("12-motor card pressed") << "RadioButton1"
                                           << "Label35"
                                           << "de 1 à 1012";
}

// A screen reader's or voice control's action on a box or a radio button runs its handler as a
// click does.
void TestEntrees::boutonsParLecteurDEcran()
{
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, value);

    Fenetre f;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(widget(*f, control.toLatin1().constData()));
    QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
    const QStringList actions = accessible->actionInterface()->actionNames();
    const QString action = actions.contains(QAccessibleActionInterface::toggleAction())
                               ? QAccessibleActionInterface::toggleAction()
                               : QAccessibleActionInterface::pressAction();
    accessible->actionInterface()->doAction(action);

    QTRY_COMPARE(caption(*f, label.toLatin1().constData()), value);
    QVERIFY(f.reports.isEmpty());
}

void TestEntrees::textesTropLongs_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("report");

    const QString digits = "'" + QString(32767, QLatin1Char('7')) + "' is not a valid integer value.";
    QTest::newRow("10 MB pasted into the address") << "saisie_adresse" << digits;
    QTest::newRow("10 MB pasted into the card number") << "numero_carte"
                                                       << "";
    QTest::newRow("10 MB pasted into a turnout box") << "Edit1"
                                                     << "";
}

// Text far too long for a box is cut at 32,767 characters, and the window goes on answering.
void TestEntrees::textesTropLongs()
{
    QFETCH(QString, box);
    QFETCH(QString, report);

    Fenetre f;
    QLineEdit* target = edit(*f, box.toLatin1().constData());
    pasteInto(target, QString(10 * 1024 * 1024, QLatin1Char('7')));

    QCOMPARE(target->text(), QString(32767, QLatin1Char('7')));
    QCOMPARE(f.reports, report.isEmpty() ? QStringList{} : QStringList{report});
    // The window answers: the next address is worked out at once.
    typeInto(edit(*f, "saisie_adresse"), "300");
    QCOMPARE(caption(*f, "R_CV1"), "44");
}

void TestEntrees::insertionLointaine_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text"); // what the box then holds
    QTest::addColumn<QString>("cv1");

    QTest::newRow("into the address, past its end") << "saisie_adresse" << 1000000 << "18"
                                                    << "18";
    QTest::newRow("into the address, far past its end") << "saisie_adresse" << 100000000 << "18"
                                                        << "18";
    QTest::newRow("into the address, before its start") << "saisie_adresse" << -5 << "81"
                                                        << "81";
    QTest::newRow("into a turnout box, far past its end") << "Edit2" << 100000000 << "8"
                                                          << "1";
}

// A screen reader that inserts text past the end of a box's text adds it at the end, as an edit
// box of the desktop's does, rather than fill the gap with spaces.
void TestEntrees::insertionLointaine()
{
    QFETCH(QString, box);
    QFETCH(int, offset);
    QFETCH(QString, text);
    QFETCH(QString, cv1);

    Fenetre f;
    QLineEdit* target = edit(*f, box.toLatin1().constData());
    QAccessible::queryAccessibleInterface(target)->editableTextInterface()->insertText(offset, "8");
    QTest::qWait(20); // a report would come once the call has returned

    QCOMPARE(target->text(), text);
    QCOMPARE(f.reports, QStringList{});
    QCOMPARE(caption(*f, "R_CV1"), cv1);
}

QTEST_MAIN(TestEntrees)
#include "test_entrees.moc"
