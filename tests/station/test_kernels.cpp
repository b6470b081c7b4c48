// Each protocol's kernel as a table: the state it is in, what arrives from the station (or from the
// person) and when, against what it says and what it sends. The station is the byte-level simulator
// behind an in-process link, the time a clock the test moves: the station's real bounds (twenty
// seconds for an operation, the Z21's ten-second resend) pass in a call, and every time is exact.

#include "tests/station/kernel_bench.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kernel_bench;
namespace xn = station::xpressnet;
namespace z21 = station::z21;

namespace {

enum class Act {
    Open,
    Read,      // a: the CV
    Write,     // a: the CV, b: the value
    Accessory, // a: the address, b: 1 for « Droite »
    PowerOn,   // the person asks for the main track's power
    Abandon,
    Leave,
    Inject,      // bytes: as if the station had sent them
    Break,       // the link breaks
    LoseSends,   // a: the next sends lost on the way, b: after so many
    LoseAnswers, // a: a Z21's answers to the next requests lost on the way back
    NeverOpen,   // the link never opens
    Fault,       // a: the card's fault from now on (station::simulation::Fault)
};

struct Step
{
    qint64 at = 0;
    Act act = Act::Open;
    int a = 0;
    int b = 0;
    QByteArray bytes = {};
};

struct Case
{
    const char* name;
    Protocol protocol;
    Setup setup;
    std::vector<Step> steps;
    QStringList events;
    std::function<void(const Bench&)> check = {};
};

void play(Bench& bench, const Step& step)
{
    bench.at(step.at);
    station::Station& kernel = *bench.kernel;
    switch (step.act) {
    case Act::Open:
        return kernel.open();
    case Act::Read:
        return kernel.read(step.a);
    case Act::Write:
        return kernel.write(step.a, step.b);
    case Act::Accessory:
        return kernel.accessory(step.a, step.b != 0);
    case Act::PowerOn:
        return kernel.powerOn();
    case Act::Abandon:
        return kernel.abandon();
    case Act::Leave:
        return kernel.leave();
    case Act::Inject:
        return bench.link->inject(step.bytes);
    case Act::Break:
        return bench.link->breakLink(QStringLiteral("test"));
    case Act::LoseSends:
        return bench.link->loseSends(step.a, step.b);
    case Act::LoseAnswers:
        return bench.z21->loseAnswers(step.a);
    case Act::NeverOpen:
        return bench.link->neverOpen();
    case Act::Fault:
        return bench.card.setFault(static_cast<station::simulation::Fault>(step.a));
    }
}

QByteArray xnInterface(std::uint8_t code)
{
    return bytes(xn::reply::interfaceStatus(code));
}

const QByteArray xnTimeslotGone = xnInterface(xn::interfaceCode::noTimeslot);
const QByteArray xnTimeslotBack = xnInterface(xn::interfaceCode::timeslotRestored);
const QByteArray xnPowerOff = bytes(xn::reply::trackPowerOff());
const QByteArray z21PowerOff = bytes(z21::reply::trackPowerOff());

// The accessory commands the simulated station took: « 302 Droite on@0 ».
template <typename Simulator> QStringList accessories(const Simulator& simulator)
{
    QStringList out;
    for (const station::simulation::AccessoryCommand& command : simulator.accessories())
        out << QStringLiteral("%1 %2 %3@%4")
                   .arg(command.address)
                   .arg(command.droite ? QStringLiteral("Droite") : QStringLiteral("Gauche"))
                   .arg(command.activate ? QStringLiteral("on") : QStringLiteral("off"))
                   .arg(command.at);
    return out;
}

Setup withTimeslotGap()
{
    Setup setup;
    // An LZV100: the timeslot withdrawn 1.35 s after a programming request, while the card is worked.
    setup.xpressnet.operationTime = 3000;
    setup.xpressnet.withdrawTimeslotAfter = 1350;
    return setup;
}

Setup z21Queue(int operationTime = 1500)
{
    Setup setup;
    setup.z21.serving = z21::Serving::OneAtATime;
    setup.z21.operationTime = operationTime;
    return setup;
}

Setup z21Interference(z21::Interference interference, int at)
{
    Setup setup = z21Queue();
    setup.z21.interference = interference;
    setup.z21.interferenceAt = at;
    return setup;
}

Setup xnInterruption(xn::Behaviour::Interruption interruption)
{
    Setup setup;
    setup.xpressnet.operationTime = 2000;
    setup.xpressnet.interruption = interruption;
    return setup;
}

Setup dccexPowered(bool on)
{
    Setup setup;
    setup.dccex.powerOn = on;
    return setup;
}

Setup poweredOff()
{
    Setup setup;
    setup.dccex.powerOn = false;
    setup.z21.trackPowerOn = false;
    setup.xpressnet.trackPowerOn = false;
    return setup;
}

// The track off, powered on the person's asking, then a turnout thrown: the power-on's answer is
// the kernel's own, not another device's doing, and the track stays powered after the run.
const std::vector<Step> powerOnThenThrow = {
    {0, Act::Open}, {0, Act::PowerOn}, {200, Act::Accessory, 302, 1}, {600, Act::Leave}};

Setup dccexAccessoryOverload()
{
    Setup setup = dccexPowered(true);
    setup.dccex.accessoryOverload = true;
    return setup;
}

const std::vector<Case> cases = {
    // DCC-EX over the network: the station answers at once.
    {"dccex_read",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::Read, 37}, {0, Act::Leave}},
     {"ready@0", "done 18@0", "left@0"}},
    {"dccex_write",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {0, Act::Leave}},
     {"ready@0", "done 5@0", "left@0"},
     [](const Bench& bench) { EXPECT_EQ(bench.card.cv(37), 5); }},
    // A request or its answer lost: nothing comes, the operation's bound ends it.
    {"dccex_lost_answer",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::LoseSends, 1}, {0, Act::Read, 37}, {25000, Act::Leave}},
     {"ready@0", "failed Silence@20000", "left@25000"}},
    // An answer with another request's numbers answers nothing.
    {"dccex_stale_answer",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::Inject, 0, 0, "<r310|0|37 99>\n"}, {0, Act::Read, 37}, {0, Act::Leave}},
     {"ready@0", "done 18@0", "left@0"}},
    // A board restarting as its USB port opens answers its third <s>: « La centrale démarre… » once.
    {"dccex_usb_boot",
     Protocol::DccExUsb,
     {},
     {{0, Act::LoseSends, 2}, {0, Act::Open}, {3000, Act::Leave}},
     {"waiting@1000", "ready@2000", "left@3000"},
     [](const Bench& bench) { EXPECT_EQ(bench.count("<s>\n"), 3); }},
    // It is given the boot's bound, not the connection's.
    {"dccex_usb_no_board",
     Protocol::DccExUsb,
     {},
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {20000, Act::Leave}},
     {"waiting@1000", "failed NoStation@20000", "left@20000"}},
    {"dccex_network_no_board",
     Protocol::DccEx,
     {},
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {5000, Act::Leave}},
     {"failed NoStation@5000", "left@5000"}},
    {"dccex_unreachable",
     Protocol::DccEx,
     {},
     {{0, Act::NeverOpen}, {0, Act::Open}, {5000, Act::Leave}},
     {"failed Unreachable@5000", "left@5000"}},
    // A cancel in each state: nothing more is said, and left() comes.
    {"dccex_cancel_connecting",
     Protocol::DccEx,
     {},
     {{0, Act::NeverOpen}, {0, Act::Open}, {100, Act::Abandon}, {100, Act::Leave}},
     {"left@100"},
     [](const Bench& bench) { EXPECT_EQ(bench.link->sendsWhileClosed(), 0); }},
    {"dccex_cancel_greeting",
     Protocol::DccEx,
     {},
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {500, Act::Abandon}, {500, Act::Leave}},
     {"left@500"}},
    {"dccex_cancel_operating",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::LoseSends, 1}, {0, Act::Read, 37}, {700, Act::Abandon}, {700, Act::Leave}},
     {"ready@0", "left@700"}},
    // The link lost in each state.
    {"dccex_break_greeting",
     Protocol::DccEx,
     {},
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {300, Act::Break}, {300, Act::Leave}},
     {"failed ConnectionLost@300", "left@300"}},
    {"dccex_break_operating",
     Protocol::DccEx,
     {},
     {{0, Act::Open}, {0, Act::LoseSends, 1}, {0, Act::Read, 37}, {300, Act::Break}, {300, Act::Leave}},
     {"ready@0", "failed ConnectionLost@300", "left@300"}},
    // The main track's power asked first: off, nothing is sent.
    {"dccex_accessory",
     Protocol::DccEx,
     dccexPowered(true),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {0, Act::Leave}},
     {"ready@0", "done 302@0", "left@0"},
     [](const Bench& bench) { EXPECT_EQ(accessories(*bench.dccex), QStringList{"302 Droite on@0"}); }},
    {"dccex_accessory_power_off",
     Protocol::DccEx,
     dccexPowered(false),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {0, Act::Leave}},
     {"ready@0", "failed PowerOff@0", "left@0"},
     [](const Bench& bench) { EXPECT_TRUE(bench.dccex->accessories().empty()); }},
    // The main track cut for its current as the output goes on: named so, with the track and the
    // current, not as a power left off (the diagnostics come on the USB port only).
    {"dccex_accessory_overload",
     Protocol::DccExUsb,
     dccexAccessoryOverload(),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {0, Act::Leave}},
     {"ready@0", "failed Overload@0", "left@0"},
     [](const Bench& bench) { EXPECT_EQ(bench.lastDetail, QStringLiteral("A\n3100 mA")); }},

    {"dccex_power_on",
     Protocol::DccEx,
     poweredOff(),
     powerOnThenThrow,
     {"ready@0", "done 1@0", "done 302@200", "left@600"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.count("<1 MAIN>\n"), 1);
         EXPECT_TRUE(bench.dccex->mainTrackPowered());
         EXPECT_EQ(bench.kernel->trackPowerAtStart(), true);
         EXPECT_EQ(bench.dccex->accessories().size(), 1U);
     }},

    // Z21: its queue serves one request at a time, 1.5 s each.
    {"z21_power_on",
     Protocol::Z21,
     poweredOff(),
     powerOnThenThrow,
     {"ready@0", "done 1@0", "done 302@300", "left@600"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.count(bytes(z21::setTrackPowerOn())), 1);
         EXPECT_TRUE(bench.z21->trackPowerOn());
         EXPECT_EQ(bench.kernel->trackPowerAtStart(), true);
     }},
    // The request lost on the way: it goes again every retry until the station says its track is on.
    {"z21_power_on_lost",
     Protocol::Z21,
     poweredOff(),
     {{0, Act::Open}, {0, Act::LoseSends, 1}, {0, Act::PowerOn}, {2000, Act::Leave}},
     {"ready@0", "done 1@1000", "left@2000"},
     [](const Bench& bench) { EXPECT_EQ(bench.count(bytes(z21::setTrackPowerOn())), 2); }},
    {"z21_read",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::Read, 37}, {2000, Act::Leave}},
     {"ready@0", "done 18@1500", "left@2000"},
     [](const Bench& bench) { EXPECT_TRUE(bench.z21->leftAsFound()); }},
    // The answer lost: the request goes again once the station could no longer be serving it (10 s),
    // and the CV, asked twice, is read until two answers agree.
    // Served at once: the answer taken for the copy's waits for the first copy's for as long again
    // as it took, then the read is confirmed by another.
    {"z21_lost_answer",
     Protocol::Z21,
     {},
     {{0, Act::Open}, {0, Act::LoseAnswers, 1}, {0, Act::Read, 37}, {40000, Act::Leave}},
     {"ready@0", "done 18@25000", "left@40000"},
     [](const Bench& bench) { EXPECT_EQ(bench.count(bytes(z21::cvRead(37))), 3); }},
    // An answer about another CV (an older request's) answers nothing; the silence starts again.
    {"z21_stale_answer",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open},
      {0, Act::Read, 37},
      {500, Act::Inject, 0, 0, bytes(z21::reply::cvResult(38, 99))},
      {2000, Act::Leave}},
     {"ready@0", "done 18@1500", "left@2000"}},
    // Another device switches the power off: during the operation, between two, during the hold.
    {"z21_interrupted_operating",
     Protocol::Z21,
     z21Interference(z21::Interference::TrackPowerOff, 1),
     {{0, Act::Open}, {0, Act::Read, 37}, {3000, Act::Leave}},
     {"ready@0", "failed Interrupted@750", "left@3000"},
     [](const Bench& bench) { EXPECT_EQ(bench.z21->trackPowerOnRequests(), 0); }},
    {"z21_interrupted_idle",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {100, Act::Inject, 0, 0, z21PowerOff}, {200, Act::Read, 37}, {300, Act::Leave}},
     {"ready@0", "failed Interrupted@200", "left@300"},
     [](const Bench& bench) { EXPECT_EQ(bench.count(bytes(z21::cvRead(37))), 0); }},
    {"z21_interrupted_hold",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {50, Act::Inject, 0, 0, z21PowerOff}, {300, Act::Leave}},
     {"ready@0", "failed Interrupted@50", "left@300"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.z21), (QStringList{"302 Droite on@0", "302 Droite off@50", "302 Droite off@50"}));
     }},
    // On, held 100 ms, off twice, the position asked.
    {"z21_accessory",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::Accessory, 302, 0}, {300, Act::Leave}},
     {"ready@0", "done 302@100", "left@300"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.z21),
                   (QStringList{"302 Gauche on@0", "302 Gauche off@100", "302 Gauche off@100"}));
     }},
    // The « on » lost on the way: the position shows it, and the turnout is switched again.
    {"z21_accessory_on_lost",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::LoseSends, 1}, {0, Act::Accessory, 302, 1}, {500, Act::Leave}},
     {"ready@0", "done 302@200", "left@500"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.z21),
                   (QStringList{"302 Droite off@100", "302 Droite off@100", "302 Droite on@100", "302 Droite off@200",
                                "302 Droite off@200"}));
     }},
    {"z21_cancel_connecting",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::NeverOpen}, {0, Act::Open}, {100, Act::Abandon}, {100, Act::Leave}},
     {"left@100"},
     [](const Bench& bench) { EXPECT_EQ(bench.link->sendsWhileClosed(), 0); }},
    {"z21_cancel_greeting",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {2500, Act::Abandon}, {2500, Act::Leave}},
     {"left@2500"}},
    {"z21_cancel_operating",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::Read, 37}, {700, Act::Abandon}, {700, Act::Leave}},
     {"ready@0", "left@700"},
     [](const Bench& bench) { EXPECT_TRUE(bench.z21->loggedOff()); }},
    {"z21_cancel_hold",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {40, Act::Abandon}, {40, Act::Leave}},
     {"ready@0", "left@40"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.z21), (QStringList{"302 Droite on@0", "302 Droite off@40", "302 Droite off@40"}));
     }},
    {"z21_no_station",
     Protocol::Z21,
     z21Queue(),
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {6000, Act::Leave}},
     {"failed NoStation@5000", "left@6000"}},

    // XpressNet: the interface passes each request on, the result is asked for.
    {"xpressnet_write",
     Protocol::XpressNet,
     {},
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {0, Act::Leave}},
     {"ready@0", "done 5@0", "left@0"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.card.cv(37), 5);
         EXPECT_TRUE(bench.xpressnet->leftAsFound());
     }},
    // The request for results lost: asked again after a retry.
    {"xpressnet_lost_answer",
     Protocol::XpressNet,
     {},
     {{0, Act::Open}, {0, Act::LoseSends, 1, 1}, {0, Act::Read, 37}, {3000, Act::Leave}},
     {"ready@0", "done 18@1000", "left@3000"}},
    // A result for another CV answers nothing.
    {"xpressnet_stale_answer",
     Protocol::XpressNet,
     withTimeslotGap(),
     {{0, Act::Open},
      {0, Act::Read, 37},
      {100, Act::Inject, 0, 0, bytes(xn::reply::serviceModeResult(38, 99))},
      {5000, Act::Leave}},
     {"ready@0", "done 18@3000", "left@5000"}},
    // The timeslot withdrawn while the station programs: nothing is sent in the gap.
    {"xpressnet_timeslot_gap",
     Protocol::XpressNet,
     withTimeslotGap(),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {5000, Act::Leave}},
     {"ready@0", "done 5@3000", "left@5000"},
     [](const Bench& bench) {
         for (const xn::Simulator::Heard& heard : bench.xpressnet->heard())
             EXPECT_FALSE(heard.withoutTimeslot) << heard.at;
     }},
    // The timeslot withdrawn during the hold: the « off » goes as soon as it is back.
    {"xpressnet_timeslot_gone_in_hold",
     Protocol::XpressNet,
     {},
     {{0, Act::Open},
      {0, Act::Accessory, 302, 1},
      {50, Act::Inject, 0, 0, xnTimeslotGone},
      {400, Act::Inject, 0, 0, xnTimeslotBack},
      {500, Act::Leave}},
     {"ready@0", "done 302@400", "left@500"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Droite on@0", "302 Droite off@400"}));
     }},
    // ... and after a cancel in the gap, when the run no longer waits for it.
    {"xpressnet_cancel_in_gap",
     Protocol::XpressNet,
     {},
     {{0, Act::Open},
      {0, Act::Accessory, 302, 1},
      {50, Act::Inject, 0, 0, xnTimeslotGone},
      {60, Act::Abandon},
      {400, Act::Inject, 0, 0, xnTimeslotBack},
      {500, Act::Leave}},
     {"ready@0", "left@500"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Droite on@0", "302 Droite off@400"}));
     }},
    // ... and leaving in the gap waits for the timeslot to switch the output off.
    {"xpressnet_leave_in_gap",
     Protocol::XpressNet,
     {},
     {{0, Act::Open},
      {0, Act::Accessory, 302, 1},
      {50, Act::Inject, 0, 0, xnTimeslotGone},
      {60, Act::Abandon},
      {60, Act::Leave},
      {400, Act::Inject, 0, 0, xnTimeslotBack}},
     {"ready@0", "left@400"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Droite on@0", "302 Droite off@400"}));
     }},
    {"xpressnet_power_on",
     Protocol::XpressNet,
     poweredOff(),
     powerOnThenThrow,
     {"ready@0", "done 1@0", "done 302@300", "left@600"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.count(bytes(xn::resumeOperations())), 1);
         EXPECT_TRUE(bench.xpressnet->trackPowerOn());
         EXPECT_EQ(bench.kernel->trackPowerAtStart(), true);
     }},
    {"xpressnet_accessory",
     Protocol::XpressNet,
     {},
     {{0, Act::Open}, {0, Act::Accessory, 302, 0}, {300, Act::Leave}},
     {"ready@0", "done 302@100", "left@300"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Gauche on@0", "302 Gauche off@100"}));
     }},
    // Another device's doing: in an operation, between two, during the hold.
    {"xpressnet_interrupted_operating",
     Protocol::XpressNet,
     xnInterruption(xn::Behaviour::Interruption::TrackPowerOff),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {3000, Act::Leave}},
     {"ready@0", "failed Interrupted@2000", "left@3000"},
     [](const Bench& bench) { EXPECT_EQ(bench.xpressnet->resumeRequests(), 0); }},
    {"xpressnet_interrupted_idle",
     Protocol::XpressNet,
     {},
     {{0, Act::Open}, {100, Act::Inject, 0, 0, xnPowerOff}, {200, Act::Read, 37}, {300, Act::Leave}},
     {"ready@0", "failed Interrupted@200", "left@300"},
     [](const Bench& bench) { EXPECT_EQ(bench.xpressnet->programmingRequests(), 0); }},
    {"xpressnet_interrupted_hold",
     Protocol::XpressNet,
     {},
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {50, Act::Inject, 0, 0, xnPowerOff}, {300, Act::Leave}},
     {"ready@0", "failed Interrupted@50", "left@300"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Droite on@0", "302 Droite off@50"}));
     }},
    {"xpressnet_cancel_connecting",
     Protocol::XpressNet,
     {},
     {{0, Act::NeverOpen}, {0, Act::Open}, {100, Act::Abandon}, {100, Act::Leave}},
     {"left@100"},
     [](const Bench& bench) { EXPECT_EQ(bench.link->sendsWhileClosed(), 0); }},
    {"xpressnet_cancel_greeting",
     Protocol::XpressNet,
     {},
     {{0, Act::LoseSends, 1000}, {0, Act::Open}, {1500, Act::Abandon}, {1500, Act::Leave}},
     {"left@1500"}},
    // Cancelled while the station programs: it leaves service mode once the timeslot is back.
    {"xpressnet_cancel_operating",
     Protocol::XpressNet,
     withTimeslotGap(),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {2000, Act::Abandon}, {2000, Act::Leave}},
     {"ready@0", "left@3000"},
     [](const Bench& bench) { EXPECT_TRUE(bench.xpressnet->leftAsFound()); }},
    {"xpressnet_break_operating",
     Protocol::XpressNet,
     withTimeslotGap(),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {2000, Act::Break}, {2000, Act::Leave}},
     {"ready@0", "failed ConnectionLost@2000", "left@2000"}},
};

