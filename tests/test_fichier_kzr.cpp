// A card's configuration saved from the window and opened into it: the window after opening shows
// what it showed before saving, control by control; a refused file or a refused save changes nothing.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "fenetre.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Everything a person sees of the window's controls: place, visibility, text, state, colour.
QStringList apparence(const TForm1& form)
{
    QStringList lignes;
    for (const QWidget* control : form.widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty() || control->isWindow())
            continue;
        QString ligne = QString("%1 %2,%3 %4x%5 %6")
                            .arg(control->objectName())
                            .arg(control->x())
                            .arg(control->y())
                            .arg(control->width())
                            .arg(control->height())
                            .arg(control->isHidden() ? "caché" : "vu");
        if (const auto* label = qobject_cast<const QLabel*>(control))
            ligne += " « " + label->text() + " » " + label->palette().color(QPalette::WindowText).name();
        if (const auto* box = qobject_cast<const QLineEdit*>(control))
            ligne += " « " + box->text() + " »";
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            ligne += button->isChecked() ? " coché" : " vide";
        lignes << ligne;
    }
    return lignes;
}

void ecrit(const QString& path, const QByteArray& contenu)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contenu), contenu.size());
}

// Sets the window as a person would: the card, the address typed, then check boxes clicked, then
// pasted texts ("Edit1=12a").
void regle(Fenetre& f, bool douze, const QString& adresse, const QList<int>& cases, const QStringList& textes)
{
    click(widget(*f, douze ? "RadioButton1" : "RadioButton2"));
    typeInto(edit(*f, "saisie_adresse"), adresse);
    for (const int numero : cases)
        click(checkBox(*f, numero));
    for (const QString& texte : textes) {
        const QStringList parts = texte.split('=');
        pasteInto(edit(*f, parts[0].toLatin1().constData()), parts[1]);
    }
}

} // namespace

class TestFichierKzr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void allerRetour_data();
    void allerRetour();
    void fichierRefuseFenetreInchangee_data();
    void fichierRefuseFenetreInchangee();
    void enregistrementRefuse_data();
    void enregistrementRefuse();

private:
    QTemporaryDir m_reglages;
};

void TestFichierKzr::initTestCase()
{
    // The folder last used is kept in the user's settings: here, in a folder of the test's own.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", m_reglages.path().toUtf8());
}

void TestFichierKzr::allerRetour_data()
{
    QTest::addColumn<bool>("douze");
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QList<int>>("cases");
    QTest::addColumn<QStringList>("textes");
    QTest::addColumn<bool>("fenetreSale"); // the window opening the file was used before

    // The worked example: M2 and M5 inverted, M1 and M8 on "Gauche", M3 not validated.
    const QList<int> exemple{14, 17, 25, 32, 3};
    QTest::newRow("worked example, KZR-300")
        << true << "300" << exemple << QStringList{"numero_carte=7", "Edit1=12"} << false;
    QTest::newRow("worked example, KZR-300-8")
        << false << "1016" << exemple << QStringList{"numero_carte=A 7", "Edit8=Dépôt"} << false;
    QTest::newRow("worked example into a used window")
        << true << "300" << exemple << QStringList{"numero_carte=7", "Edit12=1"} << true;
    QTest::newRow("rows M9 to M12, KZR-300")
        << true << "1012" << QList<int>{10, 21, 36, 9} << QStringList{"Edit9=9", "Edit11=11"} << true;
    QTest::newRow("every motor by lever")
        << true << "1" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QStringList{} << false;
    QTest::newRow("every motor by lever, into a used window")
        << true << "1" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QStringList{} << true;
}

void TestFichierKzr::allerRetour()
{
    QFETCH(bool, douze);
    QFETCH(QString, adresse);
    QFETCH(QList<int>, cases);
    QFETCH(QStringList, textes);
    QFETCH(bool, fenetreSale);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("carte.kzr");
    QStringList avant;
    {
        Fenetre f;
        regle(f, douze, adresse, cases, textes);
        avant = apparence(*f);
        MenuFenetre menu(*f);
        menu.enregistreDans(chemin.toStdString());
        QVERIFY(f.reports.isEmpty());
        QCOMPARE(apparence(*f), avant); // saving changes nothing
    }

    Fenetre f;
    if (fenetreSale) // the same card, another address, other boxes and texts: all must go
        regle(f, douze, "1", {1, 2, 13, 26, 11}, {"Edit1=x", "Edit9=y", "numero_carte=z"});
    MenuFenetre menu(*f);
    menu.ouvre(chemin.toStdString());
    QVERIFY(f.reports.isEmpty());
    QCOMPARE(apparence(*f), avant);
    QCOMPARE(menu.fichier(), chemin.toStdString());
}

