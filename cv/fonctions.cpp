// The function CVs CV35 to CV40, one bit per motor for each check-box column, and the coupling
// that keeps each motor row either under DCC or by lever.

#include "toolkit/convert.h"
#include "window/convertisseur.h"
#include "window/motor_rows.h"

using toolkit::intToStr;
namespace colors = toolkit::colors;

namespace {

// A group of rows that one CV covers: M1 to M8 for the odd CVs, M9 to M12 for the even ones.
struct Groupe
{
    int premier;
    int dernier;
};

constexpr Groupe moteurs_1_a_8{1, 8};
constexpr Groupe moteurs_9_a_12{9, 12};

int poids(const Groupe& groupe, int numero)
{
    return 1 << (numero - groupe.premier);
}

// Validation column: the sum of the validated rows, and each row shown under DCC or by lever.
// Clearing a row's inversion or route box runs that column's routine at once, so CV37/CV38 and
// CV39/CV40 are written before this routine writes its own value.
void calcule_validation(const TForm1& form, const Groupe& groupe, TLabel* valeur)
{
    int somme = 0;
    for (int numero = groupe.premier; numero <= groupe.dernier; ++numero) {
        const window::MotorRow ligne = window::motorRow(form, numero);
        if (ligne.validation->checked()) {
            somme += poids(groupe, numero);
            ligne.inversion->setVisible(true);
            ligne.itineraire->setVisible(true);
            ligne.adresse->setVisible(true);
            ligne.par_levier->setVisible(false);
            ligne.libelle_itineraire->setVisible(true);
        } else {
            ligne.inversion->setVisible(false);
            ligne.itineraire->setVisible(false);
            ligne.inversion->setChecked(false);
            ligne.itineraire->setChecked(false);
            ligne.adresse->setVisible(false);
            ligne.par_levier->setVisible(true);
            ligne.libelle_itineraire->setVisible(false);
        }
    }
    valeur->setCaption(intToStr(somme));
}

void calcule_inversion(const TForm1& form, const Groupe& groupe, TLabel* valeur)
{
    int somme = 0;
    for (int numero = groupe.premier; numero <= groupe.dernier; ++numero) {
        if (window::motorRow(form, numero).inversion->checked())
            somme += poids(groupe, numero);
    }
    valeur->setCaption(intToStr(somme));
}

// Route column: the sum of the rows that start on "Gauche", and every route caption of the
// group rewritten after its box, visible or not.
void calcule_itineraire(const TForm1& form, const Groupe& groupe, TLabel* valeur)
{
    int somme = 0;
    for (int numero = groupe.premier; numero <= groupe.dernier; ++numero) {
        const window::MotorRow ligne = window::motorRow(form, numero);
        if (ligne.itineraire->checked()) {
            somme += poids(groupe, numero);
            ligne.libelle_itineraire->setCaption("Gauche");
            ligne.libelle_itineraire->setFontColor(colors::red);
        } else {
            ligne.libelle_itineraire->setCaption("Droite");
            ligne.libelle_itineraire->setFontColor(colors::green);
        }
    }
    valeur->setCaption(intToStr(somme));
}

} // namespace

void TForm1::calcule_CV_35()
{
    calcule_validation(*this, moteurs_1_a_8, Label27);
}

void TForm1::calcule_CV_36()
{
    calcule_validation(*this, moteurs_9_a_12, Label28);
}

void TForm1::calcule_CV_37()
{
    calcule_inversion(*this, moteurs_1_a_8, Label29);
}

void TForm1::calcule_CV_38()
{
    calcule_inversion(*this, moteurs_9_a_12, Label30);
}

void TForm1::calcule_CV_39()
{
    calcule_itineraire(*this, moteurs_1_a_8, Label31);
}

void TForm1::calcule_CV_40()
{
    calcule_itineraire(*this, moteurs_9_a_12, Label32);
}

// Each box runs the routine of its column and group.
// clang-format off
void TForm1::CheckBox1Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox2Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox3Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox4Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox5Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox6Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox7Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox8Click(TObject*) { calcule_CV_35(); }
void TForm1::CheckBox9Click(TObject*) { calcule_CV_36(); }
void TForm1::CheckBox10Click(TObject*) { calcule_CV_36(); }
void TForm1::CheckBox11Click(TObject*) { calcule_CV_36(); }
void TForm1::CheckBox12Click(TObject*) { calcule_CV_36(); }
void TForm1::CheckBox13Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox14Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox15Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox16Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox17Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox18Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox19Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox20Click(TObject*) { calcule_CV_37(); }
void TForm1::CheckBox21Click(TObject*) { calcule_CV_38(); }
void TForm1::CheckBox22Click(TObject*) { calcule_CV_38(); }
void TForm1::CheckBox23Click(TObject*) { calcule_CV_38(); }
void TForm1::CheckBox24Click(TObject*) { calcule_CV_38(); }
void TForm1::CheckBox25Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox26Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox27Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox28Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox29Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox30Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox31Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox32Click(TObject*) { calcule_CV_39(); }
void TForm1::CheckBox33Click(TObject*) { calcule_CV_40(); }
void TForm1::CheckBox34Click(TObject*) { calcule_CV_40(); }
void TForm1::CheckBox35Click(TObject*) { calcule_CV_40(); }
void TForm1::CheckBox36Click(TObject*) { calcule_CV_40(); }
// clang-format on
