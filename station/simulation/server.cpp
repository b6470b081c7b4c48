#include "station/simulation/server.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace station::simulation {

Server::Server(Answer answer, Count requests, LinkFaults faults, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)), m_requests(std::move(requests)), m_faults(faults)
{}

Server::~Server()
{
    m_notifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

QString Server::url(const QString& protocol) const
{
    if (!m_device.isEmpty())
        return protocol + ':' + m_device;
    return protocol + QStringLiteral("://127.0.0.1:") + QString::number(m_port);
}

bool Server::listenTcp(quint16 port)
{
    m_tcp = std::make_unique<QTcpServer>();
    if (!m_tcp->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_tcp->serverPort();
    connect(m_tcp.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
            if (m_client || m_cut) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_client = socket;
            m_startedAt = -1;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QPointer<QTcpSocket> guard(socket);
                onBytes(socket->readAll(), [guard](const QByteArray& out) {
                    if (guard && guard->state() == QAbstractSocket::ConnectedState)
                        guard->write(out);
                });
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (m_client == socket)
                    m_client = nullptr;
                socket->deleteLater();
                emit clientLeft();
            });
        }
    });
    return true;
}

bool Server::listenUdp(quint16 port)
{
    m_udp = std::make_unique<QUdpSocket>();
    if (!m_udp->bind(QHostAddress::LocalHost, port))
        return false;
    m_port = m_udp->localPort();
    connect(m_udp.get(), &QUdpSocket::readyRead, this, [this] {
        while (!m_cut && m_udp->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_udp->receiveDatagram();
            ++m_datagrams;
            if (m_faults.loseEvery > 0 && m_datagrams % m_faults.loseEvery == 0)
                continue;
            const QHostAddress sender = datagram.senderAddress();
            const quint16 senderPort = static_cast<quint16>(datagram.senderPort());
            m_udpClient = sender;
            m_udpClientPort = senderPort;
            onBytes(datagram.data(), [this, sender, senderPort](const QByteArray& out) {
                if (m_udp)
                    m_udp->writeDatagram(out, sender, senderPort);
            });
        }
    });
    return true;
}

bool Server::openTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    const char* name = ::ptsname(m_master);
    if (!name)
        return false;
    m_device = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return false;
    // The station's side of the line carries bytes as they are, like a USB serial port.
    termios mode = {};
    if (::tcgetattr(m_slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(m_slave, TCSANOW, &mode);
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &Server::onTerminalReadable);
    return true;
}

void Server::onTerminalReadable()
{
    char buffer[512];
    const ssize_t count = ::read(m_master, buffer, sizeof buffer);
    if (count <= 0)
        return;
    onBytes(QByteArray(buffer, static_cast<qsizetype>(count)), [this](const QByteArray& out) {
        if (m_master >= 0 && ::write(m_master, out.constData(), static_cast<std::size_t>(out.size())) < 0)
            return;
    });
}

void Server::onBytes(const QByteArray& bytes, const std::function<void(const QByteArray&)>& reply)
{
    if (m_cut)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_startedAt < 0) {
        m_startedAt = now;
        emit clientStarted();
    }
    if (now - m_startedAt < m_faults.startDelay)
        return;
    const std::vector<std::string> out =
        m_answer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (m_faults.dropAfter > 0 && m_requests() >= m_faults.dropAfter)
        return cut();
    for (const std::string& part : out) {
        const QByteArray answer = QByteArray::fromStdString(part);
        if (m_faults.answerDelay <= 0)
            reply(answer);
        else
            QTimer::singleShot(m_faults.answerDelay, this, [reply, answer] { reply(answer); });
    }
}

void Server::push(const QByteArray& bytes)
{
    if (m_cut || bytes.isEmpty())
        return;
    if (m_faults.answerDelay <= 0)
        sendToClient(bytes);
    else
        QTimer::singleShot(m_faults.answerDelay, this, [this, bytes] { sendToClient(bytes); });
}

void Server::sendToClient(const QByteArray& bytes)
{
    if (m_cut)
        return;
    if (m_udp && m_udpClientPort != 0)
        m_udp->writeDatagram(bytes, m_udpClient, m_udpClientPort);
    else if (m_client && m_client->state() == QAbstractSocket::ConnectedState)
        m_client->write(bytes);
    else if (m_master >= 0 && ::write(m_master, bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0)
        return;
}

void Server::cut()
{
    m_cut = true;
    if (m_client)
        m_client->abort();
    m_notifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    if (m_udp)
        m_udp->close();
    emit linkCut();
}

} // namespace station::simulation
