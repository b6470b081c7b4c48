#pragma once

#include "station/io/transport.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace station::io {

// The reason a network station could not be reached, in French.
QString unreachableReason(QAbstractSocket::SocketError error, const QString& qtText);

// A station on the network that takes a byte stream: DCC-EX over WiFi or Ethernet, an XpressNet
// interface on Ethernet.
class Tcp : public Transport
{
    Q_OBJECT
public:
    Tcp(const QString& host, quint16 port, QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;
    void close(int flushBound) override;
    QString where() const override;

private:
    void finishClose();

    QTcpSocket m_socket;
    QString m_host;
    quint16 m_port;
    bool m_connected = false;
    bool m_closing = false;
};

// A station on the network that takes datagrams: the Z21 family.
class Udp : public Transport
{
    Q_OBJECT
public:
    static constexpr int lookEvery = 50; // milliseconds

    Udp(const QString& host, quint16 port, QObject* parent = nullptr);

    void open() override;
    void send(const QByteArray& bytes) override;
    void close(int flushBound) override;
    QString where() const override;
    bool datagrams() const override { return true; }

private:
    void readDatagrams();

    QUdpSocket m_socket;
    QString m_host;
    quint16 m_port;
    bool m_connected = false;
    // Looks for datagrams now and then, whatever the socket said: see readDatagrams().
    QTimer m_look;
};

} // namespace station::io
