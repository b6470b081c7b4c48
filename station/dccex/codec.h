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

// A firmware version, as <s> names it (V-5.4.0).
struct Version
{
    int major = 5;
    int minor = 4;
    int patch = 0;

    // "5.4.0", "4.1" or "3": nullopt for anything else.
    static std::optional<Version> parse(std::string_view text);
    std::string text() const;
    bool operator==(const Version&) const = default;
    bool operator<(const Version& other) const;
    bool operator>=(const Version& other) const { return !(*this < other); }
};

// The two numbers a request names itself by: its answer carries them back, <rNUM|SUB|CV VALUE>.
// Every version from 3.0 takes them (DCCEXParser.cpp, <R CV CALLBACKNUM CALLBACKSUB> and
// <W CV VALUE CALLBACKNUM CALLBACKSUB>), where the one-number read <R CV> came only with 4.1.
struct Callback
{
    int number = 0;
    int sub = 0;
    static constexpr int highest = 32767; // an int16_t on the station
    bool operator==(const Callback&) const = default;
};

// The station's status, answered by <iDCC-EX ...> (then power, turnouts and sensors).
std::string status();
// The tracks and what each is set to (<= B PROG>), from 4.2.
std::string trackModes();
// Service mode on the programming track.
std::string readCv(int cv, Callback callback);
std::string writeCv(int cv, int value, Callback callback);

struct Frame
{
    enum class Kind {
        Identity,   // <iDCC-EX V-5.0.0 / MEGA / STANDARD_MOTOR_SHIELD G-c389fe9>, <iDCC-EX-API / V-3.0.0 G-...>
        CvResult,   // <r CV VALUE> after a write, <v CV VALUE> after a read, <rNUM|SUB|CV VALUE> (callback form)
        Refused,    // <X>: the station would not take the command (busy with another service-mode one)
        Diagnostic, // <* ... *>, or 3.0's bare line *** ... ***
        TrackMode,  // <= B PROG>: what a track is set to
        Other,      // any other well-formed frame: broadcasts, states
    };
    Kind kind = Kind::Other;
    int cv = 0;
    // Negative when the operation failed: -1 no acknowledgement, -2 a programming track that cannot
    // measure current, -3 no programming track, -4 and beyond what later versions add.
    int value = 0;
    std::optional<Callback> callback; // a CvResult in the callback form
    std::optional<Version> version;   // an Identity that names its version
    char track = 0;                   // a TrackMode's track, 'A' to 'H'
    std::string text;                 // the frame's body; a TrackMode's mode (PROG, MAIN...)

    // The track a diagnostic says went beyond its current limit and was switched off: "PROG" or
    // "MAIN" before 4.2, the track's letter from 4.2; empty for any other frame. An ALERT is not one:
    // the track may come back by itself (MotorDriver.cpp, 5.x).
    std::string overloaded() const;
    // The current an overload diagnostic gives, « 2997 mA »; empty when it gives none.
    std::string overloadCurrent() const;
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
    static std::optional<Frame> bareDiagnostic(std::string_view line);

    enum class State { Between, InFrame, InDiagnostic, Dropping };
    State m_state = State::Between;
    std::string m_pending;     // bytes received and not looked at yet
    std::string m_frame;       // the body of the frame being read
    std::string m_line;        // the text between frames since the last line's end
    bool m_lineBroken = false; // ... too long, or holding bytes no diagnostic holds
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

// The main track's power as one of the station's power frames tells it: <p0> and <p1> (before 4.2 the
// main track's; from 4.2 every track's, sent only when all agree), <p0 MAIN>, <p1 MAIN> and <p1 JOIN>,
// and from 5.4 <p0 A>, <p1 A> for the track of that letter, mainTrack ('A' unless <=> said otherwise;
// CommandDistributor.cpp's broadcastPower, TrackManager.cpp). nullopt for any other frame.
std::optional<bool> mainTrackPower(const Frame& frame, char mainTrack);

} // namespace station::dccex
