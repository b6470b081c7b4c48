// Fuzz target: any bytes as the text of a .kzr file. Whatever comes in, the reader either refuses it in a
// sentence that names the file, or gives a configuration the window can show as it is: the card's number
// of motors, a base address of the card, texts a box holds whole, a motor by lever with neither inversion
// nor route; and that configuration, written and read again, is the same.

#include "carte_lue.h"
#include "configuration/configuration.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace configuration;
    const std::string contenu(reinterpret_cast<const char*>(data), size);
    Configuration lue;
    try {
        lue = configuration::lue(contenu, "essai.kzr");
    } catch (const Refus& refus) {
        exigeRefusNommant("configuration", refus, "essai.kzr");
        return 0;
    }
    exigeCarteMontrable("configuration", lue);
    const Configuration relue = configuration::lue(texte(lue), "essai.kzr");
    require("configuration",
            relue.carte == lue.carte && relue.numero_carte == lue.numero_carte &&
                relue.adresse_base == lue.adresse_base && relue.moteurs == lue.moteurs,
            "written and read again, the configuration changed");
    return 0;
}
