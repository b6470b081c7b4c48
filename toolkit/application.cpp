#include "toolkit/application.h"

#include "toolkit/form.h"
#include "toolkit/qt_support.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>

#include <cstdint>

namespace toolkit {

namespace {

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the event loop stops when
// it reads the signal's pipe, after whatever it was doing has ended.
void endOnSignals(QObject* parent)
{
    if (!handleEndSignals())
        return;
    auto* notifier = new QSocketNotifier(endSignalPipe(), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] { QCoreApplication::quit(); });
}

// Ends the program when its window is destroyed from outside (by another X client or the window
// manager) rather than closed, instead of running on with no window.
class WindowDestroyed : public QAbstractNativeEventFilter
{
public:
    explicit WindowDestroyed(const QWidget& window) : m_window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        // The X protocol's DestroyNotify event, as the X server sends it.
        struct DestroyNotify
        {
            std::uint8_t responseType;
            std::uint8_t pad;
            std::uint16_t sequence;
            std::uint32_t event;
            std::uint32_t window;
        };
        constexpr std::uint8_t destroyNotify = 17;
        const auto* event = static_cast<const DestroyNotify*>(message);
        if ((event->responseType & 0x7f) == destroyNotify && event->window == m_window.internalWinId())
            QCoreApplication::quit();
        return false;
    }

private:
    const QWidget& m_window;
};

// The program's other windows (the layout's) do not keep it running: closing the main window
// ends it, as it always did, once the window has let itself be closed (it may ask first whether
// to save its changes, and the person may keep it open).
class MainWindowClosed : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        watched->event(event);
        if (event->isAccepted())
            QCoreApplication::quit();
        return true;
    }
};

} // namespace

void loadFrenchTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

std::string missingDisplay(const std::string& program)
{
    const auto given = [](const char* variable) { return !qEnvironmentVariableIsEmpty(variable); };
    if (given("DISPLAY") || given("WAYLAND_DISPLAY") || given("QT_QPA_PLATFORM"))
        return {};
    return program + " : pas d’écran, ni DISPLAY (X11) ni WAYLAND_DISPLAY (Wayland) n’est défini ; lancez " + program +
           " depuis une session de bureau, ou par ssh -X, ou nommez l’écran, par exemple DISPLAY=:0 " + program + ".";
}

Application::Application(int argc, char** argv, const std::vector<std::string>& icons, const std::string& desktopFile)
    : m_argv{argc > 0 ? argv[0] : nullptr, nullptr}, m_app(std::make_unique<QApplication>(m_argc, m_argv.data()))
{
    // The X11 class stays the program's name, which the desktop entry's StartupWMClass gives.
    if (!desktopFile.empty())
        QGuiApplication::setDesktopFileName(toQString(desktopFile));
    QIcon icon;
    for (const std::string& picture : icons)
        icon.addFile(toQString(picture));
    QApplication::setWindowIcon(icon);
    loadFrenchTranslation();
    endOnSignals(m_app.get());
}

Application::~Application() = default;

namespace {

QApplication* offscreen(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}

} // namespace

OffscreenApplication::OffscreenApplication(char* program)
    : m_argv{program, nullptr}, m_app(offscreen(m_argc, m_argv.data()))
{
    endOnSignals(m_app.get());
}

OffscreenApplication::~OffscreenApplication() = default;

int Application::run(TForm& mainWindow, const std::function<void()>& shown)
{
    // An end signal that came while the program was starting ends it before it shows anything.
    if (endSignalled())
        return 0;
    WindowDestroyed destroyed(*mainWindow.widget());
    m_app->installNativeEventFilter(&destroyed);
    MainWindowClosed closed;
    mainWindow.widget()->installEventFilter(&closed);
    mainWindow.show();
    if (shown)
        mainWindow.dispatch(shown);
    const int status = QApplication::exec();
    m_app->removeNativeEventFilter(&destroyed);
    mainWindow.widget()->removeEventFilter(&closed);
    return status;
}

} // namespace toolkit
