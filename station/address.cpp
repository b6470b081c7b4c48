#include "station/address.h"

#include "configuration/fichier.h"
#include "station/dccex/kernel.h"
#include "station/io/network.h"
#include "station/io/serial.h"
#include "station/xpressnet/kernel.h"
#include "station/xpressnet/messages.h"
#include "station/z21/kernel.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace station {

namespace {

using Kind = ProtocolKind;
constexpr const auto& kinds = protocolKinds;

// The kind a mistyped scheme most likely meant: the same letters and digits (« dccex », « DCC_EX »),
// or one or two letters off (« xpresnet »); none when nothing is that near.
const Kind* nearestKind(const QString& typed)
{
    const auto letters = [](const QString& text) {
        QString kept;
        for (const QChar c : text) {
            if (c.isLetterOrNumber())
                kept += c.toLower();
        }
        return kept;
    };
    const auto distance = [](const QString& a, const QString& b) {
        std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
        for (qsizetype j = 0; j <= b.size(); ++j)
            row[static_cast<std::size_t>(j)] = j;
        for (qsizetype i = 1; i <= a.size(); ++i) {
            qsizetype diagonal = row[0];
            row[0] = i;
            for (qsizetype j = 1; j <= b.size(); ++j) {
                const qsizetype above = row[static_cast<std::size_t>(j)];
                row[static_cast<std::size_t>(j)] = std::min(
                    {above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return row.back();
    };
    const QString wanted = letters(typed);
    const Kind* nearest = nullptr;
    qsizetype best = 3;
    for (const Kind& kind : kinds) {
        const qsizetype d = distance(wanted, letters(QString::fromLatin1(kind.scheme)));
        if (d < best) {
            best = d;
            nearest = &kind;
        }
    }
    return nearest;
}

} // namespace

QString scheme(Protocol protocol)
{
    return QString::fromLatin1(kindOf(protocol).scheme);
}

quint16 defaultPort(Protocol protocol)
{
    return kindOf(protocol).port;
}

namespace {

QString shownText(const QString& text)
{
    return QString::fromStdString(configuration::nomAffiche(text.toStdString()));
}

} // namespace

QString Address::url() const
{
    if (serial())
        return scheme(protocol) + ':' + device;
    const QString shownHost = host.contains(':') ? '[' + host + ']' : host;
    return scheme(protocol) + QStringLiteral("://") + shownHost + ':' + QString::number(port);
}

std::optional<Address> parseAddress(const QString& text, QString* error)
{
    const auto refuse = [error](const QString& why) -> std::optional<Address> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString examples = QStringLiteral("dcc-ex:/dev/ttyACM0, dcc-ex://192.168.4.1:2560, z21://192.168.0.111, "
                                            "xpressnet:/dev/ttyUSB0, xpressnet://192.168.0.200:5550");
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // What was typed goes into the messages with its control characters escaped.
    const QString shown = shownText(text);
    if (!url.isValid() || url.scheme().isEmpty())
        return refuse(QStringLiteral("adresse de centrale illisible : « %1 » (exemples : %2)").arg(shown, examples));
    const Kind* kind = nullptr;
    // Whatever its case: « DCC-EX:/dev/ttyACM0 » as a station's manual may write it.
    for (const Kind& candidate : kinds) {
        if (url.scheme().compare(QLatin1String(candidate.scheme), Qt::CaseInsensitive) == 0)
            kind = &candidate;
    }
    if (!kind) {
        if (const Kind* nearest = nearestKind(url.scheme()))
            return refuse(
                QStringLiteral("protocole inconnu « %1 » : voulez-vous dire « %2 » ? (dcc-ex, z21 ou xpressnet)")
                    .arg(shownText(url.scheme()), QLatin1String(nearest->scheme)));
        return refuse(
            QStringLiteral("protocole inconnu « %1 » (dcc-ex, z21 ou xpressnet)").arg(shownText(url.scheme())));
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("adresse de centrale illisible : « %1 » (exemples : %2)").arg(shown, examples));
    Address address;
    address.protocol = kind->protocol;
    if (url.host().isEmpty()) {
        if (!kind->serial)
            return refuse(QStringLiteral("une centrale %1 se joint par le réseau : %1://adresse").arg(kind->scheme));
        if (!url.path().startsWith('/') || url.path().size() < 2 || url.port() != -1)
            return refuse(QStringLiteral("port série illisible dans « %1 » (exemple : %2:/dev/ttyACM0)")
                              .arg(shown, QString::fromLatin1(kind->scheme)));
        address.device = url.path();
        return address;
    }
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return refuse(QStringLiteral("adresse de centrale illisible : « %1 » (exemples : %2)").arg(shown, examples));
    address.host = url.host();
    address.port = url.port() == -1 ? kind->port : static_cast<quint16>(url.port());
    if (address.port == 0)
        return refuse(QStringLiteral("port réseau 0 impossible dans « %1 »").arg(shown));
    return address;
}

std::optional<Address> parseTypedAddress(Protocol protocol, const QString& text, QString* error)
{
    const QString typed = text.trimmed();
    const QString shown = shownText(typed);
    const Kind& kind = kindOf(protocol);
    const auto refuse = [&](const QString& why) -> std::optional<Address> {
        if (error)
            *error = QStringLiteral("%1 (exemples : 192.168.4.1, 192.168.4.1:%2, [fd00::1]:%2 ou %3://192.168.4.1:%2)")
                         .arg(why)
                         .arg(kind.port)
                         .arg(QLatin1String(kind.scheme));
        return std::nullopt;
    };
    if (typed.isEmpty())
        return refuse(QStringLiteral("tapez l’adresse de la centrale"));
    // A whole URL, as the README and the simulated station print it, names its own protocol.
    bool url = typed.contains(QLatin1String("://"));
    for (const Kind& candidate : kinds)
        url = url || typed.startsWith(QLatin1String(candidate.scheme) + ':', Qt::CaseInsensitive);
    if (url)
        return parseAddress(typed, error);

    // [IPv6]:port, IPv6 alone (several colons), host:port, or host alone.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]*)\\](?::(.*))?$"));
    QString host = typed;
    QString port;
    bool ipv6 = false;
    if (const QRegularExpressionMatch match = bracketed.match(typed); match.hasMatch()) {
        host = match.captured(1);
        port = match.captured(2);
        ipv6 = true;
        if (match.capturedLength(2) == 0 && typed.endsWith(':'))
            return refuse(QStringLiteral("numéro de port manquant après « %1 »").arg(shown));
    } else if (typed.count(':') > 1) {
        ipv6 = true;
    } else if (typed.contains(':')) {
        host = typed.section(':', 0, 0);
        port = typed.section(':', 1);
        if (port.isEmpty())
            return refuse(QStringLiteral("numéro de port manquant après « %1 »").arg(shown));
    }
    Address address;
    address.protocol = protocol;
    address.port = kind.port;
    if (!port.isEmpty()) {
        const bool digits = std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); });
        bool number = false;
        const uint value = port.toUInt(&number);
        if (!digits || !number || value < 1 || value > 65535)
            return refuse(QStringLiteral("port réseau illisible dans « %1 » (de 1 à 65535)").arg(shown));
        address.port = static_cast<quint16>(value);
    }
    if (ipv6) {
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(QStringLiteral("adresse IPv6 illisible : « %1 »").arg(shown));
        address.host = QHostAddress(host).toString();
        return address;
    }
    QUrl check;
    check.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !check.isValid() || check.host().isEmpty())
        return refuse(QStringLiteral("adresse de centrale illisible : « %1 »").arg(shown));
    address.host = check.host();
    return address;
}

