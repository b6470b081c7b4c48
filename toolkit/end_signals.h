#pragma once

// SIGTERM, SIGINT and SIGHUP, written once for the window and for the command-line runs: the
// handler only notes the signal and writes a byte to a pipe (the self-pipe), which the event loop
// reads, so that whatever it was doing ends first. Plain POSIX, no Qt: the station module links it
// too, for its runs without a window.

namespace toolkit {

// From now on the end signals reach the pipe, also before an event loop runs; a signal that the
// program was started to ignore (nohup) stays ignored, and one it was started with blocked is
// unblocked. Also keeps libdbus from starting a session bus of its own. Once: later calls only say
// whether the pipe is there. False when the pipe cannot be made.
bool handleEndSignals();

// The pipe's end that becomes readable when an end signal came; -1 before handleEndSignals().
int endSignalPipe();
// The first end signal that came, 0 while none did.
int endSignalNumber();
// Whether an end signal came and was not read from the pipe yet.
bool endSignalled();

// While it lives, the program waits on something outside it that the event loop cannot
// interrupt: an end signal ends the program at once, with status 0.
class EndSignalsEndAtOnce
{
public:
    EndSignalsEndAtOnce();
    ~EndSignalsEndAtOnce();
    EndSignalsEndAtOnce(const EndSignalsEndAtOnce&) = delete;
    EndSignalsEndAtOnce& operator=(const EndSignalsEndAtOnce&) = delete;

private:
    bool m_outer;
};

} // namespace toolkit
