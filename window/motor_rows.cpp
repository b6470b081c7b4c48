#include "window/motor_rows.h"

namespace window {

// clang-format off
const std::array<MotorRowDef, nombre_de_moteurs> motorRowDefs{{
    // motor           turnout          "Par levier"      address           validation           inversion            route                route caption     top  addr  turnout
    {&TForm1::Label3,  &TForm1::Edit1,  &TForm1::Label36, &TForm1::adr_M1,  &TForm1::CheckBox1,  &TForm1::CheckBox13, &TForm1::CheckBox25, &TForm1::Label49, 263, 263, 260},
    {&TForm1::Label4,  &TForm1::Edit2,  &TForm1::Label37, &TForm1::adr_M2,  &TForm1::CheckBox2,  &TForm1::CheckBox14, &TForm1::CheckBox26, &TForm1::Label50, 285, 285, 281},
    {&TForm1::Label5,  &TForm1::Edit3,  &TForm1::Label38, &TForm1::adr_M3,  &TForm1::CheckBox3,  &TForm1::CheckBox15, &TForm1::CheckBox27, &TForm1::Label51, 307, 304, 302},
    {&TForm1::Label6,  &TForm1::Edit4,  &TForm1::Label39, &TForm1::adr_M4,  &TForm1::CheckBox4,  &TForm1::CheckBox16, &TForm1::CheckBox28, &TForm1::Label52, 328, 328, 323},
    {&TForm1::Label7,  &TForm1::Edit5,  &TForm1::Label40, &TForm1::adr_M5,  &TForm1::CheckBox5,  &TForm1::CheckBox17, &TForm1::CheckBox29, &TForm1::Label53, 349, 349, 344},
    {&TForm1::Label8,  &TForm1::Edit6,  &TForm1::Label41, &TForm1::adr_M6,  &TForm1::CheckBox6,  &TForm1::CheckBox18, &TForm1::CheckBox30, &TForm1::Label54, 370, 370, 365},
    {&TForm1::Label9,  &TForm1::Edit7,  &TForm1::Label42, &TForm1::adr_M7,  &TForm1::CheckBox7,  &TForm1::CheckBox19, &TForm1::CheckBox31, &TForm1::Label55, 391, 391, 386},
    {&TForm1::Label10, &TForm1::Edit8,  &TForm1::Label43, &TForm1::adr_M8,  &TForm1::CheckBox8,  &TForm1::CheckBox20, &TForm1::CheckBox32, &TForm1::Label56, 412, 412, 407},
    {&TForm1::Label11, &TForm1::Edit9,  &TForm1::Label44, &TForm1::adr_M9,  &TForm1::CheckBox9,  &TForm1::CheckBox21, &TForm1::CheckBox33, &TForm1::Label57, 433, 433, 428},
    {&TForm1::Label12, &TForm1::Edit10, &TForm1::Label45, &TForm1::adr_M10, &TForm1::CheckBox10, &TForm1::CheckBox22, &TForm1::CheckBox34, &TForm1::Label58, 454, 454, 449},
    {&TForm1::Label13, &TForm1::Edit11, &TForm1::Label46, &TForm1::adr_M11, &TForm1::CheckBox11, &TForm1::CheckBox23, &TForm1::CheckBox35, &TForm1::Label59, 474, 472, 470},
    {&TForm1::Label14, &TForm1::Edit12, &TForm1::Label47, &TForm1::adr_M12, &TForm1::CheckBox12, &TForm1::CheckBox24, &TForm1::CheckBox36, &TForm1::Label60, 495, 495, 491},
}};
// clang-format on

MotorRow motorRow(const TForm1& form, int numero)
{
    const MotorRowDef& def = motorRowDefs.at(static_cast<std::size_t>(numero - 1));
    return {form.*def.moteur,     form.*def.numero_aiguille, form.*def.par_levier, form.*def.adresse,
            form.*def.validation, form.*def.inversion,       form.*def.itineraire, form.*def.libelle_itineraire};
}

std::string numbered(std::string prefix, int number)
{
    prefix += std::to_string(number);
    return prefix;
}

} // namespace window
