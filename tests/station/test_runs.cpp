// The two kinds of run, programming a card and trying its motors, above each protocol's kernel over
// the in-process link, on a clock the test moves: what they say at the end, and what they never send.

#include "essai/essai.h"
#include "station/session.h"
#include "tests/station/kernel_bench.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kernel_bench;

namespace {

const essai::Moteur m1{1, "12", 301, true};
const essai::Moteur m2{2, "", 302, true};

struct Programming
{
    Bench bench;
    station::Session session{*bench.kernel};
    std::optional<station::Report> report;

    explicit Programming(Protocol protocol, Setup setup = {}) : bench(protocol, setup)
    {
        QObject::connect(&session, &station::Session::finished, [this](const station::Report& end) { report = end; });
    }
};

struct Trial
{
    Bench bench;
    essai::Essai essai{*bench.kernel, 1500};
    std::optional<essai::Bilan> bilan;

    explicit Trial(Protocol protocol, Setup setup = {}) : bench(protocol, setup)
    {
        QObject::connect(&essai, &essai::Essai::termine, [this](const essai::Bilan& end) { bilan = end; });
    }
};

Setup powered()
{
    Setup setup;
    setup.dccex.powerOn = true;
    return setup;
}

// A card written and checked through each protocol.
class WrittenThrough : public testing::TestWithParam<Protocol>
{};

TEST_P(WrittenThrough, EveryProtocol)
{
    Programming run(GetParam());
    run.session.write({{37, 5}, {1, 3}, {38, 2}});
    run.bench.settle();
    ASSERT_TRUE(run.report);
    EXPECT_TRUE(run.report->done) << run.report->message.toStdString();
    EXPECT_EQ(run.bench.card.cv(37), 5);
    EXPECT_EQ(run.bench.card.cv(38), 2);
    EXPECT_FALSE(run.session.running());
}

INSTANTIATE_TEST_SUITE_P(Runs, WrittenThrough,
                         testing::Values(Protocol::DccEx, Protocol::DccExUsb, Protocol::Z21, Protocol::XpressNet));

// Nothing to read or to write: the run ends at once, saying so, without reaching the station.
TEST(Runs, NothingToProgram)
{
    struct Row
    {
        bool write;
        const char* message;
    };
    const Row rows[] = {
        {false, "Aucune CV à lire\u00a0: rien n’a été demandé à la centrale."},
        {true, "Aucune CV à écrire\u00a0: rien n’a été demandé à la centrale."},
    };
    for (const Row& row : rows) {
        Programming run(Protocol::XpressNet);
        if (row.write)
            run.session.write({});
        else
            run.session.read({});
        EXPECT_TRUE(run.session.running());
        run.bench.settle();
        ASSERT_TRUE(run.report) << row.write;
        EXPECT_EQ(run.report->message, QString::fromUtf8(row.message));
        EXPECT_TRUE(run.report->rows.empty());
        EXPECT_EQ(run.bench.link->openings(), 0);
        EXPECT_FALSE(run.session.running());
    }
}

// Stopped while the station is being reached: no command went, and the message counts the motors
// that were asked for, never « sur 0 ».
TEST(Runs, TrialStoppedWhileConnecting)
{
    struct Row
    {
        bool all;
        const char* message;
    };
    const Row rows[] = {
        {false, "Essai arrêté\u00a0: la commande «\u00a0Gauche\u00a0» de M1 (aiguille 12, adresse 301) n’a pas été "
                "envoyée."},
        {true, "Essai arrêté\u00a0: aucun moteur essayé sur 2\u202f; les suivants n’ont reçu aucune commande."},
    };
    for (const Row& row : rows) {
        Trial run(Protocol::Z21);
        run.bench.link->neverOpen();
        if (row.all)
            run.essai.essaieTout({m1, m2});
        else
            run.essai.essaie(m1, false);
        run.bench.at(100);
        run.essai.arrete();
        run.bench.settle();
        ASSERT_TRUE(run.bilan);
        EXPECT_EQ(run.bilan->message, QString::fromUtf8(row.message));
        EXPECT_EQ(run.bilan->moteursEssayes, 0);
        EXPECT_EQ(run.bilan->echec, station::Failure::Cancelled);
        EXPECT_TRUE(run.bench.z21->accessories().empty());
        EXPECT_EQ(run.bench.link->sendsWhileClosed(), 0);
    }
}

// Every motor to « Gauche » and back, with the pause between two commands on the run's clock.
TEST(Runs, TrialOfEveryMotorKeepsItsPace)
{
    Trial run(Protocol::DccEx, powered());
    run.essai.essaieTout({m1, m2});
    run.bench.settle();
    ASSERT_TRUE(run.bilan);
    EXPECT_TRUE(run.bilan->fait) << run.bilan->message.toStdString();
    EXPECT_EQ(run.bilan->moteursEssayes, 2);
    ASSERT_EQ(run.bench.dccex->accessories().size(), 4u);
    // Three pauses between the four commands, and nothing after the last.
    EXPECT_EQ(run.bench.clock.now(), 3 * 1500);
}

// The link kept between two runs: the second sends at once, and the station is reached only once.
TEST(Runs, LinkKeptBetweenTwoTrials)
{
    Trial run(Protocol::XpressNet);
    run.essai.gardeLaLiaison(true);
    run.essai.essaie(m1, false);
    run.bench.settle();
    ASSERT_TRUE(run.bilan && run.bilan->fait);
    run.bilan.reset();
    run.essai.essaie(m1, true);
    run.bench.settle();
    ASSERT_TRUE(run.bilan && run.bilan->fait);
    EXPECT_EQ(run.bench.link->openings(), 1);
    EXPECT_TRUE(run.essai.liaisonOuverte());
    bool fermee = false;
    QObject::connect(&run.essai, &essai::Essai::fermee, [&fermee] { fermee = true; });
    run.essai.ferme();
    run.bench.settle();
    EXPECT_TRUE(fermee);
    EXPECT_EQ(run.bench.link->closings(), 1);
}

} // namespace
