// What a screen reader says of each control, read through Qt's accessibility interface.

#include "fenetre.h"

#include <QAccessible>
#include <QTest>

namespace {

QAccessibleInterface* accessible(const TForm1& form, const QString& name)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget(form, name.toLatin1().constData()));
    if (iface == nullptr)
        qFatal("no accessible interface for %s", qPrintable(name));
    return iface;
}

} // namespace

class TestAccessibilite : public QObject
{
    Q_OBJECT

private slots:
    void noms_data();
    void noms();
    void chaqueCaseEtZoneANom();
    void descriptionsSuivent_data();
    void descriptionsSuivent();
};

void TestAccessibilite::noms_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QAccessible::Role>("role");

    QTest::newRow("validation M3") << "CheckBox3"
                                   << "Validation DCC M3"
                                   << "" << QAccessible::CheckBox;
    QTest::newRow("inversion M3") << "CheckBox15"
                                  << "Inversion du mouvement M3"
                                  << "" << QAccessible::CheckBox;
    QTest::newRow("route M3") << "CheckBox27"
                              << "Itinéraire initial M3"
                              << "Droite" << QAccessible::CheckBox;
    QTest::newRow("route M12") << "CheckBox36"
                               << "Itinéraire initial M12"
                               << "Droite" << QAccessible::CheckBox;
    QTest::newRow("turnout M3") << "Edit3"
                                << "Numéro d'aiguille M3"
                                << "" << QAccessible::EditableText;
    QTest::newRow("address") << "saisie_adresse"
                             << "Adresse de base"
                             << "de 1 à 1016" << QAccessible::EditableText;
    QTest::newRow("card number") << "numero_carte"
                                 << "Numéro de carte"
                                 << "" << QAccessible::EditableText;
    QTest::newRow("print button") << "Button1"
                                  << "Imprimer"
                                  << "" << QAccessible::Button;
    QTest::newRow("12-motor card") << "RadioButton1"
                                   << "KZR-300"
                                   << "" << QAccessible::RadioButton;
    QTest::newRow("CV1 value") << "R_CV1"
                               << "1"
                               << "Valeur de la CV1" << QAccessible::StaticText;
    QTest::newRow("CV35 value") << "Label27"
                                << "255"
                                << "Valeur de la CV35" << QAccessible::StaticText;
    QTest::newRow("CV40 value") << "Label32"
                                << "0"
                                << "Valeur de la CV40" << QAccessible::StaticText;
    QTest::newRow("address of M1") << "adr_M1"
                                   << "1"
                                   << "Adresse DCC de M1" << QAccessible::StaticText;
    QTest::newRow("address of M12") << "adr_M12"
                                    << "12"
                                    << "Adresse DCC de M12" << QAccessible::StaticText;
    QTest::newRow("range caption") << "Label35"
                                   << "de 1 à 1016"
                                   << "" << QAccessible::StaticText;
    QTest::newRow("route caption M1") << "Label49"
                                      << "Droite"
                                      << "" << QAccessible::StaticText;
}

void TestAccessibilite::noms()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QAccessible::Role, role);

    Fenetre f;
    QAccessibleInterface* iface = accessible(*f, control);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QCOMPARE(iface->role(), role);
}

void TestAccessibilite::chaqueCaseEtZoneANom()
{
    Fenetre f;
    // A value label is read as its value, and follows it.
    typeInto(edit(*f, "saisie_adresse"), "300");
    QCOMPARE(accessible(*f, "R_CV1")->text(QAccessible::Name), "44");

    QStringList names;
    for (int i = 1; i <= 36; ++i)
        names << accessible(*f, QString("CheckBox%1").arg(i))->text(QAccessible::Name);
    for (int i = 1; i <= 12; ++i)
        names << accessible(*f, QString("Edit%1").arg(i))->text(QAccessible::Name);
    QCOMPARE(names.size(), 48);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 48); // each says which motor
    QVERIFY(!names.contains("CheckBox1"));
    QVERIFY(!names.contains(""));
}

// A route box says the route it gives, and the address box its range, after whatever changed them.
void TestAccessibilite::descriptionsSuivent_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("description");

    QTest::newRow("route M1 ticked") << QStringList{"CheckBox25"} << "CheckBox25"
                                     << "Gauche";
    QTest::newRow("route M1 ticked and cleared") << QStringList{"CheckBox25", "CheckBox25"} << "CheckBox25"
                                                 << "Droite";
    QTest::newRow("route M8 ticked, M1 unchanged") << QStringList{"CheckBox32"} << "CheckBox25"
                                                   << "Droite";
    QTest::newRow("route M8 ticked") << QStringList{"CheckBox32"} << "CheckBox32"
                                     << "Gauche";
    QTest::newRow("route M3 cleared with its validation") << QStringList{"CheckBox27", "CheckBox3"} << "CheckBox27"
                                                          << "Droite";
    QTest::newRow("route M10 ticked on the KZR-300") << QStringList{"RadioButton1", "CheckBox34"} << "CheckBox34"
                                                     << "Gauche";
    QTest::newRow("route M10 reset by a card switch")
        << QStringList{"RadioButton1", "CheckBox34", "RadioButton2", "RadioButton1"} << "CheckBox34"
        << "Droite";
    QTest::newRow("address range on the KZR-300") << QStringList{"RadioButton1"} << "saisie_adresse"
                                                  << "de 1 à 1012";
    QTest::newRow("address range back on the 8-motor card")
        << QStringList{"RadioButton1", "RadioButton2"} << "saisie_adresse"
        << "de 1 à 1016";
}

void TestAccessibilite::descriptionsSuivent()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, control);
    QFETCH(QString, description);

    Fenetre f;
    for (const QString& name : clicks)
        click(widget(*f, name.toLatin1().constData()));
    QCOMPARE(accessible(*f, control)->text(QAccessible::Description), description);
    QVERIFY(f.reports.isEmpty());
}

QTEST_MAIN(TestAccessibilite)
#include "test_accessibilite.moc"
