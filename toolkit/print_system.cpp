#include "toolkit/print_system.h"

#include "toolkit/application.h"
#include "toolkit/handler_error.h"

#include <QLibrary>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace toolkit::print_system {

namespace {

using Clock = std::chrono::steady_clock;

// The longest answer taken from the print system: a printer's description (PPD) is a few hundred
// kB at most, the list of a print system's printers far less.
constexpr std::uint64_t answerLimit = 4 * 1024 * 1024;

// libcups, loaded at the first exchange with the print system rather than when the program
// starts, as Qt's own print support loads it: the window starts sooner and in less memory.
class Cups
{
public:
    Cups() : m_library(QStringLiteral("cups"), 2)
    {
        if (!m_library.load())
            throw HandlerError("The print system's library cannot be loaded: " + m_library.errorString().toStdString());
    }

private:
    template <class Function> Function resolve(const char* name)
    {
        auto* function = reinterpret_cast<Function>(m_library.resolve(name));
        if (function == nullptr)
            throw HandlerError(std::string("The print system's library has no ") + name);
        return function;
    }

    QLibrary m_library;

public:
#define KZR_CUPS(name) const decltype(&::name) name = resolve<decltype(&::name)>(#name)
    KZR_CUPS(cupsCancelJob2);
    KZR_CUPS(cupsCopyDest);
    KZR_CUPS(cupsCreateJob);
    KZR_CUPS(cupsDoRequest);
    KZR_CUPS(cupsEncryption);
    KZR_CUPS(cupsFinishDocument);
    KZR_CUPS(cupsFreeDests);
    KZR_CUPS(cupsGetDest);
    KZR_CUPS(cupsGetDests2);
    KZR_CUPS(cupsGetNamedDest);
    KZR_CUPS(cupsLastError);
    KZR_CUPS(cupsLastErrorString);
    KZR_CUPS(cupsPrintFile2);
    KZR_CUPS(cupsServer);
    KZR_CUPS(cupsStartDocument);
    KZR_CUPS(cupsTempFd);
    KZR_CUPS(cupsWriteRequestData);
    KZR_CUPS(httpAssembleURIf);
    KZR_CUPS(httpClearFields);
    KZR_CUPS(httpClose);
    KZR_CUPS(httpConnect2);
    KZR_CUPS(httpError);
    KZR_CUPS(httpFlush);
    KZR_CUPS(httpGet);
    KZR_CUPS(httpGetFd);
    KZR_CUPS(httpGetRemaining);
    KZR_CUPS(httpGetStatus);
    KZR_CUPS(httpRead2);
    KZR_CUPS(httpReconnect2);
    KZR_CUPS(httpSetTimeout);
    KZR_CUPS(httpUpdate);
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

class Connection;

// The connections open now, by libcups' connection, for httpReconnect2 below to find.
struct OpenConnections
{
    std::mutex mutex;
    std::map<const http_t*, Connection*> byHttp;
};

OpenConnections& openConnections()
{
    static OpenConnections* open = new OpenConnections; // never destroyed: libcups may call at exit
    return *open;
}

bool isRedirection(int status)
{
    return status >= HTTP_STATUS_MULTIPLE_CHOICES && status < HTTP_STATUS_BAD_REQUEST;
}

// A connection to the print system whose every wait ends within the bound, and whose exchanges
// all end within the total bound, however the print system answers: slowly, a byte at a time,
// or with an answer that never ends.
class Connection
{
public:
    explicit Connection(Clock::time_point deadline) : m_deadline(deadline)
    {
        int cancel = 0;
        const Clock::time_point start = Clock::now();
        if (start >= m_deadline) {
            m_connectError = ETIMEDOUT;
            return;
        }
        const auto connectBound = std::min<Clock::duration>(bound, m_deadline - start);
        m_http = cups().httpConnect2(
            cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1,
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(connectBound).count()), &cancel);
        if (m_http != nullptr) {
            // libcups reads on through what the system already holds when an exchange is given up:
            // held small, an endless answer's rest takes it moments rather than seconds.
            if (const int socket = cups().httpGetFd(m_http); socket >= 0) {
                const int held = heldBytes;
                ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &held, sizeof held);
            }
            cups().httpSetTimeout(m_http, std::chrono::duration<double>(checkEvery).count(), goOnWaiting, this);
            {
                OpenConnections& open = openConnections();
                const std::lock_guard lock(open.mutex);
                open.byHttp[m_http] = this;
            }
            m_watchdog = std::thread([this] { watch(); });
        }
        // libcups leaves no reliable error code here: a connection refused at once (nothing
        // listens, no socket) and one that was never answered are told apart by the time taken.
        else if (Clock::now() - start >= connectBound)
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
            OpenConnections& open = openConnections();
            const std::lock_guard lock(open.mutex);
            open.byHttp.erase(m_http);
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
    // Whether the print system answered with a redirection, which ends the exchange.
    bool redirected() const { return m_redirected; }

