#pragma once

// A link to a command station, on the event loop: bytes out, bytes in, and how it failed. Each
// kind of link (serial port, TCP, UDP) is one class; the protocols above know none of them.

#include "station/clock.h"
#include "station/failure.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

namespace station::io {

class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Emits opened() or failed(), later, from the event loop.
    virtual void open() = 0;
    // A whole request: it is handed to the system in one piece, never cut by a cancel.
    virtual void send(const QByteArray& bytes) = 0;
    // What was sent goes out first, within flushBound milliseconds; then closed().
    virtual void close(int flushBound) = 0;
    // The port or the address, as the person typed it.
    virtual QString where() const = 0;
    // A datagram link delivers each datagram whole in one received().
    virtual bool datagrams() const { return false; }
    // The clock the link's events come by, which the kernel above it waits by too.
    virtual Clock& clock() const { return Clock::wall(); }

    // At most this much is read from a byte stream, or this many datagrams, at each turn of the event
    // loop: however fast a peer sends, the bounds' timers and a cancel get their turn in between.
    static constexpr qint64 turnBytes = 4096;
    static constexpr int turnDatagrams = 16;
    // The most a byte stream's link takes from the system ahead of its turns: the system holds the
    // rest, and the peer waits.
    static constexpr qint64 bufferBytes = 16 * turnBytes;

signals:
    void opened();
    void received(const QByteArray& bytes);
    void failed(station::Failure failure, const QString& detail);
    void closed();

protected:
    // Reads one turn with `turn`, which says whether more is waiting; when it is, the next turn comes
    // at the next pass of the event loop, after the events that came meanwhile.
    void readInTurns(const std::function<bool()>& turn)
    {
        if (m_turnPending || !turn())
            return;
        m_turnPending = true;
        QMetaObject::invokeMethod(
            this,
            [this, turn] {
                m_turnPending = false;
                readInTurns(turn);
            },
            Qt::QueuedConnection);
    }

private:
    bool m_turnPending = false;
};

} // namespace station::io
