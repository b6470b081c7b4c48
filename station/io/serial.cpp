#include "station/io/serial.h"

#include <QFileInfo>
#include <QTimer>

#include <grp.h>
#include <sys/stat.h>

namespace station::io {

Serial::Serial(const QString& port, qint32 baudRate, QObject* parent)
    : Transport(parent), m_device(port.startsWith('/') ? port : QStringLiteral("/dev/") + port)
{
    m_port.setPortName(m_device);
    m_port.setBaudRate(baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // A station that sends without pause is read a turn at a time, and the system holds the rest.
    m_port.setReadBufferSize(bufferBytes);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        readInTurns([this] {
            if (!m_port.isOpen() || m_port.bytesAvailable() == 0)
                return false;
            emit received(m_port.read(turnBytes));
            return m_port.bytesAvailable() > 0;
        });
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, &Serial::onError);
    connect(&m_port, &QSerialPort::bytesWritten, this, [this] {
        if (m_closing && m_port.bytesToWrite() == 0)
            finishClose();
    });
}

QString Serial::owningGroup(const QString& device)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(device).constData(), &status) == 0) {
        if (const group* owner = ::getgrgid(status.st_gid); owner && owner->gr_name[0] != '\0')
            return QString::fromLocal8Bit(owner->gr_name);
    }
    return QStringLiteral("dialout");
}

void Serial::open()
{
    // Opening a terminal device does not wait on the station: the answer is known at once, and
    // it is reported from the event loop like every other link's.
    if (!QFileInfo::exists(m_device)) {
        QTimer::singleShot(0, this, [this] { emit failed(Failure::PortMissing, m_device); });
        return;
    }
    if (!m_port.open(QIODevice::ReadWrite)) {
        const bool denied = m_port.error() == QSerialPort::PermissionError;
        const QString detail = denied ? m_device + '\n' + owningGroup(m_device) : m_device;
        QTimer::singleShot(0, this, [this, denied, detail] {
            emit failed(denied ? Failure::PortDenied : Failure::PortMissing, detail);
        });
        return;
    }
    m_port.clear();
    QTimer::singleShot(0, this, [this] { emit opened(); });
}

void Serial::send(const QByteArray& bytes)
{
    if (m_port.isOpen())
        m_port.write(bytes);
}

void Serial::onError(QSerialPort::SerialPortError error)
{
    // Only a port that goes away while open is reported here; failures to open are reported by open().
    // A USB adapter pulled out gives a resource error; a line hung up gives read errors.
    const bool gone =
        error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (gone && m_port.isOpen()) {
        m_port.close();
        if (m_closing)
            finishClose();
        else
            emit failed(Failure::ConnectionLost, m_device);
    }
}

void Serial::close(int flushBound)
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_port.isOpen() || m_port.bytesToWrite() == 0) {
        QTimer::singleShot(0, this, &Serial::finishClose);
        return;
    }
    QTimer::singleShot(flushBound, this, &Serial::finishClose);
}

void Serial::finishClose()
{
    if (!m_closing)
        return;
    m_closing = false;
    if (m_port.isOpen())
        m_port.close();
    emit closed();
}

} // namespace station::io
