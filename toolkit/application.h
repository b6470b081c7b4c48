#pragma once

#include "toolkit/end_signals.h"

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
    // desktopFile: the name of the program's desktop entry without ".desktop", which the window
    // gives the desktop as its Wayland application id, so that docks and task bars tie it to its
    // menu entry and icon.
    Application(int argc, char** argv, const std::vector<std::string>& icons, const std::string& desktopFile = {});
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

// The application object of a run that draws without any window (a layout's plan written from the
// command line): Qt's offscreen platform, which needs no display, whatever the environment names.
class OffscreenApplication
{
public:
    explicit OffscreenApplication(char* program);
    ~OffscreenApplication();
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

private:
    int m_argc = 1;
    std::array<char*, 2> m_argv;
    std::unique_ptr<QApplication> m_app;
};

// Loads Qt's French translation so that the system's dialogs speak French.
void loadFrenchTranslation();

// Without a display server to open the window on, and no display platform named in
// QT_QPA_PLATFORM, Qt would abort: this returns the one French line that says which variables are
// missing and how to start the program, or an empty text when there is a display to try.
std::string missingDisplay(const std::string& program);

} // namespace toolkit
