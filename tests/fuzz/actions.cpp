#include "actions.h"

#include "../fenetre.h"
#include "app/configuration_fenetre.h"
#include "configuration/cvs.h"
#include "configuration/fichier.h"
#include "toolkit/convert.h"
#include "toolkit/handler_error.h"
#include "window/motor_rows.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The actions' bytes. A first byte of 0x80 or more marks the sequences that also use the gestures
// that reach the window without a key or a click; the others keep the eight gestures they were
// found with.
class Octets
{
public:
    Octets(const std::uint8_t* data, std::size_t size)
        : m_data(data), m_size(size), m_etendu(size > 0 && data[0] >= 0x80), m_pos(m_etendu ? 1 : 0)
    {}
    bool fini() const { return m_pos >= m_size; }
    bool etendu() const { return m_etendu; }
    std::uint8_t suivant() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    QByteArray texte(std::size_t longueur)
    {
        const std::size_t n = std::min(longueur, m_size - std::min(m_pos, m_size));
        QByteArray bytes(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_etendu;
    std::size_t m_pos;
};

int somme(const TForm1& form, int colonne, int premier, int dernier)
{
    int total = 0;
    for (int numero = premier; numero <= dernier; ++numero) {
        const window::MotorRow ligne = window::motorRow(form, numero);
        const TCheckBox* box = colonne == 0 ? ligne.validation : colonne == 1 ? ligne.inversion : ligne.itineraire;
        if (box->checked())
            total += 1 << (numero - premier);
    }
    return total;
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A key as the keyboard sends it, for one byte: digits, letters, control characters and others.
void tape(QWidget* target, std::uint8_t code)
{
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = QString(QChar(char16_t(code)));
    if (code >= '0' && code <= '9')
        key = Qt::Key(Qt::Key_0 + (code - '0'));
    else if (code >= 'a' && code <= 'z')
        key = Qt::Key(Qt::Key_A + (code - 'a'));
    else if (code == 8)
        key = Qt::Key_Backspace;
    else if (code == 13)
        key = Qt::Key_Return;
    else if (code >= 1 && code <= 26) {
        key = Qt::Key(Qt::Key_A + code - 1);
        modifiers = Qt::ControlModifier;
    } else if (code == 127) {
        key = Qt::Key_Delete;
        text.clear();
    }
    QTest::sendKeyEvent(QTest::Click, target, key, text, modifiers);
}

void colle(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
}

QCheckBox* caseNumero(const TForm1& form, int number)
{
    return qobject_cast<QCheckBox*>(
        form.widget()->findChild<QWidget*>(QString::fromStdString(window::numbered("CheckBox", number))));
}

// One of the 14 edit boxes: the address, the card number, a turnout number.
QLineEdit* boite(const TForm1& form, std::uint8_t choix)
{
    const int numero = choix % 14;
    if (numero == 0)
        return edit(form, "saisie_adresse");
    if (numero == 1)
        return edit(form, "numero_carte");
    return edit(form, window::numbered("Edit", numero - 1).c_str());
}

// One of the buttons a screen reader can act on: the 36 check boxes, the two cards, « Imprimer »
// only while the window takes no input (a print would wait on the print system).
QWidget* bouton(const TForm1& form, std::uint8_t choix, bool imprimerPermis)
{
    const int numero = choix % 39;
    if (numero < 36)
        return caseNumero(form, numero + 1);
    if (numero == 36)
        return widget(form, "RadioButton1");
    if (numero == 37 || !imprimerPermis)
        return widget(form, "RadioButton2");
    return widget(form, "Button1");
}

int boitesOuvertes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
        return qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible();
    }));
}

QString joueActions(Fenetre& fenetre, Octets& octets, int restantes, bool boiteOuverte);

