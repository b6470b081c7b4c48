// A whole card written and checked through a simulated DCC-EX station that behaves like each firmware
// from 3.0 to 5.6 (DCC-EX/CommandStation-EX): the answer forms of each version, its own failure
// values, a board that restarts and is deaf while it starts when its USB port opens, diagnostics that
// reach the USB port only, a main track that overloads, a programming track powered by the station for
// each operation. Every run ends with what the station said, within seconds, and leaves the tracks'
// power as it found it.

#include "programmation_simulee.h"

namespace {

// The station's own bound on an operation, as a person's run has it: a failure the station names
// must come long before it. A board on its USB port has longer to start than one on the network.
const station::Bounds bounds = {.connect = 1500, .retry = 200, .close = 300, .boot = 20000};

std::unique_ptr<station::simulation::SimulatedStation> dccex(const QString& link,
                                                             const station::simulation::StationOptions& options)
{
    return simulatedStation(QStringLiteral("dcc-ex/") + link, options, before);
}

} // namespace

class TestProgrammationDccEx : public QObject
{
    Q_OBJECT
private slots:
    void wholeRun_data();
    void wholeRun();
    void stationFailure_data();
    void stationFailure();
    void boardStarting_data();
    void boardStarting();
    void overload_data();
    void overload();
};

void TestProgrammationDccEx::wholeRun_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("powerOn");
    QTest::addColumn<bool>("chatty");
    QTest::addColumn<bool>("mainOverload");
    QTest::addColumn<bool>("firmware"); // the firmware's own times, the board restarting as its port opens
    // Before 4.1 the station refuses the one-number read <R CV>.
    QTest::newRow("3.0 on USB") << "3.0.0"
                                << "pty" << false << false << false << false;
    QTest::newRow("4.0 over the network") << "4.0.0"
                                          << "tcp" << false << false << false << false;
    QTest::newRow("4.0 on USB, powered, with frames nobody asked for") << "4.0.0"
                                                                       << "pty" << true << true << false << false;
    QTest::newRow("4.1 over the network") << "4.1.1"
                                          << "tcp" << false << true << false << false;
    QTest::newRow("5.4 on USB, powered") << "5.4.0"
                                         << "pty" << true << false << false << false;
    QTest::newRow("5.6 over the network, with frames nobody asked for") << "5.6.0"
                                                                        << "tcp" << false << true << false << false;
    // An overload of the main track is the layout's: the card is programmed all the same.
    QTest::newRow("5.4 on USB, the main track overloading") << "5.4.0"
                                                            << "pty" << true << false << true << false;
    QTest::newRow("4.0 on USB, the main track overloading") << "4.0.0"
                                                            << "pty" << true << false << true << false;
    // As v5.6.0 and v4.1.6 do it: a read in a second, a write in 0.3 s, the banner after the restart
    // that the opening of the USB port causes.
    QTest::newRow("5.6 on USB, in the firmware's time, restarting") << "5.6.0"
                                                                    << "pty" << false << false << false << true;
    QTest::newRow("4.1 on USB, in the firmware's time, restarting") << "4.1.6"
                                                                    << "pty" << false << false << false << true;
}

void TestProgrammationDccEx::wholeRun()
{
    QFETCH(QString, version);
    QFETCH(QString, link);
    QFETCH(bool, powerOn);
    QFETCH(bool, chatty);
    QFETCH(bool, mainOverload);
    QFETCH(bool, firmware);
    station::simulation::StationOptions options;
    options.dccex.version = version;
    options.dccex.powerOn = powerOn;
    options.dccex.mainTrackOverload = mainOverload;
    options.chatty = chatty;
    options.dccex.firmwareTimes = firmware;
    options.dccex.restartOnOpen = firmware;
    if (firmware)
        options.linkFaults.startDelay = 1000;
    const auto simulated = dccex(link, options);
    Run run(simulated->url(), bounds);

    run.session->write(target);
    // 22 operations of a second or less in the firmware's time: a hang turned into a failure.
    const station::Report report = run.wait(90000);

    QVERIFY2(report.done, qPrintable(report.message));
    for (const station::CvValue& value : target)
        QCOMPARE(simulated->card().cv(value.cv), value.value);
    QCOMPARE(simulated->card().writes(), 7);
    QVERIFY2(report.message.contains(QStringLiteral("CV35, CV36, CV37, CV39, CV40, CV1, CV9 écrites et relues")),
             qPrintable(report.message));
    // The station puts its programming track back as it found it after each operation; the run
    // switches neither track.
    QVERIFY2(!report.message.contains(QStringLiteral("alimentation")), qPrintable(report.message));
    QTRY_VERIFY_WITH_TIMEOUT(simulated->programmingLeft(), 10000);
    QCOMPARE(simulated->mainTrackPowered(), powerOn);
}

