// Writing a card through a command station: a whole KZR-300 written and checked by
// « KZRcalcul --write » from start to exit on a simulated station that answers at once; the
// program's own share of the time when the station takes 1 s per operation; a whole KZR-300 on a
// Z21 that serves its queue one request at a time at 2.5 s per operation, against the time of the
// operations themselves; the same card on a Z21 at 0.3 s per operation that loses one answer; and the
// longest pause of the event loop during a programming run. Prints
// the figures, then the targets.

#include "configuration/configuration.h"
#include "configuration/cvs.h"
#include "station/address.h"
#include "station/session.h"
#include "station/simulation/station.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const std::map<int, int> voulues = {{1, 45}, {9, 1}, {35, 255}, {36, 15}, {37, 18}, {38, 3}, {39, 170}, {40, 5}};

QTemporaryDir dossier;

QString fichier()
{
    static const QString chemin = [] {
        const QString nom = dossier.filePath(QStringLiteral("carte.kzr"));
        configuration::enregistre(configuration::configurationLue(configuration::Carte::kzr300, voulues),
                                  nom.toStdString());
        return nom;
    }();
    return chemin;
}

std::unique_ptr<station::simulation::SimulatedStation> centrale(int delai,
                                                                station::simulation::StationOptions options = {})
{
    options.linkFaults.answerDelay = delai;
    auto simulee = std::make_unique<station::simulation::SimulatedStation>(options);
    QString erreur;
    if (!simulee->start(&erreur))
        qFatal("%s", qPrintable(erreur));
    return simulee;
}

// « KZRcalcul --write » from its start to its exit, with this process's station answering it.
double ecritureMs(const QString& url)
{
    QProcess programme;
    QEventLoop boucle;
    QObject::connect(&programme, &QProcess::finished, &boucle, &QEventLoop::quit);
    QElapsedTimer horloge;
    horloge.start();
    programme.start(QStringLiteral(KZR_PROGRAMME), {"--write", fichier(), "--station", url});
    boucle.exec();
    const double ms = static_cast<double>(horloge.nsecsElapsed()) / 1e6;
    return programme.exitStatus() == QProcess::NormalExit && programme.exitCode() == 0 ? ms : -1;
}

double ecritureRapideMs = 0;
double partDuProgramme = 0;
double z21SurOperations = 0;
double z21PerteMs = 0;      // a Z21 losing one answer, over its operations and one silence
double z21PerteCibleMs = 0; // the target: the operations, one silence bound, the wait and read that a resend brings
double pauseMaxMs = 0;

