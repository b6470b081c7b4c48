// Base card selection: the KZR-300 drives 12 motors, the KZR-300-8 and KZR-300-ECO drive 8.

#include "window/convertisseur.h"
#include "window/motor_rows.h"

namespace {

// What differs between the two cards; both handlers take the same steps in the same order.
struct Disposition
{
    const char* plage;
    bool douze_moteurs;
    int hauteur_colonnes;
    // Tops of the CV36 to CV40 lines; a line the 8-motor layout hides keeps its last top.
    int top_cv36, top_cv37, top_cv38, top_cv39, top_cv40;
};

constexpr Disposition kzr_300{"de 1 à 1012", true, 265, 344, 376, 392, 424, 440};
constexpr Disposition kzr_300_8{"de 1 à 1016", false, 177, 0, 360, 0, 392, 0};

void deplace(TLabel* libelle, TLabel* valeur, int top)
{
    if (top == 0)
        return;
    libelle->setTop(top);
    valeur->setTop(top);
}

void change_de_carte(TForm1& f, const Disposition& d)
{
    f.Label35->setCaption(d.plage);
    // The flags come before the reset and the address text, so that the nested address run
    // already clamps against the new card.
    base_12_moteurs = d.douze_moteurs;
    base_8_moteurs = !d.douze_moteurs;
    f.init_tableau();
    adresse_base = 1;
    f.calcule_adresses();
    f.saisie_adresse->setText("1");

    // Rows M9 to M12 and the lines of CV36, CV38 and CV40 (hidden after the reset, so that
    // nothing of those rows stays visible on an 8-motor card).
    const bool v = d.douze_moteurs;
    for (TLabel* moteur : {f.Label11, f.Label12, f.Label13, f.Label14})
        moteur->setVisible(v);
    for (TLabel* adresse : {f.adr_M9, f.adr_M10, f.adr_M11, f.adr_M12})
        adresse->setVisible(v);
    for (TCheckBox* box : {f.CheckBox9, f.CheckBox10, f.CheckBox11, f.CheckBox12, f.CheckBox21, f.CheckBox22,
                           f.CheckBox23, f.CheckBox24})
        box->setVisible(v);
    for (TLabel* ligne : {f.Label22, f.Label24, f.Label26, f.Label28, f.Label30, f.Label32})
        ligne->setVisible(v);
    for (TCheckBox* box : {f.CheckBox33, f.CheckBox34, f.CheckBox35, f.CheckBox36})
        box->setVisible(v);
    if (!v) {
        for (TLabel* par_levier : {f.Label44, f.Label45, f.Label46, f.Label47})
            par_levier->setVisible(false);
    }
    for (TLabel* route : {f.Label57, f.Label58, f.Label59, f.Label60})
        route->setVisible(v);

    for (TBevel* colonne : {f.Bevel6, f.Bevel5, f.Bevel4, f.Bevel3, f.Bevel2, f.Bevel13})
        colonne->setHeight(d.hauteur_colonnes);

    deplace(f.Label22, f.Label28, d.top_cv36);
    deplace(f.Label23, f.Label29, d.top_cv37);
    deplace(f.Label24, f.Label30, d.top_cv38);
    deplace(f.Label25, f.Label31, d.top_cv39);
    deplace(f.Label26, f.Label32, d.top_cv40);

    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(f, numero).numero_aiguille->setText("");
    for (TEdit* numero_aiguille : {f.Edit9, f.Edit10, f.Edit11, f.Edit12})
        numero_aiguille->setVisible(v);
}

} // namespace

void TForm1::RadioButton1Click(TObject* /*Sender*/)
{
    change_de_carte(*this, kzr_300);
}

void TForm1::RadioButton2Click(TObject* /*Sender*/)
{
    change_de_carte(*this, kzr_300_8);
}
