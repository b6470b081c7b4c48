// A station's address as a person types it on the command line or in a dialog: its kind whatever its
// case, and a mistyped kind answered with the nearest one.

#include "station/address.h"

#include <QTest>

class TestAdresseCentrale : public QObject
{
    Q_OBJECT
private slots:
    void adresse_data();
    void adresse();
};

void TestAdresseCentrale::adresse_data()
{
    QTest::addColumn<QString>("tapee");
    QTest::addColumn<QString>("url"); // empty when refused
    QTest::addColumn<QString>("erreur");
    QTest::newRow("capitals, serial") << "DCC-EX:/dev/ttyACM0"
                                      << "dcc-ex:/dev/ttyACM0"
                                      << "";
    QTest::newRow("capitals, network") << "Z21://192.168.0.111"
                                       << "z21://192.168.0.111:21105"
                                       << "";
    QTest::newRow("mixed case") << "XpressNet://192.168.0.200"
                                << "xpressnet://192.168.0.200:5550"
                                << "";
    QTest::newRow("dash left out") << "dccex:/dev/ttyACM0"
                                   << ""
                                   << "protocole inconnu « dccex » : voulez-vous dire « dcc-ex » ?";
    QTest::newRow("a letter missing") << "xpresnet://192.168.0.200"
                                      << ""
                                      << "protocole inconnu « xpresnet » : voulez-vous dire « xpressnet » ?";
    QTest::newRow("a dash too many") << "z-21://192.168.0.111"
                                     << ""
                                     << "protocole inconnu « z-21 » : voulez-vous dire « z21 » ?";
    QTest::newRow("nothing near") << "loconet:/dev/ttyUSB0"
                                  << ""
                                  << "protocole inconnu « loconet » (dcc-ex, z21 ou xpressnet)";
}

void TestAdresseCentrale::adresse()
{
    QFETCH(QString, tapee);
    QFETCH(QString, url);
    QFETCH(QString, erreur);
    QString dite;
    const std::optional<station::Address> adresse = station::parseAddress(tapee, &dite);
    QCOMPARE(adresse ? adresse->url() : QString(), url);
    // Compared with plain spaces: the non-breaking ones of French typography are not the point here.
    dite.replace(QChar(0x00a0), ' ').replace(QChar(0x202f), ' ');
    erreur.replace(QChar(0x00a0), ' ').replace(QChar(0x202f), ' ');
    QVERIFY2(erreur.isEmpty() ? adresse.has_value() : dite.startsWith(erreur), qPrintable(dite));
}

QTEST_GUILESS_MAIN(TestAdresseCentrale)
#include "test_adresse_centrale.moc"
