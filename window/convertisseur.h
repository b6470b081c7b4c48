#pragma once

// The window of KZRcalcul and the program-wide state of the calculator.

#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/printing.h"

#include <cstdint>

using toolkit::TBevel;
using toolkit::TButton;
using toolkit::TCheckBox;
using toolkit::TEdit;
using toolkit::TImage;
using toolkit::TLabel;
using toolkit::TObject;
using toolkit::TPrintDialog;
using toolkit::TRadioButton;

class TForm1 : public toolkit::TForm
{
public:
    // Builds the window from its control table, no handler running, then runs FormCreate.
    explicit TForm1(toolkit::Screen screen = toolkit::Screen::primary());
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    TLabel* Label1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* saisie_adresse = nullptr;
    TLabel* CV1 = nullptr;
    TLabel* R_CV1 = nullptr;
    TLabel* CV9 = nullptr;
    TLabel* R_CV9 = nullptr;
    TLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr,
           *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr;
    TLabel *adr_M1 = nullptr, *adr_M2 = nullptr, *adr_M3 = nullptr, *adr_M4 = nullptr, *adr_M5 = nullptr,
           *adr_M6 = nullptr, *adr_M7 = nullptr, *adr_M8 = nullptr, *adr_M9 = nullptr, *adr_M10 = nullptr,
           *adr_M11 = nullptr, *adr_M12 = nullptr;
    TLabel *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr;
    TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr,
              *CheckBox9 = nullptr, *CheckBox10 = nullptr, *CheckBox11 = nullptr, *CheckBox12 = nullptr,
              *CheckBox13 = nullptr, *CheckBox14 = nullptr, *CheckBox15 = nullptr, *CheckBox16 = nullptr,
              *CheckBox17 = nullptr, *CheckBox18 = nullptr, *CheckBox19 = nullptr, *CheckBox20 = nullptr,
              *CheckBox21 = nullptr, *CheckBox22 = nullptr, *CheckBox23 = nullptr, *CheckBox24 = nullptr;
    TLabel *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr, *Label23 = nullptr,
           *Label24 = nullptr, *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr,
           *Label29 = nullptr, *Label30 = nullptr, *Label31 = nullptr, *Label32 = nullptr;
    TCheckBox *CheckBox25 = nullptr, *CheckBox26 = nullptr, *CheckBox27 = nullptr, *CheckBox28 = nullptr,
              *CheckBox29 = nullptr, *CheckBox30 = nullptr, *CheckBox31 = nullptr, *CheckBox32 = nullptr,
              *CheckBox33 = nullptr, *CheckBox34 = nullptr, *CheckBox35 = nullptr, *CheckBox36 = nullptr;
    TLabel *Label33 = nullptr, *Label34 = nullptr, *Label35 = nullptr;
    TBevel* Bevel2 = nullptr;
    TLabel *Label36 = nullptr, *Label37 = nullptr, *Label38 = nullptr, *Label39 = nullptr, *Label40 = nullptr,
           *Label41 = nullptr, *Label42 = nullptr, *Label43 = nullptr, *Label44 = nullptr, *Label45 = nullptr,
           *Label46 = nullptr, *Label47 = nullptr;
    TLabel *Label49 = nullptr, *Label50 = nullptr, *Label51 = nullptr, *Label52 = nullptr, *Label53 = nullptr,
           *Label54 = nullptr, *Label55 = nullptr, *Label56 = nullptr, *Label57 = nullptr, *Label58 = nullptr,
           *Label59 = nullptr, *Label60 = nullptr, *Label61 = nullptr;
    TEdit* numero_carte = nullptr;
    TBevel *Bevel3 = nullptr, *Bevel4 = nullptr, *Bevel5 = nullptr, *Bevel6 = nullptr, *Bevel7 = nullptr,
           *Bevel8 = nullptr, *Bevel9 = nullptr, *Bevel10 = nullptr, *Bevel11 = nullptr, *Bevel12 = nullptr,
           *Bevel13 = nullptr;
    TLabel* Label62 = nullptr;
    TImage* Image2 = nullptr;
    TButton* Button1 = nullptr;
    TLabel* Label48 = nullptr;
    TLabel* Label63 = nullptr;
    TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr,
          *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr;
    TLabel* Label15 = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;

    void saisie_adresseChange(TObject* Sender);
    void RadioButton1Click(TObject* Sender);
    void RadioButton2Click(TObject* Sender);
    void calcule_adresses();
    void calcule_CV_35();
    void calcule_CV_36();
    void calcule_CV_37();
    void calcule_CV_38();
    void calcule_CV_39();
    void calcule_CV_40();
    void init_tableau();
    void saisie_adresseKeyPress(TObject* Sender, char& Key);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void CheckBox3Click(TObject* Sender);
    void CheckBox4Click(TObject* Sender);
    void CheckBox5Click(TObject* Sender);
    void CheckBox6Click(TObject* Sender);
    void CheckBox7Click(TObject* Sender);
    void CheckBox8Click(TObject* Sender);
    void CheckBox9Click(TObject* Sender);
    void CheckBox10Click(TObject* Sender);
    void CheckBox11Click(TObject* Sender);
    void CheckBox12Click(TObject* Sender);
    void CheckBox13Click(TObject* Sender);
    void CheckBox14Click(TObject* Sender);
    void CheckBox15Click(TObject* Sender);
    void CheckBox16Click(TObject* Sender);
    void CheckBox17Click(TObject* Sender);
    void CheckBox18Click(TObject* Sender);
    void CheckBox19Click(TObject* Sender);
    void CheckBox20Click(TObject* Sender);
    void CheckBox21Click(TObject* Sender);
    void CheckBox22Click(TObject* Sender);
    void CheckBox23Click(TObject* Sender);
    void CheckBox24Click(TObject* Sender);
    void CheckBox25Click(TObject* Sender);
    void CheckBox26Click(TObject* Sender);
    void CheckBox27Click(TObject* Sender);
    void CheckBox28Click(TObject* Sender);
    void CheckBox29Click(TObject* Sender);
    void CheckBox30Click(TObject* Sender);
    void CheckBox31Click(TObject* Sender);
    void CheckBox32Click(TObject* Sender);
    void CheckBox33Click(TObject* Sender);
    void CheckBox34Click(TObject* Sender);
    void CheckBox35Click(TObject* Sender);
    void CheckBox36Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void FormCreate(TObject* Sender);
};

extern TForm1* Form1;
extern std::int32_t adresse_base;
extern bool base_12_moteurs;
extern bool base_8_moteurs;
extern std::int32_t demi_largeur_ecran;
extern std::int32_t demi_hauteur_ecran;
