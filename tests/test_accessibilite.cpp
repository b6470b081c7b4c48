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
    void fenetre();
    void groupeDesCartes();
    void carteChoisieParLecteurDEcran();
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
    QTest::newRow("banner") << "Image2"
                            << "KZRcalcul, calcul des CVs de la carte KZR-310"
                            << "" << QAccessible::Graphic;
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

// The window is read as a window with its title; its children are the controls to read: no frame
// line, the banner once with its name, the two card buttons inside their group, each child named.
void TestAccessibilite::fenetre()
{
    Fenetre f;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f->widget());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), "KZRmoteur     Calcul des CVs de la carte KZR-310       V 2");

    QStringList unnamed;
    QStringList frames;
    int banners = 0;
    int groups = 0;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        QVERIFY(child != nullptr);
        QCOMPARE(child->parent(), window);
        QCOMPARE(window->indexOfChild(child), i);
        const QString name = child->object()->objectName();
        if (name.startsWith("Bevel"))
            frames << name;
        if (child->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << name;
        QVERIFY2(child->role() != QAccessible::RadioButton, qPrintable(name));
        banners += child->role() == QAccessible::Graphic;
        groups += child->role() == QAccessible::Grouping;
    }
    QCOMPARE(frames, QStringList());
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(banners, 1);
    QCOMPARE(groups, 1);
    QCOMPARE(
        window->childAt(f->widget()->mapToGlobal(QPoint(340, 140)).x(), f->widget()->mapToGlobal(QPoint(340, 140)).y())
            ->role(),
        QAccessible::Grouping);
}

void TestAccessibilite::groupeDesCartes()
{
    Fenetre f;
    QAccessibleInterface* group = accessible(*f, "RadioButton1")->parent();
    QVERIFY(group != nullptr);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), "installée sur");
    QCOMPARE(group->parent(), QAccessible::queryAccessibleInterface(f->widget()));
    QCOMPARE(accessible(*f, "RadioButton2")->parent(), group);

    QStringList buttons;
    QStringList checked;
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface* button = group->child(i);
        QCOMPARE(button->parent(), group);
        QCOMPARE(group->indexOfChild(button), i);
        buttons << button->text(QAccessible::Name);
        if (button->state().checked)
            checked << button->text(QAccessible::Name);
        QVERIFY(button->state().checkable);
    }
    QCOMPARE(buttons, (QStringList{"KZR-300", "KZR-300-8  ou  KZR-300-ECO"}));
    QCOMPARE(checked, QStringList{"KZR-300-8  ou  KZR-300-ECO"});
    QVERIFY(group->rect().contains(accessible(*f, "RadioButton1")->rect()));
    QVERIFY(group->rect().contains(accessible(*f, "RadioButton2")->rect()));

    const auto labels = group->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, accessible(*f, "Label61"));
}

// A screen reader switches the card through the button's toggle action, as a click does.
void TestAccessibilite::carteChoisieParLecteurDEcran()
{
    Fenetre f;
    QAccessibleInterface* kzr300 = accessible(*f, "RadioButton1");
    QVERIFY(kzr300->actionInterface() != nullptr);
    QVERIFY(kzr300->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    kzr300->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(kzr300->state().checked);
    QVERIFY(!accessible(*f, "RadioButton2")->state().checked);
    QCOMPARE(accessible(*f, "saisie_adresse")->text(QAccessible::Description), "de 1 à 1012");
    QVERIFY(!widget(*f, "CheckBox36")->isHidden()); // rows M9 to M12 shown
    QVERIFY(f.reports.isEmpty());
}

QTEST_MAIN(TestAccessibilite)
#include "test_accessibilite.moc"
