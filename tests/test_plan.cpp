// The layout's plan on paper, read back from its PDF with pdftotext -bbox: every card and every
// motor once, each card whole on one page, nothing outside the page, the page numbers, the clashes
// marked, and the number to type on the layout's station.

#include "pdf.h"
#include "reseau/plan.h"
#include "toolkit/printing.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using configuration::Carte;

namespace {

constexpr double tolerance = 0.6;

// `cartes` cards, KZR-300 and KZR-300-8 in turn, each motor with a turnout number of its own
// (« c07m03 »); the first two cards share addresses, the third has a motor by lever.
reseau::Reseau exemple(int cartes)
{
    reseau::Reseau result;
    result.nom = "Club";
    result.numerotation = station::Numerotation::roco;
    int adresse = 1;
    for (int i = 0; i < cartes; ++i) {
        reseau::CarteDuReseau carte;
        carte.nom = QString("Carte%1").arg(i, 2, 10, QChar('0')).toStdString();
        carte.emplacement = "sous la gare";
        carte.configuration.carte = i % 2 == 0 ? Carte::kzr300 : Carte::kzr300_8;
        carte.configuration.numero_carte = std::to_string(i);
        carte.configuration.adresse_base = i == 1 ? 5 : adresse;
        for (int m = 0; m < configuration::nombreDeMoteurs(carte.configuration.carte); ++m) {
            configuration::Moteur moteur;
            moteur.aiguille = QString("c%1m%2").arg(i, 2, 10, QChar('0')).arg(m + 1, 2, 10, QChar('0')).toStdString();
            moteur.dcc = !(i == 2 && m == 1);
            carte.configuration.moteurs.push_back(moteur);
        }
        adresse += configuration::nombreDeMoteurs(carte.configuration.carte);
        result.cartes.push_back(carte);
    }
    return result;
}

// The words on the page, whose left edge lies at x.
QList<Mot> aGauche(const PagePdf& pdf, const QString& texte, double x)
{
    QList<Mot> result;
    for (const Mot& mot : pdf.mots) {
        if (mot.text == texte && std::abs(mot.x - x) < tolerance)
            result.append(mot);
    }
    return result;
}

const Mot* premier(const PagePdf& pdf, const QString& texte)
{
    for (const Mot& mot : pdf.mots) {
        if (mot.text == texte)
            return &mot;
    }
    return nullptr;
}

} // namespace

class TestPlan : public QObject
{
    Q_OBJECT

private slots:
    void planLuDansSonPdf();
    void cochesEtConflitsDesMoteurs();
};

void TestPlan::planLuDansSonPdf()
{
    const reseau::Reseau reseau = exemple(24);
    const reseau::Plan plan(reseau, "mercredi 16 décembre 2026");
    toolkit::PdfDocument document;
    plan.imprime(document);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("plan.pdf");
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.write(QByteArray::fromStdString(document.content()));
    fichier.close();
    const PagePdf pdf = litPdf(chemin);

    QVERIFY2(plan.pages() >= 5, qPrintable(QString::number(plan.pages())));
    QCOMPARE(pdf.pages, plan.pages());

    // Nothing outside the page.
    for (const Mot& mot : pdf.mots) {
        QVERIFY2(mot.x >= 0 && mot.y >= 0 && mot.right <= pdf.width && mot.bottom <= pdf.height,
                 qPrintable(QString("%1 at (%2, %3)-(%4, %5) on page %6")
                                .arg(mot.text)
                                .arg(mot.x)
                                .arg(mot.y)
                                .arg(mot.right)
                                .arg(mot.bottom)
                                .arg(mot.page)));
    }

    // « page N / total » at the foot of each page, in order.
    QList<int> numeros;
    for (int i = 0; i + 3 < pdf.mots.size(); ++i) {
        const Mot& mot = pdf.mots[i];
        if (mot.text == "page" && pdf.mots[i + 2].text == "/") {
            QCOMPARE(pdf.mots[i + 1].page, mot.page);
            QCOMPARE(pdf.mots[i + 3].text, QString::number(plan.pages()));
            numeros.append(pdf.mots[i + 1].text.toInt());
            QCOMPARE(numeros.last(), mot.page);
        }
    }
    QCOMPARE(numeros.size(), plan.pages());
    // Every other text of a page ends above its foot.
    std::map<int, double> pieds;
    for (const Mot& mot : pdf.mots) {
        if (mot.text == "page")
            pieds[mot.page] = mot.y;
    }
    for (const Mot& mot : pdf.mots) {
        if (mot.y < pieds[mot.page])
            QVERIFY2(mot.bottom < pieds[mot.page],
                     qPrintable(QString("%1 reaches the foot of page %2").arg(mot.text).arg(mot.page)));
    }

    // Each card's name once at the left edge, where its block begins, and each of its motors once
    // in the turnout column, on the same page: no card runs over a page's edge.
    const Mot* moteur = premier(pdf, "Moteur");
    const Mot* aiguille = premier(pdf, "N°");
    QVERIFY(moteur != nullptr && aiguille != nullptr);
    for (const reseau::CarteDuReseau& carte : reseau.cartes) {
        const QList<Mot> titres = aGauche(pdf, QString::fromStdString(carte.nom), moteur->x);
        QVERIFY2(titres.size() == 1, carte.nom.c_str());
        for (const configuration::Moteur& m : carte.configuration.moteurs) {
            const QList<Mot> lignes = aGauche(pdf, QString::fromStdString(m.aiguille), aiguille->x);
            QVERIFY2(lignes.size() == 1, m.aiguille.c_str());
            QCOMPARE(lignes.first().page, titres.first().page);
            QVERIFY(lignes.first().y > titres.first().y);
        }
    }

    // The two cards that share addresses are marked in their blocks, and listed on the first page.
    QCOMPARE(aGauche(pdf, "CONFLIT", moteur->x).size(), 2);
    const Mot* conflit = premier(pdf, "Carte01");
    QVERIFY(conflit != nullptr);
    QCOMPARE(conflit->page, 1);

    // On a Roco-numbered station a motor's number to type is its address + 4: Carte00's M1, at
    // address 1, is typed as 5, on the line of its turnout number.
    const Mot* c00m01 = premier(pdf, "c00m01");
    const Mot* aTaper = premier(pdf, "À");
    QVERIFY(c00m01 != nullptr && aTaper != nullptr);
    QCOMPARE(aGauche(pdf, "5", aTaper->x).size(), 1);
    QCOMPARE(aGauche(pdf, "5", aTaper->x).first().y, c00m01->y);
    // The motor by lever: « par levier », no address.
    const Mot* levier = premier(pdf, "c02m02");
    QVERIFY(levier != nullptr);
    bool parLevier = false;
    for (const Mot& mot : pdf.mots)
        parLevier |= mot.page == levier->page && std::abs(mot.y - levier->y) < tolerance && mot.text == "levier";
    QVERIFY(parLevier);
}