    // Whether libcups may connect again for the exchange: not once it has been given up, for a
    // redirection (libcups would send the same request again, to be redirected again, without
    // end), a timeout or an answer far too long; nor past a few times, for a print system that
    // closes every connection it takes. The exchange then ends with its first cause.
    bool mayReconnect()
    {
        if (isRedirection(cups().httpGetStatus(m_http)))
            redirect();
        else if (++m_reconnections > reconnectionsAllowed) {
            const int error = cups().httpError(m_http);
            cutOff(error != 0 ? error : ECONNRESET);
        }
        return !m_cutOff;
    }

    // Why the last exchange failed, as a system error code: what the connection met (a timeout,
    // a reset, a closed pipe), or a protocol error for an answer that is not the print system's
    // (garbage, a server error); 0 when the print system answered, even to refuse what was asked
    // (a file it does not have, say).
    int transportError() const
    {
        if (m_http == nullptr)
            return m_connectError;
        if (m_cutOff)
            return m_cause;
        if (const int error = cups().httpError(m_http); error != 0)
            return error;
        const http_status_t status = cups().httpGetStatus(m_http);
        return status == HTTP_STATUS_ERROR || status >= HTTP_STATUS_SERVER_ERROR ? EPROTO : 0;
    }

    // Like transportError, but any answer other than a plain yes is a protocol error.
    int exchangeError() const
    {
        if (const int error = transportError(); error != 0)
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
        // Once a wait has been given up, libcups may try again on a new connection: the print
        // system had its chance.
        if (connection->m_cutOff || now >= connection->m_deadline || now - connection->m_silentSince >= bound) {
            connection->cutOff(ETIMEDOUT);
            return 0;
        }
        return 1;
    }

    // Gives up the exchange for `cause`, once: the first cause is the one reported.
    void cutOff(int cause)
    {
        int none = 0;
        m_cause.compare_exchange_strong(none, cause);
        m_cutOff = true;
    }

    void redirect()
    {
        if (!m_cutOff)
            m_redirected = true;
        cutOff(EPROTO);
    }

    // An answer whose announced length is far beyond any printer's. libcups counts an answer of no
    // announced length, read until the print system closes it, as 2^31 - 1 bytes: that one is read,
    // within the bounds.
    static bool announcedTooMuch(off_t remaining)
    {
        return remaining > static_cast<off_t>(answerLimit) && remaining != std::numeric_limits<std::int32_t>::max();
    }

    // An answer that never ends, or a redirection after another, keeps libcups busy without a
    // silence. libcups follows no redirection: it sends the same request again for as long as it is
    // redirected, so the first redirection ends the exchange; an answer that announces far more than
    // any printer's ends it too; and past the total bound, whatever happens. The connection is shut
    // down under libcups, which is not let connect again (httpReconnect2 below).
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            const int socket = cups().httpGetFd(m_http);
            const int status = cups().httpGetStatus(m_http);
            if (Clock::now() >= m_deadline)
                cutOff(ETIMEDOUT);
            else if (isRedirection(status))
                redirect();
            else if (announcedTooMuch(cups().httpGetRemaining(m_http)))
                cutOff(EFBIG);
            if (m_cutOff && socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
            m_ended.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; });
        }
    }

    static constexpr std::chrono::milliseconds checkEvery{250};
    static constexpr int heldBytes = 8 * 1024;
    // A connection that the print system or a proxy closed while idle is opened again once or twice.
    static constexpr int reconnectionsAllowed = 2;
    int m_reconnections = 0;
    http_t* m_http = nullptr;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<bool> m_cutOff = false;
    std::atomic<bool> m_redirected = false;
    std::atomic<int> m_cause = 0;
    int m_connectError = ECONNREFUSED;
    Clock::time_point m_deadline;
    Clock::time_point m_silentSince{};
    Clock::time_point m_lastAsked{};
};

