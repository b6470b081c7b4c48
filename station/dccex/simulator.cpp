#include "station/dccex/simulator.h"

#include <charconv>
#include <vector>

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

std::string cvAnswer(char kind, bool older, const std::vector<int>& p, int value)
{
    // <R CV N M> and <W CV VALUE N M> answer in the older form, with the caller's two numbers.
    if (older)
        return "<r" + std::to_string(p[p.size() - 2]) + "|" + std::to_string(p.back()) + "|" + std::to_string(p[0]) +
               " " + std::to_string(value) + ">\n";
    return std::string("<") + kind + " " + std::to_string(p[0]) + " " + std::to_string(value) + ">\n";
}

} // namespace

std::string Simulator::noise() const
{
    return "<* LCD3:Ready *>\n<p1 MAIN>\n<H 12 0>\n<r 99 3>\n<Q 4>\n";
}

std::string Simulator::answer(std::string_view command)
{
    if (command == "s")
        return "<iDCC-EX V-5.4.0 / MEGA / STANDARD_MOTOR_SHIELD G-simulee>\n<p0>\n";
    if (command == "0 PROG") {
        m_programmingPower = false;
        return "<p0 PROG>\n";
    }
    if (command == "1 PROG") {
        m_programmingPower = true;
        return "<p1 PROG>\n";
    }
    if (command.empty() || (command[0] != 'R' && command[0] != 'W'))
        return "<X>\n";
    bool ok = false;
    const std::vector<int> p = numbers(command.substr(1), ok);
    const bool read = command[0] == 'R';
    if (!ok || (read && p.size() != 1 && p.size() != 3) || (!read && p.size() != 2 && p.size() != 4) || p[0] < 1 ||
        p[0] > simulation::Card::lastCv || (!read && (p[1] < 0 || p[1] > 255)))
        return "<X>\n";
    ++m_requests;
    // The station powers its programming track for the operation, and keeps it on until told.
    m_programmingPower = true;
    const simulation::Outcome outcome = read ? m_card.read(p[0]) : m_card.write(p[0], static_cast<std::uint8_t>(p[1]));
    const char kind = read && p.size() == 1 ? 'v' : 'r';
    const bool older = p.size() == (read ? 3u : 4u);
    std::string out = m_chatty ? noise() : std::string();
    switch (outcome.kind) {
    case simulation::Outcome::Kind::Done:
        return out + cvAnswer(kind, older, p, read ? outcome.value : p[1]);
    case simulation::Outcome::Kind::NoAcknowledge:
        return out + cvAnswer(kind, older, p, -1);
    case simulation::Outcome::Kind::ShortCircuit:
        return out + "<* TRACK B POWER OVERLOAD 420mA (max 250mA) detected after 12ms. Pause 40ms *>\n" +
               cvAnswer(kind, older, p, -1);
    case simulation::Outcome::Kind::Busy:
        return out + "<X>\n";
    case simulation::Outcome::Kind::Silence:
        return out;
    }
    return out;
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
