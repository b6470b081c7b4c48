#pragma once

#include "station/io/transport.h"
#include "station/station.h"
#include "station/xpressnet/messages.h"

#include <QTimer>

#include <memory>

namespace station::programming {

// An XpressNet command station through its computer interface: an LI-USB on a serial port (57600
// baud) or an LI-USB-Ethernet on TCP (port 5550). A service-mode request starts the operation; its
// outcome is asked for with « request for service mode results » until the station gives it.
// « Resume operations » at the end leaves service mode and powers the track.
class XpressNet : public station::Station
{
    Q_OBJECT
public:
    static constexpr quint16 tcpPort = 5550;

    XpressNet(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void open() override;
    void read(int cv) override;
    void write(int cv, int value) override;
    void abandon() override;
    void leave() override;
    QString name() const override;

private:
    enum class State { Closed, Connecting, Greeting, Idle, Requested, Polling, Leaving };

    void onReceived(const QByteArray& bytes);
    void onMessage(const xpressnet::Message& message);
    void onTimeout();
    void onLinkFailed(Failure failure, const QString& detail);
    void send(const xpressnet::Bytes& bytes);
    void start(int cv, int value, const xpressnet::Bytes& request);
    void poll();
    void fail(Failure failure, const QString& detail);
    void finish(int value);

    std::unique_ptr<io::Transport> m_transport;
    Bounds m_bounds;
    xpressnet::StreamParser m_parser;
    State m_state = State::Closed;
    QTimer m_bound;
    QTimer m_again; // the greeting, or the request for results, asked again
    int m_cv = 0;
    int m_value = -1;
    bool m_busy = false; // the station said it was busy with the operation
    bool m_serviceMode = false;
};

} // namespace station::programming