std::unique_ptr<Station> makeStation(const Address& address, Bounds bounds, QString* error)
{
    switch (address.protocol) {
    case Protocol::DccEx: {
        std::unique_ptr<io::Transport> link;
        if (address.serial())
            link = std::make_unique<io::Serial>(address.device, dccex::Kernel::baudRate);
        else
            link = std::make_unique<io::Tcp>(address.host, address.port);
        return std::make_unique<dccex::Kernel>(std::move(link), bounds, address.serial());
    }
    case Protocol::Z21:
        if (!address.serial())
            return std::make_unique<z21::Kernel>(std::make_unique<io::Udp>(address.host, address.port), bounds);
        break;
    case Protocol::XpressNet: {
        std::unique_ptr<io::Transport> link;
        if (address.serial())
            // An LI-USB with RTS/CTS, as JMRI opens it (jmrix/lenz/liusb/LIUSBAdapter.java:
            // FLOWCONTROL_RTSCTS_OUT, « hardware flow control (recommended) »).
            link =
                std::make_unique<io::Serial>(address.device, xpressnet::serialBaudRate, QSerialPort::HardwareControl);
        else
            link = std::make_unique<io::Tcp>(address.host, address.port);
        return std::make_unique<xpressnet::Kernel>(std::move(link), bounds);
    }
    }
    if (error)
        *error = QStringLiteral("une centrale %1 se joint par le réseau").arg(scheme(address.protocol));
    return nullptr;
}

} // namespace station
