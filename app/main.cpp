#include "app/convertisseur.h"
#include "toolkit/application.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    toolkit::handleEndSignals();
    if (const std::string missing = toolkit::missingDisplay("KZRcalcul"); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    toolkit::Application application(argc, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"},
                                     "fr.kzrcalcul.KZRcalcul");
    try {
        TForm1 window;
        return application.run(window);
    } catch (const std::exception& failure) {
        // The window could not be built: say why instead of ending without a word.
        std::fprintf(stderr, "KZRcalcul: %s\n", failure.what());
        return 1;
    }
}
