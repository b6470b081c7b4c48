#pragma once

// SIGTERM, SIGINT and SIGHUP, written once for the window and for the command-line runs. Where an
// event loop runs, the handler only notes the signal and writes a byte to a pipe (the self-pipe),
// which the loop reads, so that whatever it was doing ends first; a run without one (--check,
// --plan) ends at once, but for a file being saved. Plain POSIX, no Qt: the station module and the
// configuration's files link it too.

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

// From now on SIGTERM, SIGINT and SIGHUP end the program at once with 128 + the signal's number, as a
// run without a window ends, except while a SaveUnderWay lives: that save runs to its end (the file
// whole, or as it was with nothing beside it), then the program ends. A signal that the program was
// started to ignore (nohup) stays ignored.
void endAtOnceOnSignals();

// While it lives, a file is being saved: an end signal waits for it to end.
class SaveUnderWay
{
public:
    SaveUnderWay();
    ~SaveUnderWay();
    SaveUnderWay(const SaveUnderWay&) = delete;
    SaveUnderWay& operator=(const SaveUnderWay&) = delete;
};

} // namespace toolkit
