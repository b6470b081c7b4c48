#include "station/dccex/simulator.h"

#include <charconv>
#include <sstream>

namespace station::dccex {

namespace {

std::vector<int> numbers(std::string_view text, bool& ok)
{
    std::vector<int> result;
    ok = true;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc() || (end != text.data() + text.size() && *end != ' ')) {
            ok = false;
            return result;
        }
        result.push_back(value);
        at = static_cast<std::size_t>(end - text.data());
    }
    return result;
}

// <R> with one number, <W> answered <r CV VALUE>, <v CV VALUE> for a read: from 4.1 (September 2022).
constexpr Version oneNumberRead = {4, 1, 0};
// The track manager: tracks named by letter (<=>, TRACK B ... in the diagnostics), from 4.2.
constexpr Version trackManager = {4, 2, 0};
// ALERT before OVERLOAD, and each track's power in <s>'s answer, from 5.0 and 5.4.
constexpr Version alerts = {5, 0, 0};
constexpr Version powerByTrack = {5, 4, 0};
// Diagnostics between <* and *>, and the identity's present form, from 3.1.
constexpr Version framedDiagnostics = {3, 1, 0};

} // namespace

Simulator::Simulator(simulation::Card& card, SimulatorOptions options)
    : m_card(card), m_options(options), m_mainPower(options.powerOn), m_programmingPower(options.powerOn)
{}

char Simulator::mainTrack() const
{
    return m_options.programmingTrack == 'A' ? 'B' : 'A';
}

std::string Simulator::diagnostic(const std::string& text) const
{
    if (!m_options.diagnostics)
        return {};
    // 3.0 wrote its diagnostics as bare lines (StringFormatter::diag).
    if (m_options.version < framedDiagnostics)
        return "\n*** " + text + " ***\n";
    return "<* " + text + " *>\n";
}

std::string Simulator::noise() const
{
    // Answers for CV1 and CV37 that are not the client's: the plain forms, and the callback form
    // with numbers of another request.
    return diagnostic("LCD3:Ready") + "<p1 MAIN>\n<H 12 0>\n<r 99 3>\n<v 1 99>\n<r 37 99>\n<r310|0|37 99>\n<Q 4>\n";
}

std::string Simulator::identity() const
{
    const std::string version = m_options.version.text();
    if (m_options.version < framedDiagnostics)
        return "<iDCC-EX-API / V-" + version + " G-simulee>";
    return "<iDCC-EX V-" + version + " / MEGA / STANDARD_MOTOR_SHIELD G-simulee>\n";
}

// The tracks' power as the station tells it after <s> or a power command (CommandDistributor.cpp's
// broadcastPower from 4.2; DCCEXParser.cpp before).
std::string Simulator::power(std::string_view command)
{
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    if (command != "s") {
        const bool on = command[0] == '1';
        const std::string_view track = command.size() > 2 ? command.substr(2) : std::string_view();
        if (track.empty() || track == "MAIN" || track == "JOIN")
            m_mainPower = on;
        if (track.empty() || track == "PROG" || track == "JOIN")
            m_programmingPower = on;
        if (m_options.version < trackManager)
            return "<p" + flag(on) + (track.empty() ? "" : " " + std::string(track)) + ">\n";
    }
    if (m_options.version < trackManager)
        return "<p" + flag(m_mainPower) + ">" + (m_options.version < framedDiagnostics ? "" : "\n");
    std::string out;
    if (m_options.version >= powerByTrack) {
        for (char track = 'A'; track <= 'B'; ++track)
            out += "<p" + flag(track == mainTrack() ? m_mainPower : m_programmingPower) + " " + track + ">\n";
        if (m_mainPower)
            out += "<p1 MAIN>\n";
        if (m_programmingPower)
            out += "<p1 PROG>\n";
        if (m_mainPower == m_programmingPower)
            out += "<p" + flag(m_mainPower) + ">\n";
        return out;
    }
    if (m_mainPower && m_programmingPower)
        return "<p1>\n";
    if (m_mainPower)
        return "<p1 MAIN>\n";
    if (m_programmingPower)
        return "<p1 PROG>\n";
    return "<p0>\n";
}

// What the board prints when a track's current goes beyond its limit (DCCWaveform.cpp before 4.2,
// MotorDriver.cpp's checkPowerOverload from 4.2; 5.x first puts the track in ALERT).
std::string Simulator::overload(char track, bool onMain) const
{
    // Written into one stream rather than by chains of std::string temporaries, which GCC's
    // array-bounds check misreads once they are inlined.
    const char* current = onMain ? "3100" : "420";
    const char* limit = onMain ? "3000" : "250";
    std::ostringstream line;
    if (m_options.version < trackManager) {
        line << (onMain ? "MAIN" : "PROG") << " TRACK POWER OVERLOAD current=" << current << " max=" << limit
             << " offtime=40";
        return diagnostic(line.str());
    }
    std::string out;
    if (m_options.version >= alerts) {
        line << "TRACK " << track << " ALERT  " << current << "mA";
        out = diagnostic(line.str());
        line.str({});
    }
    line << "TRACK " << track << " POWER OVERLOAD " << current << "mA (max " << limit
         << "mA) detected after   12ms. Pause   40ms";
    return out + diagnostic(line.str());
}