// What the real stations showed: DCC-EX's firmware on a short, an LZV100 as the traces of JMRI
// issues #4666 and #6471 show it, a Z21 losing an answer at 0.3 s per operation, stations gone quiet.
constexpr int noCard = static_cast<int>(station::simulation::Fault::NoAcknowledge);
constexpr int shorted = static_cast<int>(station::simulation::Fault::ShortCircuit);

Setup lzv100(int operationTime = 3000)
{
    Setup setup;
    setup.xpressnet.operationTime = operationTime;
    setup.xpressnet.withdrawTimeslotAfter = 1350;
    setup.xpressnet.timeslotBackWhenAsked = true;
    return setup;
}

Setup dccexFirmware(const char* version)
{
    Setup setup;
    setup.dccex.version = *station::dccex::Version::parse(version);
    setup.dccex.firmwareTimes = true;
    return setup;
}

// The times of the station's messages: « 21 81@5000 ».
QStringList heard(const xn::Simulator& simulator)
{
    QStringList out;
    for (const xn::Simulator::Heard& message : simulator.heard())
        out << QStringLiteral("%1@%2")
                   .arg(QString::fromLatin1(bytes(message.message).toHex(' ')).toUpper())
                   .arg(message.at);
    return out;
}

const std::vector<Case> realStations = {
    // DCC-EX 5.x never answers while its programming track is shorted: the first overload names it
    // (v5.6.0's « TRACK B POWER OVERLOAD … Pause 40msec » 113 ms after the request).
    {"dccex_5_short",
     Protocol::DccExUsb,
     dccexFirmware("5.6.0"),
     {{0, Act::Fault, shorted}, {0, Act::Open}, {0, Act::Read, 37}, {1000, Act::Leave}},
     {"ready@0", "failed ShortCircuit@113", "left@1000"}},
    // 4.x tells the overload, and answers -1 later.
    {"dccex_4_short",
     Protocol::DccExUsb,
     dccexFirmware("4.1.6"),
     {{0, Act::Fault, shorted}, {0, Act::Open}, {0, Act::Read, 37}, {2000, Act::Leave}},
     {"ready@0", "failed ShortCircuit@870", "left@2000"}},
    {"dccex_5_no_card",
     Protocol::DccExUsb,
     dccexFirmware("5.6.0"),
     {{0, Act::Fault, noCard}, {0, Act::Open}, {0, Act::Read, 37}, {2000, Act::Leave}},
     {"ready@0", "failed NoAcknowledge@1310", "left@2000"}},
    {"dccex_5_write_read",
     Protocol::DccExUsb,
     dccexFirmware("5.6.0"),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {1000, Act::Read, 37}, {3000, Act::Leave}},
     {"ready@0", "done 5@310", "done 5@2130", "left@3000"}},
    // JMRI issue #4666, no card: 61 02 twice, 01 05 and 01 02, and no 01 07 until the computer speaks.
    // The result asked for after a few seconds of gap brings the timeslot back with « no
    // acknowledgement », and resume operations goes at once on leaving.
    {"xpressnet_lzv100_no_card",
     Protocol::XpressNet,
     lzv100(),
     {{0, Act::Fault, noCard}, {0, Act::Open}, {0, Act::Read, 37}, {5000, Act::Leave}},
     {"ready@0", "failed NoAcknowledge@4350", "left@5000"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.xpressnet->resumeRequests(), 1);
         EXPECT_FALSE(bench.xpressnet->serviceMode());
         EXPECT_EQ(heard(*bench.xpressnet).last(), "21 81 A0@5000");
     }},
    // Left in that gap: resume operations goes once the gap has lasted, and brings the timeslot back.
    {"xpressnet_lzv100_no_card_cancelled",
     Protocol::XpressNet,
     lzv100(),
     {{0, Act::Fault, noCard}, {0, Act::Open}, {0, Act::Read, 37}, {2000, Act::Abandon}, {2000, Act::Leave}},
     {"ready@0", "left@5000"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.xpressnet->resumeRequests(), 1);
         EXPECT_FALSE(bench.xpressnet->serviceMode());
     }},
    // A station still programming when asked in the gap: the request is lost (01 08) and goes again
    // with the timeslot.
    {"xpressnet_asked_in_gap_still_programming",
     Protocol::XpressNet,
     lzv100(6000),
     {{0, Act::Open}, {0, Act::Read, 37}, {8000, Act::Leave}},
     {"ready@0", "done 18@6000", "left@8000"}},
    // Cancelled while the station programs, without a gap: it is left once the operation has ended
    // (01 04), not while it programs.
    {"xpressnet_cancel_waits_for_the_operation",
     Protocol::XpressNet,
     [] {
         Setup setup;
         setup.xpressnet.operationTime = 2000;
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {300, Act::Abandon}, {300, Act::Leave}},
     {"ready@0", "left@2000"},
     [](const Bench& bench) {
         EXPECT_EQ(heard(*bench.xpressnet).last(), "21 81 A0@2000");
         EXPECT_TRUE(bench.xpressnet->leftAsFound());
     }},
    // An emergency stop (62 22 02) is no power off: accessories switch, and resuming operations,
    // which would end it, is not sent.
    {"xpressnet_emergency_stop_at_start",
     Protocol::XpressNet,
     [] {
         Setup setup;
         setup.xpressnet.emergencyStopAtStart = true;
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Write, 37, 5}, {0, Act::Accessory, 302, 1}, {1000, Act::Leave}},
     {"ready@0", "done 5@0", "done 302@100", "left@1000"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.kernel->trackPowerAtStart(), true);
         EXPECT_TRUE(bench.kernel->emergencyStopAtStart());
         EXPECT_EQ(bench.xpressnet->resumeRequests(), 0);
         EXPECT_TRUE(bench.xpressnet->emergencyStop());
     }},
    // A station gone quiet after the « on »: the « off » goes a hold later all the same.
    {"xpressnet_quiet_after_on",
     Protocol::XpressNet,
     [] {
         Setup setup;
         setup.xpressnet.quietAfter = 2;
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Accessory, 302, 1}, {20000, Act::Leave}},
     {"ready@0", "failed Silence@20000", "left@20000"},
     [](const Bench& bench) {
         EXPECT_EQ(accessories(*bench.xpressnet), (QStringList{"302 Droite on@0", "302 Droite off@100"}));
     }},
    // A Z21 at 0.3 s per operation: one lost answer costs its ten-second resend, two cost two; then
    // half an operation's wait for a copy still to come, and the read again (a CV whose request went
    // twice is read until two answers agree).
    {"z21_one_lost_answer",
     Protocol::Z21,
     [] {
         Setup setup = z21Queue(300);
         setup.z21.lostAnswers = {2};
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Read, 37}, {1000, Act::Read, 1}, {13000, Act::Leave}},
     {"ready@0", "done 18@300", "done 3@12050", "left@13000"}},
    {"z21_two_lost_answers",
     Protocol::Z21,
     [] {
         Setup setup = z21Queue(300);
         setup.z21.lostAnswers = {2, 3};
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Read, 37}, {1000, Act::Read, 1}, {23000, Act::Leave}},
     {"ready@0", "done 18@300", "done 3@22050", "left@23000"}},
    // Another client switches the power on during the run: said, and known.
    {"z21_power_restored_by_another",
     Protocol::Z21,
     [] {
         Setup setup = z21Interference(z21::Interference::TrackPowerOn, 1);
         setup.z21.trackPowerOn = false;
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Read, 37}, {2000, Act::Leave}},
     {"ready@0", "failed Interrupted@750", "left@2000"},
     [](const Bench& bench) {
         EXPECT_EQ(bench.kernel->trackPowerAtStart(), false);
         EXPECT_TRUE(bench.kernel->trackPowerRestoredByOthers());
     }},
    {"z21_programming_mode_at_start",
     Protocol::Z21,
     [] {
         Setup setup;
         setup.z21.programmingModeAtStart = true;
         return setup;
     }(),
     {{0, Act::Open}, {0, Act::Leave}},
     {"ready@0", "left@0"},
     [](const Bench& bench) { EXPECT_TRUE(bench.kernel->programmingModeAtStart()); }},
};

void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

class KernelTable : public testing::TestWithParam<Case>
{};

TEST_P(KernelTable, SaysAndSends)
{
    const Case& row = GetParam();
    Bench bench(row.protocol, row.setup);
    for (const Step& step : row.steps)
        play(bench, step);
    bench.settle();
    EXPECT_EQ(bench.events, row.events) << "sent: " << bench.sent().join(" | ").toStdString();
    if (row.check)
        row.check(bench);
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(RealStations, KernelTable, testing::ValuesIn(realStations),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
