// The program started where there is no display: one French line saying what is missing and how
// to start it, status 1, instead of Qt's abort.

#include <QProcess>
#include <QTest>

class TestSansEcran : public QObject
{
    Q_OBJECT

private slots:
    void sansEcran_data();
    void sansEcran();
    void plateformeNommee();
};

void TestSansEcran::sansEcran_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("empty environment") << QStringList{};
    QTest::newRow("both variables empty") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    QTest::newRow("a login shell's variables")
        << QStringList{"HOME=/nonexistent", "LANG=fr_FR.UTF-8", "PATH=/usr/bin:/bin", "XDG_SESSION_TYPE=tty"};
}

void TestSansEcran::sansEcran()
{
    QFETCH(QStringList, environment);
    QProcess program;
    program.setEnvironment(environment);
    program.start(KZR_PROGRAM, {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.endsWith(".\n"), qPrintable(error));
    QVERIFY2(error.startsWith("KZRcalcul : pas d’écran, ni DISPLAY (X11) ni WAYLAND_DISPLAY (Wayland) n’est défini ; "),
             qPrintable(error));
    QVERIFY2(error.contains("DISPLAY=:0 KZRcalcul"), qPrintable(error));
}

// A display platform named outside any display (headless, VNC) is Qt's to open: the program runs.
void TestSansEcran::plateformeNommee()
{
    QProcess program;
    program.setEnvironment({"QT_QPA_PLATFORM=offscreen"});
    program.start(KZR_PROGRAM, {});
    QVERIFY(program.waitForStarted(30000));
    const bool ended = program.waitForFinished(2000);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    if (!ended) {
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
    }
    QVERIFY2(!error.contains("pas d’écran"), qPrintable(error));
    QVERIFY2(!ended, qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSansEcran)
#include "test_sans_ecran.moc"
