#include "toolkit/end_signals.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace toolkit {

namespace {

// While the program waits on something outside it (the print system), which the event loop cannot
// interrupt, the handler ends the program itself: it has nothing to save.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t waitsOutside = 0;
volatile std::sig_atomic_t firstSignal = 0;

extern "C" void onEndSignal(int signal)
{
    if (waitsOutside != 0)
        _exit(0);
    if (firstSignal == 0)
        firstSignal = signal;
    const char signalled = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &signalled, 1);
}

} // namespace

bool handleEndSignals()
{
    if (signalPipe[0] >= 0)
        return true;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal that the program was started to ignore (nohup) stays ignored.
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
        sigaddset(&blocked, signal);
    }
    // Obeyed even where the program was started with them blocked; one that is pending now
    // reaches the handler at once.
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    // Without a session bus, libdbus would start one of its own for the desktop's services
    // (accessibility), which would outlive the program: the program then uses none.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == 0)
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}

int endSignalPipe()
{
    return signalPipe[0];
}

int endSignalNumber()
{
    return firstSignal;
}

bool endSignalled()
{
    pollfd pending{signalPipe[0], POLLIN, 0};
    return signalPipe[0] >= 0 && poll(&pending, 1, 0) > 0;
}

EndSignalsEndAtOnce::EndSignalsEndAtOnce() : m_outer(waitsOutside != 0)
{
    waitsOutside = 1;
    // A signal that came just before the wait ends the program now.
    if (endSignalled())
        _exit(0);
}

EndSignalsEndAtOnce::~EndSignalsEndAtOnce()
{
    waitsOutside = m_outer ? 1 : 0;
}

} // namespace toolkit
