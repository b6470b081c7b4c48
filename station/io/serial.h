#pragma once

#include "station/io/transport.h"

#include <QSerialPort>
#include <QStringList>

namespace station::io {

// A station on a serial port: a USB cable (/dev/ttyACM0, /dev/ttyUSB0), 8 data bits, no parity, and
// the flow control its interface wants.
class Serial : public Transport
{
    Q_OBJECT
public:
    Serial(const QString& port, qint32 baudRate, QSerialPort::FlowControl flow = QSerialPort::NoFlowControl,
           QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;
    void close(int flushBound) override;
    QString where() const override { return m_device; }

    // The group that owns a device, which a user joins to open it; "dialout" when it cannot be told;
    // nothing when no group but the administrator's gives it, which no one is told to join.
    static QString owningGroup(const QString& device);
    // The names of the other programs that hold a device, by its lock file or an open descriptor,
    // as far as the system tells this user.
    static QStringList programsUsing(const QString& device);

private:
    void onError(QSerialPort::SerialPortError error);
    void finishClose();

    QSerialPort m_port;
    QString m_device;
    bool m_closing = false;
};

} // namespace station::io