void TestFichierKzr::fichierRefuseFenetreInchangee_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("message");

    const QByteArray huit =
        R"({"format": "KZRcalcul", "version": 1, "carte": "KZR-300-8", "numero_carte": "9", "adresse_base": 500, )"
        R"("moteurs": [)" +
        QByteArray(R"({"aiguille": "", "dcc": false}, )").repeated(7) + R"({"aiguille": "", "dcc": false}]})";
    QTest::newRow("not JSON") << QByteArray("{") << "ce n’est pas un texte JSON valide";
    QTest::newRow("not a KZRcalcul file")
        << QByteArray(R"({"format": "autre"})") << "ce n’est pas une configuration KZRcalcul";
    QTest::newRow("too large") << huit + QByteArray(1024 * 1024, ' ') << "le fichier dépasse 1 Mio";
    QTest::newRow("newer version") << QByteArray(huit).replace(R"("version": 1)", R"("version": 3)")
                                   << "le fichier vient d’un KZRcalcul plus récent";
    QTest::newRow("wrong type") << QByteArray(huit).replace(R"("numero_carte": "9")", R"("numero_carte": 9)")
                                << "le champ « numero_carte » doit être un texte";
    QTest::newRow("unknown card") << QByteArray(huit).replace("KZR-300-8", "KZR-300-ECO")
                                  << "le champ « carte » vaut « KZR-300-ECO »";
    QTest::newRow("wrong number of motors") << QByteArray(huit).replace("KZR-300-8", "KZR-300")
                                            << "le champ « moteurs » compte 8 moteurs, la KZR-300 en a 12";
    QTest::newRow("address out of range")
        << QByteArray(huit).replace("500", "1017") << "le champ « adresse_base » vaut 1017";
    QTest::newRow("unknown route") << QByteArray(huit).replace(
                                          R"("dcc": false}])",
                                          R"("dcc": true, "inversion": true, "itineraire": "Nord"}])")
                                   << "le champ « itineraire » du moteur M8 vaut « Nord »";
    QTest::newRow("turnout number longer than a box holds")
        << QByteArray(huit).replace(R"({"aiguille": "", "dcc": false}])",
                                    R"({"aiguille": ")" + QByteArray(40000, '9') + R"(", "dcc": false}])")
        << "le champ « aiguille » du moteur M8 compte 40000 caractères, 32767 au plus";
}

// Each refused file is reported with its name and faulty field, and the window stays as it was.
void TestFichierKzr::fichierRefuseFenetreInchangee()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, message);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("refusé.kzr");
    ecrit(chemin, contenu);
    Fenetre f;
    regle(f, true, "300", {14, 3}, {"Edit2=4", "numero_carte=7"});
    const QStringList avant = apparence(*f);
    MenuFenetre menu(*f);
    f->dispatch([&] { menu.ouvre(chemin.toStdString()); });

    // A failure that comes neither from a key nor from a click is reported once the call returns.
    QTRY_COMPARE(f.reports.size(), 1);
    QVERIFY2(f.reports[0].startsWith("La configuration « " + chemin + " » n’a pas été ouverte : " + message),
             qPrintable(f.reports[0]));
    QVERIFY2(f.reports[0].endsWith(". La fenêtre n’a pas changé."), qPrintable(f.reports[0]));
    QCOMPARE(apparence(*f), avant);
    QVERIFY(menu.fichier().empty());
}

void TestFichierKzr::enregistrementRefuse_data()
{
    QTest::addColumn<QString>("adresse"); // pasted into the address box
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << ""
                           << "la case de l’adresse de base est vide ; tapez une adresse de base de 1 à 1016.";
    QTest::newRow("not a number") << "abc"
                                  << "la case de l’adresse de base ne contient pas un nombre ; tapez une adresse de "
                                     "base de 1 à 1016.";
    QTest::newRow("zero") << "0"
                          << "l’adresse de base 0 n’est pas une adresse de la carte ; tapez une adresse de base de 1 "
                             "à 1016.";
}

// With no accepted address in its box the window's values do not match its text: nothing is saved,
// and an existing file keeps its content.
void TestFichierKzr::enregistrementRefuse()
{
    QFETCH(QString, adresse);
    QFETCH(QString, message);

    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("carte.kzr");
    ecrit(chemin, "ancien");
    Fenetre f;
    pasteInto(edit(*f, "saisie_adresse"), adresse);
    f.reports.clear(); // the window's own report of a text that is not a number
    MenuFenetre menu(*f);
    f->dispatch([&] { menu.enregistreDans(chemin.toStdString()); });

    QTRY_COMPARE(f.reports, QStringList{"La configuration n’a pas été enregistrée : " + message});
    QFile file(chemin);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ancien"));
    QVERIFY(menu.fichier().empty());
}

QTEST_MAIN(TestFichierKzr)
#include "test_fichier_kzr.moc"