// The gestures that reach the window without a key or a click: a screen reader, an input method,
// a drop; and the failure message box opened with actions played while it is open.
QString gesteIndirect(Fenetre& fenetre, Octets& octets, int geste, bool boiteOuverte)
{
    const TForm1& form = *fenetre;
    switch (geste) {
    case 8: { // a screen reader sets the text of a box
        QLineEdit* box = boite(form, octets.suivant());
        const QString texte = QString::fromLatin1(octets.texte(octets.suivant() % 32));
        QAccessible::queryAccessibleInterface(box)->setText(QAccessible::Value, texte);
        return "screen reader sets " + box->objectName();
    }
    case 9: { // a screen reader inserts, far beyond the end maybe
        QLineEdit* box = boite(form, octets.suivant());
        const int position = (octets.suivant() << 8) | octets.suivant();
        const QString texte = QString::fromLatin1(octets.texte(octets.suivant() % 16));
        QAccessible::queryAccessibleInterface(box)->editableTextInterface()->insertText(position, texte);
        return QString("screen reader inserts at %1 in %2").arg(position).arg(box->objectName());
    }
    case 10: { // a screen reader deletes or replaces
        QLineEdit* box = boite(form, octets.suivant());
        const int debut = octets.suivant() % 40;
        const int fin = debut + octets.suivant() % 40;
        const QString texte = QString::fromLatin1(octets.texte(octets.suivant() % 8));
        QAccessibleEditableTextInterface* editable =
            QAccessible::queryAccessibleInterface(box)->editableTextInterface();
        if (texte.isEmpty())
            editable->deleteText(debut, fin);
        else
            editable->replaceText(debut, fin, texte);
        return "screen reader edits " + box->objectName();
    }
    case 11: { // a screen reader toggles or presses a button
        QWidget* cible = bouton(form, octets.suivant(), boiteOuverte);
        if (!cible->isVisible())
            return {};
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(cible)->actionInterface();
        const bool basculer = octets.suivant() % 2 == 0 && cible->objectName() != "Button1";
        actions->doAction(basculer ? QAccessibleActionInterface::toggleAction()
                                   : QAccessibleActionInterface::pressAction());
        // A press clicks a moment later.
        QTest::qWait(basculer ? 0 : 150);
        return "screen reader acts on " + cible->objectName();
    }
    case 12: { // an input method commits text into a box
        QLineEdit* box = boite(form, octets.suivant());
        QInputMethodEvent event({}, {});
        event.setCommitString(QString::fromLatin1(octets.texte(octets.suivant() % 16)));
        QApplication::sendEvent(box, &event);
        return "input method into " + box->objectName();
    }
    case 13: { // text dropped on a box
        QLineEdit* box = boite(form, octets.suivant());
        QMimeData data;
        data.setText(QString::fromLatin1(octets.texte(octets.suivant() % 16)));
        const QPoint point(box->width() / 2, box->height() / 2);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        return "drop on " + box->objectName();
    }
    case 14: { // the failure message box, with the next actions played while it is open
        if (boiteOuverte)
            return {};
        const int pendant = octets.suivant() % 8;
        QString rompu;
        fenetre->setFailureReport({});
        // A timer of this scope: when the paste opens no box (the box already held "x"), it must
        // not fire after this function has returned.
        QTimer pendantLaBoite;
        pendantLaBoite.setSingleShot(true);
        QObject::connect(&pendantLaBoite, &QTimer::timeout, [&] {
            const QStringList avant = etat(form);
            rompu = joueActions(fenetre, octets, pendant, true);
            if (rompu.isEmpty() && boitesOuvertes() != 1)
                rompu = QString("%1 message boxes open at once").arg(boitesOuvertes());
            if (rompu.isEmpty() && etat(form) != avant)
                rompu = "the window changed while the message box was open";
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        pendantLaBoite.start(0);
        colle(edit(form, "saisie_adresse"), "x");
        fenetre->setFailureReport([&fenetre](const std::string&, const std::string& message) {
            fenetre.reports << QString::fromStdString(message);
        });
        if (!rompu.isEmpty())
            return "!" + rompu;
        return QString("message box with %1 actions").arg(pendant);
    }
    default: // the reports that wait for their callers' return are shown
        QTest::qWait(1);
        return "reports shown";
    }
}

} // namespace

QString invariantRompu(const TForm1& form)
{
    // Each CV value is the weighted sum of its column's check states.
    struct Valeur
    {
        const TLabel* label;
        int colonne, premier, dernier;
    };
    const Valeur valeurs[] = {{form.Label27, 0, 1, 8},  {form.Label28, 0, 9, 12}, {form.Label29, 1, 1, 8},
                              {form.Label30, 1, 9, 12}, {form.Label31, 2, 1, 8},  {form.Label32, 2, 9, 12}};
    for (const Valeur& v : valeurs) {
        const int attendu = somme(form, v.colonne, v.premier, v.dernier);
        if (v.label->caption() != toolkit::intToStr(attendu))
            return QString("%1 reads %2 instead of %3").arg(q(v.label->name()), q(v.label->caption())).arg(attendu);
    }

    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero) {
        const window::MotorRow l = window::motorRow(form, numero);
        const QString ligne = QString("row M%1: ").arg(numero);
        // The route caption follows its route box, in text and colour.
        const bool gauche = l.itineraire->checked();
        if (l.libelle_itineraire->caption() != (gauche ? "Gauche" : "Droite") ||
            l.libelle_itineraire->fontColor() != (gauche ? toolkit::colors::red : toolkit::colors::green))
            return ligne + "the route caption does not follow its box";
        // Under DCC or by lever, never a mix; rows M9 to M12 wholly hidden on an 8-motor card.
        const bool ligneMontree = numero <= 8 || base_12_moteurs;
        if (!ligneMontree) {
            const std::initializer_list<const toolkit::TControl*> controles{
                l.moteur,     l.numero_aiguille, l.par_levier, l.adresse,
                l.validation, l.inversion,       l.itineraire, l.libelle_itineraire};
            for (const toolkit::TControl* c : controles)
                if (c->visible())
                    return ligne + q(c->name()) + " shows on an 8-motor card";
            if (!l.validation->checked() || l.inversion->checked() || l.itineraire->checked())
                return ligne + "hidden boxes not in their reset state";
            continue;
        }
        const bool dcc = l.validation->checked();
        if (!l.moteur->visible() || !l.validation->visible() || !l.numero_aiguille->visible())
            return ligne + "a control of a shown row is hidden";
        if (l.inversion->visible() != dcc || l.itineraire->visible() != dcc || l.adresse->visible() != dcc ||
            l.libelle_itineraire->visible() != dcc || l.par_levier->visible() == dcc)
            return ligne + "neither wholly under DCC nor wholly by lever";
        if (!dcc && (l.inversion->checked() || l.itineraire->checked()))
            return ligne + "by lever with a checked box";
    }

    // The addresses, CV1 and CV9 follow the address text.
    const std::string texte = form.saisie_adresse->text();
    std::int64_t adresse = 0;
    try {
        adresse = texte.empty() ? 0 : toolkit::strToInt(texte);
    } catch (const toolkit::ConversionError&) {
        adresse = 0;
    }
    const int borne = base_12_moteurs ? 1012 : 1016;
    if (adresse < 0 || adresse > borne)
        return QString("the address text %1 is out of range").arg(q(texte).left(40));
    const std::int64_t premiere = adresse == 0 ? 1 : adresse;
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero) {
        const TLabel* label = window::motorRow(form, numero).adresse;
        if (label->caption() != toolkit::intToStr(premiere + numero - 1))
            return QString("adr_M%1 reads %2 for the text %3").arg(numero).arg(q(label->caption()), q(texte).left(40));
    }
    const int cv1 = std::stoi(form.R_CV1->caption());
    const int cv9 = std::stoi(form.R_CV9->caption());
    if (cv1 < 0 || cv1 > 255 || cv9 < 0 || cv9 > 3)
        return QString("CV1 %1 or CV9 %2 out of range").arg(cv1).arg(cv9);
    if (adresse > 0 && (cv1 != adresse % 256 || cv9 != adresse / 256))
        return QString("CV1 %1 and CV9 %2 for the address %3").arg(cv1).arg(cv9).arg(adresse);

    // The CVs that a station writes into the card, worked out from the configuration alone, are
    // those the window shows.
    configuration::Configuration configuration;
    try {
        configuration = configurationDeLaFenetre(form, "La configuration n’a pas été lue");
    } catch (const configuration::Refus&) {
        return {}; // an address the window does not take: no configuration to write
    }
    const std::pair<int, const TLabel*> legendes[] = {{1, form.R_CV1},    {9, form.R_CV9},    {35, form.Label27},
                                                      {36, form.Label28}, {37, form.Label29}, {38, form.Label30},
                                                      {39, form.Label31}, {40, form.Label32}};
    for (const auto& [cv, valeur] : configuration::valeursDesCvs(configuration)) {
        const auto legende =
            std::find_if(std::begin(legendes), std::end(legendes), [cv = cv](const auto& l) { return l.first == cv; });
        if (legende == std::end(legendes))
            return QString("CV%1 is written into the card but not shown by the window").arg(cv);
        if (legende->second->caption() != toolkit::intToStr(valeur))
            return QString("CV%1 is %2 from the configuration, the window shows %3")
                .arg(cv)
                .arg(valeur)
                .arg(q(legende->second->caption()));
    }
    return {};
}

