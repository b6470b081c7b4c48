// While a dialog of the program is open over the window, nothing reaches its controls: not a
// screen reader's writes, toggles or presses, not an input method, not a drop. A failure brought
// by a screen reader is reported once its call has returned, in one message box at a time.

#include "fenetre.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

QAccessibleInterface* accessible(const TForm1& form, const char* name)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget(form, name));
    if (iface == nullptr)
        qFatal("no accessible interface for %s", name);
    return iface;
}

void drop(QWidget* target, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint end(target->width() - 2, target->height() / 2);
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

// Message boxes shown at this moment.
int boitesOuvertes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
        return qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible();
    }));
}

void commit(QWidget* target, const QString& text)
{
    QInputMethodEvent event({}, {});
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

// What reaches the window while its failure message box is open.
using Geste = std::function<void(const TForm1&)>;

// Opens the real failure message box with a non-number pasted into the address box, runs the
// gesture while it is open, and gives what the window and the boxes were then.
struct PendantLaBoite
{
    int boitesOuvertes = 0; // message boxes open at once, at the most
    QStringList pendant;    // the window while the box was open, after the gesture
};

PendantLaBoite pendantLaBoite(Fenetre& f, const Geste& geste)
{
    PendantLaBoite resultat;
    f->setFailureReport({}); // the real message box
    QTimer::singleShot(0, [&] {
        geste(*f);
        QTest::qWait(250); // a press by a screen reader clicks a little later
        resultat.boitesOuvertes = boitesOuvertes();
        resultat.pendant = etat(*f);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    pasteInto(edit(*f, "saisie_adresse"), "x");
    return resultat;
}

} // namespace

class TestDialogueOuvert : public QObject
{
    Q_OBJECT

private slots:
    void rienNePasse_data();
    void rienNePasse();
    void rafaleDEcritures();
    void lAppelRevientAvantLaBoite();
    void uneBoiteALaFois();
    void autreDialogue();
};

void TestDialogueOuvert::rienNePasse_data()
{
    QTest::addColumn<Geste>("geste");

    QTest::newRow("screen reader sets the address")
        << Geste([](const TForm1& form) { accessible(form, "saisie_adresse")->setText(QAccessible::Value, "y"); });
    QTest::newRow("screen reader inserts into the address") << Geste(
        [](const TForm1& form) { accessible(form, "saisie_adresse")->editableTextInterface()->insertText(0, "5"); });
    QTest::newRow("screen reader deletes from a turnout box")
        << Geste([](const TForm1& form) { accessible(form, "Edit1")->editableTextInterface()->deleteText(0, 2); });
    QTest::newRow("screen reader replaces the card number") << Geste(
        [](const TForm1& form) { accessible(form, "numero_carte")->editableTextInterface()->replaceText(0, 1, "9"); });
    QTest::newRow("screen reader toggles a validation box") << Geste([](const TForm1& form) {
        accessible(form, "CheckBox3")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    });
    QTest::newRow("screen reader presses a validation box") << Geste([](const TForm1& form) {
        accessible(form, "CheckBox4")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    QTest::newRow("screen reader toggles the 12-motor card") << Geste([](const TForm1& form) {
        accessible(form, "RadioButton1")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    });
    QTest::newRow("screen reader presses the 12-motor card") << Geste([](const TForm1& form) {
        accessible(form, "RadioButton1")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    QTest::newRow("screen reader presses Imprimer") << Geste([](const TForm1& form) {
        accessible(form, "Button1")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    QTest::newRow("input method commits into the address")
        << Geste([](const TForm1& form) { commit(widget(form, "saisie_adresse"), "42"); });
    QTest::newRow("input method commits into a turnout box")
        << Geste([](const TForm1& form) { commit(widget(form, "Edit2"), "7b"); });
    QTest::newRow("text dropped on the address")
        << Geste([](const TForm1& form) { drop(widget(form, "saisie_adresse"), "9"); });
    QTest::newRow("text dropped on the card number")
        << Geste([](const TForm1& form) { drop(widget(form, "numero_carte"), "12"); });
    QTest::newRow("key sent to a turnout box")
        << Geste([](const TForm1& form) { QTest::keyClick(widget(form, "Edit3"), Qt::Key_A); });
}

void TestDialogueOuvert::rienNePasse()
{
    QFETCH(Geste, geste);
    Fenetre f;
    typeInto(edit(*f, "Edit1"), "12a");
    typeInto(edit(*f, "numero_carte"), "3");

    // The failed run has reset the table and left the box with its text: that is the window
    // while the box is open.
    Fenetre temoin;
    typeInto(edit(*temoin, "Edit1"), "12a");
    typeInto(edit(*temoin, "numero_carte"), "3");
    pasteInto(edit(*temoin, "saisie_adresse"), "x");
    const QStringList attendu = etat(*temoin);

    const PendantLaBoite resultat = pendantLaBoite(f, geste);

    QCOMPARE(resultat.boitesOuvertes, 1);
    QCOMPARE(resultat.pendant, attendu);
    QTest::qWait(50);
    QCOMPARE(etat(*f), attendu);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// A burst of a screen reader's writes while the box is open leaves that one box, and the window
// as it was.
void TestDialogueOuvert::rafaleDEcritures()
{
    Fenetre f;
    const PendantLaBoite resultat = pendantLaBoite(f, [](const TForm1& form) {
        QAccessibleInterface* adresse = accessible(form, "saisie_adresse");
        for (int write = 0; write < 3000; ++write)
            adresse->setText(QAccessible::Value, write % 2 == 0 ? "abc" : "<b>z</b>");
    });
    QCOMPARE(resultat.boitesOuvertes, 1);
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "x");
    QTest::qWait(50);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The screen reader's call that brings a bad address returns at once; the box comes after it.
void TestDialogueOuvert::lAppelRevientAvantLaBoite()
{
    Fenetre f;
    f->setFailureReport({});
    QString message;
    // A box opened within the call would run its own event loop there: this closes it, and says so.
    bool dansLAppel = true;
    bool fermeeDansLAppel = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && dansLAppel) {
            fermeeDansLAppel = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    accessible(*f, "saisie_adresse")->setText(QAccessible::Value, "abc");
    dansLAppel = false;
    const bool boiteDansLAppel = fermeeDansLAppel || QApplication::activeModalWidget() != nullptr;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTRY_COMPARE(message, "'abc' is not a valid integer value.");
    QVERIFY(!boiteDansLAppel);
}

// Two failures brought before the first is shown are reported one after the other, never in
// two boxes at once.
void TestDialogueOuvert::uneBoiteALaFois()
{
    Fenetre f;
    QStringList messages;
    int auPlus = 0;
    f->setFailureReport({});
    QTimer veille;
    QObject::connect(&veille, &QTimer::timeout, [&] {
        auPlus = std::max(auPlus, boitesOuvertes());
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    veille.start(10);
    QAccessibleInterface* adresse = accessible(*f, "saisie_adresse");
    adresse->setText(QAccessible::Value, "a");
    adresse->setText(QAccessible::Value, "b"); // refused: a failure waits to be reported
    QTRY_COMPARE(messages, QStringList{"'a' is not a valid integer value."});
    QTest::qWait(100);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(auPlus, 1);
    QCOMPARE(edit(*f, "saisie_adresse")->text(), "a");
}

// Any modal dialog over the window (the print dialog, a later one) holds it the same way.
void TestDialogueOuvert::autreDialogue()
{
    Fenetre f;
    const QStringList avant = etat(*f);
    QDialog dialogue(f->widget());
    QStringList pendant;
    QTimer::singleShot(0, [&] {
        accessible(*f, "saisie_adresse")->setText(QAccessible::Value, "250");
        accessible(*f, "CheckBox2")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        commit(widget(*f, "Edit4"), "12");
        drop(widget(*f, "numero_carte"), "8");
        pendant = etat(*f);
        dialogue.accept();
    });
    dialogue.exec();
    QCOMPARE(pendant, avant);
    QVERIFY(f.reports.isEmpty());
    // Once it is closed, the window takes its input again.
    accessible(*f, "saisie_adresse")->setText(QAccessible::Value, "250");
    QCOMPARE(caption(*f, "R_CV1"), "250");
}

QTEST_MAIN(TestDialogueOuvert)
#include "test_dialogue_ouvert.moc"
