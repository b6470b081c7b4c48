#include "toolkit/end_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

// The saves under way, or -1 once an end signal is ending the program: a signal never cuts a save in
// the middle, and no save begins once the program is ending.
std::atomic<int> savesUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and changed by a signal handler");
// A signal that came during a save, obeyed when the last save ends.
volatile std::sig_atomic_t deferredSignal = 0;

bool endsNow()
{
    int none = 0;
    return savesUnderWay.compare_exchange_strong(none, -1);
}

extern "C" void onEndSignalAtOnce(int signal)
{
    if (endsNow())
        _exit(128 + signal);
    deferredSignal = signal;
    // The save may have ended between the two.
    if (endsNow())
        _exit(128 + signal);
}

// Gives SIGTERM, SIGINT and SIGHUP to the handler; a signal that the program was started to ignore
// (nohup) stays ignored. Obeyed even where the program was started with them blocked: one that is
// pending now reaches the handler at once.
void install(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
        sigaddset(&blocked, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}

} // namespace

bool handleEndSignals()
{
    if (signalPipe[0] >= 0)
        return true;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    install(onEndSignal);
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

void endAtOnceOnSignals()
{
    install(onEndSignalAtOnce);
}

SaveUnderWay::SaveUnderWay()
{
    int saves = savesUnderWay.load();
    while (saves < 0 || !savesUnderWay.compare_exchange_weak(saves, saves + 1)) {
        // Another thread is ending the program.
        if (saves < 0)
            for (;;)
                ::pause();
    }
}

SaveUnderWay::~SaveUnderWay()
{
    if (savesUnderWay.fetch_sub(1) == 1 && deferredSignal != 0 && endsNow())
        _exit(128 + deferredSignal);
}

} // namespace toolkit
