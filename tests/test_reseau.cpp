// A layout file without a window: its round trip, the files it refuses and why, and the clashes and
// free addresses found between its cards.

#include "reseau/conflits.h"
#include "reseau/reseau.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using configuration::Carte;
using reseau::CarteDuReseau;
using reseau::Reseau;

namespace {

// A card of `type` from `adresse`, every motor by DCC, the turnout numbers given in order.
CarteDuReseau carte(const std::string& nom, Carte type, int adresse, const QStringList& aiguilles = {})
{
    CarteDuReseau result;
    result.nom = nom;
    result.emplacement = "sous " + nom;
    result.configuration.carte = type;
    result.configuration.adresse_base = adresse;
    result.configuration.numero_carte = "1";
    // The loop runs over the motors of the card type, not over the list, so a short list leaves
    // the later motors with their default turnout and a longer one has its surplus ignored. {"12",
    // "14a"} on a KZR-300 fills M1 and M2 and leaves M3 to M12 as they are.
    for (int i = 0; i < configuration::nombreDeMoteurs(type); ++i) {
        configuration::Moteur moteur;
        if (i < aiguilles.size())
            moteur.aiguille = aiguilles[i].toStdString();
        result.configuration.moteurs.push_back(moteur);
    }
    return result;
}

// The example layout: a KZR-300 « Gare nord » from 300 with M2 inverted, M3 by lever and M4 on
// « Gauche », and a KZR-300-8 « Dépôt » from 312.
Reseau exemple()
{
    Reseau result;
    result.nom = "Club « La Vapeur »";
    result.centrale = "z21://192.168.0.111:21105";
    result.numerotation = station::Numerotation::roco;
    result.cartes.push_back(carte("Gare nord", Carte::kzr300, 300, {"12", "14a"}));
    auto& moteurs = result.cartes[0].configuration.moteurs;
    moteurs[1].inversion = true;
    moteurs[2].dcc = false;
    moteurs[3].itineraire = configuration::Itineraire::gauche;
    result.cartes.push_back(carte("Dépôt", Carte::kzr300_8, 312, {"", "", "Dépôt 3"}));
    result.cartes[1].emplacement = "sous la gare, côté \"fenêtre\"\n";
    return result;
}

// The example's text with one text replaced, the first time it appears.
std::string avec(const QString& avant, const QString& apres)
{
    QString texte = QString::fromStdString(reseau::texte(exemple()));
    // A text that is not found would leave the example valid and make the caller's row test
    // nothing, so the whole program stops here. A change to the written format or to exemple() has
    // to be carried over to the rows of refuse_data().
    if (!texte.contains(avant))
        qFatal("the example holds no %s", qPrintable(avant));
    texte.replace(texte.indexOf(avant), avant.size(), apres);
    return texte.toStdString();
}

// Runs the action and returns the text of the Refus it throws, or an empty string when it goes
// through. Callers compare with a text that is not empty, so a missing refusal fails their check.
// Any other exception passes through.
template <class Action> QString refus(Action action)
{
    try {
        action();
    } catch (const configuration::Refus& refus) {
        return QString::fromStdString(refus.what());
    }
    return {};
}

// Keeps the order of the clashes, so a comparison with the expected list checks their order and
// number as well as their wording.
QStringList textes(const std::vector<reseau::Conflit>& conflits)
{
    QStringList result;
    for (const reseau::Conflit& conflit : conflits)
        result << QString::fromStdString(conflit.texte);
    return result;
}

} // namespace

class TestReseau : public QObject
{
    Q_OBJECT

private slots:
    void allerRetour();
    void refuse_data();
    void refuse();
    void refusSansRienChanger();
    void conflits_data();
    void conflits();
    void conflitsCartesEtMoteurs();
    void conflitsDUnGrandReseau();
    void adresseLibre_data();
    void adresseLibre();
};

