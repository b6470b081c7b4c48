// Nothing lost without a question: closing the window, opening another file (from the menu, the
// recent files or a drop) and reading a card over changes not saved yet ask whether to save them,
// and each answer does what it says. Then the recent files and the names offered to save under.

#include "app/configuration_fenetre.h"
#include "app/menu.h"
#include "configuration/configuration.h"
#include "fenetre.h"
#include "toolkit/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <functional>

namespace {

// Answers every modal dialog shown while it lives: the question with the button named `reponse`,
// a file dialog with `fichier`. Counts the questions.
class Reponses : public QObject
{
public:
    Reponses(QString reponse, QString fichier) : m_reponse(std::move(reponse)), m_fichier(std::move(fichier))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || dialog == m_dernier)
                return;
            m_dernier = dialog;
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                ++questions;
                question = box->text();
                titre = box->windowTitle();
                if (auto* bouton = box->findChild<QAbstractButton*>(m_reponse))
                    bouton->click();
                else
                    box->reject();
            } else if (auto* fichiers = qobject_cast<QFileDialog*>(dialog)) {
                auto* nom = dialog->findChild<QLineEdit*>("fileNameEdit");
                nomPropose = nom ? nom->text() : QString();
                if (m_fichier.isEmpty()) {
                    fichiers->reject();
                    return;
                }
                nom->setText(m_fichier);
                static_cast<QDialog*>(fichiers)->accept();
            }
        });
        m_timer.start(20);
    }

    int questions = 0;
    QString question;
    QString titre;
    QString nomPropose;

private:
    QString m_reponse;
    QString m_fichier;
    QWidget* m_dernier = nullptr;
    QTimer m_timer;
};

QByteArray contenuDe(const QString& chemin)
{
    QFile file(chemin);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

void depose(QWidget* cible, const QString& chemin)
{
    QMimeData donnees;
    donnees.setUrls({QUrl::fromLocalFile(chemin)});
    donnees.setText(QUrl::fromLocalFile(chemin).toString());
    QDragEnterEvent entree(QPoint(8, 8), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cible, &entree);
    QVERIFY(entree.isAccepted());
    QDropEvent depot(QPointF(8, 8), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cible, &depot);
}

} // namespace

class TestModifications : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void question_data();
    void question();
    void sansModificationPasDeQuestion_data();
    void sansModificationPasDeQuestion();
    void enregistrementRateGardeLaFenetre();
    void fichiersRecents();
    void recentsSuiventLeTravail();
    void nomsProposes();

private:
    QTemporaryDir m_reglages;
};

void TestModifications::initTestCase()
{
    // The recent files and the folder last used are the user's settings: here, a folder of the test's.
    QVERIFY(m_reglages.isValid());
    qputenv("XDG_CONFIG_HOME", m_reglages.path().toUtf8());
}

// The window showing a.kzr, opened after b.kzr was saved (both among the recent files), then its
// address changed: changes that closing would lose.
struct Scene
{
    Scene() : menu(*f)
    {
        menu.retiensEtat();
        a = dossier.filePath("a.kzr");
        b = dossier.filePath("b.kzr");
        menu.enregistreDans(a.toStdString());
        configureExemple(f);
        menu.enregistreDans(b.toStdString());
        menu.ouvre(a.toStdString());
        avantA = contenuDe(a);
        typeInto(edit(*f, "saisie_adresse"), "42");
    }

    QTemporaryDir dossier;
    Fenetre f;
    MenuFenetre menu;
    QString a;
    QString b;
    QByteArray avantA;
};

// Runs the way the window's settings get replaced (or the window closes), as a person takes it.
void remplace(Scene& s, const QString& voie)
{
    if (voie == "fermer") {
        s.f->widget()->close();
    } else if (voie == "ouvrir") {
        QTest::keyClick(widget(*s.f, "CheckBox1"), Qt::Key_O, Qt::ControlModifier);
    } else if (voie == "deposer") {
        depose(s.f->widget(), s.b);
    } else if (voie == "deposer sur une case") {
        depose(edit(*s.f, "saisie_adresse"), s.b);
    } else if (voie == "recent") {
        QMenu* recents = s.menu.menu().widget()->actions().at(1)->menu();
        QVERIFY(recents != nullptr);
        emit recents->aboutToShow();
        QCOMPARE(recents->actions().size(), 2);
        recents->actions().at(1)->trigger();
    } else if (voie == "lire") {
        s.menu.appliqueLue(configuration::ouvre(s.b.toStdString()));
    }
}

