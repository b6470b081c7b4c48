#include "toolkit/print_system.h"

#include "toolkit/failure.h"

#include <QLibrary>

#include <cups/cups.h>

#include <algorithm>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>

namespace toolkit::print_system {

namespace {

using Clock = std::chrono::steady_clock;

// libcups, loaded at the first exchange with the print system rather than when the program
// starts, as Qt's own print support loads it: the window starts sooner and in less memory.
class Cups
{
public:
    Cups() : m_library(QStringLiteral("cups"), 2)
    {
        if (!m_library.load())
            throw Failure("The print system's library cannot be loaded: " + m_library.errorString().toStdString());
    }

private:
    template <class Function> Function resolve(const char* name)
    {
        auto* function = reinterpret_cast<Function>(m_library.resolve(name));
        if (function == nullptr)
            throw Failure(std::string("The print system's library has no ") + name);
        return function;
    }

    QLibrary m_library;

public:
#define KZR_CUPS(name) const decltype(&::name) name = resolve<decltype(&::name)>(#name)
    KZR_CUPS(cupsCancelJob2);
    KZR_CUPS(cupsCreateJob);
    KZR_CUPS(cupsDoRequest);
    KZR_CUPS(cupsEncryption);
    KZR_CUPS(cupsFinishDocument);
    KZR_CUPS(cupsFreeDests);
    KZR_CUPS(cupsGetNamedDest);
    KZR_CUPS(cupsLastError);
    KZR_CUPS(cupsLastErrorString);
    KZR_CUPS(cupsServer);
    KZR_CUPS(cupsStartDocument);
    KZR_CUPS(cupsWriteRequestData);
    KZR_CUPS(httpAssembleURIf);
    KZR_CUPS(httpClose);
    KZR_CUPS(httpConnect2);
    KZR_CUPS(httpError);
    KZR_CUPS(httpGetFd);
    KZR_CUPS(httpGetStatus);
    KZR_CUPS(httpSetTimeout);
    KZR_CUPS(ippAddInteger);
    KZR_CUPS(ippAddString);
    KZR_CUPS(ippAddStrings);
    KZR_CUPS(ippDelete);
    KZR_CUPS(ippFindAttribute);
    KZR_CUPS(ippGetInteger);
    KZR_CUPS(ippGetString);
    KZR_CUPS(ippNewRequest);
    KZR_CUPS(ippPort);
#undef KZR_CUPS
};

const Cups& cups()
{
    static const Cups library;
    return library;
}

// A connection to the print system whose every wait ends within the bound, and whose exchanges
// all end within the total bound, however the print system answers: slowly, a byte at a time,
// or with an answer that never ends.
class Connection
{
public:
    Connection() : m_deadline(Clock::now() + totalBound)
    {
        int cancel = 0;
        const Clock::time_point start = Clock::now();
        m_http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(),
                                     1, static_cast<int>(bound.count()), &cancel);
        if (m_http != nullptr) {
            cups().httpSetTimeout(m_http, std::chrono::duration<double>(checkEvery).count(), goOnWaiting, this);
            m_watchdog = std::thread([this] { watch(); });
        }
        // libcups leaves no reliable error code here: a connection refused at once (nothing
        // listens, no socket) and one that was never answered are told apart by the time taken.
        else if (Clock::now() - start >= bound)
            m_connectError = ETIMEDOUT;
    }
    ~Connection()
    {
        if (m_watchdog.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_ended.notify_all();
            m_watchdog.join();
        }
        if (m_http != nullptr)
            cups().httpClose(m_http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* http() const { return m_http; }
    // Why the connection failed: refused (no print system listens) or timed out.
    int connectError() const { return m_connectError; }
    Clock::time_point deadline() const { return m_deadline; }

    // Why the last exchange failed, as a system error code: what the connection met (a timeout,
    // a reset, a closed pipe), or a protocol error for an answer that is not the print system's
    // (garbage, an HTTP error); 0 when the print system answered.
    int exchangeError() const
    {
        if (m_http == nullptr)
            return m_connectError;
        if (m_cutOff)
            return ETIMEDOUT;
        if (const int error = cups().httpError(m_http); error != 0)
            return error;
        return cups().httpGetStatus(m_http) == HTTP_STATUS_OK ? 0 : EPROTO;
    }

private:
    // libcups asks after each silence of checkEvery whether to wait on: as long as the total
    // bound allows, and the silence is not longer than the bound of one wait.
    static int goOnWaiting(http_t*, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        const Clock::time_point now = Clock::now();
        if (now - connection->m_lastAsked > 2 * checkEvery)
            connection->m_silentSince = now - checkEvery; // a new wait
        connection->m_lastAsked = now;
        return now < connection->m_deadline && now - connection->m_silentSince < bound ? 1 : 0;
    }

    // An answer that never ends, or a redirection after another, keeps libcups busy without a
    // silence: past the total bound, the connection is shut down under it, again on each new
    // connection libcups opens, until the exchange has given up.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (m_ended.wait_until(lock, m_deadline, [this] { return m_done; }))
            return;
        while (!m_done) {
            m_cutOff = true;
            if (const int socket = cups().httpGetFd(m_http); socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
            m_ended.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; });
        }
    }

