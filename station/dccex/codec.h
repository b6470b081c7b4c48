#pragma once

// The DCC-EX native protocol: text commands between < and >, the station's answers in the same form.
// Plain C++: the commands as bytes, and a parser that turns the station's byte stream into frames.
// The station also sends things nobody asked for (power broadcasts, turnout and sensor states,
// diagnostics between <* and *>): the parser classifies them so that they are never taken for an
// answer, and drops malformed and oversized frames.

#include <optional>
#include <string>
#include <string_view>

namespace station::dccex {

// The station's status, answered by <iDCC-EX ...> (then power, turnouts and sensors).
std::string status();
// Service mode on the programming track.
std::string readCv(int cv);
std::string writeCv(int cv, int value);
// The programming track's power off: the end of a programming run.
std::string programmingTrackOff();

struct Frame
{
    enum class Kind {
        Identity,   // <iDCC-EX V-5.0.0 / MEGA / STANDARD_MOTOR_SHIELD G-c389fe9>
        CvResult,   // <r CV VALUE> after a write, <v CV VALUE> after a read, <rN|M|CV VALUE> (older form)
        Refused,    // <X>: the station would not take the command (busy with another service-mode one)
        Diagnostic, // <* ... *>
        Other,      // any other well-formed frame: broadcasts, states
    };
    Kind kind = Kind::Other;
    int cv = 0;
    int value = 0; // -1 when the operation failed (no acknowledgement, or power cut on the track)
    std::string text;

    // A diagnostic saying that the track's current went beyond its limit: a short circuit.
    bool overload() const;
};

class Parser
{
public:
    // Longer frames are not the station's answers: they are dropped whole.
    static constexpr std::size_t maxFrame = 256;

    void feed(std::string_view bytes);
    // The next complete frame, in the order received.
    std::optional<Frame> next();

private:
    std::optional<Frame> classify(std::string_view body) const;

    enum class State { Between, InFrame, InDiagnostic, Dropping };
    State m_state = State::Between;
    std::string m_pending; // bytes received and not looked at yet
    std::string m_frame;   // the body of the frame being read
};

} // namespace station::dccex

// Accessory outputs on the main track, in operation mode.
namespace station::dccex {

// One accessory output of RCN-213's numbering (station/accessory.h) set to « Droite » (the packet's
// direction bit 1) or « Gauche » (0): <a DECODER OUTPUT 1|0>. The decoder and output form is the one
// every firmware takes, from 3.0 on (the one-number form <a N 1|0> came with 3.1). From 4.2 the station
// follows the « on » packet with its « off » by itself; before, it sends the « on » alone, and no form of
// <a> switches the output off (DCC.cpp, setAccessory). It answers nothing when it takes the command,
// <X> when it refuses it (DCCEXParser.cpp, case 'a'). Raises std::out_of_range for an address outside
// 1..2040.
std::string accessory(int address, bool droite);

} // namespace station::dccex
