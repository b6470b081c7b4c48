#pragma once

#include "station/dccex/codec.h"
#include "station/io/transport.h"
#include "station/station.h"

#include <QTimer>

#include <memory>

namespace station::dccex {

// A DCC-EX command station, over USB serial (115200 baud) or TCP (port 2560).
class Station : public station::Station
{
    Q_OBJECT
public:
    static constexpr qint32 baudRate = 115200;
    static constexpr quint16 tcpPort = 2560;

    Station(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void open() override;
    void read(int cv) override;
    void write(int cv, int value) override;
    void abandon() override;
    void leave() override;
    QString name() const override;

private:
    enum class State { Closed, Connecting, Greeting, Idle, Waiting, Leaving };

    void onReceived(const QByteArray& bytes);
    void onFrame(const Frame& frame);
    void onTimeout();
    void onLinkFailed(Failure failure, const QString& detail);
    void request(const std::string& command);
    void fail(Failure failure, const QString& detail);

    std::unique_ptr<io::Transport> m_transport;
    Bounds m_bounds;
    Parser m_parser;
    State m_state = State::Closed;
    QTimer m_bound;    // the current wait
    QTimer m_greeting; // <s> again while a board starts after its port was opened
    int m_cv = 0;
    int m_value = -1; // the value being written; -1 for a read
    bool m_overload = false;
    bool m_programming = false; // the programming track may be powered
};

} // namespace station::dccex
