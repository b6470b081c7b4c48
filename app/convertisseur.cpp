#include "window/convertisseur.h"

#include "window/builder.h"
#include "window/control_table.h"

TForm1* Form1 = nullptr;
std::int32_t adresse_base = 0;
bool base_12_moteurs = false;
bool base_8_moteurs = false;
std::int32_t demi_largeur_ecran = 0;
std::int32_t demi_hauteur_ecran = 0;

TForm1::TForm1(toolkit::Screen screen) : TForm(window::formDef().props, screen)
{
    // A window is a run of the program: its state starts at zero.
    adresse_base = 0;
    base_12_moteurs = false;
    base_8_moteurs = false;
    demi_largeur_ecran = 0;
    demi_hauteur_ecran = 0;
    Form1 = this;
    try {
        window::buildWindow(*this);
        (this->*window::formDef().onCreate)(this);
    } catch (...) {
        Form1 = nullptr;
        throw;
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    base_12_moteurs = false;
    base_8_moteurs = true;
    const toolkit::Screen& Screen = screen();
    demi_largeur_ecran = Screen.width / 2;
    demi_hauteur_ecran = Screen.height / 2;
    Form1->setTop(demi_hauteur_ecran - 285);
    Form1->setLeft(demi_largeur_ecran - 300);
}