std::string Simulator::serviceMode(char opcode, const std::vector<int>& p)
{
    const bool read = opcode == 'R';
    // <R CV CALLBACKNUM CALLBACKSUB> and <W CV VALUE CALLBACKNUM CALLBACKSUB> on every version;
    // <R CV> from 4.1 only, <W CV VALUE> on every version.
    const bool callback = p.size() == (read ? 3u : 4u);
    const bool plain = p.size() == (read ? 1u : 2u);
    if (!callback && !plain)
        return "<X>\n";
    if (read && plain && m_options.version < oneNumberRead)
        return "<X>\n";
    if (p[0] < 1 || p[0] > simulation::Card::lastCv || (!read && (p[1] < 0 || p[1] > 255)))
        return "<X>\n";
    ++m_requests;
    const int cv = p[0];
    // The answer's form (DCCEXParser.cpp: callback_R, callback_W4, callback_Vbyte, callback_W). Before
    // 4.1, <W CV VALUE> answered in the callback form with the two numbers it was not given: zeros.
    const auto answer = [&](int value) {
        if (callback) {
            const std::size_t first = p.size() - 2;
            return "<r" + std::to_string(p[first]) + "|" + std::to_string(p[first + 1]) + "|" + std::to_string(cv) +
                   " " + std::to_string(value) + ">\n";
        }
        if (!read && m_options.version < oneNumberRead)
            return "<r0|0|" + std::to_string(cv) + " " + std::to_string(value) + ">\n";
        return std::string(read ? "<v " : "<r ") + std::to_string(cv) + " " + std::to_string(value) + ">\n";
    };
    std::string out = m_options.chatty ? noise() : std::string();
    // DCCACK.cpp's Setup: without a programming track, or one that cannot measure current, nothing
    // is sent to the card and the track's power stays as it was.
    if (m_options.negativeAnswer < 0)
        return out + answer(m_options.negativeAnswer);
    if (m_options.mainTrackOverload && m_mainPower)
        out += overload(mainTrack(), true);
    // A programming track found off is powered for the operation and switched off again once it is
    // answered (autoPowerOff, in DCC.cpp then DCCACK.cpp): m_programmingPower does not change.
    const simulation::Outcome outcome = read ? m_card.read(cv) : m_card.write(cv, static_cast<std::uint8_t>(p[1]));
    switch (outcome.kind) {
    case simulation::Outcome::Kind::Done:
        return out + answer(read ? outcome.value : p[1]);
    case simulation::Outcome::Kind::NoAcknowledge:
        return out + answer(-1);
    case simulation::Outcome::Kind::ShortCircuit:
        return out + overload(m_options.programmingTrack, false) + answer(-1);
    case simulation::Outcome::Kind::Busy:
        return out + "<X>\n";
    case simulation::Outcome::Kind::Silence:
        return out;
    }
    return out;
}

// <a DECODER OUTPUT ACTIVATE>, and from 3.1 <a OUTPUT ACTIVATE> (DCCEXParser.cpp, case 'a'): taken
// without an answer, whatever the track's power; refused <X> out of range from 3.1, while 3.0 drops
// such a command without a word.
std::string Simulator::accessory(const std::vector<int>& p)
{
    const bool linear = p.size() == 2 && m_options.version >= framedDiagnostics;
    if (p.size() != 3 && !linear)
        return m_options.version >= framedDiagnostics ? "<X>\n" : "";
    const int decoder = linear ? (p[0] - 1) / 4 + 1 : p[0];
    const int output = linear ? (p[0] - 1) % 4 : p[1];
    const int activate = p.back();
    if (decoder < 0 || decoder > 511 || output < 0 || output > 3 || (activate != 0 && activate != 1) ||
        (linear && p[0] < 1))
        return m_options.version >= framedDiagnostics ? "<X>\n" : "";
    m_accessories.push_back({0, (decoder - 1) * 4 + output + 1, activate == 1, true});
    return {};
}

std::string Simulator::answer(std::string_view command)
{
    if (command == "s") {
        // Before 4.2 the power came first, then the identity.
        if (m_options.version < trackManager)
            return power(command) + identity();
        return identity() + power(command);
    }
    if (command == "=") {
        if (m_options.version < trackManager)
            return "<X>\n";
        const std::string programming = m_options.negativeAnswer == -3 ? "NONE" : "PROG";
        std::string out;
        for (char track = 'A'; track <= 'B'; ++track)
            out += std::string("<= ") + track + " " + (track == mainTrack() ? "MAIN" : programming) + ">\n";
        return out;
    }
    if (command == "0" || command == "1" ||
        ((command.starts_with("0 ") || command.starts_with("1 ")) &&
         (command.substr(2) == "MAIN" || command.substr(2) == "PROG" || command.substr(2) == "JOIN")))
        return power(command);
    if (command.starts_with("a ")) {
        bool ok = false;
        const std::vector<int> p = numbers(command.substr(1), ok);
        return ok ? accessory(p) : "<X>\n";
    }
    if (command.empty() || (command[0] != 'R' && command[0] != 'W'))
        return "<X>\n";
    bool ok = false;
    const std::vector<int> p = numbers(command.substr(1), ok);
    if (!ok || p.empty())
        return "<X>\n";
    return serviceMode(command[0], p);
}

std::string Simulator::receive(std::string_view bytes)
{
    std::string out;
    m_input.append(bytes);
    std::size_t start = 0;
    while ((start = m_input.find('<')) != std::string::npos) {
        const std::size_t end = m_input.find('>', start);
        if (end == std::string::npos)
            break;
        out += answer(std::string_view(m_input).substr(start + 1, end - start - 1));
        m_input.erase(0, end + 1);
    }
    if (m_input.find('<') == std::string::npos)
        m_input.clear();
    return out;
}

} // namespace station::dccex
