#include "app/demarrage.h"
#include "toolkit/application.h"

int main(int argc, char** argv)
{
    // Before anything else, so that an end signal at any moment of the start is obeyed.
    toolkit::handleEndSignals();
    return kzrcalcul(argc, argv);
}
