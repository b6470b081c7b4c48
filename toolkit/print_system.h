#pragma once

// The exchanges with the print system (CUPS), each bounded in time so that a print system that
// does not answer can never freeze the window for long.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace toolkit::print_system {

// How long one exchange with the print system may wait for an answer.
inline constexpr std::chrono::milliseconds bound{2500};
// How long all the exchanges of one lookup or one hand-over may take together.
inline constexpr std::chrono::milliseconds totalBound{4500};

// What the print system said of its default printer.
struct DefaultPrinter
{
    enum class Answer {
        found,       // name holds the default printer
        none,        // no printer, no default, or a default that is not installed
        systemError, // the print system did not answer as it should: code and description say why
    };
    Answer answer = Answer::none;
    std::string name;
    int code = 0;
    std::string description;
};

DefaultPrinter defaultPrinter();

// The message of a failed exchange: "System error. Code: 110. Connection timed out".
std::string systemErrorMessage(int code, const std::string& description);

using Options = std::vector<std::pair<std::string, std::string>>;

// Hands a one-document PDF job to a printer with its options and waits, within the bound, for the
// print system to take it: accepted, or held in a paused queue. Raises Failure, naming the
// cause, when the printer does not exist, refuses jobs, fails to spool or print it, or does not
// answer in time.
void submitPdf(const std::string& printer, const std::string& pdf, const Options& options);

} // namespace toolkit::print_system
