// Runs above each protocol's kernel, on the in-process link and a clock the test moves, as the real
// stations showed them: what the person is told when another device switched the power on, when a
// run stops between CV1 and CV9, after an emergency stop; a Z21 in programming mode; a stop asked of
// a motor trial while the station has gone quiet; a link lost with an output on.

#include "essai/essai.h"
#include "station/session.h"
#include "tests/station/kernel_bench.h"

#include <gtest/gtest.h>

using namespace kernel_bench;
namespace xn = station::xpressnet;
namespace z21 = station::z21;

namespace {

// The report of a programming run through the bench, once everything settled.
station::Report programme(Bench& bench, const std::vector<station::CvValue>& values,
                          std::optional<qint64> cancelAt = std::nullopt)
{
    station::Session session(*bench.kernel);
    std::optional<station::Report> report;
    QObject::connect(&session, &station::Session::finished,
                     [&report](const station::Report& finished) { report = finished; });
    session.write(values);
    if (cancelAt) {
        bench.at(*cancelAt);
        session.cancel();
    }
    bench.settle();
    EXPECT_TRUE(report.has_value());
    return report.value_or(station::Report{});
}

TEST(Summaries, PowerRestoredByAnotherDevice)
{
    kernel_bench::Setup setup;
    setup.z21.serving = z21::Serving::OneAtATime;
    setup.z21.operationTime = 300;
    setup.z21.trackPowerOn = false;
    setup.z21.interference = z21::Interference::TrackPowerOn;
    setup.z21.interferenceAt = 1;
    Bench bench(Protocol::Z21, setup);
    const station::Report report = programme(bench, {{37, 5}});
    EXPECT_EQ(report.failure, station::Failure::Interrupted);
    const QString message = report.message;
    EXPECT_TRUE(message.contains(QStringLiteral("a été remise depuis un autre appareil pendant la programmation")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("elle le reste"))) << message.toStdString();
}

TEST(Summaries, PowerOffStaysOff)
{
    kernel_bench::Setup setup;
    setup.z21.trackPowerOn = false;
    Bench bench(Protocol::Z21, setup);
    const station::Report report = programme(bench, {{37, 5}});
    EXPECT_TRUE(report.done) << report.message.toStdString();
    EXPECT_TRUE(report.message.contains(QStringLiteral("elle le reste"))) << report.message.toStdString();
}

// CV1 written and checked, CV9 not yet: the card answers to CV9 × 256 + CV1 with CV9 still old.
TEST(Summaries, StoppedBetweenCv1AndCv9)
{
    kernel_bench::Setup setup;
    setup.z21.serving = z21::Serving::OneAtATime;
    setup.z21.operationTime = 300;
    Bench bench(Protocol::Z21, setup);
    // Read CV1 and CV9 (0 to 600), write CV1 (to 900), read it back (to 1200), write CV9.
    const station::Report report = programme(bench, {{1, 44}, {9, 1}}, 1000);
    EXPECT_EQ(report.failure, station::Failure::Cancelled);
    EXPECT_EQ(bench.card.cv(1), 44);
    EXPECT_TRUE(report.message.contains(QStringLiteral("La carte répond maintenant à l’adresse 44")))
        << report.message.toStdString();
    EXPECT_TRUE(report.message.contains(QStringLiteral("Écrire dans la carte")));
}

// Stopped while CV9 was being written: either address.
TEST(Summaries, StoppedWritingCv9)
{
    kernel_bench::Setup setup;
    setup.z21.serving = z21::Serving::OneAtATime;
    setup.z21.operationTime = 300;
    Bench bench(Protocol::Z21, setup);
    const station::Report report = programme(bench, {{1, 44}, {9, 1}}, 1250);
    EXPECT_TRUE(report.message.contains(QStringLiteral("La carte répond maintenant à l’adresse 44, ou à 300")))
        << report.message.toStdString();
}

// Stopped before CV1: the old address, nothing said of another.
TEST(Summaries, StoppedBeforeCv1)
{
    kernel_bench::Setup setup;
    setup.z21.serving = z21::Serving::OneAtATime;
    setup.z21.operationTime = 300;
    Bench bench(Protocol::Z21, setup);
    const station::Report report = programme(bench, {{1, 44}, {9, 1}}, 450);
    EXPECT_EQ(report.failure, station::Failure::Cancelled);
    EXPECT_FALSE(report.message.contains(QStringLiteral("répond maintenant"))) << report.message.toStdString();
}

TEST(Summaries, EmergencyStopKept)
{
    kernel_bench::Setup setup;
    setup.xpressnet.emergencyStopAtStart = true;
    Bench bench(Protocol::XpressNet, setup);
    const station::Report report = programme(bench, {{37, 5}});
    EXPECT_TRUE(report.done) << report.message.toStdString();
    EXPECT_TRUE(report.message.contains(QStringLiteral("Un arrêt d’urgence était en cours")))
        << report.message.toStdString();
    EXPECT_FALSE(report.message.contains(QStringLiteral("coupée"))) << report.message.toStdString();
    EXPECT_EQ(bench.xpressnet->resumeRequests(), 0);
}

// A motor trial through the bench: its report, and when it came.
struct Trial
{
    essai::Bilan bilan;
    qint64 at = -1;
};

Trial essaie(Bench& bench, const std::function<void(essai::Essai&)>& during = {}, qint64 duringAt = 0)
{
    essai::Essai essai(*bench.kernel, 0);
    Trial trial;
    QObject::connect(&essai, &essai::Essai::termine, [&](const essai::Bilan& bilan) {
        trial.bilan = bilan;
        trial.at = bench.clock.now();
    });
    essai.essaie({1, "", 302, true}, true);
    if (during) {
        bench.at(duringAt);
        during(essai);
    }
    bench.settle();
    return trial;
}

TEST(MotorTrial, Z21InProgrammingMode)
{
    kernel_bench::Setup setup;
    setup.z21.programmingModeAtStart = true;
    Bench bench(Protocol::Z21, setup);
    const Trial trial = essaie(bench);
    EXPECT_FALSE(trial.bilan.fait);
    EXPECT_TRUE(trial.bilan.message.contains(QStringLiteral("est en mode programmation")))
        << trial.bilan.message.toStdString();
    EXPECT_TRUE(trial.bilan.message.contains(QStringLiteral("aucune commande n’a été envoyée")));
    EXPECT_TRUE(bench.z21->accessories().empty());
}

// « Arrêter » while the station has gone quiet after the « on »: the run ends within a second, the
// output switched off after its hold.
TEST(MotorTrial, StopObeyedWhenTheStationIsQuiet)
{
    kernel_bench::Setup setup;
    setup.xpressnet.quietAfter = 2;
    Bench bench(Protocol::XpressNet, setup);
    const Trial trial = essaie(
        bench, [](essai::Essai& essai) { essai.arrete(); }, 200);
    EXPECT_EQ(trial.bilan.echec, station::Failure::Cancelled);
    EXPECT_GE(trial.at, 200);
    EXPECT_LE(trial.at, 1200);
    EXPECT_TRUE(trial.bilan.message.contains(QStringLiteral("sans la réponse de la centrale")))
        << trial.bilan.message.toStdString();
    ASSERT_EQ(bench.xpressnet->accessories().size(), 2u);
    EXPECT_FALSE(bench.xpressnet->accessories()[1].activate);
    EXPECT_EQ(bench.xpressnet->accessories()[1].at, 100);
}

// The link lost right after the « on »: the summary says the output may still be on.
TEST(MotorTrial, LinkLostWithTheOutputOn)
{
    Bench bench(Protocol::Z21, {});
    const Trial trial = essaie(
        bench, [&bench](essai::Essai&) { bench.link->breakLink(QStringLiteral("test")); }, 50);
    EXPECT_EQ(trial.bilan.echec, station::Failure::ConnectionLost);
    EXPECT_TRUE(trial.bilan.message.contains(QStringLiteral("peut-être restée alimentée")))
        << trial.bilan.message.toStdString();
}

} // namespace
