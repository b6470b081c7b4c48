#pragma once

#include "station/kernel.h"

#include <cstdint>
#include <vector>

namespace station::z21 {

// A Z21-family station over UDP (port 21105). Datagrams get lost: a request whose answer does not
// come is sent again until the operation's bound. At the end the track power is switched on, which
// takes the station out of programming mode, and the program logs off.
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void read(int cv) override;
    void write(int cv, int value) override;
    QString name() const override;

private:
    void greet() override;
    void receive(const QByteArray& datagram) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void leavingTimedOut() override;
    void send(const std::vector<std::uint8_t>& datagram);
    void start(const std::vector<std::uint8_t>& request);
    void logOff();

    QTimer m_resend;
    std::vector<std::uint8_t> m_request; // sent again while its answer does not come
    int m_cv = 0;
};

} // namespace station::z21
