#pragma once

// A link to a command station, on the event loop: bytes out, bytes in, and how it failed. Each
// kind of link (serial port, TCP, UDP) is one class; the protocols above know none of them.

#include "station/failure.h"

#include <QByteArray>
#include <QObject>
#include <QString>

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

signals:
    void opened();
    void received(const QByteArray& bytes);
    void failed(station::Failure failure, const QString& detail);
    void closed();
};

} // namespace station::io