void TestReseau::allerRetour()
{
    const Reseau avant = exemple();
    QTemporaryDir dossier;
    const std::string chemin = dossier.filePath("club.kzrr").toStdString();
    reseau::enregistre(avant, chemin);
    const Reseau apres = reseau::ouvre(chemin);
    QCOMPARE(apres.nom, avant.nom);
    QCOMPARE(apres.centrale, avant.centrale);
    QCOMPARE(apres.numerotation, avant.numerotation);
    QCOMPARE(apres.cartes.size(), avant.cartes.size());
    for (std::size_t i = 0; i < avant.cartes.size(); ++i) {
        QCOMPARE(apres.cartes[i].nom, avant.cartes[i].nom);
        QCOMPARE(apres.cartes[i].emplacement, avant.cartes[i].emplacement);
        QCOMPARE(apres.cartes[i].configuration.carte, avant.cartes[i].configuration.carte);
        QCOMPARE(apres.cartes[i].configuration.adresse_base, avant.cartes[i].configuration.adresse_base);
        QCOMPARE(apres.cartes[i].configuration.numero_carte, avant.cartes[i].configuration.numero_carte);
        QVERIFY(apres.cartes[i].configuration.moteurs == avant.cartes[i].configuration.moteurs);
    }
    // Each card's CVs are written for people and other tools, as the window works them out.
    const std::string texte = reseau::texte(avant);
    QVERIFY(texte.find(R"("CV1": 44, "CV9": 1, "CV35": 251, "CV36": 15, "CV37": 2, "CV38": 0, "CV39": 8)") !=
            std::string::npos);
    // A file written before the layout named its station reads without one; the plan's head says so.
    const Reseau ancien = reseau::lu(avec(R"("centrale": "z21://192.168.0.111:21105",)"
                                          "\n  ",
                                          ""),
                                     "ancien.kzrr");
    QCOMPARE(ancien.centrale, std::string());
    QCOMPARE(ancien.cartes.size(), std::size_t(2));
    QCOMPARE(reseau::centraleEtNumerotation(ancien), "centrale non choisie, numérotation Roco (+4)");
    QCOMPARE(reseau::centraleEtNumerotation(avant), "centrale Z21 z21://192.168.0.111:21105, numérotation Roco (+4)");
    // An empty layout is a layout too.
    QCOMPARE(reseau::lu(reseau::texte(Reseau{}), "vide.kzrr").cartes.size(), std::size_t(0));
}

void TestReseau::refuse_data()
{
    QTest::addColumn<QString>("avant");
    QTest::addColumn<QString>("apres");
    QTest::addColumn<QString>("message");

    const QString debut = "Le réseau « club.kzrr » n’a pas été ouvert : ";
    QTest::newRow("a .kzr card") << R"("format": "KZRcalcul-reseau")"
                                 << R"("format": "KZRcalcul")"
                                 << debut + "ce n’est pas un réseau KZRcalcul (le champ « format » ne vaut pas "
                                            "« KZRcalcul-reseau »). Rien n’a été modifié.";
    QTest::newRow("newer version") << R"("version": 1)"
                                   << R"("version": 2)"
                                   << debut + "le fichier vient d’un KZRcalcul plus récent (version 2 du format ; "
                                              "celui-ci lit la version 1). Rien n’a été modifié.";
    QTest::newRow("no name") << R"("nom": "Club « La Vapeur »",)"
                             << "" << debut + "le champ « nom » manque. Rien n’a été modifié.";
    QTest::newRow("unknown numbering") << R"("numerotation": "Roco")"
                                       << R"("numerotation": "Lenz")"
                                       << debut + "le champ « numerotation » vaut « Lenz », attendu « RCN-213 » ou "
                                                  "« Roco ». Rien n’a été modifié.";
    QTest::newRow("cards not a list") << R"("cartes": [)"
                                      << R"("cartes": 3, "x": [)"
                                      << debut + "le champ « cartes » doit être une liste. Rien n’a été modifié.";
    QTest::newRow("a card without a name") << R"("nom": "Dépôt",)"
                                           << ""
                                           << debut + "la carte n° 2 de la liste : le champ « nom » manque. Rien "
                                                      "n’a été modifié.";
    QTest::newRow("a card's empty name") << R"("nom": "Dépôt")"
                                         << R"("nom": "")"
                                         << debut + "la carte n° 2 de la liste : le champ « nom » est vide";
    QTest::newRow("two cards of one name") << R"("nom": "Dépôt")"
                                           << R"("nom": "Gare nord")"
                                           << debut + "les cartes n° 1 et 2 s’appellent toutes deux « Gare nord » ; "
                                                      "chaque carte du réseau a son propre nom. Rien n’a été modifié.";
    QTest::newRow("no place") << R"("emplacement": "sous Gare nord",)"
                              << "" << debut + "la carte « Gare nord » : le champ « emplacement » manque.";
    QTest::newRow("a card's type") << R"("carte": "KZR-300-8")"
                                   << R"("carte": "KZR-400")"
                                   << debut + "la carte « Dépôt » : le champ « carte » vaut « KZR-400 », attendu "
                                              "« KZR-300 » ou « KZR-300-8 ». Rien n’a été modifié.";
    QTest::newRow("an address beyond the card") << R"("adresse_base": 312)"
                                                << R"("adresse_base": 1017)"
                                                << debut + "la carte « Dépôt » : le champ « adresse_base » vaut 1017, "
                                                           "hors de la plage de la KZR-300-8 (de 1 à 1016)";
    QTest::newRow("a motor's field") << R"("dcc": false)"
                                     << R"("dcc": "non")"
                                     << debut + "la carte « Gare nord » : le champ « dcc » du moteur M3 doit valoir "
                                                "true ou false";
    QTest::newRow("a motor too few") << R"({"aiguille": "", "dcc": false},)"
                                     << ""
                                     << debut + "la carte « Gare nord » : le champ « moteurs » compte 11 moteurs, la "
                                                "KZR-300 en a 12. Rien n’a été modifié.";
    QTest::newRow("a station of no protocol")
        << R"("centrale": "z21:)"
        << R"("centrale": "dcc:)"
        << debut + "le champ « centrale » vaut « dcc://192.168.0.111:21105 », attendu l’adresse d’une centrale";
    QTest::newRow("too large") << R"("nom": "Club)"
                               << R"("nom": ")" + QString(1024 * 1024, 'x') + "Club"
                               << debut + "le fichier dépasse 1 Mio, ce n’est pas un réseau KZRcalcul. Rien n’a été "
                                          "modifié.";
}

