#pragma once

// A command station, whatever its protocol and link: CVs read and written in service mode on its
// programming track, accessory commands sent in operation mode on the main track; one operation at a
// time, each answered by done() or failed() within the station's bounds.

#include "station/clock.h"
#include "station/failure.h"

#include <QObject>
#include <QString>

#include <optional>

namespace station {

// How long to wait, in milliseconds. A card takes a few hundred milliseconds per operation and
// a station may retry several times; the tests shorten these.
struct Bounds
{
    int connect = 5000;    // to reach the station and hear its first answer
    int operation = 20000; // one read or write on the programming track
    int retry = 1000;      // a greeting whose answer does not come is sent again (a board starting)
    int resend = 10000;    // a datagram unanswered for so long is sent again: longer than the station's slowest
                           // operation, so that the first can no longer be answered (lost on the way)
    int poll = 200;        // a station busy with an operation is asked again for its result
    int close = 500;       // to send the last request before the link closes
    int boot = 20000;      // a board that restarts when its USB port opens, to start (DCC-EX with WiFi: 16 s)
    int hold = 100;        // an accessory output stays on so long before its « off » (JMRI's XNetTurnout: 100 ms)
    int timeslot = 3000;   // an XpressNet interface's timeslot withdrawn so long in an operation: its result is
                           // asked for all the same, which brings it back (an LZV100, JMRI issue #4666)
    int switchings = 3;    // an accessory command sent at most so many times while the station shows the turnout
                           // elsewhere
};

class Station : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Reach the station: ready() or failed().
    virtual void open() = 0;
    // One CV on the programming track: done(value) or failed().
    virtual void read(int cv) = 0;
    virtual void write(int cv, int value) = 0;
    // Stop waiting for the current operation's answer; a late answer is ignored. Nothing is left
    // half-sent: requests go out whole.
    virtual void abandon() = 0;
    // Out of programming mode and the link closed, whatever state the run is in: left(), always.
    virtual void leave() = 0;
    // « la centrale DCC-EX sur /dev/ttyACM0 »
    virtual QString name() const = 0;
    // Operation mode, on the main track, never the programming track: the accessory output of that
    // address in RCN-213's numbering (station/accessory.h) set to « Droite » (the DCC packet's direction
    // bit 1) or « Gauche » (0), then switched off the protocol's way: done(address) once the station
    // took the command, or failed(). Asked only of a station that is ready and whose track power was
    // not off at the start: the station never switches the layout on for it.
    virtual void accessory(int address, bool droite) = 0;
    // The main track's power switched on, asked by the person and by nobody else: done(1) once the
    // station says its track is powered, or failed(). Asked only of a station that is ready. The
    // track stays powered after the run: trackPowerAtStart() is true from then on.
    virtual void powerOn() = 0;
    // Whether the layout's track power was on when the station was first asked, before any
    // operation; unknown when the station does not say. The run leaves the power as it found it.
    virtual std::optional<bool> trackPowerAtStart() const { return std::nullopt; }
    // Whether the layout was in an emergency stop when the station was first asked: the track
    // powered, every locomotive stopped. The run does not end it.
    virtual bool emergencyStopAtStart() const { return false; }
    // Whether another device switched the track power on during the run: a power found off is then
    // no longer off.
    virtual bool trackPowerRestoredByOthers() const { return false; }
    // Whether the station was in programming mode when first asked (a Z21's central state 0x20, its
    // LAN_X_STATUS_CHANGED 62 22 20): its main track carries no accessory command until it leaves it.
    virtual bool programmingModeAtStart() const { return false; }
    // The link was lost after an accessory output's « on » and before its « off »: that output may still
    // be powered.
    virtual bool outputMayBeOn() const { return false; }
    // Whether opening the link restarted the station, which then starts with its tracks off (a DCC-EX
    // board on its USB port: SerialManager.cpp; TrackManager.cpp powers no track at start).
    virtual bool restartedWhenOpened() const { return false; }
    // The clock the station's answers come by: a run above it waits by the same.
    virtual Clock& clock() const { return Clock::wall(); }

signals:
    void ready();
    void done(int value);
    void failed(station::Failure failure, const QString& detail);
    void left();
    // What the station is doing while the run waits for it, for the person: « La centrale démarre… ».
    void waiting(const QString& text);
};

} // namespace station
