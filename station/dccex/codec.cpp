#include "station/dccex/codec.h"

#include <charconv>
#include <vector>

namespace station::dccex {

std::string status()
{
    return "<s>";
}

std::string readCv(int cv)
{
    return "<R " + std::to_string(cv) + ">";
}

std::string writeCv(int cv, int value)
{
    return "<W " + std::to_string(cv) + " " + std::to_string(value) + ">";
}

std::string programmingTrackOff()
{
    return "<0 PROG>";
}

bool Frame::overload() const
{
    return kind == Kind::Diagnostic && text.find("OVERLOAD") != std::string::npos;
}

namespace {

// A decimal number and nothing else: no sign other than a leading minus, no spaces, no junk.
std::optional<int> number(std::string_view text, int lowest, int highest)
{
    if (text.empty() || text.size() > 5)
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

} // namespace

std::optional<Frame> Parser::classify(std::string_view body) const
{
    if (body.empty())
        return std::nullopt;
    Frame frame;
    frame.text = std::string(body);
    if (body.starts_with("iDCC-EX")) {
        frame.kind = Frame::Kind::Identity;
        return frame;
    }
    if (body == "X") {
        frame.kind = Frame::Kind::Refused;
        return frame;
    }
    frame.kind = Frame::Kind::Other;
    if (body[0] != 'r' && body[0] != 'v')
        return frame;
    // <r CV VALUE>, <v CV VALUE>, or <rN|M|CV VALUE> with the caller's two numbers before the CV.
    const std::vector<std::string_view> parts = words(body.substr(1));
    if (parts.size() != 2 || (body[0] == 'v' && body[1] != ' '))
        return frame;
    std::string_view cvText = parts[0];
    if (body[1] != ' ') {
        const std::size_t first = cvText.find('|');
        const std::size_t second = first == std::string_view::npos ? first : cvText.find('|', first + 1);
        if (second == std::string_view::npos || !number(cvText.substr(0, first), 0, 32767) ||
            !number(cvText.substr(first + 1, second - first - 1), 0, 32767))
            return frame;
        cvText = cvText.substr(second + 1);
    }
    const std::optional<int> cv = number(cvText, 1, 1024);
    const std::optional<int> value = number(parts[1], -1, 255);
    if (!cv || !value)
        return frame;
    frame.kind = Frame::Kind::CvResult;
    frame.cv = *cv;
    frame.value = *value;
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
            // Line ends and stray bytes between frames are nobody's answer.
            if (c == '<') {
                m_frame.clear();
                m_state = State::InFrame;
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
                frame.text = m_frame.substr(1, m_frame.size() - 2);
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

} // namespace station::dccex
