#pragma once

// Start-up of the window with its menu, and the command line.

#include <functional>
#include <string>

class TForm1;

namespace toolkit {
class Application;
}

// Builds the window and its menu, shows it, opens `fichier` (when given) once the window has had
// its first activation, whose reset would otherwise wipe what the file sets, and handles events
// until the window is closed. `montree` runs after that opening, before any event: for tests.
int lanceFenetre(toolkit::Application& application, const std::string& fichier,
                 const std::function<void(TForm1&)>& montree = {});

// The whole program: the command line, then the window. Gives the exit status.
int kzrcalcul(int argc, char** argv);
