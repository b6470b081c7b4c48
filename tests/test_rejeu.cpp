// The action sequences that matter, kept from the fuzz target's corpus, replayed on the real
// window with every check after every action.

#include "fenetre.h"
#include "fuzz/actions.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestRejeu : public QObject
{
    Q_OBJECT

private slots:
    void corpus_data();
    void corpus();
};

void TestRejeu::corpus_data()
{
    QTest::addColumn<QByteArray>("actions");
    const QDir dir(QStringLiteral(KZR_CORPUS));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 10);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << file.readAll();
    }
}

void TestRejeu::corpus()
{
    QFETCH(QByteArray, actions);
    Fenetre f;
    const QString rompu =
        joue(f, reinterpret_cast<const std::uint8_t*>(actions.constData()), static_cast<std::size_t>(actions.size()));
    QVERIFY2(rompu.isEmpty(), qPrintable(rompu));
}

QTEST_MAIN(TestRejeu)
#include "test_rejeu.moc"
