#pragma once

// The byte-level simulators as the peers of an in-process link (station/io/in_process.h): what the
// kernel sends goes to the simulator as it is, with the clock's time, and what it gives back comes
// back whole. The simulator stays the test's, to set up and to look at.

#include "station/dccex/simulator.h"
#include "station/io/in_process.h"
#include "station/xpressnet/simulator.h"
#include "station/z21/simulator.h"

#include <span>

namespace station::simulation {

namespace detail {

inline std::span<const std::uint8_t> span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

inline QByteArray bytes(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

} // namespace detail

// A Z21: one datagram in, the datagrams it answers out; it keeps its own queue's time.
class Z21Peer : public io::Peer
{
public:
    explicit Z21Peer(z21::Simulator& simulator) : m_simulator(simulator) {}
    QList<QByteArray> hear(const QByteArray& datagram, qint64 now) override
    {
        return list(m_simulator.receive(detail::span(datagram), now));
    }
    QList<QByteArray> due(qint64 now) override { return list(m_simulator.due(now)); }
    std::optional<qint64> nextDue() const override { return m_simulator.nextDue(); }

private:
    static QList<QByteArray> list(const std::vector<z21::Bytes>& datagrams)
    {
        QList<QByteArray> out;
        for (const z21::Bytes& datagram : datagrams)
            out.append(detail::bytes(datagram));
        return out;
    }
    z21::Simulator& m_simulator;
};

// An XpressNet interface: its clock is moved up to the time of each byte it hears.
class XpressNetPeer : public io::Peer
{
public:
    explicit XpressNetPeer(xpressnet::Simulator& simulator) : m_simulator(simulator) {}
    QList<QByteArray> hear(const QByteArray& bytes, qint64 now) override
    {
        QByteArray out = catchUp(now);
        out += detail::bytes(m_simulator.receive(detail::span(bytes)));
        return {out};
    }
    QList<QByteArray> due(qint64 now) override { return {catchUp(now)}; }
    std::optional<qint64> nextDue() const override
    {
        const int next = m_simulator.untilNext();
        if (next < 0)
            return std::nullopt;
        return m_simulator.now() + next;
    }

private:
    QByteArray catchUp(qint64 now)
    {
        if (now <= m_simulator.now())
            return {};
        return detail::bytes(m_simulator.advance(static_cast<int>(now - m_simulator.now())));
    }
    xpressnet::Simulator& m_simulator;
};

// A DCC-EX station: it answers at once, or in the firmware's own time when set to, and sends its
// diagnostics by itself as time passes.
class DccExPeer : public io::Peer
{
public:
    explicit DccExPeer(dccex::Simulator& simulator) : m_simulator(simulator) {}
    QList<QByteArray> hear(const QByteArray& bytes, qint64 now) override
    {
        return {QByteArray::fromStdString(
            m_simulator.receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), now))};
    }
    QList<QByteArray> due(qint64 now) override { return {QByteArray::fromStdString(m_simulator.due(now))}; }
    std::optional<qint64> nextDue() const override { return m_simulator.nextDue(); }

private:
    dccex::Simulator& m_simulator;
};

} // namespace station::simulation
