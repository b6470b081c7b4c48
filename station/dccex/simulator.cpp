#include "station/dccex/simulator.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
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
    using Kind = simulation::Outcome::Kind;
    const bool times = m_options.firmwareTimes;
    // The operation starts once the one before it is done (DCCACK.cpp serves one at a time).
    const std::int64_t at = std::max(m_now, m_busyUntil);
    switch (outcome.kind) {
    case Kind::Done: {
        const std::string line = answer(read ? outcome.value : p[1]);
        if (!times)
            return out + line;
        // v5.6.0 on the emulated Mega: a read 1.0 s, 1.13 s for a value of two bits set; a write 0.31 s.
        const int bits = std::popcount(static_cast<unsigned>(outcome.value));
        m_busyUntil = schedule(at, {{read ? 1000 + 65 * bits : 310, line}});
        return out;
    }
    case Kind::NoAcknowledge: {
        if (!times)
            return out + answer(-1);
        // Three tries, each about 0.42 s, the second and third announced (DCCACK.cpp, callback()).
        const int left = 2;
        std::vector<std::pair<int, std::string>> lines;
        lines.emplace_back(read ? 480 : 490, retry(cv, left, ++m_retries));
        lines.emplace_back(read ? 895 : 920, retry(cv, left - 1, ++m_retries));
        lines.emplace_back(read ? 1310 : 1445, answer(-1));
        m_busyUntil = schedule(at, lines);
        return out;
    }
    case Kind::ShortCircuit:
        if (m_options.version >= alerts) {
            // From 5.0 the request is never answered while the short lasts (checkPowerOverload
            // restores the track after each pause, and DCCACK.cpp waits while the track is in
            // OVERLOAD): only the diagnostics come.
            if (!times)
                return out + overload(m_options.programmingTrack, false);
            scheduleShort(at);
            m_busyUntil = std::numeric_limits<std::int64_t>::max();
            return out;
        }
        if (!times)
            return out + overload(m_options.programmingTrack, false) + answer(-1);
        // 4.x: a retry, the overload (DCCWaveform.cpp) with its reset, then -1.
        m_busyUntil = schedule(at, {{480, retry(cv, 2, ++m_retries)},
                                    {870, overload(m_options.programmingTrack, false)},
                                    {887, diagnostic("PROG TRACK POWER RESET delay=100")},
                                    {1310, answer(-1)}});
        return out;
    case Kind::Busy:
        return out + "<X>\n";
    case Kind::Silence:
        return out;
    }
    return out;
}

std::string Simulator::retry(int cv, int left, int sum) const
{
    const std::string text = "Retry " + std::to_string(cv) + " " + std::to_string(left) + " Sum=" + std::to_string(sum);
    // LCD(0, …): a broadcast to every client from 5.0 (CommandDistributor::setLCD), a diagnostic before.
    if (m_options.version >= alerts)
        return "<@ 0 0 \"" + text + "\">\n";
    return diagnostic("LCD0:" + text);
}

std::int64_t Simulator::schedule(std::int64_t at, const std::vector<std::pair<int, std::string>>& lines)
{
    std::int64_t end = at;
    for (const auto& [offset, line] : lines) {
        end = at + offset;
        if (!line.empty())
            m_scheduled.emplace(end, line);
    }
    return end;
}

namespace {

// StringFormatter's %4M: milliseconds under 2 s, whole seconds from there, four wide.
std::string duration(int milliseconds)
{
    char text[16];
    if (milliseconds < 2000)
        std::snprintf(text, sizeof text, "%4dmsec", milliseconds);
    else
        std::snprintf(text, sizeof text, "%4dsec", milliseconds / 1000);
    return text;
}

} // namespace

void Simulator::scheduleShort(std::int64_t at)
{
    // As v5.6.0 prints it with 2.5 A on its programming track (../shared/dccex-station, megasim
    // --prog-load-ma 2500): the alert, 100 ms ignored, the overload and a pause that doubles from 40 ms
    // up to 10 s (POWER_SAMPLE_OVERLOAD_WAIT, POWER_SAMPLE_RETRY_MAX), the power restored, and again.
    // A minute of it is scheduled: the short lasts longer than any run waits.
    const char track = m_options.programmingTrack;
    const std::string current = " 2498mA";
    // Each line written into one stream, as overload() does.
    const auto line = [&](const auto&... parts) {
        std::ostringstream text;
        text << "TRACK " << track;
        (text << ... << parts);
        return diagnostic(text.str());
    };
    m_scheduled.emplace(at + 4, line(" ALERT ", current));
    std::int64_t t = at + 13;
    int pause = 40;
    while (t < at + 60000) {
        m_scheduled.emplace(t, line(" CURRENT (100msec ignore)", current));
        t += 100;
        m_scheduled.emplace(t, line(" POWER OVERLOAD", current, " (max 1497mA) detected after ", duration(100),
                                    ". Pause ", duration(pause)));
        t += pause;
        m_scheduled.emplace(t, line(" POWER RESTORE (after ", duration(pause), ")"));
        t += 4;
        pause = std::min(2 * pause, 10000);
    }
}

void Simulator::restart(std::int64_t startsAt)
{
    m_scheduled.clear();
    m_input.clear();
    m_mainPower = m_programmingPower = false;
    m_busyUntil = 0;
    m_retries = 0;
    const std::string version = m_options.version.text();
    // v5.6.0's banner on the emulated Mega, in its order, each line a few milliseconds after the last.
    std::vector<std::pair<int, std::string>> lines = {
        {5, diagnostic("License GPLv3 fsf.org (c) dcc-ex.com")},
        {8, diagnostic("Scanning I2C bus for devices...\n  No I2C Devices found\n")},
        {22, diagnostic("Found PORTB pin 13")},
        {25, diagnostic("Pin 55 Max 1497mA (501)")},
        {27, diagnostic("Found PORTB pin 12")},
        {30, diagnostic("Pin 54 Max 1497mA (501)")},
        {33, diagnostic("HA mode")},
    };
    if (m_options.version >= trackManager) {
        lines.emplace_back(34, "<= A MAIN>\n");
        lines.emplace_back(40, "<= B PROG>\n");
    }
    if (m_options.version >= alerts) {
        lines.emplace_back(46, "<@ 0 0 \"DCC-EX v" + version + "\">\n");
        lines.emplace_back(48, "<@ 0 1 \"Lic GPLv3\">\n");
    }
    lines.emplace_back(55, identity());
    lines.emplace_back(57, power("s"));
    if (m_options.version >= alerts)
        lines.emplace_back(60, "<@ 0 2 \"PWR Off\">\n");
    schedule(startsAt, lines);
}

std::string Simulator::due(std::int64_t now)
{
    m_now = std::max(m_now, now);
    std::string out;
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= now) {
        out += m_scheduled.begin()->second;
        m_scheduled.erase(m_scheduled.begin());
    }
    return out;
}

std::optional<std::int64_t> Simulator::nextDue() const
{
    if (m_scheduled.empty())
        return std::nullopt;
    return m_scheduled.begin()->first;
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
    if (m_options.accessoryOverload && m_mainPower) {
        // MotorDriver.cpp's checkPowerOverload cuts the track, and its power is broadcast
        // (CommandDistributor.cpp's broadcastPower).
        std::string out = overload(mainTrack(), true);
        m_mainPower = false;
        return out + power("s");
    }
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

std::string Simulator::receive(std::string_view bytes, std::int64_t now)
{
    std::string out = due(now);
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