void TestModifications::question_data()
{
    QTest::addColumn<QString>("voie");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<bool>("faite");      // the window closed, or shows b.kzr
    QTest::addColumn<bool>("enregistre"); // the changes went into a.kzr

    const struct
    {
        const char* voie;
        const char* titre;
    } voies[] = {
        {"fermer", "Fermer la fenêtre"}, {"ouvrir", "Ouvrir une configuration"},
        {"deposer", "Ouvrir b.kzr"},     {"deposer sur une case", "Ouvrir b.kzr"},
        {"recent", "Ouvrir b.kzr"},      {"lire", "Lire la carte"},
    };
    for (const auto& voie : voies) {
        QTest::addRow("%s, saved", voie.voie) << voie.voie << "enregistrer" << voie.titre << true << true;
        QTest::addRow("%s, not saved", voie.voie) << voie.voie << "ne_pas_enregistrer" << voie.titre << true << false;
        QTest::addRow("%s, cancelled", voie.voie) << voie.voie << "annuler" << voie.titre << false << false;
    }
}

void TestModifications::question()
{
    QFETCH(QString, voie);
    QFETCH(QString, reponse);
    QFETCH(QString, titre);
    QFETCH(bool, faite);
    QFETCH(bool, enregistre);

    Scene s;
    QVERIFY(s.menu.modifiee());
    Reponses reponses(reponse, s.b);
    remplace(s, voie);
    QTRY_COMPARE(reponses.questions, 1);
    QCOMPARE(reponses.question, "Enregistrer les modifications de la carte ?");
    QCOMPARE(reponses.titre, titre);
    if (voie == "fermer")
        QTRY_COMPARE(s.f->widget()->isVisible(), !faite);
    else
        QTRY_COMPARE(edit(*s.f, "saisie_adresse")->text(), faite ? "300" : "42");
    const configuration::Configuration dansA = configuration::ouvre(s.a.toStdString());
    QCOMPARE(dansA.adresse_base, enregistre ? 42 : 1);
    if (!enregistre)
        QCOMPARE(contenuDe(s.a), s.avantA);
    QVERIFY2(s.f.reports.isEmpty(), qPrintable(s.f.reports.join('\n')));
    // Once a file is opened, closing loses nothing; a card read is in no file yet.
    if (voie != "fermer")
        QCOMPARE(s.menu.modifiee(), voie == "lire" ? true : !faite && !enregistre);
}

void TestModifications::sansModificationPasDeQuestion_data()
{
    QTest::addColumn<QString>("voie");
    for (const char* voie : {"fermer", "deposer", "recent", "lire"})
        QTest::newRow(voie) << voie;
}

// A window that shows what it opened, saved or first showed is replaced without a question, also
// after a change that was undone.
void TestModifications::sansModificationPasDeQuestion()
{
    QFETCH(QString, voie);
    Scene s;
    typeInto(edit(*s.f, "saisie_adresse"), "1");
    QVERIFY(!s.menu.modifiee());
    Reponses reponses("annuler", s.b);
    remplace(s, voie);
    if (voie == "fermer")
        QTRY_VERIFY(!s.f->widget()->isVisible());
    else
        QTRY_COMPARE(edit(*s.f, "saisie_adresse")->text(), "300");
    QCOMPARE(reponses.questions, 0);

    // A new window, never saved, is not a change either until something is typed.
    Fenetre nouvelle;
    MenuFenetre menu(*nouvelle);
    menu.retiensEtat();
    QVERIFY(!menu.modifiee());
    click(checkBox(*nouvelle, 3));
    QVERIFY(menu.modifiee());
}

// « Enregistrer » whose save fails keeps the window open and the changes in it, with the cause.
void TestModifications::enregistrementRateGardeLaFenetre()
{
    Scene s;
    QVERIFY(QFile::remove(s.a));
    QVERIFY(QDir(s.dossier.path()).mkdir("a.kzr")); // a folder where the file was: it cannot be saved
    Reponses reponses("enregistrer", s.b);
    s.f->widget()->close();
    QTRY_COMPARE(reponses.questions, 1);
    QTRY_COMPARE(s.f.reports.size(), 1);
    QVERIFY2(s.f.reports.first().contains("dossier"), qPrintable(s.f.reports.first()));
    QVERIFY(s.f->widget()->isVisible());
    QCOMPARE(edit(*s.f, "saisie_adresse")->text(), "42");
    QVERIFY(s.menu.modifiee());
}

