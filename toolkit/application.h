#pragma once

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
    // icons: the program icon, one picture per size.
    Application(int& argc, char** argv, const std::vector<std::string>& icons);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows the main window and handles events until the window is closed.
    int run(TForm& mainWindow);

private:
    std::unique_ptr<QApplication> m_app;
};

// Loads Qt's French translation so that the system's dialogs speak French.
void loadFrenchTranslation();

} // namespace toolkit
