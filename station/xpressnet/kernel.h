#pragma once

#include "station/kernel.h"
#include "station/xpressnet/messages.h"

namespace station::xpressnet {

// An XpressNet command station through its computer interface: an LI-USB on a serial port (57600
// baud) or an LI-USB-Ethernet on TCP (port 5550). A service-mode request starts the operation; its
// outcome is asked for with « request for service mode results » until the station gives it.
// « Resume operations » at the end leaves service mode and powers the track.
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    static constexpr quint16 tcpPort = 5550;

    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void read(int cv) override;
    void write(int cv, int value) override;
    QString name() const override;

private:
    enum class Step { Requested, Polling };

    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    void onMessage(const Message& message);
    void send(const Bytes& bytes);
    void start(int cv, int value, const Bytes& request);
    void poll();

    StreamParser m_parser;
    QTimer m_again; // the greeting, or the request for results, asked again
    Step m_step = Step::Requested;
    int m_cv = 0;
    int m_value = -1;
    bool m_busy = false; // the station said it was busy with the operation
};

} // namespace station::xpressnet
