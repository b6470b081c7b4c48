#pragma once

#include "station/dccex/codec.h"
#include "station/kernel.h"

#include <optional>
#include <string>

namespace station::dccex {

// A DCC-EX command station, over USB serial (115200 baud) or TCP (port 2560), any firmware from 3.0.
class Kernel : public station::Kernel
{
    Q_OBJECT
public:
    static constexpr qint32 baudRate = 115200;

    // usb: the link is the board's USB port, which resets the board when it opens and carries its
    // diagnostics; otherwise WiFi or Ethernet, which carry neither.
    Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, bool usb, QObject* parent = nullptr);
    ~Kernel() override;

    void read(int cv) override;
    void write(int cv, int value) override;
    // <a ADDR SUB DIR> after the station's power was asked: the station switches the output off by
    // itself (DCC.cpp, setAccessory), so no hold here.
    void accessory(int address, bool droite) override;
    QString name() const override;

private:
    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    void onFrame(const Frame& frame);
    void onIdentity(const Frame& frame);
    void onResult(const Frame& frame);
    void onAccessory(const Frame& frame);
    void request(const std::string& command);
    // value: the value to write, or -1 to read.
    void start(int cv, int value);

    const bool m_usb;
    Parser m_parser;
    std::unique_ptr<Timer> m_greeting; // <s> again while a board starts after its port was opened
    bool m_startingSaid = false;       // « La centrale démarre… », once
    // The track set to PROG: "PROG" in the diagnostics before 4.2, its letter from 4.2 (<=>).
    std::string m_programmingTrack;
    Callback m_callback{310, 0}; // the numbers of the request being answered
    int m_cv = 0;

    // An accessory command on the main track: the station's power asked first (two <s>, so that the
    // power frames 5.x sends after the first identity have come by the second), then <a ...> and one
    // <s> whose identity, after any <X>, says the station took it.
    enum class AccessoryStep { None, Power, Sent };
    AccessoryStep m_accessoryStep = AccessoryStep::None;
    int m_accessory = 0;
    bool m_droite = true;
    int m_identities = 0; // the identities still to come for the <s> sent
    std::optional<bool> m_mainPower;
    char m_mainTrack = 'A'; // the track set to MAIN, as <=> lists it from 4.2
};

} // namespace station::dccex