    static constexpr std::chrono::milliseconds checkEvery{250};
    http_t* m_http = nullptr;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<bool> m_cutOff = false;
    int m_connectError = ECONNREFUSED;
    Clock::time_point m_deadline;
    Clock::time_point m_silentSince{};
    Clock::time_point m_lastAsked{};
};

std::string describe(int code)
{
    return std::strerror(code);
}

struct Ipp
{
    ipp_t* ipp = nullptr;
    explicit Ipp(ipp_t* response) : ipp(response) {}
    ~Ipp() { cups().ippDelete(ipp); }
    Ipp(const Ipp&) = delete;
    Ipp& operator=(const Ipp&) = delete;

    int integer(const char* name) const
    {
        ipp_attribute_t* attribute = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
        return attribute != nullptr ? cups().ippGetInteger(attribute, 0) : 0;
    }
    std::string text(const char* name) const
    {
        ipp_attribute_t* attribute = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
        const char* value = attribute != nullptr ? cups().ippGetString(attribute, 0, nullptr) : nullptr;
        return value != nullptr ? value : "";
    }
};

std::string printerUri(const std::string& printer)
{
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups().ippPort(),
                            "/printers/%s", printer.c_str());
    return uri;
}

class Job
{
public:
    Job(const Connection& connection, std::string printer) : m_connection(connection), m_printer(std::move(printer)) {}

    [[noreturn]] void fail(const std::string& cause) const
    {
        if (m_id > 0)
            cups().cupsCancelJob2(m_connection.http(), m_printer.c_str(), m_id, 0);
        std::string message = "The sheet was not printed on " + m_printer + ": " + cause;
        throw Failure(message);
    }

    [[noreturn]] void failLastRequest() const
    {
        if (const int error = m_connection.exchangeError(); error != 0)
            fail(describe(error));
        fail(cups().cupsLastErrorString());
    }

    Ipp printerState() const { return ask(IPP_OP_GET_PRINTER_ATTRIBUTES, {"printer-state", "printer-state-message"}); }

    Ipp jobState() const { return ask(IPP_OP_GET_JOB_ATTRIBUTES, {"job-state", "job-printer-state-message"}); }

