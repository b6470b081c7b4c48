#pragma once

#include <stdexcept>
#include <string>

namespace toolkit {

// An error raised inside a handler. It ends the handler and everything that called it,
// up to the window's dispatch point, which shows its message to the user.
class HandlerError : public std::runtime_error
{
public:
    explicit HandlerError(const std::string& message) : std::runtime_error(message), m_message(message) {}
    // The whole message, null characters included (what() ends at the first one).
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

// A text that is not a decimal integer within the signed 32-bit range.
class ConversionError : public HandlerError
{
public:
    using HandlerError::HandlerError;
};

} // namespace toolkit
