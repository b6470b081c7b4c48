// The base address of the motor group: key filter, table reset, motor addresses, CV1 and CV9.

#include "toolkit/convert.h"
#include "window/convertisseur.h"
#include "window/motor_rows.h"

using toolkit::intToStr;
using toolkit::strToInt;

void TForm1::saisie_adresseKeyPress(TObject* /*Sender*/, char& Key)
{
    // Only the digits and backspace reach the box.
    const auto code = static_cast<unsigned char>(Key);
    if (code == 8)
        return;
    if (code < '0' || code > '9')
        Key = 0;
}

void TForm1::saisie_adresseChange(TObject* /*Sender*/)
{
    adresse_base = 1;
    init_tableau();
    calcule_adresses();

    const std::string texte = saisie_adresse->text();
    if (texte.empty())
        return;
    adresse_base = strToInt(texte); // a text that is not a number ends the run here
    if (adresse_base == 0)
        return;

    // The last motor of the card must stay within address 1023. Rewriting the text runs this
    // handler again, nested, on the bound. A negative address is no address a card can hold:
    // it is brought back to 1 the same way.
    const std::int32_t borne = base_12_moteurs ? 1012 : 1016;
    if (adresse_base > borne) {
        adresse_base = borne;
        saisie_adresse->setText(intToStr(borne));
    } else if (adresse_base < 0) {
        adresse_base = 1;
        saisie_adresse->setText("1");
    }

    calcule_adresses();
    R_CV1->setCaption(intToStr(adresse_base % 256));
    R_CV9->setCaption(intToStr(adresse_base / 256));
}

void TForm1::calcule_adresses()
{
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(*this, numero).adresse->setCaption(intToStr(std::int64_t{adresse_base} + numero - 1));
}

void TForm1::init_tableau()
{
    // Each box whose state changes runs its own handler before the next box is set.
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(*this, numero).validation->setChecked(true);
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(*this, numero).inversion->setChecked(false);
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(*this, numero).itineraire->setChecked(false);
    for (int numero = 1; numero <= window::nombre_de_moteurs; ++numero)
        window::motorRow(*this, numero).par_levier->setVisible(false);
}