// Each card's state and, on each DCC motor's line, a box to tick by hand with what was seen when it was
// tried; the motors of a clash marked on their own lines, in bold.
void TestPlan::cochesEtConflitsDesMoteurs()
{
    reseau::Reseau reseau = exemple(3); // cards 0 (1–12) and 1 (5–12) share 5 to 12; card 2 has M2 by lever
    reseau.cartes[2].suivi.programmeeLe = "2027-01-01T10:00:00";
    reseau.cartes[2].suivi.programmeeSur = "z21://192.168.0.111:21105";
    reseau.cartes[2].suivi.essais[1] = {"2027-01-01T10:05:00", essai::Constat::commePrevu};
    reseau.cartes[2].suivi.essais[3] = {"2027-01-01T10:06:00", essai::Constat::aLEnvers};
    FeuilleEnregistree page;
    const reseau::Plan plan(reseau, "vendredi 1 janvier 2027");
    for (int p = 1; p <= plan.pages(); ++p)
        plan.dessinePage(page, p);
    const auto colonne =
        std::find_if(page.textes.begin(), page.textes.end(), [](const Texte& t) { return t.text == "Commande"; });
    QVERIFY(colonne != page.textes.end());
    QStringList etats, commandes;
    for (const Texte& t : page.textes) {
        if (t.text.startsWith("État : "))
            etats << t.text;
        if (t.x == colonne->x && t.text.startsWith("CONFLIT"))
            commandes << t.text + (t.bold ? " (gras)" : "");
    }
    QCOMPARE(etats,
             (QStringList{"État : à programmer", "État : à programmer",
                          "État : programmée le " + QString::fromStdString(reseau::dateDuSuivi("2027-01-01T10:00:00")) +
                              ", moteurs essayés 1/11, 1 à revoir sur z21://192.168.0.111:21105"}));
    // Card 0's M5 to M12 and card 1's eight motors.
    QCOMPARE(commandes, QStringList(16, "CONFLIT adresse (gras)"));
    QStringList vus;
    for (const Texte& t : page.textes) {
        // Beside each box, what was seen when the motor was tried.
        if (t.text == "comme prévu" || t.text == "à l’envers" || t.text == "n’a pas bougé")
            vus << t.text;
    }
    QCOMPARE(vus, (QStringList{"comme prévu", "à l’envers"}));
    // One box of four strokes per DCC motor: 12 + 8 + 11.
    const auto traits =
        std::count_if(page.rectangles.begin(), page.rectangles.end(),
                      [](const FeuilleEnregistree::Rectangle& r) { return r.width == 70 || r.height == 70; });
    QCOMPARE(traits, 4 * 31);
}

QTEST_MAIN(TestPlan)
#include "test_plan.moc"
