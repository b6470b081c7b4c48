#include "station/io/in_process.h"

namespace station::io {

InProcess::InProcess(ManualClock& clock, std::unique_ptr<Peer> peer, bool datagrams, QString where, QObject* parent)
    : Transport(parent), m_clock(clock), m_peer(std::move(peer)), m_datagrams(datagrams), m_where(std::move(where))
{
    m_opening = m_clock.timer([this] {
        if (m_openFailure)
            return emit failed(m_openFailure->failure, m_openFailure->detail);
        m_open = true;
        ++m_openings;
        emit opened();
    });
    m_incoming = m_clock.timer([this] { flushIncoming(); });
    m_due = m_clock.timer([this] {
        deliver(m_peer->due(m_clock.now()));
        armDue();
    });
    m_closing = m_clock.timer([this] { emit closed(); });
}

InProcess::~InProcess() = default;

void InProcess::open()
{
    m_pending.clear();
    if (!m_neverOpen)
        m_opening->start(0);
}

void InProcess::send(const QByteArray& bytes)
{
    if (!m_open) {
        ++m_sendsWhileClosed;
        return;
    }
    m_sent.append({m_clock.now(), bytes});
    if (m_lostSends > 0 && m_sendsBeforeLoss-- <= 0) {
        --m_lostSends;
        return;
    }
    deliver(m_peer->hear(bytes, m_clock.now()));
    armDue();
}

void InProcess::close(int)
{
    // What was sent reached the peer at once: nothing is left to flush.
    m_opening->stop();
    m_incoming->stop();
    m_due->stop();
    m_pending.clear();
    if (m_open)
        ++m_closings;
    m_open = false;
    m_closing->start(0);
}

void InProcess::breakLink(const QString& detail)
{
    m_open = false;
    m_incoming->stop();
    m_due->stop();
    m_pending.clear();
    emit failed(Failure::ConnectionLost, detail);
}

void InProcess::inject(const QByteArray& bytes)
{
    deliver({bytes});
}

void InProcess::deliver(const QList<QByteArray>& chunks)
{
    if (!m_open)
        return;
    for (const QByteArray& chunk : chunks) {
        if (!chunk.isEmpty())
            m_pending.append(chunk);
    }
    if (!m_pending.isEmpty() && !m_incoming->isActive())
        m_incoming->start(0);
}

void InProcess::flushIncoming()
{
    // A byte stream may bring several answers in one read; a datagram link brings each whole.
    const QList<QByteArray> chunks = std::exchange(m_pending, {});
    if (m_datagrams) {
        for (const QByteArray& chunk : chunks) {
            if (m_open)
                emit received(chunk);
        }
    } else if (m_open) {
        emit received(chunks.join());
    }
}

void InProcess::armDue()
{
    if (!m_open)
        return;
    const std::optional<qint64> next = m_peer->nextDue();
    if (!next)
        return m_due->stop();
    m_due->start(static_cast<int>(std::max<qint64>(0, *next - m_clock.now())));
}

} // namespace station::io
