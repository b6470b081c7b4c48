#include "station/io/serial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace station::io {

Serial::Serial(const QString& port, qint32 baudRate, QSerialPort::FlowControl flow, QObject* parent)
    : Transport(parent), m_device(port.startsWith('/') ? port : QStringLiteral("/dev/") + port)
{
    m_port.setPortName(m_device);
    m_port.setBaudRate(baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(flow);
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
        if (status.st_gid == 0 || (status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
            return {};
        if (const group* owner = ::getgrgid(status.st_gid); owner && owner->gr_name[0] != '\0')
            return QString::fromLocal8Bit(owner->gr_name);
    }
    return QStringLiteral("dialout");
}

namespace {

// What a path is when it is not a serial port, in French; nothing for a character device, which
// only opening tells apart.
QString kindOf(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("un dossier");
    if (S_ISREG(status.st_mode))
        return QStringLiteral("un fichier ordinaire");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("un tube nommé");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("une socket");
    if (S_ISBLK(status.st_mode))
        return QStringLiteral("un disque");
    return {};
}

// A program's name as the system keeps it, with any control character shown as « ? ».
QString programName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return name;
}

} // namespace

QStringList Serial::programsUsing(const QString& device)
{
    const qint64 self = ::getpid();
    QSet<qint64> holders;
    // The lock file that serial port programs (Qt's, UUCP's) leave, named after the device, with the
    // holder's process number on its first line.
    QString lockName = device;
    if (lockName.startsWith(QLatin1String("/dev/")))
        lockName = lockName.mid(5);
    lockName = QStringLiteral("LCK..") + lockName.replace('/', '_');
    for (const QString& folder : {QStringLiteral("/run/lock"), QStringLiteral("/var/lock"), QStringLiteral("/tmp")}) {
        QFile lock(folder + '/' + lockName);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool number = false;
        const qint64 pid = QString::fromLatin1(lock.readLine(32)).trimmed().toLongLong(&number);
        if (number && pid > 0 && pid != self && ::kill(static_cast<pid_t>(pid), 0) == 0)
            holders.insert(pid);
    }
    // The programs that have the device open, among those the user may look at.
    const QString target = QFileInfo(device).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        const qint64 pid = process.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QDir descriptors(QStringLiteral("/proc/") + process + QStringLiteral("/fd"));
        for (const QString& descriptor : descriptors.entryList(QDir::Files | QDir::System)) {
            if (QFile::symLinkTarget(descriptors.filePath(descriptor)) == target) {
                holders.insert(pid);
                break;
            }
        }
    }
    QStringList names;
    for (const qint64 pid : holders) {
        if (const QString name = programName(pid); !name.isEmpty() && !names.contains(name))
            names << name;
    }
    names.sort();
    return names;
}

void Serial::open()
{
    // Opening a terminal device does not wait on the station: the answer is known at once, and
    // it is reported from the event loop like every other link's.
    const auto fail = [this](Failure failure, const QString& detail) {
        QTimer::singleShot(0, this, [this, failure, detail] { emit failed(failure, detail); });
    };
    struct stat status = {};
    if (::stat(QFile::encodeName(m_device).constData(), &status) != 0)
        return fail(Failure::PortMissing, m_device);
    if (const QString kind = kindOf(status); !kind.isEmpty())
        return fail(Failure::NotSerialPort, m_device + '\n' + kind);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (m_port.error() == QSerialPort::PermissionError) {
            // Qt says so too when another program holds the port: by its lock file, or by having it
            // open in exclusive mode while the user may read and write it.
            const QStringList users = programsUsing(m_device);
            if (!users.isEmpty() ||
                ::faccessat(AT_FDCWD, QFile::encodeName(m_device).constData(), R_OK | W_OK, AT_EACCESS) == 0)
                return fail(Failure::PortBusy, m_device + '\n' + users.join(QStringLiteral(", ")));
            return fail(Failure::PortDenied, m_device + '\n' + owningGroup(m_device));
        }
        const int descriptor = ::open(QFile::encodeName(m_device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const bool terminal = descriptor >= 0 && ::isatty(descriptor) == 1;
        if (descriptor >= 0)
            ::close(descriptor);
        if (descriptor >= 0 && !terminal)
            return fail(Failure::NotSerialPort, m_device + '\n' + QStringLiteral("un périphérique d’un autre genre"));
        return fail(Failure::PortMissing, m_device);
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