void TestProgrammationDccEx::stationFailure_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("value");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    const QString cannotMeasure = QStringLiteral(
        "la voie de programmation de la centrale ne peut pas mesurer l’acquittement de la carte : le module de "
        "puissance qui l’alimente n’en mesure pas le courant, ce qu’il faut pour lire et vérifier une CV.");
    const QString noProgrammingTrack =
        QStringLiteral("la centrale n’a pas de voie de programmation configurée : aucune de ses voies n’est réglée en "
                       "PROG ; réglez-en une, par exemple avec la commande <= B PROG>.");
    QTest::newRow("-2, 4.0 on USB") << "4.0.0"
                                    << "pty" << -2 << Failure::CannotMeasure << cannotMeasure;
    QTest::newRow("-2, 5.4 over the network") << "5.4.0"
                                              << "tcp" << -2 << Failure::CannotMeasure << cannotMeasure;
    QTest::newRow("-3, 5.4 on USB") << "5.4.0"
                                    << "pty" << -3 << Failure::NoProgrammingTrack << noProgrammingTrack;
    QTest::newRow("-3, 5.6 over the network") << "5.6.0"
                                              << "tcp" << -3 << Failure::NoProgrammingTrack << noProgrammingTrack;
    QTest::newRow("-4, 5.6") << "5.6.0"
                             << "tcp" << -4 << Failure::StationError << "la centrale a refusé l’opération (code -4).";
    QTest::newRow("a value no version sends yet")
        << "5.6.0"
        << "pty" << -9 << Failure::StationError << "la centrale a refusé l’opération (code -9).";
    QTest::newRow("-1, 4.0 over the network")
        << "4.0.0"
        << "tcp" << -1 << Failure::NoAcknowledge
        << "la carte n’a pas répondu (pas d’acquittement) : elle est absente, non alimentée, ou pas seule sur la voie "
           "de programmation ; un court-circuit sur la voie de programmation est aussi possible : la centrale ne le "
           "signale que sur son port USB.";
}

// Each value the station answers instead of a CV ends the run at once, named, long before the
// operation's bound.
void TestProgrammationDccEx::stationFailure()
{
    QFETCH(QString, version);
    QFETCH(QString, link);
    QFETCH(int, value);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    station::simulation::StationOptions options;
    options.dccex.version = version;
    if (value == -1)
        options.fault = Fault::NoAcknowledge;
    else
        options.dccex.negativeAnswer = value;
    const auto simulated = dccex(link, options);
    // An operation's bound far beyond the test's wait: only the station's answer ends the run in time.
    station::Bounds patient = bounds;
    patient.operation = 600000;
    Run run(simulated->url(), patient);

    run.session->write(target);
    const station::Report report = run.wait(30000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.startsWith(QStringLiteral("Échec sur CV35 : ") + says), qPrintable(report.message));
    QVERIFY2(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")), qPrintable(report.message));
    QCOMPARE(simulated->card().writes(), 0);
    QCOMPARE(simulated->serviceModeRequests(), 1);
}

void TestProgrammationDccEx::boardStarting_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("done");
    // A board on its USB port restarts when the port opens and, with WiFi, starts in up to 16 s.
    QTest::newRow("USB, deaf for 8 s") << "pty" << true;
    // A network station is running when it answers the connection: the short bound holds.
    QTest::newRow("network, deaf for 8 s") << "tcp" << false;
}

void TestProgrammationDccEx::boardStarting()
{
    QFETCH(QString, link);
    QFETCH(bool, done);
    station::simulation::StationOptions options;
    options.linkFaults.startDelay = 8000;
    const auto simulated = dccex(link, options);
    Run run(simulated->url(), bounds);

    run.session->write(target);
    const station::Report report = run.wait(30000);

    if (done) {
        QVERIFY2(report.done, qPrintable(report.message));
        QCOMPARE(run.progress.count(QStringLiteral("La centrale démarre…")), 1);
        for (const station::CvValue& value : target)
            QCOMPARE(simulated->card().cv(value.cv), value.value);
    } else {
        QVERIFY2(report.failure == Failure::NoStation, qPrintable(report.message));
        QVERIFY2(report.message.contains(QStringLiteral("aucune centrale n’a répondu sur la liaison en 1.5 s")),
                 qPrintable(report.message));
        QVERIFY(!run.progress.contains(QStringLiteral("La centrale démarre…")));
        // Given up at the link's bound, before the board would have answered.
        QCOMPARE(simulated->serviceModeRequests(), 0);
    }
}

