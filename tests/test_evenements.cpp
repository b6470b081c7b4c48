// The event rules of the controls: what a write from code raises, what the user's actions raise,
// and how a failure inside a cascade is reported.

#include "fenetre.h"
#include "toolkit/handler_error.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {

using toolkit::ControlProps;

// A small window of its own: two check boxes, where A's handler writes B, and an edit box.
struct Banc
{
    Banc()
        : form({"banc", "banc", 200, 100, toolkit::colors::skyBlue, {"MS Sans Serif", 11, toolkit::colors::red}}),
          a(form.add<toolkit::TCheckBox>(props("a", 0))), b(form.add<toolkit::TCheckBox>(props("b", 20))),
          edit(form.add<toolkit::TEdit>(props("edit", 40))), label(form.add<toolkit::TLabel>(props("label", 70)))
    {
        form.finishBuilding({a, b, edit});
        form.setFailureReport(
            [this](const std::string&, const std::string& message) { reports << QString::fromStdString(message); });
        a->OnClick = [this](toolkit::TObject*) {
            ++raisedA;
            if (cascade)
                b->setChecked(!b->checked());
            label->setCaption("after");
        };
        b->OnClick = [this](toolkit::TObject*) {
            ++raisedB;
            if (failInB)
                throw toolkit::HandlerError("boom");
        };
        edit->OnChange = [this](toolkit::TObject*) { ++changes; };
        form.show();
        if (!QTest::qWaitForWindowActive(form.widget()))
            qFatal("the test window did not become active");
    }

    static ControlProps props(const char* name, int top)
    {
        ControlProps p;
        p.name = name;
        p.top = top;
        p.width = 100;
        p.height = 20;
        return p;
    }

    toolkit::TForm form;
    toolkit::TCheckBox* a;
    toolkit::TCheckBox* b;
    toolkit::TEdit* edit;
    toolkit::TLabel* label;
    int raisedA = 0;
    int raisedB = 0;
    int changes = 0;
    bool cascade = false;
    bool failInB = false;
    QStringList reports;
};

enum class Action {
    WriteOtherState,
    WriteSameState,
    WriteWhileHidden,
    ClickByUser,
    SpaceByUser,
    WriteNewText,
    WriteSameText,
    TypeByUser
};

} // namespace

Q_DECLARE_METATYPE(Action)

class TestEvenements : public QObject
{
    Q_OBJECT

private slots:
    void raises_data();
    void raises();
    void failureInsideCascade();
    void failureText_data();
    void failureText();
};

void TestEvenements::raises_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("raisedB");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("checkedB");

    QTest::newRow("a write that changes the state raises once") << Action::WriteOtherState << 1 << 0 << true;
    QTest::newRow("a write of the same state raises nothing") << Action::WriteSameState << 0 << 0 << false;
    QTest::newRow("a hidden box still raises") << Action::WriteWhileHidden << 1 << 0 << true;
    QTest::newRow("a click raises once") << Action::ClickByUser << 1 << 0 << true;
    QTest::newRow("the space bar raises once") << Action::SpaceByUser << 1 << 0 << true;
    QTest::newRow("a new text raises once") << Action::WriteNewText << 0 << 1 << false;
    QTest::newRow("the same text raises nothing") << Action::WriteSameText << 0 << 0 << false;
    QTest::newRow("each typed key raises once") << Action::TypeByUser << 0 << 3 << false;
}

void TestEvenements::raises()
{
    QFETCH(Action, action);
    QFETCH(int, raisedB);
    QFETCH(int, changes);
    QFETCH(bool, checkedB);

    Banc banc;
    QCheckBox* boxB = qobject_cast<QCheckBox*>(banc.b->widget());
    switch (action) {
    case Action::WriteOtherState:
        banc.b->setChecked(true);
        break;
    case Action::WriteSameState:
        banc.b->setChecked(false);
        break;
    case Action::WriteWhileHidden:
        banc.b->setVisible(false);
        banc.b->setChecked(true);
        break;
    case Action::ClickByUser:
        click(boxB);
        break;
    case Action::SpaceByUser:
        boxB->setFocus();
        QTest::keyClick(boxB, Qt::Key_Space);
        break;
    case Action::WriteNewText:
        banc.edit->setText("x");
        break;
    case Action::WriteSameText:
        banc.edit->setText("");
        break;
    case Action::TypeByUser:
        typeInto(qobject_cast<QLineEdit*>(banc.edit->widget()), "abc");
        break;
    }
    // Let Qt deliver anything queued, so that a second raise through Qt's own signals would show.
    QCoreApplication::processEvents();

    QCOMPARE(banc.raisedB, raisedB);
    QCOMPARE(banc.changes, changes);
    QCOMPARE(banc.b->checked(), checkedB);
    QVERIFY(banc.reports.isEmpty());
}

void TestEvenements::failureInsideCascade()
{
    Banc banc;
    banc.cascade = true;
    banc.failInB = true;

    click(banc.a->widget());

    // The failure in B's handler ends A's handler too: A never writes its label.
    QCOMPARE(banc.reports, QStringList{"boom."});
    QCOMPARE(banc.raisedA, 1);
    QCOMPARE(banc.raisedB, 1);
    QCOMPARE(banc.label->caption(), "");
    // What changed before the failure stays changed, and the program goes on.
    QVERIFY(banc.a->checked());
    QVERIFY(banc.b->checked());
    banc.failInB = false;
    click(banc.a->widget());
    QCOMPARE(banc.label->caption(), "after");
    QCOMPARE(banc.reports.size(), 1);
}

void TestEvenements::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a full stop is added") << "boom"
                                          << "boom.";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("a full stop is not doubled") << "boom."
                                                << "boom.";
    QTest::newRow("nothing after a lower character") << "boom!"
                                                     << "boom!";
    QTest::newRow("added after an accented letter") << "arrêté"
                                                    << "arrêté.";
}

void TestEvenements::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(toolkit::failureText(message.toStdString())), shown);
}

QTEST_MAIN(TestEvenements)
#include "test_evenements.moc"
