#include "station/dccex/codec.h"

#include <charconv>
#include <tuple>
#include <vector>

namespace station::dccex {

std::string status()
{
    return "<s>";
}

std::string trackModes()
{
    return "<=>";
}

std::string readCv(int cv, Callback callback)
{
    return "<R " + std::to_string(cv) + " " + std::to_string(callback.number) + " " + std::to_string(callback.sub) +
           ">";
}

std::string writeCv(int cv, int value, Callback callback)
{
    return "<W " + std::to_string(cv) + " " + std::to_string(value) + " " + std::to_string(callback.number) + " " +
           std::to_string(callback.sub) + ">";
}

namespace {

// A decimal number and nothing else: no sign other than a leading minus, no spaces, no junk.
std::optional<int> number(std::string_view text, int lowest, int highest)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', at), text.size());
        result.push_back(text.substr(at, end - at));
        at = end;
    }
    return result;
}

bool printable(char c)
{
    return c >= 0x20 && c < 0x7f;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool trackLetter(std::string_view word)
{
    return word.size() == 1 && word[0] >= 'A' && word[0] <= 'H';
}

// The words from the first on, joined by single spaces.
std::string from(const std::vector<std::string_view>& parts, std::size_t first)
{
    std::string text;
    for (std::size_t at = first; at < parts.size(); ++at)
        text += (at == first ? "" : " ") + std::string(parts[at]);
    return text;
}

} // namespace

std::optional<Version> Version::parse(std::string_view text)
{
    Version version{0, 0, 0};
    int* const parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t at = 0;
    for (int* part : parts) {
        if (at == text.size() || text[at] < '0' || text[at] > '9')
            return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), *part);
        if (error != std::errc() || *part > 999)
            return std::nullopt;
        at = static_cast<std::size_t>(end - text.data());
        if (at == text.size())
            return version;
        if (text[at] != '.')
            return std::nullopt;
        ++at;
    }
    return std::nullopt;
}

bool Version::operator<(const Version& other) const
{
    return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
}

