// The window as it first reaches a real screen, under a Wayland compositor or an X server that may
// give it no keyboard focus: the first activation's work is already done, whether the desktop
// activates the window or not.

#include "window/convertisseur.h"

#include <QLabel>
#include <QTest>

namespace {

// What the window shows at its first paint.
struct PremierePeinture : QObject
{
    bool painted = false;
    bool active = false;
    QString adresseM1;
    bool adresseM1Visible = false;
    bool parLevierM1Visible = true;
    QString cv1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            auto* window = static_cast<QWidget*>(watched);
            painted = true;
            active = window->isActiveWindow();
            const auto* adresse = window->findChild<QLabel*>("adr_M1");
            adresseM1 = adresse->text();
            adresseM1Visible = adresse->isVisible();
            parLevierM1Visible = window->findChild<QLabel*>("Label36")->isVisible();
            cv1 = window->findChild<QLabel*>("R_CV1")->text();
        }
        return false;
    }
};

} // namespace

class TestPremierAffichage : public QObject
{
    Q_OBJECT

private slots:
    void adressesDesLePremierAffichage();
};

void TestPremierAffichage::adressesDesLePremierAffichage()
{
    TForm1 form(toolkit::Screen::primary());
    form.setFailureReport([](const std::string&, const std::string& message) { QFAIL(message.c_str()); });
    PremierePeinture peinture;
    form.widget()->installEventFilter(&peinture);

    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(peinture.painted, 10000);

    qInfo("platform %s, window %s at its first paint", qPrintable(QGuiApplication::platformName()),
          peinture.active ? "active" : "not active");
    QCOMPARE(peinture.adresseM1, "1");
    QVERIFY(peinture.adresseM1Visible);
    QVERIFY(!peinture.parLevierM1Visible);
    QCOMPARE(peinture.cv1, "1");
    QCOMPARE(adresse_base, 1);
}

QTEST_MAIN(TestPremierAffichage)
#include "test_premier_affichage.moc"
