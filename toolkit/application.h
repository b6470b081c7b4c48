#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace toolkit {

class TForm;

// The application object: the event loop, the program title and icon, and Qt's own dialogs
// in French like the rest of the window.
class Application
{
public:
    // icons: the program icon, one picture per size. The program takes no command line: Qt is
    // handed the program's name only, so that its own options (-reverse, -style, -stylesheet...)
    // cannot change the window; the display platform's environment variables still apply.
    Application(int argc, char** argv, const std::vector<std::string>& icons);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows the main window and handles events until the window is closed. `shown` runs through
    // the window's dispatch point once the window is shown and has had its first activation.
    int run(TForm& mainWindow, const std::function<void()>& shown = {});

private:
    int m_argc = 1;
    std::array<char*, 2> m_argv;
    std::unique_ptr<QApplication> m_app;
};

// Loads Qt's French translation so that the system's dialogs speak French.
void loadFrenchTranslation();

} // namespace toolkit