void TestProgrammationDccEx::overload_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("link");
    QTest::addColumn<char>("programmingTrack");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("mainOverload");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("firmware"); // the firmware's own times

    const QString shortCircuit = QStringLiteral("court-circuit sur la voie de programmation.");
    const QString noAcknowledge = QStringLiteral("la carte n’a pas répondu (pas d’acquittement) : elle est absente, "
                                                 "non alimentée, ou pas seule sur la voie de programmation.");
    // On its USB port the station says so: 3.0 in a bare line, 3.1 to 4.1 by the track's name, from
    // 4.2 by its letter, which <=> gives; 5.x puts the track in ALERT first.
    QTest::newRow("3.0 on USB") << "3.0.0"
                                << "pty" << 'B' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit
                                << false;
    QTest::newRow("4.0 on USB") << "4.0.0"
                                << "pty" << 'B' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit
                                << false;
    QTest::newRow("5.4 on USB") << "5.4.0"
                                << "pty" << 'B' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit
                                << false;
    QTest::newRow("5.4 on USB, PROG on track A")
        << "5.4.0"
        << "pty" << 'A' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit << false;
    // Over the network it cannot tell: 4.x answers no acknowledgement, 5.x nothing at all; a short
    // circuit is one possible cause.
    QTest::newRow("4.1 over the network")
        << "4.1.6"
        << "tcp" << 'B' << Fault::ShortCircuit << false << Failure::NoAcknowledge
        << "la carte n’a pas répondu (pas d’acquittement) : elle est absente, non alimentée, ou pas seule sur la voie "
           "de programmation ; un court-circuit sur la voie de programmation est aussi possible : la centrale ne le "
           "signale que sur son port USB."
        << false;
    QTest::newRow("5.4 over the network")
        << "5.4.0"
        << "tcp" << 'B' << Fault::ShortCircuit << false << Failure::Silence
        << "la centrale n’a pas répondu en 6 s ; un court-circuit sur la voie de programmation est aussi possible : la "
           "centrale ne répond pas tant qu’il dure, et ne le signale que sur son port USB."
        << true;
    // In the firmware's time: 5.x never answers the request while the short lasts, it only tells the
    // overloads again and again; 4.x tells the overload, then answers -1 after its retries. Either is
    // named at the first overload, long before the operation's bound.
    QTest::newRow("5.6 on USB, in the firmware's time")
        << "5.6.0"
        << "pty" << 'B' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit << true;
    QTest::newRow("4.1 on USB, in the firmware's time")
        << "4.1.6"
        << "pty" << 'B' << Fault::ShortCircuit << false << Failure::ShortCircuit << shortCircuit << true;
    QTest::newRow("5.6 on USB, no acknowledgement, in the firmware's time")
        << "5.6.0"
        << "pty" << 'B' << Fault::NoAcknowledge << false << Failure::NoAcknowledge << noAcknowledge << true;
    // On USB a card that does not answer is no short circuit, even with the main track overloading.
    QTest::newRow("5.4 on USB, no acknowledgement")
        << "5.4.0"
        << "pty" << 'B' << Fault::NoAcknowledge << false << Failure::NoAcknowledge << noAcknowledge << false;
    QTest::newRow("5.4 on USB, no acknowledgement, the main track overloading")
        << "5.4.0"
        << "pty" << 'B' << Fault::NoAcknowledge << true << Failure::NoAcknowledge << noAcknowledge << false;
    QTest::newRow("5.4 on USB, PROG on track A, no acknowledgement, track B overloading")
        << "5.4.0"
        << "pty" << 'A' << Fault::NoAcknowledge << true << Failure::NoAcknowledge << noAcknowledge << false;
    QTest::newRow("4.0 on USB, no acknowledgement, the main track overloading")
        << "4.0.0"
        << "pty" << 'B' << Fault::NoAcknowledge << true << Failure::NoAcknowledge << noAcknowledge << false;
    QTest::newRow("3.0 on USB, no acknowledgement, the main track overloading")
        << "3.0.0"
        << "pty" << 'B' << Fault::NoAcknowledge << true << Failure::NoAcknowledge << noAcknowledge << false;
}

// A short circuit is named only where the station said so, and only on the programming track.
void TestProgrammationDccEx::overload()
{
    QFETCH(QString, version);
    QFETCH(QString, link);
    QFETCH(char, programmingTrack);
    QFETCH(Fault, fault);
    QFETCH(bool, mainOverload);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    QFETCH(bool, firmware);
    station::simulation::StationOptions options;
    options.dccex.version = version;
    options.dccex.programmingTrack = programmingTrack;
    options.dccex.mainTrackOverload = mainOverload;
    options.dccex.powerOn = mainOverload;
    options.dccex.firmwareTimes = firmware;
    options.fault = fault;
    // The first write, CV35, after the eight reads; in the firmware's time, the first read, CV35's.
    options.faultFrom = firmware ? 1 : 9;
    const auto simulated = dccex(link, options);
    // In the firmware's time an operation takes about a second: a station that said nothing of the
    // short would run into this bound, and the run would end in silence.
    station::Bounds runBounds = bounds;
    if (firmware)
        runBounds.operation = 6000;
    Run run(simulated->url(), runBounds);

    run.session->write(target);
    const station::Report report = run.wait(20000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.startsWith(QStringLiteral("Échec sur CV35 : ") + says), qPrintable(report.message));
    QCOMPARE(simulated->card().writes(), 0);
}

QTEST_GUILESS_MAIN(TestProgrammationDccEx)
#include "test_programmation_dccex.moc"
