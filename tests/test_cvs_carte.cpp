// A card's CVs from its configuration and back: the values the window would show for a
// configuration, and what a card read back may hold, with each value the chosen card cannot hold
// refused by name.

#include "configuration/cvs.h"

#include <QTest>

using configuration::Carte;

Q_DECLARE_METATYPE(configuration::Carte)

class TestCvsCarte : public QObject
{
    Q_OBJECT
private slots:
    void allerRetour_data();
    void allerRetour();
    void refus_data();
    void refus();
};

namespace {

QString texte(const std::vector<std::pair<int, int>>& valeurs)
{
    QStringList parties;
    for (const auto& [cv, valeur] : valeurs)
        parties << QStringLiteral("CV%1=%2").arg(cv).arg(valeur);
    return parties.join(' ');
}

std::map<int, int> lues(const QString& texte)
{
    std::map<int, int> result;
    for (const QString& partie : texte.split(' ', Qt::SkipEmptyParts))
        result[partie.section('=', 0, 0).mid(2).toInt()] = partie.section('=', 1).toInt();
    return result;
}

} // namespace

void TestCvsCarte::allerRetour_data()
{
    QTest::addColumn<Carte>("carte");
    QTest::addColumn<QString>("cvs");
    QTest::newRow("12 motors from 300, M2 inverted, M3 and M11 by lever, M8 and M10 on Gauche")
        << Carte::kzr300 << "CV1=44 CV9=1 CV35=251 CV36=11 CV37=2 CV38=0 CV39=128 CV40=2";
    QTest::newRow("the last address of the 12-motor card")
        << Carte::kzr300 << "CV1=244 CV9=3 CV35=255 CV36=15 CV37=255 CV38=15 CV39=255 CV40=15";
    QTest::newRow("8 motors: no CV36, CV38, CV40") << Carte::kzr300_8 << "CV1=1 CV9=0 CV35=0 CV37=0 CV39=0";
    QTest::newRow("the last address of the 8-motor card")
        << Carte::kzr300_8 << "CV1=248 CV9=3 CV35=129 CV37=1 CV39=128";
}

void TestCvsCarte::allerRetour()
{
    QFETCH(Carte, carte);
    QFETCH(QString, cvs);
    const configuration::Configuration lue = configuration::configurationLue(carte, lues(cvs));
    QCOMPARE(texte(configuration::valeursDesCvs(lue)), cvs);
    QCOMPARE(static_cast<int>(lue.moteurs.size()), configuration::nombreDeMoteurs(carte));
    std::vector<int> attendues;
    for (const auto& [cv, valeur] : lues(cvs))
        attendues.push_back(cv);
    std::vector<int> cartes = configuration::cvsDeLaCarte(carte);
    std::sort(cartes.begin(), cartes.end());
    QCOMPARE(cartes, attendues);
}

void TestCvsCarte::refus_data()
{
    QTest::addColumn<Carte>("carte");
    QTest::addColumn<QString>("cvs");
    QTest::addColumn<QString>("dit");
    QTest::newRow("address 0") << Carte::kzr300 << "CV1=0 CV9=0 CV35=1 CV36=0 CV37=0 CV38=0 CV39=0 CV40=0"
                               << "l’adresse de base 0 (CV9 × 256 + CV1) sort de 1 à 1012 pour la KZR-300";
    // Every CV at 0 is what a new or reset card reads: named as such, not as an address out of range.
    QTest::newRow("a blank KZR-300") << Carte::kzr300 << "CV1=0 CV9=0 CV35=0 CV36=0 CV37=0 CV38=0 CV39=0 CV40=0"
                                     << "carte neuve ou remise à zéro (toutes ses CV valent 0) : écrivez-y votre "
                                        "configuration";
    QTest::newRow("a blank 8-motor card") << Carte::kzr300_8 << "CV1=0 CV9=0 CV35=0 CV37=0 CV39=0"
                                          << "carte neuve ou remise à zéro";
    QTest::newRow("beyond the 12-motor card's last address")
        << Carte::kzr300 << "CV1=245 CV9=3 CV35=0 CV36=0 CV37=0 CV38=0 CV39=0 CV40=0"
        << "l’adresse de base 1013 (CV9 × 256 + CV1) sort de 1 à 1012";
    QTest::newRow("beyond the 8-motor card's last address") << Carte::kzr300_8 << "CV1=249 CV9=3 CV35=0 CV37=0 CV39=0"
                                                            << "l’adresse de base 1017";
    QTest::newRow("a bit beyond M12") << Carte::kzr300 << "CV1=1 CV9=0 CV35=0 CV36=16 CV37=0 CV38=0 CV39=0 CV40=0"
                                      << "CV36 = 16 a des bits au-delà de M12";
    QTest::newRow("an inversion on a motor worked by lever") << Carte::kzr300_8 << "CV1=1 CV9=0 CV35=251 CV37=4 CV39=0"
                                                             << "M3 est par levier mais a une inversion";
    QTest::newRow("a route on a motor worked by lever")
        << Carte::kzr300 << "CV1=1 CV9=0 CV35=255 CV36=11 CV37=0 CV38=0 CV39=0 CV40=4"
        << "M11 est par levier mais a l’itinéraire « Gauche »";
    QTest::newRow("a CV not read") << Carte::kzr300 << "CV1=1 CV9=0 CV35=0 CV36=0 CV37=0 CV39=0 CV40=0"
                                   << "CV38 n’a pas été lue";
    QTest::newRow("several faults, each named") << Carte::kzr300_8 << "CV1=0 CV9=0 CV35=254 CV37=1 CV39=0"
                                                << "sort de 1 à 1016 pour la KZR-300-8 ; M1 est par levier";
}

void TestCvsCarte::refus()
{
    QFETCH(Carte, carte);
    QFETCH(QString, cvs);
    QFETCH(QString, dit);
    try {
        configuration::configurationLue(carte, lues(cvs));
        QFAIL("accepted");
    } catch (const configuration::Refus& refus) {
        QVERIFY2(QString::fromUtf8(refus.what()).contains(dit), refus.what());
        // A blank card is named alone: its address 0 is no fault of its own.
        if (dit.startsWith(QStringLiteral("carte neuve")))
            QVERIFY2(!QString::fromUtf8(refus.what()).contains(QStringLiteral("sort de")), refus.what());
    }
}

QTEST_GUILESS_MAIN(TestCvsCarte)
#include "test_cvs_carte.moc"