std::string Version::text() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The overload diagnostics of each version: DCCWaveform.cpp before 4.2 ("PROG TRACK POWER OVERLOAD
// current=...", "MAIN FAULT PIN ACTIVE - OVERLOAD"), MotorDriver.cpp from 4.2 ("TRACK B POWER
// OVERLOAD 420mA ...", 5.x's "TRACK B FAULT PIN detected after ...").
std::string Frame::overloaded() const
{
    if (kind != Kind::Diagnostic)
        return {};
    const std::vector<std::string_view> parts = words(text);
    if (parts.size() < 3)
        return {};
    if (parts[0] == "PROG" || parts[0] == "MAIN") {
        const std::string rest = from(parts, 1);
        if (rest.starts_with("TRACK POWER OVERLOAD") || rest.starts_with("FAULT PIN ACTIVE - OVERLOAD"))
            return std::string(parts[0]);
        return {};
    }
    if (parts[0] == "TRACK" && trackLetter(parts[1])) {
        const std::string rest = from(parts, 2);
        if (rest.starts_with("POWER OVERLOAD") || rest.starts_with("FAULT PIN detected"))
            return std::string(parts[1]);
    }
    return {};
}

// « current=3100 » before 4.2, « 2997mA » from 4.2: the first number the diagnostic gives in mA.
std::string Frame::overloadCurrent() const
{
    if (overloaded().empty())
        return {};
    for (const std::string_view word : words(text)) {
        std::string_view digits = word;
        if (digits.starts_with("current="))
            digits.remove_prefix(8);
        else if (digits.ends_with("mA"))
            digits.remove_suffix(2);
        else
            continue;
        if (!digits.empty() && digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string_view::npos)
            return std::string(digits) + " mA";
    }
    return {};
}

std::optional<Frame> Parser::classify(std::string_view body) const
{
    if (body.empty())
        return std::nullopt;
    Frame frame;
    frame.text = std::string(body);
    if (body.starts_with("iDCC-EX")) {
        frame.kind = Frame::Kind::Identity;
        const std::size_t at = body.find("V-");
        if (at != std::string_view::npos) {
            const std::string_view rest = body.substr(at + 2);
            frame.version = Version::parse(rest.substr(0, rest.find_first_not_of("0123456789.")));
        }
        return frame;
    }
    if (body == "X") {
        frame.kind = Frame::Kind::Refused;
        return frame;
    }
    frame.kind = Frame::Kind::Other;
    if (body[0] == '=') {
        // <= B PROG>, <= A MAIN>, <= C DC 3>
        const std::vector<std::string_view> parts = words(body.substr(1));
        if (body.size() > 1 && body[1] == ' ' && parts.size() >= 2 && trackLetter(parts[0])) {
            frame.kind = Frame::Kind::TrackMode;
            frame.track = parts[0][0];
            frame.text = std::string(parts[1]);
        }
        return frame;
    }
    if (body[0] != 'r' && body[0] != 'v')
        return frame;
    // <r CV VALUE>, <v CV VALUE>, or <rN|M|CV VALUE> with the caller's two numbers before the CV.
    const std::vector<std::string_view> parts = words(body.substr(1));
    if (parts.size() != 2 || (body[0] == 'v' && body[1] != ' '))
        return frame;
    std::string_view cvText = parts[0];
    std::optional<Callback> callback;
    if (body[1] != ' ') {
        const std::size_t first = cvText.find('|');
        const std::size_t second = first == std::string_view::npos ? first : cvText.find('|', first + 1);
        if (second == std::string_view::npos)
            return frame;
        const std::optional<int> number1 = number(cvText.substr(0, first), 0, Callback::highest);
        const std::optional<int> sub = number(cvText.substr(first + 1, second - first - 1), 0, Callback::highest);
        if (!number1 || !sub)
            return frame;
        callback = Callback{*number1, *sub};
        cvText = cvText.substr(second + 1);
    }
    const std::optional<int> cv = number(cvText, 1, 1024);
    // The station's result is an int16_t: a byte, or a negative failure value.
    const std::optional<int> value = number(parts[1], -32768, 255);
    if (!cv || !value)
        return frame;
    frame.kind = Frame::Kind::CvResult;
    frame.callback = callback;
    frame.cv = *cv;
    frame.value = *value;
    return frame;
}

// "*** PROG TRACK POWER OVERLOAD current=420 max=250  offtime=40 ***" (DCCWaveform.cpp, 3.0).
std::optional<Frame> Parser::bareDiagnostic(std::string_view line)
{
    line = trimmed(line);
    if (line.size() < 8 || !line.starts_with("*** ") || !line.ends_with(" ***"))
        return std::nullopt;
    Frame frame;
    frame.kind = Frame::Kind::Diagnostic;
    frame.text = std::string(trimmed(line.substr(4, line.size() - 8)));
    return frame;
}

void Parser::feed(std::string_view bytes)
{
    m_pending.append(bytes);
}

std::optional<Frame> Parser::next()
{
    std::size_t used = 0;
    std::optional<Frame> found;
    while (!found && used < m_pending.size()) {
        const char c = m_pending[used++];
        switch (m_state) {
        case State::Between:
            // Line ends and stray bytes between frames are nobody's answer, except 3.0's diagnostics,
            // which were bare lines.
            if (c == '<') {
                m_frame.clear();
                m_line.clear();
                m_lineBroken = false;
                m_state = State::InFrame;
            } else if (c == '\n' || c == '\r') {
                if (!m_lineBroken)
                    found = bareDiagnostic(m_line);
                m_line.clear();
                m_lineBroken = false;
            } else if (!printable(c) || m_line.size() >= maxFrame) {
                m_lineBroken = true;
            } else {
                m_line.push_back(c);
            }
            break;
        case State::InFrame:
            if (c == '*' && m_frame.empty()) {
                m_frame.push_back(c);
                m_state = State::InDiagnostic;
            } else if (c == '>') {
                found = classify(m_frame);
                m_state = State::Between;
            } else if (c == '<') {
                m_frame.clear(); // an unfinished frame: the station restarted, or a byte was lost
            } else if (!printable(c) || m_frame.size() >= maxFrame) {
                m_state = c == '\n' ? State::Between : State::Dropping;
            } else {
                m_frame.push_back(c);
            }
            break;
        case State::InDiagnostic:
            // A diagnostic's text may hold '<' and '>' of its own; it ends at "*>" or at its line's end.
            if (c == '>' && m_frame.size() > 1 && m_frame.back() == '*') {
                Frame frame;
                frame.kind = Frame::Kind::Diagnostic;
                frame.text = std::string(trimmed(std::string_view(m_frame).substr(1, m_frame.size() - 2)));
                found = frame;
                m_state = State::Between;
            } else if (c == '\n' || m_frame.size() >= maxFrame) {
                m_state = c == '\n' ? State::Between : State::Dropping;
            } else {
                m_frame.push_back(c);
            }
            break;
        case State::Dropping:
            if (c == '>' || c == '\n') {
                m_state = State::Between;
            } else if (c == '<') {
                m_frame.clear();
                m_state = State::InFrame;
            }
            break;
        }
    }
    m_pending.erase(0, used);
    return found;
}

} // namespace station::dccex

#include "station/accessory.h"

namespace station::dccex {

std::string accessory(int address, bool droite)
{
    const AccessoryOutput output = accessoryOutput(address);
    return "<a " + std::to_string(output.decoder) + " " + std::to_string(output.output) + (droite ? " 1>" : " 0>");
}

std::optional<bool> mainTrackPower(const Frame& frame, char mainTrack)
{
    const std::string_view text = frame.text;
    if (frame.kind != Frame::Kind::Other || text.size() < 2 || text[0] != 'p' || (text[1] != '0' && text[1] != '1'))
        return std::nullopt;
    const bool on = text[1] == '1';
    if (text.size() == 2)
        return on;
    const std::string_view track = text.substr(2);
    if (track == " MAIN" || (on && track == " JOIN") || (track.size() == 2 && track[0] == ' ' && track[1] == mainTrack))
        return on;
    return std::nullopt;
}

} // namespace station::dccex
