#pragma once

// The protocols a command station speaks, each with the scheme that names it in a station's URL and its
// usual network port. Plain data: the layout's file names its station without the station code.

#include <optional>
#include <string_view>

namespace station {

enum class Protocol { DccEx, Z21, XpressNet };

struct ProtocolKind
{
    Protocol protocol;
    const char* scheme;
    const char* nom; // as people name the station's kind: « DCC-EX », « Z21 »
    unsigned short port;
    bool serial; // reachable on a serial port
};

inline constexpr ProtocolKind protocolKinds[] = {
    {Protocol::DccEx, "dcc-ex", "DCC-EX", 2560, true},
    {Protocol::Z21, "z21", "Z21", 21105, false},
    {Protocol::XpressNet, "xpressnet", "XpressNet", 5550, true},
};

inline const ProtocolKind& kindOf(Protocol protocol)
{
    for (const ProtocolKind& kind : protocolKinds) {
        if (kind.protocol == protocol)
            return kind;
    }
    return protocolKinds[0];
}

// The protocol a station's URL names by its scheme (« z21://192.168.0.111 »), or nullopt.
inline std::optional<Protocol> protocolOfUrl(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    for (const ProtocolKind& kind : protocolKinds) {
        if (url.substr(0, colon) == kind.scheme)
            return kind.protocol;
    }
    return std::nullopt;
}

} // namespace station