    void submit(const std::string& pdf, const Options& options)
    {
        m_pausedBefore = printerState().integer("printer-state") == IPP_PSTATE_STOPPED;

        std::vector<cups_option_t> cupsOptions;
        for (const auto& [name, value] : options)
            cupsOptions.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
        // The document has no name for the print system.
        m_id = cups().cupsCreateJob(m_connection.http(), m_printer.c_str(), "", static_cast<int>(cupsOptions.size()),
                                    cupsOptions.data());
        if (m_id <= 0) {
            m_id = 0;
            failLastRequest();
        }
        if (cups().cupsStartDocument(m_connection.http(), m_printer.c_str(), m_id, "", CUPS_FORMAT_PDF, 1) !=
                HTTP_STATUS_CONTINUE ||
            cups().cupsWriteRequestData(m_connection.http(), pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE)
            failLastRequest();
        if (cups().cupsFinishDocument(m_connection.http(), m_printer.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            failLastRequest();
    }

    // The print system has the job. Watches it for a moment, within the bound, so that a printer
    // whose device fails at once (it cannot be opened or written) is reported: done, held in a
    // queue that was already paused, or at work for a while counts as taken.
    void watch() const
    {
        using namespace std::chrono_literals;
        const Clock::time_point deadline = std::min(Clock::now() + bound, m_connection.deadline());
        std::optional<Clock::time_point> processingSince;
        while (Clock::now() < deadline) {
            const Ipp job = jobState();
            const int state = job.integer("job-state");
            if (state == IPP_JSTATE_COMPLETED)
                return;
            if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_STOPPED)
                fail(cause(job, printerState()));
            const Ipp printer = printerState();
            if (printer.integer("printer-state") == IPP_PSTATE_STOPPED) {
                if (m_pausedBefore)
                    return; // waits in a paused queue until the queue is resumed
                fail(cause(job, printer));
            }
            if (state == IPP_JSTATE_PROCESSING) {
                if (!processingSince)
                    processingSince = Clock::now();
                else if (Clock::now() - *processingSince > 600ms)
                    return;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

private:
    // Asks for some attributes of the printer, or of the job once there is one.
    Ipp ask(ipp_op_t operation, std::initializer_list<const char*> wanted) const
    {
        ipp_t* request = cups().ippNewRequest(operation);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                            printerUri(m_printer).c_str());
        if (operation == IPP_OP_GET_JOB_ATTRIBUTES)
            cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", m_id);
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             static_cast<int>(wanted.size()), nullptr, wanted.begin());
        Ipp response(cups().cupsDoRequest(m_connection.http(), request, "/"));
        if (response.ipp == nullptr || cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
            failLastRequest();
        return Ipp(std::exchange(response.ipp, nullptr));
    }

    // What the print system says of a job it did not print, or else what became of the job.
    static std::string cause(const Ipp& job, const Ipp& printer)
    {
        for (const std::string& text : {job.text("job-printer-state-message"), printer.text("printer-state-message")}) {
            if (!text.empty())
                return text;
        }
        switch (job.integer("job-state")) {
        case IPP_JSTATE_CANCELED:
            return "the job was canceled";
        case IPP_JSTATE_ABORTED:
            return "the print system aborted the job";
        case IPP_JSTATE_STOPPED:
            return "the print system stopped the job";
        default:
            return "the printer stopped";
        }
    }

    const Connection& m_connection;
    std::string m_printer;
    int m_id = 0;
    bool m_pausedBefore = false;
};

} // namespace

std::string systemErrorMessage(int code, const std::string& description)
{
    return "System error. Code: " + std::to_string(code) + ". " + description;
}

DefaultPrinter defaultPrinter()
{
    const Connection connection;
    if (connection.http() == nullptr) {
        const int error = connection.connectError();
        // No print system on this machine: no printer is installed.
        if (error == ECONNREFUSED)
            return {};
        return {DefaultPrinter::Answer::systemError, {}, error, describe(error)};
    }
    cups_dest_t* dest = cups().cupsGetNamedDest(connection.http(), nullptr, nullptr);
    if (dest != nullptr) {
        DefaultPrinter found{DefaultPrinter::Answer::found, dest->name, 0, {}};
        cups().cupsFreeDests(1, dest);
        return found;
    }
    // libcups says "no default destination" whatever went wrong: the connection tells.
    const int error = connection.exchangeError();
    if (error == 0)
        return {};
    return {DefaultPrinter::Answer::systemError, {}, error, describe(error)};
}

void submitPdf(const std::string& printer, const std::string& pdf, const Options& options)
{
    if (printer.empty())
        throw Failure("The sheet was not printed: no printer was chosen");
    try {
        const Connection connection;
        Job job(connection, printer);
        if (connection.http() == nullptr)
            job.fail(describe(connection.connectError()));
        job.submit(pdf, options);
        job.watch();
    } catch (const Failure& failure) {
        // Whatever failed on the way, the message names the printer.
        const std::string named = "The sheet was not printed on " + printer + ": ";
        if (failure.message().rfind(named, 0) == 0)
            throw;
        throw Failure(named + failure.message());
    }
}

} // namespace toolkit::print_system
