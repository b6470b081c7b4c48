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
                              << "" << QAccessible::CheckBox;
    QTest::newRow("route M12") << "CheckBox36"
                               << "Itinéraire initial M12"
                               << "" << QAccessible::CheckBox;
    QTest::newRow("turnout M3") << "Edit3"
                                << "Numéro d'aiguille M3"
                                << "" << QAccessible::EditableText;
    QTest::newRow("address") << "saisie_adresse"
                             << "Adresse de base"
                             << "" << QAccessible::EditableText;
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

QTEST_MAIN(TestAccessibilite)
#include "test_accessibilite.moc"
