#include "print/feuille.h"

#include "toolkit/printing.h"
#include "window/convertisseur.h"
#include "window/motor_rows.h"

namespace {

const std::string entete_1 = "N° aiguille" + std::string(3, ' ') + "Moteur" + std::string(4, ' ') + "Adresse" +
                             std::string(5, ' ') + "Mouvement" + std::string(4, ' ') + "Itinéraire" +
                             std::string(38, ' ') + "CVs ";
const std::string entete_2 = " DCC" + std::string(10, ' ') + "inversé" + std::string(11, ' ') + "initial";
const std::string filet = std::string(45, '_') + std::string(32, ' ') + std::string(12, '_');

// Each text keeps left of the next text of its line.
void dessine_ligne_moteur(toolkit::Canvas& canvas, const TForm1& form, int numero)
{
    const window::MotorRow ligne = window::motorRow(form, numero);
    const int y = 1000 + 100 * numero;
    const bool validee = ligne.validation->checked();
    canvas.textOut(200, y, ligne.numero_aiguille->text(), 700);
    canvas.textOut(700, y, window::numbered("M", numero), validee ? 1080 : 1000);
    if (validee) {
        canvas.textOut(1080, y, ligne.adresse->caption(), 1600);
        canvas.textOut(1920, y, ligne.libelle_itineraire->caption(), 3000);
    } else {
        canvas.textOut(1000, y, "par levier", 1600);
    }
    if (ligne.inversion->checked())
        canvas.textOut(1600, y, "X", 1920);
}

void dessine_ligne_cv(toolkit::Canvas& canvas, int y, const char* nom, const TLabel* valeur)
{
    canvas.textOut(3000, y, nom, 3400);
    canvas.textOut(3400, y, valeur->caption(), toolkit::Canvas::printableEdge);
}

} // namespace

void dessine_feuille(toolkit::Canvas& canvas, const TForm1& form, const std::string& date)
{
    canvas.setFontSize(10);
    canvas.textOut(2800, 360, date, toolkit::Canvas::printableEdge);
    canvas.setBold(true);
    canvas.textOut(200, 360, "Carte KZR-310 n° ", 1000);
    canvas.textOut(200, 600, "Carte de commande : ", 1200);
    canvas.setFontSize(12);
    canvas.textOut(1000, 340, form.numero_carte->text(), 2800);
    if (base_12_moteurs)
        canvas.textOut(1200, 580, "KZR - 300", toolkit::Canvas::printableEdge);
    if (base_8_moteurs)
        canvas.textOut(1200, 580, "KZR - 300 - ECO", toolkit::Canvas::printableEdge);

    canvas.setFontSize(10);
    canvas.setBold(false);
    canvas.textOut(200, 800, entete_1, toolkit::Canvas::printableEdge);
    canvas.textOut(1050, 900, entete_2, toolkit::Canvas::printableEdge);
    canvas.textOut(200, 1000, filet, toolkit::Canvas::printableEdge);
    for (int numero = 1; numero <= 8; ++numero)
        dessine_ligne_moteur(canvas, form, numero);
    if (base_12_moteurs) {
        for (int numero = 9; numero <= 12; ++numero)
            dessine_ligne_moteur(canvas, form, numero);
    }

    // The CV block shares its lines with the motor rows; a blank line separates each pair.
    canvas.setFontSize(11);
    canvas.setBold(true);
    dessine_ligne_cv(canvas, 1100, "CV1  = ", form.R_CV1);
    dessine_ligne_cv(canvas, 1200, "CV9  = ", form.R_CV9);
    dessine_ligne_cv(canvas, 1400, "CV35 = ", form.Label27);
    if (base_12_moteurs)
        dessine_ligne_cv(canvas, 1500, "CV36 = ", form.Label28);
    dessine_ligne_cv(canvas, 1700, "CV37 = ", form.Label29);
    if (base_12_moteurs)
        dessine_ligne_cv(canvas, 1800, "CV38 = ", form.Label30);
    dessine_ligne_cv(canvas, 2000, "CV39 = ", form.Label31);
    if (base_12_moteurs)
        dessine_ligne_cv(canvas, 2100, "CV40 = ", form.Label32);

    // The canvas keeps its font: the next sheet's date must start regular again.
    canvas.setBold(false);
}

void TForm1::Button1Click(TObject* /*Sender*/)
{
    // A new dialog at every press, owned by the window.
    TPrintDialog* dialogue = add<TPrintDialog>({});
    if (!dialogue->execute())
        return;
    toolkit::TPrinter& imprimante = toolkit::Printer();
    imprimante.beginDoc();
    dessine_feuille(imprimante.canvas(), *this, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));
    imprimante.endDoc();
}
