#pragma once

// A kernel of each protocol over an in-process link to its byte-level simulator, on a clock the test
// moves: what the kernel said (ready, done, failed, left), when, and the bytes it sent. Shared by the
// kernels' tables and their benchmark.

#include "station/dccex/kernel.h"
#include "station/simulation/peers.h"
#include "station/xpressnet/kernel.h"
#include "station/z21/kernel.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// The events, the bytes and the messages as text in the failures' messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kernel_bench {

using station::Failure;

enum class Protocol { DccEx, DccExUsb, Z21, XpressNet };

inline const char* failureName(Failure failure)
{
    struct Name
    {
        Failure failure;
        const char* name;
    };
    static constexpr Name names[] = {
        {Failure::NoAcknowledge, "NoAcknowledge"},
        {Failure::ShortCircuit, "ShortCircuit"},
        {Failure::Busy, "Busy"},
        {Failure::Silence, "Silence"},
        {Failure::ReadBackDiffers, "ReadBackDiffers"},
        {Failure::ConnectionLost, "ConnectionLost"},
        {Failure::PortMissing, "PortMissing"},
        {Failure::PortDenied, "PortDenied"},
        {Failure::PortBusy, "PortBusy"},
        {Failure::NotSerialPort, "NotSerialPort"},
        {Failure::Unreachable, "Unreachable"},
        {Failure::NoStation, "NoStation"},
        {Failure::Cancelled, "Cancelled"},
        {Failure::CannotMeasure, "CannotMeasure"},
        {Failure::NoProgrammingTrack, "NoProgrammingTrack"},
        {Failure::NoServiceMode, "NoServiceMode"},
        {Failure::ServiceModeLeft, "ServiceModeLeft"},
        {Failure::InterfaceError, "InterfaceError"},
        {Failure::StationError, "StationError"},
        {Failure::Interrupted, "Interrupted"},
        {Failure::PowerOff, "PowerOff"},
        {Failure::Overload, "Overload"},
    };
    for (const Name& name : names) {
        if (name.failure == failure)
            return name.name;
    }
    return "?";
}

// How the stations behave in a case; each protocol reads its own.
struct Setup
{
    station::z21::Behaviour z21;
    station::xpressnet::Behaviour xpressnet;
    station::dccex::SimulatorOptions dccex;
    station::Bounds bounds;
};

class Bench
{
public:
    Bench(Protocol protocol, const Setup& setup)
    {
        card.setCv(37, 18);
        card.setCv(1, 3);
        std::unique_ptr<station::io::Peer> peer;
        bool datagrams = false;
        switch (protocol) {
        case Protocol::DccEx:
        case Protocol::DccExUsb: {
            station::dccex::SimulatorOptions options = setup.dccex;
            options.diagnostics = protocol == Protocol::DccExUsb;
            dccex = std::make_unique<station::dccex::Simulator>(card, options);
            peer = std::make_unique<station::simulation::DccExPeer>(*dccex);
            break;
        }
        case Protocol::Z21:
            z21 = std::make_unique<station::z21::Simulator>(card, setup.z21);
            peer = std::make_unique<station::simulation::Z21Peer>(*z21);
            datagrams = true;
            break;
        case Protocol::XpressNet:
            xpressnet = std::make_unique<station::xpressnet::Simulator>(card, setup.xpressnet);
            peer = std::make_unique<station::simulation::XpressNetPeer>(*xpressnet);
            break;
        }
        auto transport = std::make_unique<station::io::InProcess>(clock, std::move(peer), datagrams);
        link = transport.get();
        switch (protocol) {
        case Protocol::DccEx:
        case Protocol::DccExUsb:
            kernel = std::make_unique<station::dccex::Kernel>(std::move(transport), setup.bounds,
                                                              protocol == Protocol::DccExUsb);
            break;
        case Protocol::Z21:
            kernel = std::make_unique<station::z21::Kernel>(std::move(transport), setup.bounds);
            break;
        case Protocol::XpressNet:
            kernel = std::make_unique<station::xpressnet::Kernel>(std::move(transport), setup.bounds);
            break;
        }
        QObject::connect(kernel.get(), &station::Station::ready, [this] { said(QStringLiteral("ready")); });
        QObject::connect(kernel.get(), &station::Station::done,
                         [this](int value) { said(QStringLiteral("done %1").arg(value)); });
        QObject::connect(kernel.get(), &station::Station::failed, [this](Failure failure, const QString& detail) {
            lastDetail = detail;
            said(QStringLiteral("failed %1").arg(QString::fromLatin1(failureName(failure))));
        });
        QObject::connect(kernel.get(), &station::Station::left, [this] { said(QStringLiteral("left")); });
        QObject::connect(kernel.get(), &station::Station::waiting, [this] { said(QStringLiteral("waiting")); });
    }
    ~Bench()
    {
        // The kernel's timers are on the clock: they go first.
        kernel.reset();
    }

    // Moves the clock to that time, ringing what falls due on the way.
    void at(qint64 time) { clock.advance(std::max<qint64>(0, time - clock.now())); }
    // Lets the kernel and the station run until nothing is left to happen, a minute at most.
    void settle() { clock.runUntilIdle(60000); }

    // The bytes sent as the protocol shows them: text for DCC-EX, hexadecimal otherwise.
    QStringList sent() const
    {
        QStringList out;
        for (const station::io::InProcess::Sent& sent : link->sent())
            out << (dccex ? QString::fromLatin1(sent.bytes).trimmed()
                          : QString::fromLatin1(sent.bytes.toHex(' ')).toUpper());
        return out;
    }
    int count(const QByteArray& bytes) const
    {
        int n = 0;
        for (const station::io::InProcess::Sent& sent : link->sent())
            n += sent.bytes == bytes ? 1 : 0;
        return n;
    }

    station::ManualClock clock;
    station::simulation::Card card;
    std::unique_ptr<station::dccex::Simulator> dccex;
    std::unique_ptr<station::z21::Simulator> z21;
    std::unique_ptr<station::xpressnet::Simulator> xpressnet;
    station::io::InProcess* link = nullptr;
    std::unique_ptr<station::Station> kernel;
    // « ready@0 », « done 18@1500 », « failed Silence@20000 », « left@1500 ».
    QStringList events;
    QString lastDetail; // what the last failure said beside its cause

private:
    void said(const QString& what) { events << QStringLiteral("%1@%2").arg(what).arg(clock.now()); }
};

inline QByteArray bytes(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

} // namespace kernel_bench
