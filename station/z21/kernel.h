#pragma once

#include "station/kernel.h"

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace station::z21 {

// A Z21-family station over UDP (port 21105). The station is known by its answer to LAN_X_GET_STATUS,
// which also gives the track power before the first operation; the run subscribes to the station's
// power broadcasts and ends at once when another device switches the power or stops the layout.
// Each CV request goes alone and is sent again only once the station could no longer be serving it
// (see kernel.cpp). At the end, a layout whose power was on gets it back (which takes the station out
// of programming mode); one whose power was off stays off. Then the program logs off.
//
// Its steps within the kernel's states (station/kernel.h):
//
//   state / step         sent                                 moved on by                        next
//   Greeting             LAN_SET_BROADCASTFLAGS + LAN_X_GET_  LAN_X_STATUS_CHANGED               Idle (ready)
//                        STATUS, again every retry
//   Operating: Asked     LAN_X_CV_READ / _WRITE, again after  LAN_X_CV_RESULT for this CV:       Idle (done)
//                        bounds().resend without an answer      sent once
//                                                             ... sent more than once            Settling
//                                                             a result for another CV            Asked (silence anew)
//                                                             LAN_X_CV_NACK, _NACK_SC            Idle (failed)
//   Operating: Settling  -                                    every copy answered, or no answer  Idle (done), or Asked
//                                                             for the settling bound             again for a doubtful
//                                                                                                read (two must agree)
//   Operating: accessory LAN_X_SET_TURNOUT on, off twice      the hold (station/kernel.h)        Confirming
//   Confirming           LAN_X_GET_TURNOUT_INFO every retry   LAN_X_TURNOUT_INFO as asked        Idle (done)
//                                                             elsewhere                          switched again
//   Operating: power on  LAN_X_SET_TRACK_POWER_ON every retry LAN_X_BC_TRACK_POWER_ON            Idle (done)
//                        (asked by the person)                LAN_X_BC_TRACK_SHORT_CIRCUIT       Idle (failed)
//   Leaving              LAN_X_SET_TRACK_POWER_ON every retry LAN_X_BC_TRACK_POWER_ON, bound     LAN_LOGOFF twice,
//                        (a layout powered before the run)                                       Closed
//
// In Idle and Operating: LAN_X_BC_TRACK_POWER_OFF, LAN_X_BC_STOPPED and LAN_X_BC_TRACK_POWER_ON are
// another device's doing, but for the power-on broadcast that answers the person's power-on.
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    ~Kernel() override;

    void read(int cv) override;
    void write(int cv, int value) override;
    QString name() const override;

private:
    // A CV request's step: its answer awaited, or the answers to its other copies.
    enum class Step { Asked, Settling };

    void greet() override;
    void receive(const QByteArray& datagram) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    // Copies of one request at most: each lost datagram costs a resend, not the run.
    static constexpr int mostCopies = 4;
    void leavingTimedOut() override;
    // LAN_X_SET_TURNOUT unqueued, on, then off after the hold, as JMRI's Z21XNetTurnout does; then
    // LAN_X_GET_TURNOUT_INFO, whose answer in the position asked says the station took it.
    void sendSwitching(int address, bool droite, bool on) override;
    void confirmPosition() override;
    void sendPowerOn() override;
    void send(const std::vector<std::uint8_t>& datagram);
    // Sent now and again every retry until its answer comes (the greeting, the power at the end).
    void repeat(const std::vector<std::uint8_t>& request);
    void begin(const std::vector<std::uint8_t>& request);
    void sendRequest();
    void onCvAnswer(std::variant<int, Failure> answer);
    void complete(int value);
    void logOff();
    void onTurnoutInfo(const std::vector<std::uint8_t>& datagram);

    std::unique_ptr<Timer> m_repeat;  // the request sent again every retry
    std::unique_ptr<Timer> m_silence; // no answer since the request went: it can no longer come, the request goes again
    std::unique_ptr<Timer> m_settle;  // after an answer to a request sent twice: the other copy's answer may still come
    std::vector<std::uint8_t> m_request;
    int m_cv = 0;
    bool m_write = false;
    int m_silenceBound = 0;  // bounds().resend, or more once the station showed itself slower
    int m_settleBound = 0;   // for the current request's copies
    qint64 m_sentAt = 0;     // the current request's first copy, on the clock
    qint64 m_lastSentAt = 0; // its last copy
    qint64 m_startedAt = 0;  // the operation, for the message of a silence
    int m_slowest = -1;      // the longest a request sent once took to be answered in this run; -1: none yet
    int m_firstAnswer = 0;   // milliseconds from the first copy to the first answer
    int m_sends = 0;         // copies of the current request sent
    int m_answers = 0;       // answers heard for them
    Step m_step = Step::Asked;
    int m_value = 0;                   // the first answer's value, while the others settle
    std::optional<int> m_previousRead; // a doubtful CV's read, to be confirmed by the next
    int m_readsLeft = 0;               // reads of a doubtful CV before its last value is taken as it is
    std::set<int> m_doubtful;          // CVs for which a request was sent more than once in this run
};

} // namespace station::z21
