#include "app/demarrage.h"

#include "app/ligne_de_commande.h"
#include "app/menu.h"
#include "app/module_station.h"
#include "configuration/fichier.h"
#include "jmri/sans_fenetre.h"
#include "reseau/sans_fenetre.h"
#include "toolkit/application.h"
#include "toolkit/end_signals.h"
#include "window/convertisseur.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int lanceFenetre(toolkit::Application& application, const std::string& fichier,
                 const std::function<void(TForm1&)>& montree)
{
    TForm1 window;
    MenuFenetre menu(window);
    return application.run(window, [&] {
        // The window as first shown is the new card that closing would lose once changed.
        menu.retiensEtat();
        if (!fichier.empty())
            menu.ouvre(fichier);
        if (montree)
            montree(window);
    });
}

namespace {

// A run without an event loop (--check, --plan) ends at once on an end signal, save for a file being
// saved, which is finished first. The signal that came before, as the program started: its number.
int finSurSignal()
{
    toolkit::endAtOnceOnSignals();
    return toolkit::endSignalNumber();
}

} // namespace

int kzrcalcul(int argc, char** argv)
{
    const std::string programme = argc > 0 && argv[0] != nullptr ? argv[0] : "KZRcalcul";
    const LigneDeCommande ligne =
        lueLigneDeCommande(std::vector<std::string>(argv + std::min(argc, 1), argv + std::max(argc, 0)));
    switch (ligne.action) {
    case LigneDeCommande::Action::aide:
        std::fputs(aide("KZRcalcul").c_str(), stdout);
        return 0;
    case LigneDeCommande::Action::version:
        std::printf("KZRcalcul %s\n", versionKzrcalcul().c_str());
        return 0;
    case LigneDeCommande::Action::erreur:
        std::fprintf(stderr, "KZRcalcul : %s\n« %s --help » en donne l’usage.\n", ligne.erreur.c_str(),
                     configuration::nomAffiche(programme).c_str());
        return 2;
    case LigneDeCommande::Action::ecrire:
    case LigneDeCommande::Action::lire:
    case LigneDeCommande::Action::essayer: {
        std::string erreur;
        const auto programme =
            reinterpret_cast<ProgrammeSansFenetre>(fonctionDuModuleStation("kzr_programme_sans_fenetre", &erreur));
        if (!programme) {
            std::fprintf(stderr, "KZRcalcul : %s\nRien n’a été lu ni écrit.\n", erreur.c_str());
            return 2;
        }
        return programme(&ligne, argc, argv);
    }
    case LigneDeCommande::Action::verifier:
        if (const int signal = finSurSignal())
            return 128 + signal;
        return reseau::verifie(ligne.fichiers, stdout, stderr);
    case LigneDeCommande::Action::plan: {
        const toolkit::OffscreenApplication application(argc > 0 ? argv[0] : nullptr);
        if (const int signal = finSurSignal())
            return 128 + signal;
        return reseau::ecritLePlan(ligne.fichier, ligne.sortie, stderr);
    }
    case LigneDeCommande::Action::jmriDecodeur:
        return jmri::ecritSansFenetre(jmri::Fichier::definition, {}, ligne.sortie, stdout, stderr);
    case LigneDeCommande::Action::jmriEntrees:
        return jmri::ecritSansFenetre(jmri::Fichier::entrees, ligne.fichier, ligne.sortie, stdout, stderr);
    case LigneDeCommande::Action::jmriAiguilles:
        return jmri::ecritSansFenetre(jmri::Fichier::table, ligne.fichier, ligne.sortie, stdout, stderr);
    case LigneDeCommande::Action::fenetre:
        break;
    }

    if (const std::string missing = toolkit::missingDisplay("KZRcalcul"); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    toolkit::Application application(argc, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"},
                                     "fr.kzrcalcul.KZRcalcul");
    try {
        return lanceFenetre(application, ligne.fichier);
    } catch (const std::exception& failure) {
        // The window could not be built: say why instead of ending without a word.
        std::fprintf(stderr, "KZRcalcul: %s\n", failure.what());
        return 1;
    }
}
