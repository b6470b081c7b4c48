#pragma once

// A run through a command station, whatever its kind: programming a card on the programming track,
// trying its motors on the main track. The run opens the station, sends its operations one at a
// time, pauses between them when its kind asks, cancels, leaves, and ends once the station has left
// (or at once, for a run with nothing to send); a kind says which operation comes next and what the
// outcomes mean, in French. The link may be kept open from one run to the next, so that a USB
// station is not restarted each time.
//
//   phase      what the run waits for       moved on by                          next
//   Idle       -                            start()                              Opening
//   Opening    the station's ready()        ready(): begin()                     Operating
//                                           failed(): failed()                   Leaving
//   Operating  the operation's answer       done(): answered(), failed()         Operating, Pausing, Leaving
//   Pausing    the pause between two        its end: resume()                    Operating
//   Leaving    the station's left()         left(): ended()                      Idle
//
// A kind's answered() and failed() end with perform(), pause() or finish(); cancel() works in any
// phase but Idle and Leaving. Every operation sent has its row in outcomes(), in the order sent:
// answered (with its value), failed (with why), abandoned by a cancel, or still awaited. A kind writes
// what it tells the person from that table alone.

#include "station/station.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace station {

// One operation sent to the station.
struct Operation
{
    enum class Kind { Read, Write, Accessory, PowerOn };
    Kind kind = Kind::Read;
    int target = 0; // the CV, or the accessory's address; nothing for a power-on
    int value = 0;  // the value to write; for an accessory, 1 for « Droite »
};

// What became of an operation sent.
struct Outcome
{
    enum class Kind {
        Awaited,   // sent, its answer not come yet
        Answered,  // value: the answer
        Failed,    // failure: why
        Abandoned, // sent, and the run stopped before the station answered
    };
    Operation operation;
    Kind kind = Kind::Awaited;
    int value = 0;
    Failure failure = Failure::Silence;
};

class Run : public QObject
{
    Q_OBJECT
public:
    explicit Run(Station& station, QObject* parent = nullptr);
    ~Run() override;

    bool running() const { return m_phase != Phase::Idle; }

    // The link kept open after a run that went well, so that the next run sends at once without
    // reaching the station again. A run that fails closes it; closeLink() closes it, and
    // linkClosed() says when it is closed.
    void keepLink(bool keep) { m_keep = keep; }
    bool linkOpen() const { return m_linkOpen; }
    void closeLink();

signals:
    void linkClosed();

protected:
    enum class Phase { Idle, Opening, Operating, Pausing, Leaving };

    // The station is ready: the first operation, or finish().
    virtual void begin() = 0;
    // The operation sent was answered.
    virtual void answered(int value) = 0;
    // The station failed the operation, or could not be reached (phase() says which).
    virtual void failed(Failure failure, const QString& detail) = 0;
    // The pause is over.
    virtual void resume() {}
    // The station has left, or the run ended without it: the kind says how it went.
    virtual void ended() = 0;
    // What the station says it is doing while the run waits.
    virtual void waiting(const QString&) {}

    // Reaches the station, or goes on on the link kept open.
    void start();
    // Ends at once, without reaching the station: there was nothing to send.
    void endUnreached();
    void perform(const Operation& operation);
    void pause(int milliseconds);
    // The operation waited for is given up; a late answer is ignored.
    void abandonOperation();
    // The station leaves (unless the link is kept and the run went well), then ended().
    void finish(bool wentWell);

    Phase phase() const { return m_phase; }
    // The operations sent in this run, each with its outcome.
    const std::vector<Outcome>& outcomes() const { return m_outcomes; }
    Station& station() { return m_station; }
    const Station& station() const { return m_station; }

private:
    void onReady();
    void onLeft();
    // The last operation sent, while its answer is awaited.
    Outcome* awaited();

    Station& m_station;
    Phase m_phase = Phase::Idle;
    std::unique_ptr<Timer> m_pause;
    std::unique_ptr<Timer> m_later; // an end or a start that comes after the caller is back
    std::function<void()> m_then;
    std::vector<Outcome> m_outcomes;
    bool m_keep = false;
    bool m_linkOpen = false; // the station is ready, and was not asked to leave since
    bool m_closing = false;  // closeLink(): the link closes, no run
};

} // namespace station
