#include "app/menu.h"

#include "app/module_station.h"

#include "app/configuration_fenetre.h"
#include "configuration/configuration.h"
#include "print/feuille.h"
#include "reseau/fenetre_reseau.h"
#include "toolkit/printing.h"
#include "window/convertisseur.h"

#include <filesystem>

namespace {

const char* const filtreConfiguration = "Configurations KZRcalcul (*.kzr)";
const char* const filtrePdf = "Documents PDF (*.pdf)";
// The folder last used to open, save or export, kept between runs.
const char* const cleDossier = "dernier_dossier";

// « Programmer la carte… » over a window: the station code is loaded now, not at the start (see
// module_station.h).
void programmeLaCarte(QWidget* parent, const configuration::Configuration& carte,
                      const std::function<void(const configuration::Configuration&)>& applique)
{
    std::string erreur;
    const auto programme =
        reinterpret_cast<ProgrammeLaCarte>(fonctionDuModuleStation("kzr_programme_la_carte", &erreur));
    if (!programme)
        throw configuration::Refus("La carte ne peut pas être programmée : " + erreur + ".");
    programme(parent, &carte, &applique);
}

} // namespace

std::string versionKzrcalcul()
{
    return KZR_VERSION;
}

std::string texteAPropos()
{
    return "KZRcalcul version " + versionKzrcalcul() +
           "\n"
           "Calcul des CVs de la carte KZR-310 pour moteurs d'aiguillage.\n"
           "\n"
           "Licence : GNU GPL, version 3 ou (à votre choix) toute version ultérieure.\n"
           "Ce programme est fourni sans aucune garantie.";
}

MenuFenetre::MenuFenetre(TForm1& form) : m_form(form)
{
    m_menu = std::make_unique<toolkit::TPopupMenu>(
        form, "Menu de KZRcalcul",
        std::vector<toolkit::MenuEntry>{
            {"Ouvrir une configuration…", "Ctrl+O", [this] { ouvrir(); }},
            {"Enregistrer la configuration", "Ctrl+S", [this] { enregistrer(); }},
            {"Enregistrer la configuration sous…", "Ctrl+Shift+S", [this] { enregistrerSous(); }},
            {"Exporter la feuille en PDF…", "Ctrl+E", [this] { exporterPdf(); }},
            {"Imprimer…", "Ctrl+P", [this] { imprimer(); }},
            {"Programmer la carte…", "", [this] { programmer(); }},
            {"Réseau…", "Ctrl+R", [this] { afficherReseau(); }},
            {"À propos de KZRcalcul", "", [this] { aPropos(); }},
        });
}

MenuFenetre::~MenuFenetre() = default;

std::string MenuFenetre::dossier() const
{
    const std::string retenu = toolkit::setting(cleDossier);
    std::error_code erreur;
    if (!retenu.empty() && std::filesystem::is_directory(retenu, erreur))
        return retenu;
    return {};
}

void MenuFenetre::retiensDossier(const std::string& chemin)
{
    // Written only when it changes: writing the settings waits for the disk.
    const std::string dossier = std::filesystem::absolute(chemin).parent_path().string();
    if (toolkit::setting(cleDossier) != dossier)
        toolkit::setSetting(cleDossier, dossier);
}

void MenuFenetre::ouvrir()
{
    if (const auto chemin =
            toolkit::askOpenFileName(m_form, "Ouvrir une configuration", dossier(), filtreConfiguration))
        ouvre(*chemin);
}

void MenuFenetre::enregistrer()
{
    if (m_carteDuReseau)
        m_carteDuReseau(configurationDeLaFenetre(m_form));
    else if (m_fichier.empty())
        enregistrerSous();
    else
        enregistreDans(m_fichier);
}

void MenuFenetre::enregistrerSous()
{
    // Refused before any question when the window's state cannot be saved.
    configurationDeLaFenetre(m_form);
    std::string depart = m_fichier.empty() ? dossier() : m_fichier;
    if (const auto chemin =
            toolkit::askSaveFileName(m_form, "Enregistrer la configuration sous", depart, filtreConfiguration, "kzr"))
        enregistreDans(*chemin);
}

void MenuFenetre::exporterPdf()
{
    if (const auto chemin = toolkit::askSaveFileName(m_form, "Exporter la feuille en PDF", dossier(), filtrePdf, "pdf"))
        exporteDans(*chemin);
}

void MenuFenetre::imprimer()
{
    // The same as pressing « Imprimer ».
    if (m_form.Button1->OnClick)
        m_form.Button1->OnClick(m_form.Button1);
}

void MenuFenetre::programmer()
{
    programmeLaCarte(m_form.widget(), configurationDeLaFenetre(m_form),
                     [this](const configuration::Configuration& lue) { appliqueConfiguration(m_form, lue); });
}

void MenuFenetre::afficherReseau()
{
    fenetreReseau().bringToFront();
}

reseau::FenetreReseau& MenuFenetre::fenetreReseau()
{
    if (m_reseau)
        return *m_reseau;
    reseau::LienAvecLaFenetre lien;
    lien.carteActuelle = [this] { return configurationDeLaFenetre(m_form); };
    lien.modifie = [this](const configuration::Configuration& carte,
                          std::function<void(const configuration::Configuration&)> enregistre) {
        appliqueConfiguration(m_form, carte);
        m_fichier.clear();
        m_carteDuReseau = std::move(enregistre);
    };
    lien.programme = [this](const configuration::Configuration& carte,
                            std::function<void(const configuration::Configuration&)> applique) {
        programmeLaCarte(m_reseau->widget(), carte, applique);
    };
    m_reseau = std::make_unique<reseau::FenetreReseau>(std::move(lien));
    m_reseau->show();
    return *m_reseau;
}

void MenuFenetre::aPropos()
{
    toolkit::showInformation(m_form, "À propos de KZRcalcul", texteAPropos());
}

void MenuFenetre::ouvre(const std::string& chemin)
{
    if (std::filesystem::path(chemin).extension() == ::reseau::extension) {
        fenetreReseau().ouvre(chemin);
        retiensDossier(chemin);
        return;
    }
    const configuration::Configuration lue = configuration::ouvre(chemin);
    appliqueConfiguration(m_form, lue);
    m_fichier = chemin;
    m_carteDuReseau = nullptr;
    retiensDossier(chemin);
}

void MenuFenetre::enregistreDans(const std::string& chemin)
{
    configuration::enregistre(configurationDeLaFenetre(m_form), chemin);
    m_fichier = chemin;
    m_carteDuReseau = nullptr;
    retiensDossier(chemin);
}

void MenuFenetre::exporteDans(const std::string& chemin)
{
    toolkit::PdfDocument document;
    document.beginDoc();
    dessine_feuille(document.canvas(), m_form, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));
    document.endDoc();
    configuration::ecritAtomiquement(chemin, document.content(), "La feuille");
    retiensDossier(chemin);
}