namespace {

// Plays actions until the bytes end, or `restantes` of them when it is not negative, the failure
// message box open or not.
QString joueActions(Fenetre& fenetre, Octets& octets, int restantes, bool boiteOuverte)
{
    const TForm1& form = *fenetre;
    auto* adresse = edit(form, "saisie_adresse");
    for (int action = 1; !octets.fini() && restantes != 0; ++action, --restantes) {
        QString fait;
        const int geste = octets.suivant() % (octets.etendu() ? 16 : 8);
        switch (geste) {
        case 0: { // paste any bytes into the address box
            const QByteArray bytes = octets.texte(octets.suivant());
            colle(adresse, QString::fromLatin1(bytes));
            fait = "paste into the address box";
            break;
        }
        case 1: { // type one key into the address box
            adresse->setFocus(Qt::MouseFocusReason);
            tape(adresse, octets.suivant());
            fait = "key in the address box";
            break;
        }
        case 2:
        case 3: { // click a check box, or press the space bar on it, when a person can reach it
            const bool espace = geste == 3;
            QCheckBox* box = caseNumero(form, octets.suivant() % 36 + 1);
            if (!box->isVisible())
                continue;
            if (espace) {
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                click(box);
            }
            fait = box->objectName();
            break;
        }
        case 4: { // choose a base card
            const bool douze = octets.suivant() % 2 == 0;
            click(widget(form, douze ? "RadioButton1" : "RadioButton2"));
            fait = douze ? "12-motor card" : "8-motor card";
            break;
        }
        case 5: { // a turnout number or the card number
            const int numero = octets.suivant() % 13;
            QLineEdit* box =
                numero == 0 ? edit(form, "numero_carte") : edit(form, window::numbered("Edit", numero).c_str());
            if (!box->isVisible())
                continue;
            colle(box, QString::fromLatin1(octets.texte(octets.suivant() % 32)));
            fait = box->objectName();
            break;
        }
        case 6: { // an arrow key on whatever has the focus
            static constexpr Qt::Key fleches[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr)
                continue;
            QTest::keyClick(focus, fleches[octets.suivant() % 4]);
            fait = "arrow key on " + focus->objectName();
            break;
        }
        case 7: { // a long paste of digits
            const int longueur = (octets.suivant() << 8) | octets.suivant();
            colle(adresse, QString(longueur, QChar(u'0' + octets.suivant() % 10)));
            fait = QString("paste of %1 digits").arg(longueur);
            break;
        }
        default:
            fait = gesteIndirect(fenetre, octets, geste, boiteOuverte);
            if (fait.isEmpty())
                continue;
            if (fait.startsWith('!'))
                return QString("in action %1: %2").arg(action).arg(fait.mid(1));
            break;
        }
        const QString rompu = invariantRompu(form);
        if (!rompu.isEmpty())
            return QString("after action %1 (%2): %3").arg(action).arg(fait, rompu);
    }
    return {};
}

} // namespace

QString joue(Fenetre& fenetre, const std::uint8_t* data, std::size_t size)
{
    Octets octets(data, size);
    return joueActions(fenetre, octets, -1, false);
}
