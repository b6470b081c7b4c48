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
    Abandon,
    Leave,
    Inject,      // bytes: as if the station had sent them
    Break,       // the link breaks
    LoseSends,   // a: the next sends lost on the way, b: after so many
    LoseAnswers, // a: a Z21's answers to the next requests lost on the way back
    NeverOpen,   // the link never opens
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

    // Z21: its queue serves one request at a time, 1.5 s each.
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

} // namespace