// The last five files opened or saved, the latest first, those gone left out; a save says where
// the file went without a box to dismiss.
void TestModifications::fichiersRecents()
{
    QTemporaryDir dossier;
    Fenetre f;
    MenuFenetre menu(*f);
    QStringList chemins;
    for (int i = 1; i <= 7; ++i) {
        chemins << dossier.filePath(QStringLiteral("carte-%1.kzr").arg(i));
        menu.enregistreDans(chemins.last().toStdString());
    }
    QCOMPARE(QToolTip::text(), "Configuration enregistrée dans " + chemins.last() + ".");
    QVERIFY(f.reports.isEmpty());
    QFile::remove(chemins[5]);
    menu.ouvre(chemins[2].toStdString());
    QStringList recents;
    for (const std::string& chemin : menu.fichiersRecents())
        recents << QString::fromStdString(chemin);
    QCOMPARE(recents, (QStringList{chemins[2], chemins[6], chemins[4], chemins[3]}));

    QMenu* sousMenu = menu.menu().widget()->actions().at(1)->menu();
    emit sousMenu->aboutToShow();
    QStringList entrees;
    for (const QAction* action : sousMenu->actions())
        entrees << action->text();
    QCOMPARE(entrees.size(), 4);
    QCOMPARE(entrees.first(), "&1 carte-3.kzr (" + dossier.path() + ")");
}

// « Fichiers récents » follows the run without being opened: greyed with nothing in it, alive and
// up to date as soon as a file is saved or opened, greyed again when the menu opens after its files
// are gone.
void TestModifications::recentsSuiventLeTravail()
{
    toolkit::setSettingList("fichiers_recents", {});
    QTemporaryDir dossier;
    Fenetre f;
    MenuFenetre menu(*f);
    QMenu* sousMenu = menu.menu().widget()->actions().at(1)->menu();
    QVERIFY(sousMenu != nullptr);
    const auto entrees = [sousMenu] {
        QStringList textes;
        for (const QAction* action : sousMenu->actions())
            textes << action->text().section(QLatin1Char(' '), 1, 1);
        return textes;
    };
    QVERIFY(!sousMenu->isEnabled());

    const QString a = dossier.filePath("a.kzr");
    const QString b = dossier.filePath("b.kzr");
    menu.enregistreDans(a.toStdString());
    QVERIFY(sousMenu->isEnabled());
    QCOMPARE(entrees(), QStringList{"a.kzr"});
    menu.enregistreDans(b.toStdString());
    menu.ouvre(a.toStdString());
    QCOMPARE(entrees(), (QStringList{"a.kzr", "b.kzr"}));

    QFile::remove(a);
    emit menu.menu().widget()->aboutToShow();
    QCOMPARE(entrees(), QStringList{"b.kzr"});
    QFile::remove(b);
    emit menu.menu().widget()->aboutToShow();
    QVERIFY(!sousMenu->isEnabled());
    QCOMPARE(entrees(), QStringList{});
    QVERIFY(f.reports.isEmpty());
}

// « Enregistrer sous » and the PDF export offer a name from the card number.
void TestModifications::nomsProposes()
{
    Fenetre f;
    MenuFenetre menu(*f);
    {
        Reponses reponses("annuler", QString());
        menu.enregistrerSous();
        QCOMPARE(reponses.nomPropose, "carte-1.kzr"); // the window's card number at start
    }
    pasteInto(edit(*f, "numero_carte"), "7 b/é");
    {
        Reponses reponses("annuler", QString());
        menu.enregistrerSous();
        QCOMPARE(reponses.nomPropose, "carte-7b.kzr");
    }
    {
        Reponses reponses("annuler", QString());
        menu.exporterPdf();
        QCOMPARE(reponses.nomPropose, "carte-7b.pdf");
    }
}

QTEST_MAIN(TestModifications)
#include "test_modifications.moc"
