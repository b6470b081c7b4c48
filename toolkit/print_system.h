#pragma once

// The exchanges with the print system (CUPS), each bounded in time so that a print system that
// does not answer can never freeze the window for long.

#include <chrono>
#include <optional>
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

// The default printer, from the printers the print system lists.
DefaultPrinter defaultPrinter();

// Why the print system could not be asked: "Connection timed out" (110) and the like.
struct SystemError
{
    int code = 0;
    std::string description;
};

// Qt asks the print system about its printers many times over while it makes a printer object and
// its print dialog, and would wait a minute or more on each question. The program answers Qt's
// questions itself, each on a connection as bounded as its own exchanges. While a Lookups scope is
// open, the printers are asked for once and each printer's description (its PPD) once, and every
// later question is answered from those answers; once the print system has failed to answer, it is
// not asked again in the scope. Outside a scope, each question of Qt's is asked on its own.
class Lookups
{
public:
    // Every exchange of the scope ends within the total bound from now, until unlimit().
    Lookups();
    ~Lookups();
    Lookups(const Lookups&) = delete;
    Lookups& operator=(const Lookups&) = delete;

    // From now on, each exchange has its own total bound: the user, not the program, asks.
    void unlimit();
    // The first failure of the scope's exchanges.
    std::optional<SystemError> failure() const;
};

// The message of a failed exchange: "System error. Code: 110. Connection timed out".
std::string systemErrorMessage(int code, const std::string& description);

using Options = std::vector<std::pair<std::string, std::string>>;

// Hands a one-document PDF job to a printer with its options and waits, within the bound, for the
// print system to take it: accepted, or held in a paused queue. Raises HandlerError, naming the
// cause, when the printer does not exist, refuses jobs, fails to spool or print it, or does not
// answer in time.
void submitPdf(const std::string& printer, const std::string& pdf, const Options& options);

} // namespace toolkit::print_system
