// KZRcalcul started with a configuration file, on a real display server: the window's first paint
// already shows the file, which the first activation's reset did not wipe.

#include "app/demarrage.h"
#include "toolkit/application.h"
#include "window/convertisseur.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What the window shows at its first paint.
struct PremierePeinture : QObject
{
    QStringList vu;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && vu.isEmpty()) {
            auto* window = static_cast<QWidget*>(watched);
            const auto texte = [window](const char* name) {
                if (const auto* label = window->findChild<QLabel*>(name))
                    return label->text();
                return window->findChild<QLineEdit*>(name)->text();
            };
            vu << (window->findChild<QRadioButton*>("RadioButton1")->isChecked() ? "KZR-300" : "KZR-300-8")
               << texte("saisie_adresse") << texte("numero_carte") << texte("Edit1") << texte("adr_M1")
               << texte("R_CV1") << texte("R_CV9") << texte("Label27") << texte("Label29") << texte("Label31")
               << (window->findChild<QCheckBox*>("CheckBox3")->isChecked() ? "M3 DCC" : "M3 par levier");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dossier;
    // Opening remembers the file's folder in the user's settings: here, in the test's own folder.
    qputenv("XDG_CONFIG_HOME", dossier.filePath("reglages").toUtf8());
    const QString chemin = dossier.filePath("carte.kzr");
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return 1;
    fichier.write(
        R"({"format": "KZRcalcul", "version": 1, "carte": "KZR-300", "numero_carte": "7", )"
        R"("adresse_base": 300, "moteurs": [)"
        R"({"aiguille": "12", "dcc": true, "inversion": false, "itineraire": "Gauche"}, )"
        R"({"aiguille": "", "dcc": true, "inversion": true, "itineraire": "Droite"}, )"
        R"({"aiguille": "", "dcc": false}, )" +
        QByteArray(R"({"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"}, )").repeated(8) +
        R"({"aiguille": "", "dcc": true, "inversion": false, "itineraire": "Droite"}]})");
    fichier.close();

    // The program's own start: Qt is handed the program's name only.
    std::string programme = argc > 0 ? argv[0] : "test_demarrage_fichier";
    char* arguments[] = {programme.data(), nullptr};
    toolkit::Application application(1, arguments, {});
    PremierePeinture peinture;
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
    const int statut = lanceFenetre(application, chemin.toStdString(),
                                    [&peinture](TForm1& form) { form.widget()->installEventFilter(&peinture); });

    const QStringList attendu{"KZR-300", "300", "7", "12", "300", "44", "1", "251", "2", "1", "M3 par levier"};
    qInfo("platform %s: %s", qPrintable(QGuiApplication::platformName()), qPrintable(peinture.vu.join(", ")));
    if (statut != 0 || peinture.vu != attendu) {
        qCritical("expected at the first paint: %s", qPrintable(attendu.join(", ")));
        return 1;
    }
    return 0;
}
