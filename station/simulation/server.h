#pragma once

// A simulated station served on a real link, for the tests and for trying the program without a
// station: a byte stream on a TCP port of the loopback or on a pseudo-terminal, or datagrams on a
// UDP port of the loopback. The protocol's simulator gives the answers; the server adds what the
// link and the station's timing do to them.

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;
class QTcpSocket;

namespace station::simulation {

struct LinkFaults
{
    int answerDelay = 0; // milliseconds before each answer goes out
    int startDelay = 0;  // a board starting after its port was opened ignores what it receives for so long
    int dropAfter = 0;   // the link is cut when this many service-mode requests were received (0: never)
    int loseEvery = 0;   // every n-th datagram received is lost (0: none)
};

class Server : public QObject
{
    Q_OBJECT
public:
    // What goes back for what came: one datagram per element on UDP, one after the other on a stream.
    using Answer = std::function<std::vector<std::string>(std::string_view)>;
    using Count = std::function<int()>;

    // answer turns what was received into what is sent back; requests counts the service-mode ones.
    Server(Answer answer, Count requests, LinkFaults faults, QObject* parent = nullptr);
    ~Server() override;

    // On 127.0.0.1, a free port when port is 0. False when it cannot listen.
    bool listenTcp(quint16 port = 0);
    bool listenUdp(quint16 port = 0);
    // A new pseudo-terminal; its device path is device().
    bool openTerminal();

    quint16 port() const { return m_port; }
    QString device() const { return m_device; }
    // What a person or a test types as the station's address.
    QString url(const QString& protocol) const;

    // Sends bytes nobody asked for to the station's client, as late as the answers: on a stream (TCP
    // or pseudo-terminal), or as one datagram to whoever sent the last one; nothing when no client is
    // there.
    void push(const QByteArray& bytes);

    // Cuts the link now, as a pulled cable or a station switched off does.
    void cut();

signals:
    void linkCut();
    // A client's first bytes came: for a board that restarts when its port is opened, the opening.
    void clientStarted();
    // The client of a TCP link closed it: what it sent before has all been answered.
    void clientLeft();

private:
    void onBytes(const QByteArray& bytes, const std::function<void(const QByteArray&)>& reply);
    void onTerminalReadable();
    void sendToClient(const QByteArray& bytes);

    Answer m_answer;
    Count m_requests;
    LinkFaults m_faults;
    quint16 m_port = 0;
    QString m_device;
    std::unique_ptr<QTcpServer> m_tcp;
    QTcpSocket* m_client = nullptr;
    std::unique_ptr<QUdpSocket> m_udp;
    QHostAddress m_udpClient;
    quint16 m_udpClientPort = 0;
    int m_master = -1;
    int m_slave = -1; // kept open so that the terminal lives between the program's openings
    std::unique_ptr<QSocketNotifier> m_notifier;
    qint64 m_startedAt = -1;
    int m_datagrams = 0;
    bool m_cut = false;
};

} // namespace station::simulation
