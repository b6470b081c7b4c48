#pragma once

// The twelve motor rows M1 to M12 of the motor table and the controls each row owns.

#include "window/convertisseur.h"

#include <array>
#include <string>

namespace window {

inline constexpr int nombre_de_moteurs = 12;

struct MotorRowDef
{
    TLabel* TForm1::*moteur;             // "M1" ... "M12"
    TEdit* TForm1::*numero_aiguille;     // the turnout number, typed by the user
    TLabel* TForm1::*par_levier;         // "Par levier", in the address cell
    TLabel* TForm1::*adresse;            // the motor's DCC address
    TCheckBox* TForm1::*validation;      // DCC-validation column
    TCheckBox* TForm1::*inversion;       // movement-inversion column
    TCheckBox* TForm1::*itineraire;      // initial-route column
    TLabel* TForm1::*libelle_itineraire; // "Droite" or "Gauche"
    int top;                             // motor label, "Par levier", check boxes, route caption
    int top_adresse;
    int top_numero_aiguille;
};

extern const std::array<MotorRowDef, nombre_de_moteurs> motorRowDefs;

// The controls of row M<numero> (1 to 12) of a built window.
struct MotorRow
{
    TLabel* moteur;
    TEdit* numero_aiguille;
    TLabel* par_levier;
    TLabel* adresse;
    TCheckBox* validation;
    TCheckBox* inversion;
    TCheckBox* itineraire;
    TLabel* libelle_itineraire;
};

MotorRow motorRow(const TForm1& form, int numero);

// A name or text followed by a number: "M" and 3 give "M3", "CheckBox" and 15 "CheckBox15".
std::string numbered(std::string prefix, int number);

} // namespace window
