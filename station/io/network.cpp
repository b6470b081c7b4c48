#include "station/io/network.h"

#include <QNetworkDatagram>
#include <QTimer>

namespace station::io {

QString unreachableReason(QAbstractSocket::SocketError error, const QString& qtText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connexion refusée");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("adresse introuvable");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("pas de réponse");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("réseau inaccessible");
    default:
        return qtText;
    }
}

namespace {

QString hostAndPort(const QString& host, quint16 port)
{
    return (host.contains(':') ? '[' + host + ']' : host) + ':' + QString::number(port);
}

} // namespace

Tcp::Tcp(const QString& host, quint16 port, QObject* parent) : Transport(parent), m_host(host), m_port(port)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connected = true;
        // Requests are small and each waits for its answer: no coalescing delay.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit opened();
    });
    // A station that sends without pause is read a turn at a time, and the system holds the rest.
    m_socket.setReadBufferSize(bufferBytes);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        readInTurns([this] {
            if (m_socket.bytesAvailable() == 0)
                return false;
            emit received(m_socket.read(turnBytes));
            return m_socket.bytesAvailable() > 0;
        });
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_closing)
            return finishClose();
        if (!m_connected) {
            m_socket.abort();
            return emit failed(Failure::Unreachable, where() + '\n' + unreachableReason(error, m_socket.errorString()));
        }
        m_connected = false;
        m_socket.abort();
        emit failed(Failure::ConnectionLost, where());
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_closing)
            return finishClose();
        if (m_connected) {
            m_connected = false;
            emit failed(Failure::ConnectionLost, where());
        }
    });
}

QString Tcp::where() const
{
    return hostAndPort(m_host, m_port);
}

void Tcp::open()
{
    m_socket.connectToHost(m_host, m_port);
}

void Tcp::send(const QByteArray& bytes)
{
    if (m_connected)
        m_socket.write(bytes);
}

void Tcp::close(int flushBound)
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        QTimer::singleShot(0, this, &Tcp::finishClose);
        return;
    }
    // disconnectFromHost() sends what is still buffered, then closes.
    QTimer::singleShot(flushBound, this, &Tcp::finishClose);
    m_socket.disconnectFromHost();
}

void Tcp::finishClose()
{
    if (!m_closing)
        return;
    m_closing = false;
    m_connected = false;
    m_socket.abort();
    emit closed();
}

Udp::Udp(const QString& host, quint16 port, QObject* parent) : Transport(parent), m_host(host), m_port(port)
{
    connect(&m_socket, &QUdpSocket::connected, this, [this] {
        m_connected = true;
        emit opened();
    });
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        readInTurns([this] {
            for (int count = 0; count < turnDatagrams; ++count) {
                if (!m_connected || !m_socket.hasPendingDatagrams())
                    return false;
                emit received(m_socket.receiveDatagram().data());
            }
            return m_connected && m_socket.hasPendingDatagrams();
        });
    });
    connect(&m_socket, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A datagram refused by the host (nothing listens on the port) is reported like silence
        // by the protocol's bounds; only a failure to start is reported here.
        if (!m_connected) {
            m_socket.abort();
            emit failed(Failure::Unreachable, where() + '\n' + unreachableReason(error, m_socket.errorString()));
        }
    });
}

QString Udp::where() const
{
    return hostAndPort(m_host, m_port);
}

void Udp::open()
{
    m_socket.connectToHost(m_host, m_port);
}

void Udp::send(const QByteArray& bytes)
{
    if (m_connected)
        m_socket.write(bytes);
}

void Udp::close(int)
{
    // A datagram is handed to the system whole by write(): nothing is left to flush.
    m_connected = false;
    m_socket.abort();
    QTimer::singleShot(0, this, [this] { emit closed(); });
}

} // namespace station::io
