#pragma once

#include "station/dccex/codec.h"
#include "station/kernel.h"

#include <optional>
#include <string>

namespace station::dccex {

// A DCC-EX command station, over USB serial (115200 baud) or TCP (port 2560), any firmware from 3.0.
//
// Its steps within the kernel's states (station/kernel.h), after DCC-EX/CommandStation-EX's
// DCCEXParser.cpp:
//
//   state / step           sent                          moved on by                       next
//   Greeting               <s>, again every retry (USB:  <iDCC-EX V-x.y.z ...>             Idle (ready); from 4.2
//                          « La centrale démarre… », the                                   <=> asked, its answer
//                          boot's bound)                                                   taken when it comes
//   Operating: Cv          <R cv n s> / <W cv v n s>     <r n|s|cv value>, these numbers   Idle (done)
//                                                        value -1 .. -4                    Idle (failed)
//                                                        <X>                               Idle (failed Busy)
//   Operating: PowerAsked  <s> twice                     the second identity: MAIN off     Idle (failed PowerOff)
//                                                        ... otherwise                     Switching
//   Operating: Switching   <a addr sub dir>, then <s>    the identity after it             Idle (done)
//                                                        <X>                               Idle (failed)
//                                                        a main track's overload           Idle (failed Overload)
//   Operating: power on    <1 MAIN>                      <p1 MAIN> (<p1> before 4.2)       Idle (done)
//                                                        <X>                               Idle (failed)
//                                                        a main track's overload           Idle (failed Overload)
//   Leaving                nothing (the station powers   the link closed                   Closed
//                          its programming track only
//                          for each operation)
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
    bool restartedWhenOpened() const override { return m_usb; }

private:
    void greet() override;
    void receive(const QByteArray& bytes) override;
    void takeLeave(bool programming) override;
    void stopWaiting() override;
    void operationTimedOut() override;
    // <1 MAIN>: every version from 3.0 powers its main track alone so (DCCEXParser.cpp).
    void sendPowerOn() override;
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
    enum class Step { Cv, PowerAsked, Switching };
    Step m_step = Step::Cv;
    int m_accessory = 0;
    bool m_droite = true;
    int m_identities = 0; // the identities still to come for the <s> sent
    std::optional<bool> m_mainPower;
    char m_mainTrack = 'A'; // the track set to MAIN, as <=> lists it from 4.2
};

} // namespace station::dccex