std::string describe(int code)
{
    return std::strerror(code);
}

SystemError systemError(int code)
{
    return {code, describe(code)};
}

// Why an exchange on `connection` failed with `code`, saying so when the print system redirected.
SystemError systemError(const Connection& connection, int code)
{
    if (code == EPROTO && connection.redirected())
        return {code, describe(code) + ": the print server redirects every request"};
    return systemError(code);
}

// What the print system said in a lookup scope, or in one question of Qt's outside any scope.
struct Scope
{
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { clear(); }

    void clear()
    {
        if (dests != nullptr)
            cups().cupsFreeDests(count, dests);
        dests = nullptr;
        count = 0;
        listed = false;
        failure.reset();
        descriptions.clear();
    }

    // When every exchange must have ended, while the program rather than the user waits.
    std::optional<Clock::time_point> limit;
    std::optional<SystemError> failure;
    bool listed = false;
    int count = 0;
    cups_dest_t* dests = nullptr;
    // Each printer's PPD as the print system gave it, or none where it has none.
    std::map<std::string, std::optional<std::string>> descriptions;
};

// The scope open on the window's thread, where Qt asks its questions.
struct OpenScope
{
    int depth = 0;
    Scope scope;
};

OpenScope& openScope()
{
    static OpenScope* open = new OpenScope; // never destroyed: libcups may be gone at exit
    return *open;
}

// The open scope, or else `single`, which holds one question's answers.
Scope& scopeFor(Scope& single)
{
    OpenScope& open = openScope();
    return open.depth > 0 ? open.scope : single;
}

Clock::time_point deadlineIn(const Scope& scope)
{
    const Clock::time_point own = Clock::now() + totalBound;
    return scope.limit ? std::min(own, *scope.limit) : own;
}

// Asks for the printers once in the scope. False, with the failure kept in the scope, when the
// print system did not answer as it should.
bool list(Scope& scope)
{
    if (scope.failure)
        return false;
    if (scope.listed)
        return true;
    const Connection connection(deadlineIn(scope));
    if (connection.http() == nullptr) {
        // No print system on this machine: no printer is installed.
        if (connection.connectError() == ECONNREFUSED) {
            scope.listed = true;
            return true;
        }
        scope.failure = systemError(connection.connectError());
        return false;
    }
    cups_dest_t* dests = nullptr;
    const int count = cups().cupsGetDests2(connection.http(), &dests);
    // libcups lists no printer whatever went wrong: the connection tells.
    if (const int error = connection.exchangeError(); error != 0) {
        cups().cupsFreeDests(count, dests);
        scope.failure = systemError(connection, error);
        return false;
    }
    scope.dests = dests;
    scope.count = count;
    scope.listed = true;
    return true;
}

// A copy of a printer of the list, as libcups gives one: freed with cupsFreeDests.
cups_dest_t* copyOf(cups_dest_t* dest)
{
    cups_dest_t* copy = nullptr;
    if (dest == nullptr || cups().cupsCopyDest(dest, 0, &copy) != 1)
        return nullptr;
    return copy;
}

// The path of a printer's name in the print system's addresses: every character but letters,
// digits and "-._~" escaped.
std::string printerPath(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string path = "/printers/";
    for (const unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            path += static_cast<char>(c);
        else
            path += {'%', hex[c >> 4], hex[c & 15]};
    }
    return path;
}