void TestReseau::refuse()
{
    QFETCH(QString, avant);
    QFETCH(QString, apres);
    QFETCH(QString, message);
    const std::string contenu = avec(avant, apres);
    // The layout returned is dropped, since the rows are about the exception. If lu() accepted the
    // text, recu would be empty and the check below would fail.
    const QString recu = refus([&] { reseau::lu(contenu, "club.kzrr"); });
    QVERIFY2(recu.startsWith(message), qPrintable(recu));
}

void TestReseau::refusSansRienChanger()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("club.kzrr");
    reseau::enregistre(exemple(), chemin.toStdString());
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QByteArray avant = fichier.readAll();
    fichier.close();
    // Writing into a folder that is gone is refused, and the file is as it was.
    const QString ailleurs = dossier.filePath("parti/club.kzrr");
    // The temporary folder has no subfolder « parti », so the file cannot be created there. An
    // empty layout is written, so that its text would differ from the saved example if it landed
    // in the wrong file.
    const QString recu = refus([&] { reseau::enregistre(Reseau{}, ailleurs.toStdString()); });
    QVERIFY2(recu.startsWith("La configuration du réseau n’a pas été enregistrée dans"), qPrintable(recu));
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), avant);
    // A folder given as a layout names its path.
    QVERIFY(refus([&] { reseau::ouvre(dossier.path().toStdString()); }).contains("c’est un dossier"));
}

