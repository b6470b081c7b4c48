/*
 * Carries out the window's commands: opening, saving, exporting, printing and programming a card,
 * and passing cards to and from the layout window. The menu commands mostly settle questions and
 * file names, then hand the chosen path to ouvre, enregistreDans or one of the exporting methods,
 * which do the work and can also be called directly. What would replace the window's card by a
 * command goes through peutRemplacer first, which relies on the reference state kept by
 * retiensEtat. Two fields decide where enregistrer writes: m_carteDuReseau while a layout's card
 * is shown, otherwise m_fichier, and with neither it asks for a name. Refusals travel as
 * configuration::Refus exceptions, so the steps after a failed one do not run.
 */
#include "app/menu.h"

#include "app/module_station.h"

#include "app/configuration_fenetre.h"
#include "configuration/configuration.h"
#include "configuration/roster.h"
#include "jmri/jmri.h"
#include "print/feuille.h"
#include "reseau/fenetre_reseau.h"
#include "toolkit/printing.h"
#include "window/convertisseur.h"

#include <cctype>
#include <filesystem>

namespace {

// Each entry is a label with its patterns in parentheses, and two semicolons separate entries; a
// change of this punctuation changes how the dialog splits the list.
const char* const filtreConfiguration = "Configurations KZRcalcul (*.kzr);;Tous les fichiers (*)";
const char* const filtrePdf = "Documents PDF (*.pdf);;Tous les fichiers (*)";
// A card is also opened from its JMRI roster entry.
const char* const filtreOuverture =
    "Configurations KZRcalcul et entrées JMRI (*.kzr *.xml);;Configurations KZRcalcul (*.kzr);;Entrées du roster JMRI "
    "(*.xml);;Tous les fichiers (*)";
const char* const filtreJmri = "Fichiers JMRI (*.xml);;Tous les fichiers (*)";
// The folder last used to open, save or export, and the files last opened or saved, kept between runs.
const char* const cleDossier = "dernier_dossier";
const char* const cleRecents = "fichiers_recents";
// Bounds the list both when it is read and when it is rewritten.
constexpr std::size_t nombreDeRecents = 5;
// What saving says when the window's address box holds no base address.
const char* const nonEnregistree = "La configuration n’a pas été enregistrée";

// « Programmer la carte… » over a window: the station code is loaded now, not at the start (see
// module_station.h).
// rienAEcrire: why the card cannot be written, when it cannot (the window's address box is empty).
void programmeLaCarte(QWidget* parent, const configuration::Configuration& carte, const std::string& rienAEcrire,
                      const std::function<void(const configuration::Configuration&)>& applique,
                      const std::function<void(const std::string&)>& ecrite = {})
{
    std::string erreur;
    // The symbol comes back as an untyped pointer, so nothing checks that ProgrammeLaCarte matches
    // the function in the module: a change of signature must be made on both sides together.
    const auto programme =
        reinterpret_cast<ProgrammeLaCarte>(fonctionDuModuleStation("kzr_programme_la_carte", &erreur));
    // A null pointer means the module or its function was not found, and erreur then holds the
    // reason, without a final full stop because this sentence adds it.
    if (!programme)
        throw configuration::Refus("La carte ne peut pas être programmée : " + erreur + ".");
    // These are addresses of the caller's objects, some of them temporaries that end with the
    // call: the module must copy whatever it wants to keep after returning.
    programme(parent, &carte, &rienAEcrire, &applique, &ecrite);
}

// « Essayer les moteurs… » over a window, for a card: the station code is loaded now, not at the start.
void essaieLesMoteurs(QWidget* parent, const configuration::Configuration& carte,
                      const essai::DuReseau* reseau = nullptr)
{
    std::string erreur;
    const auto essaie = reinterpret_cast<EssaieLesMoteurs>(fonctionDuModuleStation("kzr_essaie_les_moteurs", &erreur));
    if (!essaie)
        throw configuration::Refus("Les moteurs ne peuvent pas être essayés : " + erreur + ".");
    // reseau is null when the card comes from the window itself, and points to the layout's data
    // when the layout window asks.
    essaie(parent, &carte, reseau);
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
           "Calcul des CV de la carte KZR-310 pour moteurs d’aiguillage.\n"
           "\n"
           "Licence : GNU GPL, version 3 ou (à votre choix) toute version ultérieure.\n"
           "Ce programme est fourni sans aucune garantie.";
}

// The menu, the closing question and the file drop handler all capture this object's address, so
// it must stay in place for as long as the form can call them.
MenuFenetre::MenuFenetre(TForm1& form) : m_form(form)
{
    using toolkit::MenuEntry;
    // The recent files entry has no action of its own; it supplies a function that builds its
    // submenu from the settings. In the labels, & marks the keyboard letter, which should stay
    // unique within the menu.
    m_menu = std::make_unique<toolkit::TPopupMenu>(
        form, "Menu de KZRcalcul",
        std::vector<MenuEntry>{
            {"&Ouvrir une configuration…", "Ctrl+O", [this] { ouvrir(); }},
            {"Fichiers ré&cents", "", {}, [this] { return entreesRecentes(); }},
            MenuEntry::separator(),
            {"&Enregistrer la configuration", "Ctrl+S", [this] { enregistrer(); }},
            {"Enregistrer la configuration &sous…", "Ctrl+Shift+S", [this] { enregistrerSous(); }},
            MenuEntry::separator(),
            {"E&xporter la feuille en PDF…", "Ctrl+E", [this] { exporterPdf(); }},
            {"Exporter vers &JMRI…", "", [this] { exporterVersJmri(); }},
            {"&Définition DecoderPro de la KZR-310…", "", [this] { exporterDefinitionJmri(); }},
            {"&Imprimer…", "Ctrl+P", [this] { imprimer(); }},
            MenuEntry::separator(),
            {"&Programmer la carte…", "", [this] { programmer(); }},
            {"Essayer les &moteurs…", "", [this] { essayer(); }},
            {"&Réseau…", "Ctrl+R", [this] { afficherReseau(); }},
            MenuEntry::separator(),
            {"À propos de &KZRcalcul", "", [this] { aPropos(); }},
        });
    // Closing the main window ends the program: the layout's changes are asked about too.
    form.OnCloseQuery = [this] { return peutRemplacer("Fermer la fenêtre") && (!m_reseau || m_reseau->peutFermer()); };
    // A drop can arrive while the card has unsaved changes, hence the asking variant and not
    // ouvre.
    form.acceptFileDrops([this](const std::string& chemin) { ouvreApresQuestion(chemin); });
}

// Takes the window's present state as the reference for modifiee. It has to run after the window's
// controls have been filled, since it reads them back and not the configuration that was applied.
void MenuFenetre::retiensEtat()
{
    m_referenceRetenue = true;
    try {
        m_reference = configurationDeLaFenetre(m_form, nonEnregistree);
    } catch (const configuration::Refus&) {
        // The window's state is refused, for instance with an empty address box, so an older
        // reference must not remain in its place.
        m_reference.reset();
    }
}

bool MenuFenetre::modifiee() const
{
    // Until retiensEtat has run once there is nothing to compare with, and the window counts as
    // unchanged.
    if (!m_referenceRetenue)
        return false;
    try {
        return !m_reference || configurationDeLaFenetre(m_form, nonEnregistree) != *m_reference;
    } catch (const configuration::Refus&) {
        // Nothing that can be saved: changed only if it could be saved before.
        return m_reference.has_value();
    }
}

bool MenuFenetre::peutRemplacer(const std::string& action)
{
    if (!modifiee())
        return true;
    // The layout case is tested first because m_fichier is also empty while a layout's card is
    // shown; the other order would say that the card was never saved.
    const std::string ou = m_carteDuReseau ? "C’est la carte " + configuration::guillemets(m_nomCarteDuReseau) +
                                                 " du réseau ; l’enregistrer la remet dans le réseau."
                           : m_fichier.empty() ? std::string("Cette carte n’a jamais été enregistrée.")
                                               : "Elle a changé depuis son dernier enregistrement dans " +
                                                     configuration::nomAffiche(m_fichier) + ".";
    switch (toolkit::askSaveChanges(m_form, action, "Enregistrer les modifications de la carte ?",
                                    ou + " Sans enregistrement, les modifications seront perdues.")) {
    case toolkit::UnsavedChoice::save:
        // A failure is reported by the dispatch point, and the action does not go on.
        enregistrer();
        // enregistrer can return without having saved, when the person cancels the file name
        // dialog. Checking the state again then gives false, and the caller does not replace the
        // card.
        return !modifiee();
    case toolkit::UnsavedChoice::discard:
        return true;
    case toolkit::UnsavedChoice::cancel:
        break;
    }
    return false;
}

// Filters the stored list without rewriting it: a file that is temporarily out of reach is left
// out here but stays in the settings until retiensRecent next writes them.
std::vector<std::string> MenuFenetre::fichiersRecents() const
{
    std::vector<std::string> presents;
    for (const std::string& chemin : toolkit::settingList(cleRecents)) {
        std::error_code erreur;
        // With the error code argument, an unreadable path gives false instead of throwing, so one
        // bad entry cannot stop the menu from being built.
        if (std::filesystem::is_regular_file(chemin, erreur) && presents.size() < nombreDeRecents)
            presents.push_back(chemin);
    }
    return presents;
}

// Puts the file at the head of the list and removes its earlier place. With A B C D E stored,
// opening C gives C A B D E, and opening F gives F A B C D.
void MenuFenetre::retiensRecent(const std::string& chemin)
{
    // The absolute, normalised form makes ./a.kzr and dir/../a.kzr the same entry and keeps it
    // valid when the program next starts in another folder. Symbolic links are not resolved, so
    // two links to one file remain two entries.
    const std::string absolu = std::filesystem::absolute(chemin).lexically_normal().string();
    std::vector<std::string> recents{absolu};
    for (const std::string& ancien : fichiersRecents()) {
        if (ancien != absolu && recents.size() < nombreDeRecents)
            recents.push_back(ancien);
    }
    // Opening the file that is already first changes nothing, and the settings are then not
    // written.
    if (recents != toolkit::settingList(cleRecents))
        toolkit::setSettingList(cleRecents, recents);
    m_menu->refresh();
}

std::vector<toolkit::MenuEntry> MenuFenetre::entreesRecentes()
{
    std::vector<toolkit::MenuEntry> entrees;
    int rang = 0;
    for (const std::string& chemin : fichiersRecents()) {
        // « &1 carte-7.kzr (/home/…/réseau) »: the number chooses it from the keyboard.
        const std::filesystem::path fichier(chemin);
        // rang is incremented before use, so numbering starts at 1; with at most five files each
        // number is a single key.
        std::string texte = "&" + std::to_string(++rang) + " " +
                            configuration::nomAffiche(fichier.filename().string()) + " (" +
                            configuration::nomAffiche(fichier.parent_path().string()) + ")";
        // The path is captured as a copy, because the list it comes from is gone by the time the
        // person chooses the entry.
        entrees.push_back({texte, "", [this, chemin] { ouvreApresQuestion(chemin); }});
    }
    return entrees;
}

// Builds a full path from the card number, a folder and the extension, then looks for a free name.
// Nothing is created: the result is only the dialog's starting point.
std::string MenuFenetre::nomPropose(const std::string& extension) const
{
    std::string nom = "carte";
    const std::string numero = m_form.numero_carte->text();
    // Only what every file system takes: letters, digits, « - » and « _ » of the card number.
    std::string propre;
    for (const char c : numero) {
        // The cast matters for accented letters: their UTF-8 bytes can be negative as char, and
        // std::isalnum is undefined for such values.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            propre += c;
    }
    // Card number 7/2 A becomes carte-72A; a number with no usable character leaves plain carte.
    // The cut at 40 characters keeps the file name short.
    if (!propre.empty())
        nom += "-" + propre.substr(0, 40);
    // The folder of the open file comes before the folder last used, so exports are offered next
    // to the card they come from.
    const std::string depart = m_fichier.empty() ? dossier() : std::filesystem::path(m_fichier).parent_path().string();
    // An empty folder arises when none is remembered or when m_fichier is a bare relative name;
    // the current folder then makes the proposal a full path.
    const std::filesystem::path dossier =
        depart.empty() ? std::filesystem::current_path() : std::filesystem::path(depart);
    std::filesystem::path propose = dossier / (nom + "." + extension);
    std::error_code erreur;
    // The first name has no number, so the second starts at 2: carte-7.kzr, then carte-7 (2).kzr.
    // The bound of 1000 ends the search in any case, and a folder that cannot be examined ends it
    // at once, since exists then returns false.
    for (int rang = 2; std::filesystem::exists(propose, erreur) && rang < 1000; ++rang)
        propose = dossier / (nom + " (" + std::to_string(rang) + ")." + extension);
    return propose.string();
}

// Defined here because the header only declares reseau::FenetreReseau, and destroying the
// unique_ptr that holds it needs the complete type.
MenuFenetre::~MenuFenetre() = default;

// Returns an empty string when no folder is remembered or when it no longer exists, so callers
// must be ready to choose another starting folder.
std::string MenuFenetre::dossier() const
{
    const std::string retenu = toolkit::setting(cleDossier);
    std::error_code erreur;
    if (!retenu.empty() && std::filesystem::is_directory(retenu, erreur))
        return retenu;
    return {};
}

// Takes the path of a file and keeps its parent folder, made absolute so that it does not depend
// on where the program is started next time.
void MenuFenetre::retiensDossier(const std::string& chemin)
{
    // Written only when it changes: writing the settings waits for the disk.
    const std::string dossier = std::filesystem::absolute(chemin).parent_path().string();
    if (toolkit::setting(cleDossier) != dossier)
        toolkit::setSetting(cleDossier, dossier);
}

void MenuFenetre::ouvrir()
{
    // The question comes before the file dialog, so a person who cancels has not chosen a file for
    // nothing.
    if (!peutRemplacer("Ouvrir une configuration"))
        return;
    if (const auto chemin = toolkit::askOpenFileName(m_form, "Ouvrir une configuration", dossier(), filtreOuverture))
        ouvre(*chemin);
}

void MenuFenetre::ouvreApresQuestion(const std::string& chemin)
{
    if (peutRemplacer("Ouvrir " + configuration::nomAffiche(std::filesystem::path(chemin).filename().string())))
        ouvre(chemin);
}

void MenuFenetre::enregistrer()
{
    // Must be tested before m_fichier, which is empty for a layout's card and would lead to the
    // file name dialog.
    if (m_carteDuReseau) {
        // Into the layout, not into a file of its own: the notice says which card went where.
        const std::string fait = m_carteDuReseau(configurationDeLaFenetre(m_form, nonEnregistree));
        // Reached only if the layout accepted the card; after an exception the old reference
        // remains and the changes still count as unsaved.
        retiensEtat();
        m_form.showNotice(fait);
    } else if (m_fichier.empty()) {
        enregistrerSous();
    } else {
        enregistreDans(m_fichier);
    }
}

void MenuFenetre::enregistrerSous()
{
    // Refused before any question when the window's state cannot be saved.
    configurationDeLaFenetre(m_form, nonEnregistree);
    // An existing file is offered under its own name, whereas a card without a file gets a free
    // name from nomPropose.
    const std::string depart = m_fichier.empty() ? nomPropose("kzr") : m_fichier;
    if (const auto chemin =
            toolkit::askSaveFileName(m_form, "Enregistrer la configuration sous", depart, filtreConfiguration, "kzr"))
        enregistreDans(*chemin);
}

void MenuFenetre::exporterPdf()
{
    if (const auto chemin =
            toolkit::askSaveFileName(m_form, "Exporter la feuille en PDF", nomPropose("pdf"), filtrePdf, "pdf"))
        exporteDans(*chemin);
}

void MenuFenetre::exporterVersJmri()
{
    // Refused before any question when the window's state cannot be exported.
    configurationDeLaFenetre(m_form, "La carte n’a pas été exportée vers JMRI");
    if (const auto chemin = toolkit::askSaveFileName(m_form, "Exporter vers JMRI (entrée du roster)", nomPropose("xml"),
                                                     filtreJmri, "xml"))
        exporteVersJmriDans(*chemin);
}

void MenuFenetre::exporterDefinitionJmri()
{
    // The definition keeps its fixed file name and does not go through nomPropose: it describes
    // the decoder, not the card in the window.
    const std::string depart =
        (std::filesystem::path(dossier().empty() ? std::filesystem::current_path().string() : dossier()) /
         jmri::fichierDeLaDefinition)
            .string();
    if (const auto chemin =
            toolkit::askSaveFileName(m_form, "Définition DecoderPro de la KZR-310", depart, filtreJmri, "xml"))
        exporteDefinitionJmriDans(*chemin);
}

void MenuFenetre::imprimer()
{
    // The same as pressing « Imprimer ».
    if (m_form.Button1->OnClick)
        m_form.Button1->OnClick(m_form.Button1);
}

void MenuFenetre::programmer()
{
    // The window's CVs follow its address box: with no address there, the dialog has nothing to
    // write, says why, and can still read a card into the window.
    configuration::Configuration actuelle;
    // Stays empty when the card can be written; any text in it is the reason that the dialog is
    // given.
    std::string rienAEcrire;
    try {
        actuelle = configurationDeLaFenetre(m_form, "Rien à écrire dans la carte");
    } catch (const configuration::Refus& refus) {
        // Only the kind of card is taken from the window; the rest of actuelle keeps its default
        // values, since the window's settings were refused.
        actuelle.carte = carteDeLaFenetre();
        rienAEcrire = refus.what();
    }
    // No function is passed for the end of writing: only a card that is read has an effect on this
    // window.
    programmeLaCarte(m_form.widget(), actuelle, rienAEcrire,
                     [this](const configuration::Configuration& lue) { appliqueLue(lue); });
}

void MenuFenetre::afficherReseau()
{
    fenetreReseau().bringToFront();
}

// Creates the layout window once and returns the same one afterwards. The functions placed in lien
// are its only way back to this window, and they run later, when the person uses them.
reseau::FenetreReseau& MenuFenetre::fenetreReseau()
{
    if (m_reseau)
        return *m_reseau;
    reseau::LienAvecLaFenetre lien;
    lien.carteActuelle = [this] { return configurationDeLaFenetre(m_form, "La carte n’a pas été ajoutée au réseau"); };
    lien.modifie = [this](const std::string& nom, const configuration::Configuration& carte,
                          std::function<std::string(const configuration::Configuration&)> enregistre) {
        // The window's own changes are asked about before the layout's card replaces them.
        if (!peutRemplacer("Modifier " + configuration::guillemets(nom) + " dans la fenêtre"))
            return false;
        // From here the window changes hands: m_fichier is emptied so that the previous file is
        // not overwritten by the layout's card, and the reference is retaken last, from the new
        // contents.
        appliqueConfiguration(m_form, carte);
        m_fichier.clear();
        // From now on enregistrer calls this function instead of writing a file, until ouvre or
        // enregistreDans clears it.
        m_carteDuReseau = std::move(enregistre);
        m_nomCarteDuReseau = nom;
        retiensEtat();
        m_form.showNotice("La fenêtre montre la carte " + configuration::guillemets(nom) +
                          " du réseau : « Enregistrer la configuration » la remet dans le réseau.");
        return true;
    };
    lien.programme = [this](const configuration::Configuration& carte,
                            std::function<void(const configuration::Configuration&)> applique,
                            std::function<void(const std::string&)> ecrite) {
        // m_reseau is still null when this lambda is made but is set by the time the layout window
        // can call it; its widget becomes the parent, so that the dialog belongs to the layout
        // window. The empty text means that nothing prevents writing.
        programmeLaCarte(m_reseau->widget(), carte, {}, applique, ecrite);
    };
    lien.essaie = [this](const configuration::Configuration& carte, const essai::DuReseau& reseau) {
        essaieLesMoteurs(m_reseau->widget(), carte, &reseau);
    };
    lien.exporteVersJmri = [](const reseau::Reseau& reseau, const std::string& dossier) {
        return jmri::ecritLesEntrees(reseau, dossier);
    };
    lien.exporteLesAiguilles = [](const reseau::Reseau& reseau, const std::string& chemin) {
        jmri::ecritLaTable(reseau, chemin);
    };
    m_reseau = std::make_unique<reseau::FenetreReseau>(std::move(lien));
    m_reseau->show();
    return *m_reseau;
}

void MenuFenetre::essayer()
{
    // The motors' addresses follow the window's address box: with none there, there is nothing to try.
    essaieLesMoteurs(m_form.widget(), configurationDeLaFenetre(m_form, "Aucun moteur n’a été essayé"));
}

void MenuFenetre::aPropos()
{
    toolkit::showInformation(m_form, "À propos de KZRcalcul", texteAPropos());
}

// Neither the reference nor m_fichier is updated: a card read that differs from the reference
// counts as an unsaved change, and an open file stays the target of enregistrer.
void MenuFenetre::appliqueLue(const configuration::Configuration& lue)
{
    // What the window shows now is neither in a file nor in the card: it is asked about first.
    if (peutRemplacer("Lire la carte"))
        appliqueConfiguration(m_form, lue);
}

// Does not ask about unsaved changes itself: callers acting for a person go through ouvrir or
// ouvreApresQuestion.
void MenuFenetre::ouvre(const std::string& chemin)
{
    // The comparison is exact, including upper and lower case. A layout leaves this window's card,
    // file and reference alone, and only its folder is remembered, not a recent file entry.
    if (std::filesystem::path(chemin).extension() == ::reseau::extension) {
        fenetreReseau().ouvre(chemin);
        retiensDossier(chemin);
        return;
    }
    configuration::Configuration lue;
    std::optional<std::string> nomJmri;
    try {
        // Reading into a local variable comes before any change to the window, which makes the
        // message added below true when the file is refused.
        lue = configuration::ouvre(chemin, &nomJmri);
    } catch (const configuration::Refus& refus) {
        throw configuration::Refus(std::string(refus.what()) + " La fenêtre n’a pas changé.");
    }
    appliqueConfiguration(m_form, lue);
    // A roster entry is JMRI's file: « Enregistrer » asks for a .kzr rather than write over it.
    m_fichier = nomJmri ? std::string() : chemin;
    // Taken from the window after the card is applied, so a value that the controls show
    // differently from the file does not count as a change.
    retiensEtat();
    // The window has left the layout's card; keeping this function would send the opened file's
    // settings into the layout at the next save.
    m_carteDuReseau = nullptr;
    retiensDossier(chemin);
    retiensRecent(chemin);
}

void MenuFenetre::enregistreDans(const std::string& chemin)
{
    // A refusal or failed write leaves by exception here, before m_fichier and the reference
    // change, so the window still belongs to its former file.
    const std::string remarque = configuration::enregistre(configurationDeLaFenetre(m_form, nonEnregistree), chemin);
    m_fichier = chemin;
    retiensEtat();
    // Saving a layout's card under a file name detaches it: later saves go to that file and no
    // longer into the layout.
    m_carteDuReseau = nullptr;
    retiensDossier(chemin);
    retiensRecent(chemin);
    m_form.showNotice("Configuration enregistrée dans " + configuration::nomAffiche(chemin) + "." +
                      (remarque.empty() ? "" : " " + remarque));
}

void MenuFenetre::exporteVersJmriDans(const std::string& chemin)
{
    // Checked again although exporterVersJmri has done so, because this method can be called
    // directly with a path.
    const configuration::Configuration carte =
        configurationDeLaFenetre(m_form, "La carte n’a pas été exportée vers JMRI");
    // For carte-7.xml the roster entry is named carte-7, so the name chosen in the dialog is also
    // the one JMRI receives.
    const std::string nom = std::filesystem::path(chemin).stem().string();
    std::string entree;
    try {
        // The whole entry is built in memory before the file is touched, which is why the message
        // can say that no file was written.
        entree = configuration::entreeJmri(carte, nom);
    } catch (const configuration::Refus& refus) {
        throw configuration::Refus("La carte n’a pas été exportée vers JMRI : " + std::string(refus.what()) +
                                   ". Aucun fichier n’a été écrit.");
    }
    configuration::ecritAtomiquement(chemin, entree, "L’entrée JMRI");
    // Only the folder is kept: an export is not a save, so m_fichier, the reference and the recent
    // files stay as they were.
    retiensDossier(chemin);
    m_form.showNotice("Carte exportée vers JMRI dans " + configuration::nomAffiche(chemin) +
                      " ; DecoderPro l’ajoute à son roster par son menu Fichier, « Importer ».");
}

void MenuFenetre::exporteDefinitionJmriDans(const std::string& chemin)
{
    jmri::ecritLaDefinition(chemin);
    retiensDossier(chemin);
    m_form.showNotice("Définition DecoderPro écrite dans " + configuration::nomAffiche(chemin) + ".");
}

void MenuFenetre::exporteDans(const std::string& chemin)
{
    toolkit::PdfDocument document;
    // The canvas is drawn on between beginDoc and endDoc, and the content is taken only after
    // endDoc, once the document is complete.
    document.beginDoc();
    dessine_feuille(document.canvas(), m_form, toolkit::formatDateTime("dddd d mmmm yyyy", toolkit::today()));
    document.endDoc();
    const std::string remarque = configuration::ecritAtomiquement(chemin, document.content(), "La feuille");
    retiensDossier(chemin);
    m_form.showNotice("Feuille exportée en PDF dans " + configuration::nomAffiche(chemin) + "." +
                      (remarque.empty() ? "" : " " + remarque));
}