// Asks the print system for a printer's PPD, within the scope's bound and up to the size limit.
// Nothing when it has none for that printer; keeps the failure in the scope when it did not
// answer as it should.
std::optional<std::string> fetchDescription(Scope& scope, const std::string& name)
{
    const Connection connection(deadlineIn(scope));
    http_t* http = connection.http();
    if (http == nullptr) {
        if (connection.connectError() != ECONNREFUSED)
            scope.failure = systemError(connection.connectError());
        return std::nullopt;
    }
    const std::string resource = printerPath(name) + ".ppd";
    cups().httpClearFields(http);
    http_status_t status = HTTP_STATUS_ERROR;
    if (cups().httpGet(http, resource.c_str()) == 0) {
        do
            status = cups().httpUpdate(http);
        while (status == HTTP_STATUS_CONTINUE);
    }
    // A redirection is taken, as libcups takes it, for no description (a raw queue).
    if (isRedirection(status)) {
        cups().httpFlush(http);
        return std::nullopt;
    }
    std::string description;
    ssize_t read = 0;
    if (status == HTTP_STATUS_OK) {
        char buffer[65536];
        while ((read = cups().httpRead2(http, buffer, sizeof buffer)) > 0) {
            if (description.size() + static_cast<std::size_t>(read) > answerLimit) {
                scope.failure = systemError(EFBIG); // far too long to be a printer's description
                return std::nullopt;
            }
            description.append(buffer, static_cast<std::size_t>(read));
        }
    }
    if (const int error = connection.transportError(); error != 0 || (status == HTTP_STATUS_OK && read < 0)) {
        scope.failure = systemError(error != 0 ? error : EPROTO);
        return std::nullopt;
    }
    if (status != HTTP_STATUS_OK) {
        cups().httpFlush(http);
        return std::nullopt;
    }
    return description;
}

