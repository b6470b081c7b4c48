// Fuzz target: any bytes as a card's JMRI roster entry. Whatever comes in, the reader either refuses it
// in a sentence that names the file, or gives a configuration the window can show as it is: the card's
// number of motors, a base address of the card, texts a box holds whole, a motor by lever with neither
// inversion nor route; and that card, written as a roster entry and read again, is the same.

#include "carte_lue.h"
#include "configuration/roster.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace configuration;
    const std::string contenu(reinterpret_cast<const char*>(data), size);
    Configuration lue;
    try {
        lue = entreeJmriLue(contenu, "essai.xml");
    } catch (const Refus& refus) {
        exigeRefusNommant("roster entry", refus, "essai.xml");
        return 0;
    }
    exigeCarteMontrable("roster entry", lue);
    std::string ecrite;
    try {
        ecrite = entreeJmri(lue, "essai");
    } catch (const Refus&) {
        // A text read from character references that XML cannot carry raw: refused on writing, named.
        return 0;
    }
    require("roster entry", entreeJmriLue(ecrite, "essai.xml") == lue, "written and read again, the card changed");
    return 0;
}
