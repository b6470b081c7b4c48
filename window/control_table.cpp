#include "window/control_table.h"

#include "window/motor_rows.h"

#include <array>
#include <string>

namespace window {

namespace {

using toolkit::Color;
using toolkit::Font;
namespace colors = toolkit::colors;

const std::string au = "@Arial Unicode MS";
const std::string mss = "MS Sans Serif";

Font au13(Color color = colors::windowText)
{
    return {au, 13, color};
}

Font au11(Color color = colors::windowText)
{
    return {au, 11, color};
}

Font mss11(Color color = colors::windowText)
{
    return {mss, 11, color};
}

// The window's own font, which the check boxes use.
const Font windowFont{mss, 11, colors::red};

struct Place
{
    int left, top, width, height;
};

enum Shown : bool { hidden = false, shown = true };

ControlDef control(ControlSlot slot, std::string name, Place place, std::string text, Font font, Shown visible)
{
    ControlDef def{slot, {}};
    def.props.name = std::move(name);
    def.props.left = place.left;
    def.props.top = place.top;
    def.props.width = place.width;
    def.props.height = place.height;
    def.props.text = std::move(text);
    def.props.font = std::move(font);
    def.props.visible = visible;
    return def;
}

// A label that shows the value of a CV.
ControlDef valeurCv(TLabel* TForm1::*slot, std::string name, Place place, std::string text, const char* cv,
                    Shown visible)
{
    ControlDef def = control(slot, std::move(name), place, std::move(text), au11(colors::red), visible);
    def.props.accessibleDescription = std::string("Valeur de la ") + cv;
    return def;
}

ControlDef frame(TBevel* TForm1::*slot, std::string name, Place place)
{
    return control(slot, std::move(name), place, {}, {}, shown);
}

// clang-format off
const std::array<NotifyHandler, 36> checkBoxHandlers{
    &TForm1::CheckBox1Click,  &TForm1::CheckBox2Click,  &TForm1::CheckBox3Click,  &TForm1::CheckBox4Click,
    &TForm1::CheckBox5Click,  &TForm1::CheckBox6Click,  &TForm1::CheckBox7Click,  &TForm1::CheckBox8Click,
    &TForm1::CheckBox9Click,  &TForm1::CheckBox10Click, &TForm1::CheckBox11Click, &TForm1::CheckBox12Click,
    &TForm1::CheckBox13Click, &TForm1::CheckBox14Click, &TForm1::CheckBox15Click, &TForm1::CheckBox16Click,
    &TForm1::CheckBox17Click, &TForm1::CheckBox18Click, &TForm1::CheckBox19Click, &TForm1::CheckBox20Click,
    &TForm1::CheckBox21Click, &TForm1::CheckBox22Click, &TForm1::CheckBox23Click, &TForm1::CheckBox24Click,
    &TForm1::CheckBox25Click, &TForm1::CheckBox26Click, &TForm1::CheckBox27Click, &TForm1::CheckBox28Click,
    &TForm1::CheckBox29Click, &TForm1::CheckBox30Click, &TForm1::CheckBox31Click, &TForm1::CheckBox32Click,
    &TForm1::CheckBox33Click, &TForm1::CheckBox34Click, &TForm1::CheckBox35Click, &TForm1::CheckBox36Click,
};
// clang-format on

// Rows M9 to M12 belong to the 12-motor base card; the window starts with the 8-motor one.
Shown rowShown(int numero)
{
    return numero <= 8 ? shown : hidden;
}

// The check box of a column (0 validation, 1 inversion, 2 route) in row M<numero>.
ControlDef checkBox(int column, int numero)
{
    static constexpr std::array<int, 3> lefts{236, 317, 384};
    const MotorRowDef& row = motorRowDefs[static_cast<std::size_t>(numero - 1)];
    const std::array<TCheckBox * TForm1::*, 3> slots{row.validation, row.inversion, row.itineraire};
    const int number = column * nombre_de_moteurs + numero;
    ControlDef def =
        control(slots[static_cast<std::size_t>(column)], numbered("CheckBox", number),
                {lefts[static_cast<std::size_t>(column)], row.top, 17, 17}, "CheckBox1", windowFont, rowShown(numero));
    static constexpr std::array<const char*, 3> roles{"Validation DCC", "Inversion du mouvement", "Itinéraire initial"};
    def.props.accessibleName = numbered(std::string(roles[static_cast<std::size_t>(column)]) + " M", numero);
    if (column == 2)
        def.props.describedBy = numbered("Label", 48 + numero); // its route, « Droite » or « Gauche »
    def.props.checked = column == 0;                            // every motor starts under DCC
    def.tabOrder = 2 + number;
    def.onClick = checkBoxHandlers[static_cast<std::size_t>(number - 1)];
    return def;
}

std::vector<ControlDef> buildTable()
{
    std::vector<ControlDef> table;
    const auto add = [&table](ControlDef def) { table.push_back(std::move(def)); };
    const auto rows = [](auto make) {
        for (int numero = 1; numero <= nombre_de_moteurs; ++numero)
            make(numero, motorRowDefs[static_cast<std::size_t>(numero - 1)]);
    };

    add(control(&TForm1::Label1, "Label1", {16, 110, 122, 18}, "Carte KZR-310  n°", au13(), shown));
    add(control(&TForm1::Label2, "Label2", {16, 176, 264, 18}, "Adresse de base du groupe de moteurs", au13(), shown));
    add(control(&TForm1::CV1, "CV1", {488, 264, 39, 15}, "CV1 = ", au11(), shown));
    add(valeurCv(&TForm1::R_CV1, "R_CV1", {544, 264, 25, 15}, "1", "CV1", shown));
    add(control(&TForm1::CV9, "CV9", {488, 280, 39, 15}, "CV9 = ", au11(), shown));
    add(valeurCv(&TForm1::R_CV9, "R_CV9", {544, 280, 25, 15}, "0", "CV9", shown));
    rows([&](int i, const MotorRowDef& row) {
        add(control(row.moteur, numbered("Label", 2 + i), {16, row.top, i <= 9 ? 18 : 25, 13}, numbered("M", i),
                    mss11(), rowShown(i)));
    });
    rows([&](int i, const MotorRowDef& row) {
        const Place place =
            i <= 8 ? Place{139, row.top_adresse, 8, 13} : Place{139, row.top_adresse, i == 9 ? 7 : 14, 15};
        ControlDef adresse = control(row.adresse, numbered("adr_M", i), place, std::to_string(i),
                                     i <= 8 ? mss11(colors::red) : au11(colors::red), rowShown(i));
        adresse.props.accessibleDescription = numbered("Adresse DCC de M", i);
        add(std::move(adresse));
    });
    add(control(&TForm1::Label16, "Label16", {128, 216, 63, 18}, "Adresses", au13(), shown));
    add(control(&TForm1::Label17, "Label17", {210, 216, 67, 18}, "Validation", au13(), shown));
    add(control(&TForm1::Label18, "Label18", {288, 216, 66, 18}, " Inversion", au13(), shown));
    add(control(&TForm1::Label19, "Label19", {285, 232, 77, 18}, "Mouvement", au13(), shown));
    add(control(&TForm1::Label20, "Label20", {226, 232, 26, 18}, "Dcc", au13(), shown));
    add(control(&TForm1::Label21, "Label21", {488, 328, 46, 15}, "CV35 = ", au11(), shown));
    add(control(&TForm1::Label22, "Label22", {488, 456, 46, 15}, "CV36 = ", au11(), hidden));
    add(control(&TForm1::Label23, "Label23", {488, 360, 31, 15}, "CV37", au11(), shown));
    add(control(&TForm1::Label24, "Label24", {488, 472, 46, 15}, "CV38 = ", au11(), hidden));
    add(control(&TForm1::Label25, "Label25", {488, 392, 46, 15}, "CV39 = ", au11(), shown));
    add(control(&TForm1::Label26, "Label26", {488, 488, 46, 15}, "CV40 = ", au11(), hidden));
    add(valeurCv(&TForm1::Label27, "Label27", {544, 328, 21, 15}, "255", "CV35", shown));
    add(valeurCv(&TForm1::Label28, "Label28", {544, 456, 25, 15}, "15", "CV36", hidden));
    add(valeurCv(&TForm1::Label29, "Label29", {544, 360, 25, 15}, "0", "CV37", shown));
    add(valeurCv(&TForm1::Label30, "Label30", {544, 472, 25, 15}, "0", "CV38", hidden));
    add(valeurCv(&TForm1::Label31, "Label31", {544, 392, 25, 15}, "0", "CV39", shown));
    add(valeurCv(&TForm1::Label32, "Label32", {544, 488, 25, 15}, "0", "CV40", hidden));
    add(control(&TForm1::Label33, "Label33", {382, 216, 64, 18}, " Itinéraire", au13(), shown));
    add(control(&TForm1::Label34, "Label34", {389, 232, 47, 18}, "  Initial", au13(), shown));
    add(control(&TForm1::Label35, "Label35", {296, 176, 79, 18}, "de 1 à 1016", au13(colors::red), shown));
    add(frame(&TForm1::Bevel2, "Bevel2", {368, 256, 97, 177}));
    rows([&](int i, const MotorRowDef& row) {
        add(control(row.par_levier, numbered("Label", 35 + i), {130, row.top, 56, 15}, "Par levier", au11(colors::blue),
                    rowShown(i)));
    });
    rows([&](int i, const MotorRowDef& row) {
        add(control(row.libelle_itineraire, numbered("Label", 48 + i), {408, row.top, 35, 15}, "Droite",
                    au11(colors::green), rowShown(i)));
    });
    add(control(&TForm1::Label61, "Label61", {232, 110, 88, 18}, "installée sur ", au13(), shown));
    add(frame(&TForm1::Bevel3, "Bevel3", {280, 256, 89, 177}));
    add(frame(&TForm1::Bevel4, "Bevel4", {200, 256, 81, 177}));
    add(frame(&TForm1::Bevel5, "Bevel5", {120, 256, 81, 177}));
    add(frame(&TForm1::Bevel6, "Bevel6", {8, 256, 113, 177}));
    add(frame(&TForm1::Bevel7, "Bevel7", {8, 208, 113, 49}));
    add(frame(&TForm1::Bevel8, "Bevel8", {120, 208, 81, 49}));
    add(frame(&TForm1::Bevel9, "Bevel9", {200, 208, 81, 49}));
    add(frame(&TForm1::Bevel10, "Bevel10", {280, 208, 89, 49}));
    add(frame(&TForm1::Bevel11, "Bevel11", {368, 208, 97, 49}));
    add(frame(&TForm1::Bevel12, "Bevel12", {472, 208, 105, 49}));
    add(frame(&TForm1::Bevel13, "Bevel13", {472, 256, 105, 177}));
    add(control(&TForm1::Label62, "Label62", {496, 220, 40, 23}, "CVs", {"Verdana", 19, colors::windowText}, shown));
    {
        ControlDef banner = control(&TForm1::Image2, "Image2", {-16, 0, 600, 89}, {}, {}, shown);
        banner.props.picture = ":/kzrcalcul/banniere.jpg";
        banner.props.accessibleName = "KZRcalcul, calcul des CVs de la carte KZR-310";
        add(std::move(banner));
    }
    add(control(&TForm1::Label48, "Label48", {36, 216, 56, 18}, "Numéro ", au13(colors::black), shown));
    add(control(&TForm1::Label63, "Label63", {32, 232, 59, 18}, "d'aiguille", au13(colors::black), shown));
    add(control(&TForm1::Label15, "Label15", {144, 232, 26, 18}, "Dcc", au13(), shown));
    {
        ControlDef radio = control(&TForm1::RadioButton1, "RadioButton1", {336, 136, 97, 17}, "KZR-300", au13(), shown);
        radio.tabOrder = 0;
        radio.props.groupLabel = "Label61"; // « installée sur », the card that the KZR-310 sits on
        radio.onClick = &TForm1::RadioButton1Click;
        add(std::move(radio));
    }
    {
        ControlDef radio = control(&TForm1::RadioButton2, "RadioButton2", {336, 112, 233, 17},
                                   "KZR-300-8  ou  KZR-300-ECO", au13(), shown);
        radio.props.checked = true;
        radio.tabOrder = 1;
        radio.props.groupLabel = "Label61";
        radio.onClick = &TForm1::RadioButton2Click;
        add(std::move(radio));
    }
    {
        ControlDef edit = control(&TForm1::saisie_adresse, "saisie_adresse", {384, 174, 49, 26}, "1", au13(), shown);
        edit.tabOrder = 2;
        edit.props.accessibleName = "Adresse de base";
        edit.props.describedBy = "Label35"; // its range, which follows the base card
        edit.onChange = &TForm1::saisie_adresseChange;
        edit.onKeyPress = &TForm1::saisie_adresseKeyPress;
        add(std::move(edit));
    }
    for (int column = 0; column < 3; ++column)
        rows([&](int i, const MotorRowDef&) { add(checkBox(column, i)); });
    {
        ControlDef edit = control(&TForm1::numero_carte, "numero_carte", {160, 107, 49, 26}, "1", au13(), shown);
        edit.tabOrder = 39;
        edit.props.accessibleName = "Numéro de carte";
        add(std::move(edit));
    }
    {
        ControlDef button = control(&TForm1::Button1, "Button1", {16, 140, 129, 25}, "Imprimer", mss11(), shown);
        button.tabOrder = 40;
        button.onClick = &TForm1::Button1Click;
        add(std::move(button));
    }
    rows([&](int i, const MotorRowDef& row) {
        ControlDef edit = control(row.numero_aiguille, numbered("Edit", i), {48, row.top_numero_aiguille, 67, 23}, {},
                                  au11(colors::black), rowShown(i));
        edit.tabOrder = 40 + i;
        edit.props.accessibleName = numbered("Numéro d'aiguille M", i);
        add(std::move(edit));
    });
    add(control(&TForm1::PrintDialog1, "PrintDialog1", {}, {}, {}, shown));
    return table;
}

} // namespace

const FormDef& formDef()
{
    static const FormDef def{
        {"Form1", "KZRmoteur     Calcul des CVs de la carte KZR-310       V 2", 584, 531, colors::skyBlue, windowFont},
        &TForm1::FormCreate,
        &TForm1::saisie_adresseChange,
    };
    return def;
}

const std::vector<ControlDef>& controlTable()
{
    static const std::vector<ControlDef> table = buildTable();
    return table;
}

} // namespace window