void TestReseau::conflits_data()
{
    QTest::addColumn<QList<int>>("adresses"); // each card's base address, a negative one for a KZR-300
    QTest::addColumn<QList<QStringList>>("aiguilles");
    QTest::addColumn<QStringList>("attendus");

    QTest::newRow("adjacent ranges") << QList<int>{1, 9, 17} << QList<QStringList>{} << QStringList{};
    QTest::newRow("one shared address") << QList<int>{1, 8} << QList<QStringList>{}
                                        << QStringList{"A (1–8) et B (8–15) : adresse 8"};
    QTest::newRow("one range inside another") << QList<int>{-300, 302} << QList<QStringList>{}
                                              << QStringList{"A (300–311) et B (302–309) : adresses 302 à 309"};
    QTest::newRow("the two card types, listed by address")
        << QList<int>{308, -300} << QList<QStringList>{}
        << QStringList{"B (300–311) et A (308–315) : adresses 308 à 311"};
    // One clash per run of addresses that several cards claim, naming every card in it.
    QTest::newRow("three cards on one place")
        << QList<int>{100, 100, 104} << QList<QStringList>{}
        << QStringList{"A (100–107), B (100–107) et C (104–111) : adresses 100 à 107"};
    QTest::newRow("a chain of cards, two runs")
        << QList<int>{1, 5, 10} << QList<QStringList>{}
        << QStringList{"A (1–8) et B (5–12) : adresses 5 à 8", "B (5–12) et C (10–17) : adresses 10 à 12"};
    QTest::newRow("two pairs end to end, two clashes")
        << QList<int>{1, 1, 9, 9} << QList<QStringList>{}
        << QStringList{"A (1–8) et B (1–8)\u00a0: adresses 1 à 8", "C (9–16) et D (9–16)\u00a0: adresses 9 à 16"};
    QTest::newRow("a card inside a long one, on both sides of a third")
        << QList<int>{-1, 2, 8} << QList<QStringList>{}
        << QStringList{"A (1–12), B (2–9) et C (8–15) : adresses 2 à 12"};
    // A card that begins just where a run ends is not in it.
    QTest::newRow("a card just after two on one place")
        << QList<int>{300, 308, 300} << QList<QStringList>{}
        << QStringList{"A (300–307) et C (300–307) : adresses 300 à 307"};
    QTest::newRow("a card in two runs of a long one")
        << QList<int>{-10, 4, 19} << QList<QStringList>{}
        << QStringList{"B (4–11) et A (10–21) : adresses 10 à 11", "A (10–21) et C (19–26) : adresses 19 à 21"};
    QTest::newRow("twelve cards on one place, the last two counted")
        << QList<int>(12, 50) << QList<QStringList>{}
        << QStringList{"A (50–57), B (50–57), C (50–57), D (50–57), E (50–57), F (50–57), G (50–57), H (50–57), "
                       "I (50–57), J (50–57) et 2 autres cartes : adresses 50 à 57"};
    QTest::newRow("a turnout number given twice")
        << QList<int>{1, 9} << QList<QStringList>{{"12", "13"}, {"", "", "12"}}
        << QStringList{"Aiguille « 12 » en double : A M1 et B M3"};
    QTest::newRow("empty turnout numbers are no clash")
        << QList<int>{1, 9} << QList<QStringList>{{"", ""}, {"", ""}} << QStringList{};
    QTest::newRow("twice on one card, and both kinds")
        << QList<int>{1, 5} << QList<QStringList>{{"7", "7"}, {"7"}}
        << QStringList{"A (1–8) et B (5–12) : adresses 5 à 8", "Aiguille « 7 » en double : A M1, A M2 et B M1"};
}

void TestReseau::conflits()
{
    QFETCH(QList<int>, adresses);
    QFETCH(QList<QStringList>, aiguilles);
    QFETCH(QStringList, attendus);
    Reseau reseau;
    for (int i = 0; i < adresses.size(); ++i) {
        const Carte type = adresses[i] < 0 ? Carte::kzr300 : Carte::kzr300_8;
        // Cards are named A, B, C by their index, as the expected texts have them. The sign only
        // chose the type, so it is removed from the address, and a row with fewer turnout lists
        // than cards leaves the others without numbers.
        reseau.cartes.push_back(carte(std::string(1, char('A' + i)), type, std::abs(adresses[i]),
                                      i < aiguilles.size() ? aiguilles[i] : QStringList{}));
    }
    QCOMPARE(textes(reseau::conflits(reseau)), attendus);
}

// What the card's table marks: each clash names its cards and the motors concerned.
void TestReseau::conflitsCartesEtMoteurs()
{
    using reseau::MoteurDuReseau;
    Reseau reseau;
    reseau.cartes.push_back(carte("A", Carte::kzr300, 10, {"5"}));      // 10–21
    reseau.cartes.push_back(carte("B", Carte::kzr300_8, 4, {"", "5"})); // 4–11
    reseau.cartes.push_back(carte("C", Carte::kzr300_8, 20));           // 20–27
    const std::vector<reseau::Conflit> tous = reseau::conflits(reseau);
    QCOMPARE(tous.size(), std::size_t(3));
    QCOMPARE(tous[0].communes, (reseau::Plage{10, 11}));
    QCOMPARE(tous[0].cartes, (std::vector<std::size_t>{1, 0}));
    QCOMPARE(tous[0].moteurs, (std::vector<MoteurDuReseau>{{1, 6}, {1, 7}, {0, 0}, {0, 1}}));
    QCOMPARE(tous[1].communes, (reseau::Plage{20, 21}));
    QCOMPARE(tous[1].cartes, (std::vector<std::size_t>{0, 2}));
    QCOMPARE(tous[1].moteurs, (std::vector<MoteurDuReseau>{{0, 10}, {0, 11}, {2, 0}, {2, 1}}));
    QCOMPARE(tous[2].genre, reseau::Conflit::Genre::aiguille);
    QCOMPARE(tous[2].aiguille, std::string("5"));
    QCOMPARE(tous[2].cartes, (std::vector<std::size_t>{1, 0}));
    QCOMPARE(tous[2].moteurs, (std::vector<MoteurDuReseau>{{1, 1}, {0, 0}}));
    QCOMPARE(reseau::conflitsParCarte(reseau, tous), (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {0, 2}, {1}}));
}

