#include "app/convertisseur.h"
#include "toolkit/application.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    toolkit::handleEndSignals();
    toolkit::Application application(argc, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"});
    try {
        TForm1 window;
        return application.run(window);
    } catch (const std::exception& failure) {
        // The window could not be built: say why instead of ending without a word.
        std::fprintf(stderr, "KZRcalcul: %s\n", failure.what());
        return 1;
    }
}
