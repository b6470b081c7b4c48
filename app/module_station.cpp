#include "app/module_station.h"

#include <cstdlib>
#include <iterator>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

// Beside the program in a build tree, in the folder KZRCALCUL_MODULES names (the tests' programs are
// elsewhere), in the installed tree's library folder, found from the program's own folder, otherwise.
std::string dossierDuProgramme()
{
    char chemin[PATH_MAX] = {};
    const ssize_t longueur = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (longueur <= 0)
        return {};
    const std::string programme(chemin, static_cast<std::size_t>(longueur));
    return programme.substr(0, programme.rfind('/'));
}

void* module(std::string* erreur)
{
    static void* charge = nullptr;
    if (charge)
        return charge;
    const char* dossierDonne = std::getenv("KZRCALCUL_MODULES");
    const std::string programme = dossierDuProgramme();
    const std::string candidats[] = {programme + "/" KZR_MODULE_STATION,
                                     std::string(dossierDonne ? dossierDonne : "") + "/" KZR_MODULE_STATION,
                                     programme + "/" KZR_DOSSIER_MODULES "/" KZR_MODULE_STATION};
    std::string raisons;
    for (std::size_t i = 0; i < std::size(candidats); ++i) {
        const std::string& candidat = candidats[i];
        // A folder that is not known gives no candidate: never a module from the root folder.
        if ((i == 1 && (dossierDonne == nullptr || *dossierDonne == 0)) || (i != 1 && programme.empty()))
            continue;
        if (::access(candidat.c_str(), F_OK) != 0)
            continue;
        charge = ::dlopen(candidat.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (charge)
            return charge;
        const char* raison = ::dlerror();
        raisons += std::string(" ; ") + (raison ? raison : candidat);
    }
    if (erreur)
        *erreur = "le module de programmation " KZR_MODULE_STATION " est introuvable ou illisible (" + candidats[2] +
                  raisons + ")";
    return nullptr;
}

} // namespace

void* fonctionDuModuleStation(const char* nom, std::string* erreur)
{
    void* charge = module(erreur);
    if (!charge)
        return nullptr;
    void* fonction = ::dlsym(charge, nom);
    if (!fonction && erreur)
        *erreur = std::string("le module de programmation n’a pas ") + nom;
    return fonction;
}