void BM_EcritureCarteComplete(benchmark::State& state)
{
    std::vector<double> mesures;
    for (auto _ : state) {
        state.PauseTiming();
        const auto simulee = centrale(0); // a fresh card: all eight CVs to write
        state.ResumeTiming();
        const double ms = ecritureMs(simulee->url());
        if (ms < 0 || simulee->card().writes() != 8) {
            state.SkipWithError("the write did not end with every CV written and checked");
            return;
        }
        state.SetIterationTime(ms / 1000);
        mesures.push_back(ms);
    }
    std::sort(mesures.begin(), mesures.end());
    ecritureRapideMs = mesures[mesures.size() / 2];
}
BENCHMARK(BM_EcritureCarteComplete)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The station takes 1 s per operation: what is left of the total beyond those answers is the program's.
void BM_EcritureStationLente(benchmark::State& state)
{
    constexpr int delai = 1000;
    for (auto _ : state) {
        const auto simulee = centrale(delai);
        const double ms = ecritureMs(simulee->url());
        // Its greeting, eight reads, eight writes and eight reads back.
        const double attente = 25.0 * delai;
        if (ms < 0) {
            state.SkipWithError("the write failed");
            return;
        }
        state.SetIterationTime(ms / 1000);
        partDuProgramme = std::max(0.0, ms - attente) / ms;
        state.counters["program_share_pct"] = 100 * partDuProgramme;
    }
}
BENCHMARK(BM_EcritureStationLente)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A Z21 serving its queue one request at a time, 2.5 s per CV operation, as ZIMO's station-side library
// does when run one request at a time: the whole card takes the operations' time, and little more.
void BM_EcritureZ21Lente(benchmark::State& state)
{
    constexpr int parOperation = 2500;
    for (auto _ : state) {
        station::simulation::StationOptions options;
        options.protocol = QStringLiteral("z21");
        options.link = QStringLiteral("udp");
        options.z21.serving = station::z21::Serving::OneAtATime;
        options.z21.operationTime = parOperation;
        const auto simulee = centrale(0, options);
        const double ms = ecritureMs(simulee->url());
        // Eight reads, eight writes and eight reads back.
        const double operations = 24.0 * parOperation;
        if (ms < 0 || simulee->card().writes() != 8) {
            state.SkipWithError("the write did not end with every CV written and checked");
            return;
        }
        state.SetIterationTime(ms / 1000);
        z21SurOperations = ms / operations;
        state.counters["total_over_operations"] = z21SurOperations;
    }
}
BENCHMARK(BM_EcritureZ21Lente)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A Z21 at 0.3 s per operation that loses one answer on its way back: the lost datagram costs the
// silence before its resend (10 s), then half an operation's wait for a copy still to come and one
// more read of that CV (a CV whose request went twice is read until two answers agree), no more.
void BM_EcritureZ21ReponsePerdue(benchmark::State& state)
{
    constexpr int parOperation = 300;
    constexpr int silence = station::Bounds{}.resend;
    for (auto _ : state) {
        station::simulation::StationOptions options;
        options.protocol = QStringLiteral("z21");
        options.link = QStringLiteral("udp");
        options.z21.serving = station::z21::Serving::OneAtATime;
        options.z21.operationTime = parOperation;
        options.z21.lostAnswers = {10}; // the second write's confirmation
        const auto simulee = centrale(0, options);
        const double ms = ecritureMs(simulee->url());
        if (ms < 0 || simulee->card().writes() != 8) {
            state.SkipWithError("the write did not end with every CV written and checked");
            return;
        }
        state.SetIterationTime(ms / 1000);
        z21PerteMs = ms;
        z21PerteCibleMs = 24.0 * parOperation + silence + 1.5 * parOperation + parOperation;
        state.counters["over_target"] = ms / z21PerteCibleMs;
    }
}
BENCHMARK(BM_EcritureZ21ReponsePerdue)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A run on this process's event loop: the longest time between two turns of a 1 ms timer.
void BM_PauseDeLaBoucle(benchmark::State& state)
{
    for (auto _ : state) {
        const auto simulee = centrale(5);
        QString erreur;
        auto poste = station::makeStation(*station::parseAddress(simulee->url(), &erreur), {}, &erreur);
        station::Session session(*poste);
        QEventLoop boucle;
        QObject::connect(&session, &station::Session::finished, &boucle, &QEventLoop::quit);
        QElapsedTimer horloge;
        double pire = 0;
        QTimer battement;
        battement.setInterval(1);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            pire = std::max(pire, static_cast<double>(horloge.nsecsElapsed()) / 1e6);
            horloge.restart();
        });
        std::vector<station::CvValue> valeurs;
        for (const auto& [cv, valeur] : voulues)
            valeurs.push_back({cv, valeur});
        horloge.start();
        battement.start();
        session.write(valeurs);
        boucle.exec();
        pauseMaxMs = std::max(pauseMaxMs, pire);
        state.SetIterationTime(pire / 1000);
    }
    state.counters["longest_pause_ms"] = pauseMaxMs;
}
BENCHMARK(BM_PauseDeLaBoucle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nTargets\n");
    const bool ecriture = ecritureRapideMs > 0 && ecritureRapideMs < 500;
    const bool part = partDuProgramme < 0.05;
    const bool z21 = z21SurOperations > 0 && z21SurOperations <= 1.10;
    const bool pause = pauseMaxMs < 50;
    // With 5 % for the program's share over 26 operations.
    const bool perte = z21PerteMs > 0 && z21PerteMs <= 1.05 * z21PerteCibleMs;
    std::printf("  a KZR-300 written and checked, start to exit   %8.1f ms (target 500 ms: %s)\n", ecritureRapideMs,
                ecriture ? "met" : "missed");
    std::printf("  the program's share, station at 1 s/operation %8.1f %% (target 5 %%: %s)\n", 100 * partDuProgramme,
                part ? "met" : "missed");
    std::printf("  a KZR-300 on a Z21 at 2.5 s/op, over its ops  %8.2f x (target 1.10 x: %s)\n", z21SurOperations,
                z21 ? "met" : "missed");
    std::printf("  longest pause of the event loop during a run  %8.1f ms (target 50 ms: %s)\n", pauseMaxMs,
                pause ? "met" : "missed");
    std::printf("  a KZR-300 on a Z21 at 0.3 s/op, one answer lost %6.0f ms (target %.0f ms: %s)\n", z21PerteMs,
                1.05 * z21PerteCibleMs, perte ? "met" : "missed");
    return ecriture && part && z21 && pause && perte ? 0 : 1;
}