// A printer's PPD in a file of its own, as libcups gives one: the caller removes it. Fetched once
// in the scope.
const char* descriptionFile(Scope& scope, const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto known = scope.descriptions.find(name);
    if (known == scope.descriptions.end()) {
        if (scope.failure)
            return nullptr;
        std::optional<std::string> description = fetchDescription(scope, name);
        if (scope.failure)
            return nullptr;
        known = scope.descriptions.emplace(name, std::move(description)).first;
    }
    if (!known->second)
        return nullptr;
    static thread_local char file[1024];
    const int descriptor = cups().cupsTempFd(file, sizeof file);
    if (descriptor < 0)
        return nullptr;
    const std::string& description = *known->second;
    std::size_t written = 0;
    while (written < description.size()) {
        const ssize_t n = ::write(descriptor, description.data() + written, description.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    if (::close(descriptor) != 0 || written != description.size()) {
        ::unlink(file);
        return nullptr;
    }
    return file;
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
        throw HandlerError(message);
    }

    [[noreturn]] void failLastRequest() const
    {
        if (const int error = m_connection.exchangeError(); error != 0)
            fail(systemError(m_connection, error).description);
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
    Scope single;
    Scope& scope = scopeFor(single);
    if (!list(scope))
        return {DefaultPrinter::Answer::systemError, {}, scope.failure->code, scope.failure->description};
    const cups_dest_t* dest = cups().cupsGetDest(nullptr, nullptr, scope.count, scope.dests);
    if (dest == nullptr)
        return {};
    return {DefaultPrinter::Answer::found, dest->name, 0, {}};
}

Lookups::Lookups()
{
    OpenScope& open = openScope();
    if (open.depth++ == 0) {
        open.scope.clear();
        open.scope.limit = Clock::now() + totalBound;
    }
}

Lookups::~Lookups()
{
    OpenScope& open = openScope();
    if (--open.depth == 0) {
        open.scope.clear();
        open.scope.limit.reset();
    }
}

void Lookups::unlimit()
{
    openScope().scope.limit.reset();
}

std::optional<SystemError> Lookups::failure() const
{
    return openScope().scope.failure;
}

void submitPdf(const std::string& printer, const std::string& pdf, const Options& options)
{
    if (printer.empty())
        throw HandlerError("The sheet was not printed: no printer was chosen");
    try {
        const Connection connection(Clock::now() + totalBound);
        Job job(connection, printer);
        if (connection.http() == nullptr)
            job.fail(describe(connection.connectError()));
        job.submit(pdf, options);
        job.watch();
    } catch (const HandlerError& failure) {
        // Whatever failed on the way, the message names the printer.
        const std::string named = "The sheet was not printed on " + printer + ": ";
        if (failure.message().rfind(named, 0) == 0)
            throw;
        throw HandlerError(named + failure.message());
    }
}

} // namespace toolkit::print_system

// Qt's print support asks libcups about the printers with these functions, on the window's thread
// and on libcups' own connection, which waits a minute or more on each answer. The program defines
// them (and exports them, see print_lookups.list), so Qt's questions come here and are answered
// through the bounded lookups above. libcups itself calls some of them with a connection of its
// own, and those calls go on to libcups unchanged.
using namespace toolkit::print_system;

namespace {

// Set while one of Qt's questions is being answered, so that libcups' own calls made meanwhile go
// to libcups.
thread_local bool answering = false;

template <class Answer, class Function> Answer answer(Answer failed, Function&& function)
{
    if (answering)
        return failed;
    answering = true;
    // Qt asks on the window's thread, whose event loop cannot read the end signals meanwhile.
    const toolkit::EndSignalsEndAtOnce waiting;
    try {
        Answer result = function();
        answering = false;
        return result;
    } catch (...) { // Qt gets what libcups gives when it has nothing to say
        answering = false;
        return failed;
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int cupsGetDests(cups_dest_t** dests)
{
    if (dests == nullptr)
        return 0;
    *dests = nullptr;
    return answer(0, [dests] {
        Scope single;
        Scope& scope = scopeFor(single);
        int count = 0;
        if (list(scope)) {
            for (int i = 0; i < scope.count; ++i)
                count = cups().cupsCopyDest(&scope.dests[i], count, dests);
        }
        return count;
    });
}

__attribute__((visibility("default"))) cups_dest_t* cupsGetNamedDest(http_t* http, const char* name,
                                                                     const char* instance)
{
    if (http != CUPS_HTTP_DEFAULT || answering) {
        try {
            return cups().cupsGetNamedDest(http, name, instance);
        } catch (...) {
            return nullptr;
        }
    }
    return answer<cups_dest_t*>(nullptr, [name, instance] {
        Scope single;
        Scope& scope = scopeFor(single);
        if (!list(scope))
            return static_cast<cups_dest_t*>(nullptr);
        return copyOf(cups().cupsGetDest(name, instance, scope.count, scope.dests));
    });
}

__attribute__((visibility("default"))) const char* cupsGetPPD(const char* name)
{
    return answer<const char*>(nullptr, [name] {
        Scope single;
        return descriptionFile(scopeFor(single), name);
    });
}

// libcups connects again on its own when an exchange fails or is redirected: not on a connection
// whose exchange has been given up, so that a print server redirecting without end gets one
// connection rather than one per redirection.
__attribute__((visibility("default"))) int httpReconnect2(http_t* http, int msec, int* cancel)
{
    try {
        {
            OpenConnections& open = openConnections();
            const std::lock_guard lock(open.mutex);
            if (const auto found = open.byHttp.find(http);
                found != open.byHttp.end() && !found->second->mayReconnect()) {
                errno = ECONNABORTED;
                return -1;
            }
        }
        return cups().httpReconnect2(http, msec, cancel);
    } catch (...) { // the library could not be loaded: nothing to reconnect with
        return -1;
    }
}

__attribute__((visibility("default"))) int cupsPrintFile(const char* name, const char* filename, const char* title,
                                                         int num_options, cups_option_t* options)
{
    return answer(0, [=] {
        const Connection connection(Clock::now() + totalBound);
        if (connection.http() == nullptr)
            return 0;
        return cups().cupsPrintFile2(connection.http(), name, filename, title, num_options, options);
    });
}

} // extern "C"
