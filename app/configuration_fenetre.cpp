#include "app/configuration_fenetre.h"

#include "toolkit/convert.h"
#include "toolkit/handler_error.h"
#include "window/convertisseur.h"
#include "window/motor_rows.h"

#include <utility>

using configuration::Carte;
using configuration::Configuration;
using configuration::Itineraire;
using configuration::Refus;

namespace {

// The CV lines of the window: name, value label, shown on the 8-motor cards too.
struct LigneCv
{
    const char* nom;
    TLabel* TForm1::*valeur;
    bool huitMoteurs;
};

constexpr LigneCv lignesCv[] = {
    {"CV1", &TForm1::R_CV1, true},     {"CV9", &TForm1::R_CV9, true},     {"CV35", &TForm1::Label27, true},
    {"CV36", &TForm1::Label28, false}, {"CV37", &TForm1::Label29, true},  {"CV38", &TForm1::Label30, false},
    {"CV39", &TForm1::Label31, true},  {"CV40", &TForm1::Label32, false},
};

int adresseAcceptee(const TForm1& form, Carte carte, const std::string& refus)
{
    const std::string texte = form.saisie_adresse->text();
    const int maximum = configuration::adresseMaximale(carte);
    const std::string debut = refus + " : ";
    const std::string fin = "tapez une adresse de base de 1 à " + std::to_string(maximum) + ".";
    if (texte.empty())
        throw Refus(debut + "la case de l’adresse de base est vide ; " + fin);
    std::int32_t adresse = 0;
    try {
        adresse = toolkit::strToInt(texte);
    } catch (const toolkit::ConversionError&) {
        throw Refus(debut + "la case de l’adresse de base ne contient pas un nombre ; " + fin);
    }
    if (adresse < 1 || adresse > maximum)
        throw Refus(debut + "l’adresse de base " + texte + " n’est pas une adresse de la carte ; " + fin);
    return adresse;
}

} // namespace

Carte carteDeLaFenetre()
{
    return base_12_moteurs ? Carte::kzr300 : Carte::kzr300_8;
}

Configuration configurationDeLaFenetre(const TForm1& form, const std::string& refus)
{
    Configuration result;
    result.carte = carteDeLaFenetre();
    result.adresse_base = adresseAcceptee(form, result.carte, refus);
    result.numero_carte = form.numero_carte->text();
    for (int numero = 1; numero <= configuration::nombreDeMoteurs(result.carte); ++numero) {
        const window::MotorRow ligne = window::motorRow(form, numero);
        configuration::Moteur moteur;
        moteur.aiguille = ligne.numero_aiguille->text();
        moteur.dcc = ligne.validation->checked();
        if (moteur.dcc) {
            moteur.inversion = ligne.inversion->checked();
            moteur.itineraire = ligne.itineraire->checked() ? Itineraire::gauche : Itineraire::droite;
        }
        result.moteurs.push_back(std::move(moteur));
    }
    for (const LigneCv& ligne : lignesCv) {
        if (ligne.huitMoteurs || base_12_moteurs)
            result.cv.emplace_back(ligne.nom, toolkit::strToInt((form.*ligne.valeur)->caption()));
    }
    return result;
}

void appliqueConfiguration(TForm1& form, const Configuration& configuration)
{
    // In the order a person fills the window: the card and the address each reset the motor
    // table, so the motors come after them; the card number is never reset.
    (configuration.carte == Carte::kzr300 ? form.RadioButton1 : form.RadioButton2)->click();
    form.saisie_adresse->setText(toolkit::intToStr(configuration.adresse_base));
    for (int numero = 1; numero <= static_cast<int>(configuration.moteurs.size()); ++numero) {
        const configuration::Moteur& moteur = configuration.moteurs[static_cast<std::size_t>(numero - 1)];
        const window::MotorRow ligne = window::motorRow(form, numero);
        // Clearing the validation clears the row's other two boxes: it comes first.
        ligne.validation->setChecked(moteur.dcc);
        if (moteur.dcc) {
            ligne.inversion->setChecked(moteur.inversion);
            ligne.itineraire->setChecked(moteur.itineraire == Itineraire::gauche);
        }
        ligne.numero_aiguille->setText(moteur.aiguille);
    }
    form.numero_carte->setText(configuration.numero_carte);
}
