#pragma once

// Where the station is and what it speaks, as a URL: dcc-ex:/dev/ttyACM0, dcc-ex://192.168.4.1:2560,
// z21://192.168.0.111, xpressnet:/dev/ttyUSB0, xpressnet://192.168.0.200:5550. The port defaults
// to the protocol's own.

#include "station/protocol.h"
#include "station/station.h"

#include <QString>

#include <memory>
#include <optional>

namespace station {

struct Address
{
    Protocol protocol = Protocol::DccEx;
    QString device; // a serial port; empty for a network station
    QString host;
    quint16 port = 0;

    bool serial() const { return !device.isEmpty(); }
    QString url() const;
};

QString scheme(Protocol protocol);
quint16 defaultPort(Protocol protocol);

// The address, or nullopt with the reason in French in *error.
std::optional<Address> parseAddress(const QString& url, QString* error);

// What a person types or pastes as the address of a station of that protocol: a host
// (192.168.4.1, centrale.local), host:port, an IPv6 address alone or in brackets with a port
// ([fd00::1]:2560), or a whole URL, which names its own protocol and may be a serial port's
// (dcc-ex://127.0.0.1:2560, z21://192.168.0.111, xpressnet:/dev/ttyUSB0). Nullopt with the reason in
// French in *error, its examples written as the person would type them.
std::optional<Address> parseTypedAddress(Protocol protocol, const QString& text, QString* error);

// The station at that address, with its protocol over its link; nullptr with the reason in French
// when this program cannot speak to it.
std::unique_ptr<Station> makeStation(const Address& address, Bounds bounds, QString* error);

} // namespace station
