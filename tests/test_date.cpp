// The sheet's date, written with the long names of the user's regional settings (French here).

#include "toolkit/printing.h"

#include <QTest>

class TestDate : public QObject
{
    Q_OBJECT

private slots:
    void date_data();
    void date();
};

void TestDate::date_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("accented month") << 2026 << 12 << 16 << "mercredi 16 décembre 2026";
    QTest::newRow("day without a leading zero") << 2027 << 1 << 1 << "vendredi 1 janvier 2027";
    QTest::newRow("names as the settings give them, lower case") << 2026 << 8 << 31 << "lundi 31 août 2026";
}

void TestDate::date()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(toolkit::formatDateTime("dddd d mmmm yyyy", {year, month, day})), text);
}

QTEST_MAIN(TestDate)
#include "test_date.moc"
