#pragma once

#include "station/dccex/codec.h"
#include "station/kernel.h"

namespace station::dccex {

// A DCC-EX command station, over USB serial (115200 baud) or TCP (port 2560).
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    static constexpr qint32 baudRate = 115200;
    static constexpr quint16 tcpPort = 2560;

    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent = nullptr);

    void read(int cv) override;
    void write(int cv, int value) override;
    QString name() const override;

private:
    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void onFrame(const Frame& frame);
    void request(const std::string& command);
    void start(int cv, int value, const std::string& command);

    Parser m_parser;
    QTimer m_greeting; // <s> again while a board starts after its port was opened
    int m_cv = 0;
    int m_value = -1; // the value being written; -1 for a read
    bool m_overload = false;
};

} // namespace station::dccex
