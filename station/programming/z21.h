#pragma once

#include "station/io/transport.h"
#include "station/station.h"

#include <QTimer>

#include <memory>

namespace station::programming {

// A Z21-family station over UDP (port 21105). Datagrams get lost: a request whose answer does not
// come is sent again until the operation's bound. At the end the track power is switched on, which
// takes the station out of programming mode, and the program logs off.
class Z21 : public station::Station
{
    Q_OBJECT
public:
    Z21(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void open() override;
    void read(int cv) override;
    void write(int cv, int value) override;
    void abandon() override;
    void leave() override;
    QString name() const override;

private:
    enum class State { Closed, Connecting, Greeting, Idle, Waiting, Leaving };

    void onReceived(const QByteArray& datagram);
    void onTimeout();
    void onLinkFailed(Failure failure, const QString& detail);
    void send(const std::vector<std::uint8_t>& datagram);
    void start(const std::vector<std::uint8_t>& request, int bound);
    void fail(Failure failure, const QString& detail);
    void logOff();

    std::unique_ptr<io::Transport> m_transport;
    Bounds m_bounds;
    State m_state = State::Closed;
    QTimer m_bound;
    QTimer m_resend;
    std::vector<std::uint8_t> m_request; // sent again while its answer does not come
    int m_cv = 0;
    int m_value = -1;
    bool m_programming = false;
};

} // namespace station::programming
