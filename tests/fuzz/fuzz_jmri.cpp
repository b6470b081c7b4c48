// Fuzz target: any bytes as a card's JMRI roster entry. Whatever comes in, the reader either refuses it
// in a sentence that names the file, or gives a configuration the window can show as it is: the card's
// number of motors, a base address of the card, texts a box holds whole, a motor by lever with neither
// inversion nor route; and that card, written as a roster entry and read again, is the same.

#include "configuration/roster.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "roster entry: %s\n", what);
        std::abort();
    }
}

bool tientDansUneCase(const std::string& texte)
{
    return QString::fromStdString(texte).size() <= configuration::longueurMaximaleTexte;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace configuration;
    const std::string contenu(reinterpret_cast<const char*>(data), size);
    Configuration lue;
    try {
        lue = entreeJmriLue(contenu, "essai.xml");
    } catch (const Refus& refus) {
        require(std::string(refus.what()).starts_with("La configuration « essai.xml » n’a pas été ouverte : "),
                "a refusal that does not name the file");
        return 0;
    }
    require(static_cast<int>(lue.moteurs.size()) == nombreDeMoteurs(lue.carte), "not the card's number of motors");
    require(lue.adresse_base >= 1 && lue.adresse_base <= adresseMaximale(lue.carte), "a base address off the card");
    require(tientDansUneCase(lue.numero_carte), "a card number longer than its box");
    for (const Moteur& moteur : lue.moteurs) {
        require(tientDansUneCase(moteur.aiguille), "a turnout number longer than its box");
        require(moteur.dcc || (!moteur.inversion && moteur.itineraire == Itineraire::droite),
                "a motor by lever with an inversion or a route");
    }
    std::string ecrite;
    try {
        ecrite = entreeJmri(lue, "essai");
    } catch (const Refus&) {
        // A text read from character references that XML cannot carry raw: refused on writing, named.
        return 0;
    }
    require(entreeJmriLue(ecrite, "essai.xml") == lue, "written and read again, the card changed");
    return 0;
}
