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

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace toolkit {

namespace {

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the handler only writes
// to a pipe, and the event loop stops when it reads it, after whatever it was doing has ended.
int signalPipe[2] = {-1, -1};

extern "C" void onEndSignal(int)
{
    const char signalled = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &signalled, 1);
}

void endOnSignals(QObject* parent)
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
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

} // namespace

void loadFrenchTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

Application::Application(int argc, char** argv, const std::vector<std::string>& icons)
    : m_argv{argc > 0 ? argv[0] : nullptr, nullptr}, m_app(std::make_unique<QApplication>(m_argc, m_argv.data()))
{
    QIcon icon;
    for (const std::string& picture : icons)
        icon.addFile(toQString(picture));
    QApplication::setWindowIcon(icon);
    loadFrenchTranslation();
    endOnSignals(m_app.get());
}

Application::~Application() = default;

int Application::run(TForm& mainWindow, const std::function<void()>& shown)
{
    WindowDestroyed destroyed(*mainWindow.widget());
    m_app->installNativeEventFilter(&destroyed);
    mainWindow.show();
    if (shown)
        mainWindow.dispatch(shown);
    const int status = QApplication::exec();
    m_app->removeNativeEventFilter(&destroyed);
    return status;
}

} // namespace toolkit
