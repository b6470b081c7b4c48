// libFuzzer target: a real window, headless, driven by arbitrary sequences of actions; any broken
// rule aborts with its description. Failure reports are counted, not shown.

#include "actions.h"

#include "../fenetre.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends the process from exit handlers, where Qt's own static
    // objects may already be gone.
    static QApplication* application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    // A first window loads the fonts and the styles once, before the inputs are counted.
    Fenetre premiere;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fenetre fenetre;
    const QString rompu = joue(fenetre, data, size);
    if (!rompu.isEmpty()) {
        std::fprintf(stderr, "broken: %s\n", qPrintable(rompu));
        std::abort();
    }
    return 0;
}
