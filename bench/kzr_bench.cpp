// How fast KZRcalcul answers: building the window, each user action with its whole cascade,
// drawing the sheet into a PDF, a sheet handed to the print system until it is accepted, and
// the whole process from start to first frame against a bare Qt window, headless and on an X
// server. Prints the figures, then the ratios and targets.

#include "app/menu.h"
#include "print/feuille.h"
#include "reseau/fenetre_reseau.h"
#include "reseau/plan.h"
#include "toolkit/controls.h"
#include "toolkit/handler_error.h"
#include "toolkit/printing.h"
#include "window/convertisseur.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<TForm1> startedWindow()
{
    auto form = std::make_unique<TForm1>(toolkit::Screen{1024, 768});
    form->setFailureReport([](const std::string&, const std::string&) {});
    form->show();
    while (!form->widget()->isActiveWindow())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return form;
}

template <class Widget> Widget* qt(toolkit::TControl* control)
{
    return qobject_cast<Widget*>(control->widget());
}

void pressKey(QWidget* target, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_FenetreEtPremiereActivation(benchmark::State& state)
{
    for (auto _ : state) {
        auto form = startedWindow();
        benchmark::DoNotOptimize(form.get());
        state.PauseTiming();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FenetreEtPremiereActivation)->Unit(benchmark::kMillisecond);

// One digit typed or erased in the address box: reset, addresses, CV1 and CV9.
void BM_FrappeAdresse(benchmark::State& state)
{
    auto form = startedWindow();
    auto* box = qt<QLineEdit>(form->saisie_adresse);
    box->setFocus();
    box->end(false);
    bool digit = true;
    for (auto _ : state) {
        if (digit)
            pressKey(box, Qt::Key_5, "5");
        else
            pressKey(box, Qt::Key_Backspace, "\b");
        digit = !digit;
    }
    if (form->R_CV1->caption() != "1" && form->R_CV1->caption() != "15")
        state.SkipWithError("the address box did not follow the keys");
}
BENCHMARK(BM_FrappeAdresse)->Unit(benchmark::kMicrosecond);

// A click that clears a validation box whose inversion and route boxes are checked.
void BM_ClicValidation(benchmark::State& state)
{
    auto form = startedWindow();
    auto* validation = qt<QCheckBox>(form->CheckBox3);
    for (auto _ : state) {
        state.PauseTiming();
        form->CheckBox3->setChecked(true);
        form->CheckBox15->setChecked(true);
        form->CheckBox27->setChecked(true);
        state.ResumeTiming();
        validation->click();
    }
    if (form->Label27->caption() != "251")
        state.SkipWithError("the click did not clear the row");
}
BENCHMARK(BM_ClicValidation)->Unit(benchmark::kMicrosecond);

// One switch of base card, alternately to the 12-motor and the 8-motor card.
void BM_ChangementDeCarte(benchmark::State& state)
{
    auto form = startedWindow();
    auto* douze = qt<QRadioButton>(form->RadioButton1);
    auto* huit = qt<QRadioButton>(form->RadioButton2);
    bool versDouze = true;
    for (auto _ : state) {
        (versDouze ? douze : huit)->click();
        versDouze = !versDouze;
    }
}
BENCHMARK(BM_ChangementDeCarte)->Unit(benchmark::kMicrosecond);

// A megabyte pasted into the address box: refused with a message, the window goes on.
void BM_CollerUnMegaoctet(benchmark::State& state)
{
    auto form = startedWindow();
    auto* box = qt<QLineEdit>(form->saisie_adresse);
    const QString megaoctet(1 << 20, QLatin1Char('7'));
    for (auto _ : state) {
        state.PauseTiming();
        box->selectAll();
        QApplication::clipboard()->setText(megaoctet);
        state.ResumeTiming();
        box->paste();
        state.PauseTiming();
        box->selectAll();
        QApplication::clipboard()->setText("1");
        box->paste();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CollerUnMegaoctet)->Unit(benchmark::kMillisecond);

void BM_FeuilleEnPdf(benchmark::State& state)
{
    auto form = startedWindow();
    qt<QRadioButton>(form->RadioButton1)->click();
    const std::string path = QDir::temp().filePath("kzrcalcul-bench.pdf").toStdString();
    for (auto _ : state) {
        toolkit::PdfPrinter printer(path, 600);
        printer.beginDoc();
        dessine_feuille(printer.canvas(), *form, "mercredi 16 décembre 2026");
        printer.endDoc();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FeuilleEnPdf)->Unit(benchmark::kMillisecond);

// A 12-motor card with motors by lever, inverted and on "Gauche", and turnout numbers: its file.
std::string fichierDouzeMoteurs(TForm1& form)
{
    qt<QRadioButton>(form.RadioButton1)->click();
    form.saisie_adresse->setText("300");
    for (TCheckBox* box : {form.CheckBox3, form.CheckBox14, form.CheckBox26, form.CheckBox36})
        box->setChecked(!box->checked());
    for (TEdit* edit : {form.Edit1, form.Edit5, form.Edit12})
        edit->setText("Aiguille 12a");
    form.numero_carte->setText("7");
    return QDir::temp().filePath("kzrcalcul-bench.kzr").toStdString();
}

// Opening a 12-motor configuration file: reading, checking, and the window set through its handlers.
void BM_OuvrirConfiguration(benchmark::State& state)
{
    auto form = startedWindow();
    MenuFenetre menu(*form);
    const std::string path = fichierDouzeMoteurs(*form);
    menu.enregistreDans(path);
    form->RadioButton2->click(); // the file's card differs from the window's at each opening
    for (auto _ : state) {
        menu.ouvre(path);
        state.PauseTiming();
        form->RadioButton2->click();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OuvrirConfiguration)->Unit(benchmark::kMillisecond);

// Saving a 12-motor configuration: the window's state, the file's text, the atomic write.
void BM_EnregistrerConfiguration(benchmark::State& state)
{
    auto form = startedWindow();
    MenuFenetre menu(*form);
    const std::string path = fichierDouzeMoteurs(*form);
    for (auto _ : state)
        menu.enregistreDans(path);
    std::remove(path.c_str());
}
BENCHMARK(BM_EnregistrerConfiguration)->Unit(benchmark::kMillisecond);

// « Exporter la feuille en PDF… » of a 12-motor card: drawing, the document, the atomic write.
void BM_ExporterPdf(benchmark::State& state)
{
    auto form = startedWindow();
    MenuFenetre menu(*form);
    fichierDouzeMoteurs(*form);
    const std::string path = QDir::temp().filePath("kzrcalcul-bench-export.pdf").toStdString();
    for (auto _ : state)
        menu.exporteDans(path);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExporterPdf)->Unit(benchmark::kMillisecond);

// A club layout of `cartes` cards, KZR-300 and KZR-300-8 in turn: from 200 on, more than the 1023
// addresses hold, so that many of them clash, each motor with a turnout number of its own.
reseau::Reseau reseauDuClub(int cartes)
{
    reseau::Reseau result;
    result.nom = "Club";
    for (int i = 0; i < cartes; ++i) {
        reseau::CarteDuReseau carte;
        carte.nom = "Carte " + std::to_string(i + 1);
        carte.emplacement = "sous la gare, côté fenêtre";
        carte.configuration.carte = i % 2 == 0 ? configuration::Carte::kzr300 : configuration::Carte::kzr300_8;
        carte.configuration.adresse_base = 1 + (i * 5) % 1000;
        carte.configuration.numero_carte = std::to_string(i + 1);
        for (int m = 0; m < configuration::nombreDeMoteurs(carte.configuration.carte); ++m) {
            configuration::Moteur moteur;
            moteur.aiguille = std::to_string(i * 12 + m);
            carte.configuration.moteurs.push_back(moteur);
        }
        result.cartes.push_back(std::move(carte));
    }
    return result;
}

// The worst a file within the size limit can hold: as many KZR-300-8 as fit, all at address 1, every
// motor by lever with the turnout number « 1 ». Each card clashes with every other one.
std::string fichierSurUneAdresse(const std::string& dossier)
{
    std::string cartes;
    const std::string moteurs = [] {
        std::string result;
        for (int m = 0; m < 8; ++m)
            result += std::string(m == 0 ? "" : ",") + R"({"aiguille":"1","dcc":false})";
        return result;
    }();
    int nombre = 0;
    for (;; ++nombre) {
        const std::string carte = std::string(nombre == 0 ? "" : ",") + R"({"nom":"c)" + std::to_string(nombre) +
                                  R"(","emplacement":"","carte":"KZR-300-8","numero_carte":"1","adresse_base":1,)" +
                                  R"("moteurs":[)" + moteurs + "]}";
        if (cartes.size() + carte.size() + 200 > configuration::tailleMaximale)
            break;
        cartes += carte;
    }
    const std::string chemin = dossier + "/sur-une-adresse.kzrr";
    configuration::ecritAtomiquement(chemin,
                                     R"({"format":"KZRcalcul-reseau","version":1,"nom":"Sur une adresse",)"
                                     R"("numerotation":"RCN-213","cartes":[)" +
                                         cartes + "]}",
                                     "Le réseau");
    std::printf("layout on one address: %d cards\n", nombre);
    return chemin;
}

// Opening a layout file of 200 cards and finding its clashes (a file of a thousand such cards would
// pass the size limit).
void BM_OuvrirEtVerifierReseau(benchmark::State& state)
{
    const std::string path = QDir::temp().filePath("kzrcalcul-bench-reseau.kzrr").toStdString();
    reseau::enregistre(reseauDuClub(static_cast<int>(state.range(0))), path);
    for (auto _ : state) {
        const reseau::Reseau lu = reseau::ouvre(path);
        benchmark::DoNotOptimize(reseau::conflits(lu).size());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OuvrirEtVerifierReseau)->Unit(benchmark::kMillisecond)->Arg(200);

// Finding the clashes of a layout of 200, 1,000 or 3,000 cards.
void BM_VerifierReseau(benchmark::State& state)
{
    const reseau::Reseau grand = reseauDuClub(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(reseau::conflits(grand).size());
}
BENCHMARK(BM_VerifierReseau)->Unit(benchmark::kMillisecond)->Arg(200)->Arg(1000)->Arg(3000);

// The « Réseau » window's address band of a 200-card layout, drawn as the screen draws it.
void BM_DessinerBande(benchmark::State& state)
{
    reseau::FenetreReseau fenetre({}, toolkit::Screen{1024, 768});
    const reseau::Reseau grand = reseauDuClub(200);
    for (const reseau::CarteDuReseau& carte : grand.cartes)
        fenetre.ajoute(carte.nom, carte.configuration);
    QWidget* bande = fenetre.bande()->widget();
    QImage image(bande->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        bande->render(&image);
}
BENCHMARK(BM_DessinerBande)->Unit(benchmark::kMillisecond);

// The « Réseau » window opening a layout file of 200 cards, its table, its list of clashes and its
// band filled; the largest file it can open is BM_FenetreReseauSurUneAdresse's.
void BM_FenetreReseauOuvre(benchmark::State& state)
{
    const std::string path = QDir::temp().filePath("kzrcalcul-bench-fenetre.kzrr").toStdString();
    reseau::enregistre(reseauDuClub(static_cast<int>(state.range(0))), path);
    for (auto _ : state) {
        reseau::FenetreReseau fenetre({}, toolkit::Screen{1024, 768});
        fenetre.ouvre(path);
        benchmark::DoNotOptimize(fenetre.table()->rowCount());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_FenetreReseauOuvre)->Unit(benchmark::kMillisecond)->Arg(200);

// The « Réseau » window opening the file of cards all on one address.
void BM_FenetreReseauSurUneAdresse(benchmark::State& state, std::string path)
{
    for (auto _ : state) {
        reseau::FenetreReseau fenetre({}, toolkit::Screen{1024, 768});
        fenetre.ouvre(path);
        benchmark::DoNotOptimize(fenetre.table()->rowCount());
    }
}

// The plan of a layout of 200, 1,000 or 3,000 cards written as a PDF file.
void BM_PlanPdf(benchmark::State& state)
{
    const reseau::Reseau grand = reseauDuClub(static_cast<int>(state.range(0)));
    const std::string path = QDir::temp().filePath("kzrcalcul-bench-plan.pdf").toStdString();
    for (auto _ : state) {
        const reseau::Plan plan(grand, "mercredi 16 décembre 2026");
        toolkit::PdfDocument document;
        plan.imprime(document);
        configuration::ecritAtomiquement(path, document.content(), "La version PDF du plan");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_PlanPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(200)->Arg(1000)->Arg(3000);

struct ProcessRun
{
    double milliseconds;
    double peakMiB;
    std::string printed;
};

// A sheet drawn and handed to the system's default printer, until the print system has accepted
// it: what follows the confirmation of the print dialog.
void BM_FeuilleAccepteeParCups(benchmark::State& state)
{
    auto form = startedWindow();
    qt<QRadioButton>(form->RadioButton1)->click();
    toolkit::TPrinter& printer = toolkit::Printer();
    for (auto _ : state) {
        try {
            printer.beginDoc();
            dessine_feuille(printer.canvas(), *form, "mercredi 16 décembre 2026");
            printer.endDoc();
        } catch (const toolkit::HandlerError& failure) {
            state.SkipWithError(failure.message().c_str());
            return;
        }
    }
}
BENCHMARK(BM_FeuilleAccepteeParCups)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs a probe on a display platform; its peak memory is what it prints of its own (VmHWM).
ProcessRun runProcess(const char* program, const char* platform, const char* argument = nullptr)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
            variables.emplace_back(*variable);
    }
    variables.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string name = program;
    std::string given = argument != nullptr ? argument : "";
    char* arguments[] = {name.data(), argument != nullptr ? given.data() : nullptr, nullptr};
    int output[2];
    if (pipe(output) != 0)
        return {-1, -1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = read(output[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    if (spawned != 0)
        return {-1, -1, {}};
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    const std::size_t peak = printed.find("VmHWM:");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak == std::string::npos)
        return {-1, -1, {}};
    const double peakKiB = std::strtod(printed.c_str() + peak + 6, nullptr);
    return {std::chrono::duration<double, std::milli>(end - start).count(), peakKiB / 1024.0, printed};
}

// The program run with `arguments`, its output thrown away: its time and its peak memory. The peak
// is the one GNU time reads of its own child: a child of the benchmark itself would count the
// benchmark's memory too, which it shares until it starts the program.
struct CommandRun
{
    double milliseconds = -1;
    double peakMiB = -1;
    int exitStatus = -1;
};
CommandRun runCommand(std::vector<std::string> arguments, const std::string& peakFile)
{
    arguments.insert(arguments.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return {};
    const auto end = std::chrono::steady_clock::now();
    std::FILE* peak = std::fopen(peakFile.c_str(), "r");
    long kib = -1;
    if (peak != nullptr) {
        // GNU time writes « Command exited with non-zero status 1 » first when the program ends so.
        char line[256];
        while (std::fgets(line, sizeof line, peak) != nullptr)
            kib = std::strtol(line, nullptr, 10);
        std::fclose(peak);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), kib / 1024.0, WEXITSTATUS(status)};
}

std::map<std::string, double> commandPeaks;

// --check or --plan on the file of cards all on one address: the program as a person runs it.
void BM_LigneDeCommandeSurUneAdresse(benchmark::State& state, std::vector<std::string> arguments)
{
    double peak = 0;
    const QTemporaryDir scratch;
    for (auto _ : state) {
        const CommandRun run = runCommand(arguments, scratch.filePath("peak").toStdString());
        // --check ends on 1: the layout has clashes.
        if (run.milliseconds < 0 || run.exitStatus > 1 || run.peakMiB <= 0) {
            state.SkipWithError("the program did not run to its end");
            return;
        }
        peak = std::max(peak, run.peakMiB);
        state.SetIterationTime(run.milliseconds / 1000.0);
    }
    state.counters["peak_MiB"] = peak;
    commandPeaks[arguments[1]] = peak;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct StartFigures
{
    std::vector<double> kzrMs, bareMs, kzrMiB, bareMiB;
};
std::map<std::string, StartFigures> starts;

// The whole process to its first painted frame, KZRcalcul and the bare window in turn, on a
// display platform: offscreen, or xcb on the X server that DISPLAY names.
void BM_DemarrageProcessus(benchmark::State& state, const char* platform)
{
    StartFigures& start = starts[platform];
    for (auto _ : state) {
        const ProcessRun bare = runProcess(KZR_PROBE_NUE, platform);
        const ProcessRun kzr = runProcess(KZR_PROBE_FENETRE, platform);
        if (bare.milliseconds < 0 || kzr.milliseconds < 0) {
            state.SkipWithError("a probe did not run to its first frame");
            return;
        }
        start.bareMs.push_back(bare.milliseconds);
        start.kzrMs.push_back(kzr.milliseconds);
        start.bareMiB.push_back(bare.peakMiB);
        start.kzrMiB.push_back(kzr.peakMiB);
        state.SetIterationTime(kzr.milliseconds / 1000.0);
    }
    state.counters["bare_ms"] = median(start.bareMs);
    state.counters["kzr_peak_MiB"] = median(start.kzrMiB);
    state.counters["bare_peak_MiB"] = median(start.bareMiB);
}

// Keeps the median of each benchmark's repetitions for the summary.
class Summary : public benchmark::ConsoleReporter
{
public:
    Summary() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime() * unitToMs(run.time_unit);
        }
    }
    static double unitToMs(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1;
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    for (const char* platform : {"offscreen", "xcb"}) {
        if (std::string(platform) == "xcb" && !x11)
            continue;
        benchmark::RegisterBenchmark((std::string("BM_DemarrageProcessus/") + platform).c_str(), BM_DemarrageProcessus,
                                     platform)
            ->UseManualTime()
            ->Iterations(15)
            ->Unit(benchmark::kMillisecond);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir layouts;
    const std::string surUneAdresse = fichierSurUneAdresse(layouts.path().toStdString());
    const std::string plan = layouts.filePath("plan.pdf").toStdString();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{KZR_PROGRAMME, "--check", surUneAdresse},
          std::vector<std::string>{KZR_PROGRAMME, "--plan", surUneAdresse, "--output", plan}})
        benchmark::RegisterBenchmark(("BM_LigneDeCommandeSurUneAdresse/" + arguments[1].substr(2)).c_str(),
                                     BM_LigneDeCommandeSurUneAdresse, arguments)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FenetreReseauSurUneAdresse", BM_FenetreReseauSurUneAdresse, surUneAdresse)
        ->Unit(benchmark::kMillisecond);
    // Opening and saving remember their folder in the user's settings: here, in a folder of the
    // benchmark's own.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication application(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    std::printf("\nTargets\n");
    bool met = true;
    for (const char* action : {"BM_FrappeAdresse", "BM_ClicValidation", "BM_ChangementDeCarte"}) {
        const auto found = summary.medians.find(action);
        if (found == summary.medians.end()) {
            std::printf("  %-24s not run\n", action);
            continue;
        }
        const double ms = found->second;
        const bool ok = ms < 1.0;
        met = met && ok;
        std::printf("  %-24s median %8.3f ms   target < 1 ms            %s\n", action, ms, ok ? "met" : "MISSED");
    }
    for (const auto& [file, label, bound] :
         {std::tuple{"BM_OuvrirConfiguration", "opening a 12-motor file", 10.0},
          std::tuple{"BM_EnregistrerConfiguration", "saving a 12-motor file", 10.0},
          std::tuple{"BM_ExporterPdf", "exporting the PDF sheet", 50.0},
          std::tuple{"BM_OuvrirEtVerifierReseau/200", "200 cards opened, checked", 50.0},
          std::tuple{"BM_VerifierReseau/3000", "3000 cards checked", 500.0},
          std::tuple{"BM_DessinerBande", "200 cards' band drawn", 16.0},
          std::tuple{"BM_FenetreReseauOuvre/200", "200 cards in the window", 1000.0},
          std::tuple{"BM_FenetreReseauSurUneAdresse", "one address in the window", 3000.0},
          std::tuple{"BM_PlanPdf/200", "200 cards' plan as PDF", 3000.0},
          std::tuple{"BM_PlanPdf/3000", "3000 cards' plan as PDF", 10000.0},
          std::tuple{"BM_LigneDeCommandeSurUneAdresse/check", "--check, one address", 5000.0},
          std::tuple{"BM_LigneDeCommandeSurUneAdresse/plan", "--plan, one address", 10000.0}}) {
        const auto found = summary.medians.find(file);
        if (found == summary.medians.end()) {
            std::printf("  %-24s not run\n", label);
            continue;
        }
        const bool ok = found->second < bound;
        met = met && ok;
        std::printf("  %-24s median %8.3f ms   target < %2.0f ms           %s\n", label, found->second, bound,
                    ok ? "met" : "MISSED");
    }
    for (const auto& [option, peak] : commandPeaks) {
        const bool ok = peak < 200.0;
        met = met && ok;
        std::printf("  peak memory, %-10s  %8.1f MiB  target < 200 MiB          %s\n", option.c_str(), peak,
                    ok ? "met" : "MISSED");
    }
    if (const auto found = summary.medians.find("BM_FeuilleAccepteeParCups"); found != summary.medians.end()) {
        const bool ok = found->second < 1000.0;
        met = met && ok;
        std::printf("  sheet accepted by CUPS   median %8.1f ms   target < 1000 ms         %s\n", found->second,
                    ok ? "met" : "MISSED");
    } else {
        std::printf("  sheet accepted by CUPS   not run (no default printer)\n");
    }
    if (starts.empty())
        std::printf("  start to first frame and peak memory: not run\n");
    for (const auto& [platform, start] : starts) {
        if (start.kzrMs.empty())
            continue;
        const double kzr = median(start.kzrMs);
        const double bare = median(start.bareMs);
        const double ratio = bare > 0 ? kzr / bare : 0;
        const bool startOk = ratio > 0 && ratio <= 1.2;
        std::printf("  start to first frame, %-9s %8.1f ms vs bare %6.1f ms: ratio %.2f, target <= 1.20   %s\n",
                    platform.c_str(), kzr, bare, ratio, startOk ? "met" : "MISSED");
        const double kzrMiB = median(start.kzrMiB);
        const double bareMiB = median(start.bareMiB);
        const double bound = 1.2 * bareMiB + 5;
        const bool memoryOk = kzrMiB > 0 && kzrMiB <= bound;
        std::printf("  peak memory, %-9s          %8.1f MiB vs bare %5.1f MiB: ratio %.2f, target <= %.1f MiB  %s\n",
                    platform.c_str(), kzrMiB, bareMiB, bareMiB > 0 ? kzrMiB / bareMiB : 0, bound,
                    memoryOk ? "met" : "MISSED");
        met = met && startOk && memoryOk;
    }
    // 10 MB on the clipboard pasted into each kind of edit box, each in a process of its own for
    // its peak memory: the window answers within a second, in less than 100 MiB.
    for (const char* box : {"saisie_adresse", "numero_carte", "Edit1"}) {
        const ProcessRun run = runProcess(KZR_PROBE_COLLAGE, "offscreen", box);
        const auto figure = [&run](const char* name) {
            const std::size_t at = run.printed.find(name);
            return at == std::string::npos ? -1.0 : std::strtod(run.printed.c_str() + at + std::strlen(name), nullptr);
        };
        const double pause = figure("pause_ms:");
        const double length = figure("length:");
        const bool ok = run.milliseconds >= 0 && pause >= 0 && pause < 1000 && run.peakMiB < 100;
        met = met && ok;
        std::printf(
            "  10 MB pasted in %-15s longest pause %6.0f ms (< 1000), peak %6.1f MiB (< 100), %6.0f characters kept  "
            "%s\n",
            box, pause, run.peakMiB, length, ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