// A file received from someone else: hundreds of cards on one address, every turnout numbered
// « 1 ». One clash for the addresses and one for the number, each naming a few cards and counting
// the rest, not one per pair of cards.
void TestReseau::conflitsDUnGrandReseau()
{
    Reseau reseau;
    for (int i = 0; i < 400; ++i)
        reseau.cartes.push_back(carte("carte " + std::to_string(i), Carte::kzr300_8, 1, QStringList(8, "1")));
    const std::vector<reseau::Conflit> tous = reseau::conflits(reseau);
    QCOMPARE(tous.size(), std::size_t(2));
    QCOMPARE(tous[0].cartes.size(), std::size_t(400));
    QCOMPARE(tous[0].moteurs.size(), std::size_t(3200));
    QVERIFY2(QString::fromStdString(tous[0].texte).endsWith("et 390 autres cartes\u00a0: adresses 1 à 8"),
             tous[0].texte.c_str());
    QCOMPARE(tous[1].cartes.size(), std::size_t(400));
    QCOMPARE(tous[1].moteurs.size(), std::size_t(3200));
    QVERIFY2(QString::fromStdString(tous[1].texte).endsWith("et 3190 autres moteurs"), tous[1].texte.c_str());
}

void TestReseau::adresseLibre_data()
{
    QTest::addColumn<QList<int>>("adresses"); // as above
    QTest::addColumn<bool>("douze");          // the free address of a KZR-300, else of a KZR-300-8
    QTest::addColumn<int>("attendue");        // 0: none left

    QTest::newRow("empty layout") << QList<int>{} << false << 1;
    QTest::newRow("after the first card") << QList<int>{1} << true << 9;
    QTest::newRow("a gap just wide enough") << QList<int>{1, -17} << false << 9;
    // The gap 9–16 holds eight addresses, so twelve go after the card at 17, which ends at 24.
    QTest::newRow("a gap too narrow for twelve") << QList<int>{1, 17, -100} << true << 25;
    // The cards cover 3–10, 14–21, 25–32 and 36–43. The gaps hold 2, 3, 3 and 3 addresses: eleven
    // in all, but never eight in a row, so the first fit is after the last card.
    QTest::newRow("fragmented") << QList<int>{3, 14, 25, 36} << false << 44;
    QTest::newRow("before the first card") << QList<int>{-20} << false << 1;
    // Eight-motor cards from 8 to 1015: seven addresses left at the bottom, eight at the top.
    QList<int> presquePlein;
    for (int adresse = 8; adresse <= 1008; adresse += 8)
        presquePlein << adresse;
    QTest::newRow("top of the range, eight fit") << presquePlein << false << 1016;
    // Twelve addresses from 1016 would run to 1027, past the last one, 1023.
    QTest::newRow("top of the range, twelve do not") << presquePlein << true << 0;
    // This appends to presquePlein itself, so the row has to stay after the two that use the
    // shorter list. The card at 1 covers 1–8 and shares address 8 with the next one, which closes
    // the gap of seven at the bottom. It also comes last in the list, so the search cannot count
    // on cards sorted by address.
    QTest::newRow("full") << (presquePlein << 1016 << 1) << false << 0;
}

void TestReseau::adresseLibre()
{
    QFETCH(QList<int>, adresses);
    QFETCH(bool, douze);
    QFETCH(int, attendue);
    Reseau reseau;
    for (int i = 0; i < adresses.size(); ++i)
        reseau.cartes.push_back(
            carte("C" + std::to_string(i), adresses[i] < 0 ? Carte::kzr300 : Carte::kzr300_8, std::abs(adresses[i])));
    const std::optional<int> libre = reseau::adresseLibre(reseau, douze ? Carte::kzr300 : Carte::kzr300_8);
    // 0 can stand for "none left" because addresses start at 1.
    QCOMPARE(libre.value_or(0), attendue);
    // conflits() looks at the whole layout, so this holds only if the row's own cards do not
    // overlap. The row "full" does overlap, but it finds no address and skips this part.
    if (libre) {
        // The card placed there clashes with none.
        reseau.cartes.push_back(carte("Nouvelle", douze ? Carte::kzr300 : Carte::kzr300_8, *libre));
        QCOMPARE(textes(reseau::conflits(reseau)), QStringList{});
    }
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestReseau)
#include "test_reseau.moc"
