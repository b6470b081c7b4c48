// The window whatever the desktop does with it: a dark colour scheme keeps every field legible
// and the colours the window fixes, and Qt's own command-line options change nothing.

#include "fenetre.h"
#include "toolkit/application.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

double luminance(const QColor& color)
{
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

// Text and field far enough apart to be read.
bool legible(const QColor& text, const QColor& field)
{
    return std::abs(luminance(text) - luminance(field)) > 0.4;
}

QPalette sombre()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(35, 35, 38));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(25, 25, 28));
    palette.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(55, 55, 60));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    palette.setColor(QPalette::Light, QColor(90, 90, 95));
    palette.setColor(QPalette::Dark, QColor(15, 15, 15));
    palette.setColor(QPalette::Mid, QColor(50, 50, 50));
    palette.setColor(QPalette::Highlight, QColor(40, 110, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QString programName;
QString styleSheetFile;

} // namespace

class TestApparence : public QObject
{
    Q_OBJECT

private slots:
    void sansLigneDeCommande();
    void couleursDuBureau_data();
    void couleursDuBureau();
};

void TestApparence::sansLigneDeCommande()
{
    // Started with -reverse, -stylesheet and -style: Qt saw only the program's name.
    QCOMPARE(QApplication::arguments(), QStringList{programName});
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(QApplication::style()->name().compare("windows", Qt::CaseInsensitive) != 0);

    Fenetre f;
    QCOMPARE(f->widget()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(widget(*f, "Label62")->pos(), QPoint(496, 220));
    QCOMPARE(widget(*f, "saisie_adresse")->pos(), QPoint(384, 174));
    QCOMPARE(f->widget()->palette().color(QPalette::Window), QColor(166, 202, 240));
    QCOMPARE(edit(*f, "saisie_adresse")->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
}

void TestApparence::couleursDuBureau_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("standard desktop") << QPalette();
    QTest::newRow("dark desktop") << sombre();
}

void TestApparence::couleursDuBureau()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    {
        Fenetre f;

        for (const char* name : {"saisie_adresse", "numero_carte", "Edit1", "Edit12"}) {
            const QPalette shown = edit(*f, name)->palette();
            QVERIFY2(legible(shown.color(QPalette::Text), shown.color(QPalette::Base)), name);
        }
        const QPalette button = widget(*f, "Button1")->palette();
        QVERIFY(legible(button.color(QPalette::ButtonText), button.color(QPalette::Button)));
        // A check box's square: its field and its mark.
        const QPalette box = checkBox(*f, 13)->palette();
        QVERIFY(legible(box.color(QPalette::Text), box.color(QPalette::Base)));
        // The frames draw with the desktop's shadow and highlight.
        const QImage frame = widget(*f, "Bevel2")->grab().toImage();
        QCOMPARE(frame.pixel(0, 0), palette.color(QPalette::Dark).rgb());
        QCOMPARE(frame.pixel(frame.width() - 1, frame.height() - 1), palette.color(QPalette::Light).rgb());

        // What the window fixes stays: its sky blue, the coloured captions, and black text drawn
        // straight on the sky blue.
        QCOMPARE(f->widget()->palette().color(QPalette::Window), QColor(166, 202, 240));
        QCOMPARE(widget(*f, "adr_M1")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(widget(*f, "Label49")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QCOMPARE(widget(*f, "Label62")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(widget(*f, "RadioButton2")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QVERIFY(legible(widget(*f, "Label48")->palette().color(QPalette::WindowText), QColor(166, 202, 240)));
    }
    QApplication::setPalette(before);
}

int main(int /*argc*/, char** argv)
{
    // Started as a person might start it, with Qt's own options after the program's name.
    QTemporaryDir folder;
    styleSheetFile = folder.filePath("style.qss");
    QFile sheet(styleSheetFile);
    if (!sheet.open(QIODevice::WriteOnly) || sheet.write("* { background: red; color: yellow; }") < 0)
        return 1;
    sheet.close();
    std::vector<std::string> words{argv[0],  "-reverse", "-stylesheet", styleSheetFile.toStdString(),
                                   "-style", "windows"};
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    toolkit::Application application(static_cast<int>(words.size()), arguments.data(), {});
    programName = QString::fromLocal8Bit(argv[0]);

    TestApparence test;
    return QTest::qExec(&test, 1, argv);
}

#include "test_apparence.moc"
