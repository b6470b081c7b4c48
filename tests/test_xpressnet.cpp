// A whole card written through the simulated LI-USB-Ethernet and its command station, set to behave
// as real ones do: the timeslot withdrawn while the station programs (nothing sent in the gap, the
// card checked), an XpressNet 2 station, OpenDCC's « busy »; the layout's power left as it was found;
// and each way such a station ends a run at once, saying why: no service mode, the interface's own
// errors, service mode left, the power switched off or an emergency stop from another handset.

#include "station/address.h"
#include "station/session.h"
#include "station/simulation/station.h"

#include <QSignalSpy>
#include <QTest>

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using station::Failure;
using station::xpressnet::Behaviour;
using Interruption = Behaviour::Interruption;

Q_DECLARE_METATYPE(station::Failure)
Q_DECLARE_METATYPE(station::xpressnet::Behaviour)

namespace {

// A KZR-300's eight CVs; the card holds 0 in each before.
const std::vector<station::CvValue> card = {{1, 45},  {9, 1},  {35, 255}, {36, 15},
                                            {37, 18}, {38, 3}, {39, 170}, {40, 5}};

// Bounds far beyond the station's operations: a failure said within them is said by the station.
const station::Bounds bounds = {
    .connect = 3000, .operation = 8000, .retry = 300, .resend = 300, .poll = 50, .close = 300};

// An LZV100 that takes 0.2 s over each operation and withdraws the interface's timeslot after 0.05 s.
Behaviour lzv100(Behaviour behaviour = {})
{
    behaviour.operationTime = 200;
    behaviour.withdrawTimeslotAfter = 50;
    return behaviour;
}

// What the station heard, with the time and whether the interface had its timeslot, for a report.
QString journal(const station::xpressnet::Simulator& simulator)
{
    QStringList lines;
    for (const auto& heard : simulator.heard()) {
        QStringList bytes;
        for (const std::uint8_t byte : heard.message)
            bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
        lines << QStringLiteral("%1 ms %2%3")
                     .arg(heard.at)
                     .arg(bytes.join(' '), heard.withoutTimeslot ? QStringLiteral(" (sans créneau)") : QString());
    }
    return lines.join('\n');
}

// A simulated station on a TCP port of the loopback, the program's station and run on it.
struct Bench
{
    station::simulation::SimulatedStation simulated;
    std::unique_ptr<station::Station> station;
    std::unique_ptr<station::Session> session;
    explicit Bench(const Behaviour& behaviour, const station::Bounds& runBounds = bounds)
        : simulated(options(behaviour))
    {
        QString error;
        if (!simulated.start(&error))
            qFatal("%s", qPrintable(error));
        const std::optional<station::Address> address = station::parseAddress(simulated.url(), &error);
        if (!address)
            qFatal("%s", qPrintable(error));
        station = station::makeStation(*address, runBounds, &error);
        session = std::make_unique<station::Session>(*station);
    }

    static station::simulation::StationOptions options(const Behaviour& behaviour)
    {
        station::simulation::StationOptions options;
        options.protocol = QStringLiteral("xpressnet");
        options.link = QStringLiteral("tcp");
        options.xpressnet = behaviour;
        return options;
    }

    const station::xpressnet::Simulator& xpressnet() const { return *simulated.xpressnet(); }

    station::Report write()
    {
        QSignalSpy finished(session.get(), &station::Session::finished);
        session->write(card);
        if (!finished.wait(30000))
            return {};
        return finished.takeFirst().at(0).value<station::Report>();
    }
};

} // namespace

class TestXpressNet : public QObject
{
    Q_OBJECT
private slots:
    void cardChecked_data();
    void cardChecked();
    void powerAsFound_data();
    void powerAsFound();
    void endsAtOnce_data();
    void endsAtOnce();
    void cancelledInTheGap();
    void liUsbFlowControl();
};

// An LI-USB is opened with RTS/CTS, as JMRI opens it (jmrix/lenz/liusb/LIUSBAdapter.java); the
// terminal's settings, which every opening of it shares, show it.
void TestXpressNet::liUsbFlowControl()
{
    station::simulation::StationOptions options;
    options.protocol = QStringLiteral("xpressnet");
    options.link = QStringLiteral("pty");
    station::simulation::SimulatedStation simulated(options);
    QString error;
    QVERIFY2(simulated.start(&error), qPrintable(error));
    const std::optional<station::Address> address = station::parseAddress(simulated.url(), &error);
    QVERIFY2(address, qPrintable(error));
    const std::unique_ptr<station::Station> station = station::makeStation(*address, bounds, &error);
    QSignalSpy ready(station.get(), &station::Station::ready);
    station->open();
    QVERIFY(ready.wait(10000));
    const int terminal = ::open(QFile::encodeName(simulated.server().device()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    termios mode = {};
    QCOMPARE(::tcgetattr(terminal, &mode), 0);
    ::close(terminal);
    QVERIFY((mode.c_cflag & CRTSCTS) != 0);
    QSignalSpy left(station.get(), &station::Station::left);
    station->leave();
    QVERIFY(left.wait(10000));
}

void TestXpressNet::cardChecked_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<int>("lostAtStart");
    QTest::newRow("the timeslot withdrawn while the station programs (LZV100)") << lzv100() << 0;
    // The first greeting is lost, unknowingly, then sent again once the timeslot is back.
    QTest::newRow("the station programming for a handset when the program comes")
        << lzv100({.timeslotWithdrawnAtStart = 500}) << 1;
    QTest::newRow("XpressNet 2 station") << Behaviour{.version = 0x23} << 0;
    QTest::newRow("busy while it programs (OpenDCC)") << Behaviour{.busyPolls = 2} << 0;
    QTest::newRow("writes answered with the value written")
        << Behaviour{.writeAnswer = Behaviour::WriteAnswer::Result} << 0;
}

void TestXpressNet::cardChecked()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(int, lostAtStart);
    Bench bench(behaviour);

    const station::Report report = bench.write();

    QVERIFY2(report.done, qPrintable(report.message));
    QVERIFY2(report.message.startsWith(
                 QStringLiteral("Carte programmée : CV35, CV36, CV37, CV38, CV39, CV40, CV1, CV9 écrites et relues.")),
             qPrintable(report.message));
    for (const station::CvValue& value : card)
        QCOMPARE(bench.simulated.card().cv(value.cv), value.value);
    QCOMPARE(bench.simulated.card().writes(), 8);
    // Nothing reached the interface while the station withdrew its timeslot, once the program knew:
    // eight reads before, eight writes and eight reads back, each in a gap of its own.
    const auto& xpressnet = bench.xpressnet();
    QVERIFY2(std::count_if(xpressnet.heard().begin(), xpressnet.heard().end(),
                           [](const auto& heard) { return heard.withoutTimeslot; }) == lostAtStart,
             qPrintable(journal(xpressnet)));
    if (behaviour.withdrawTimeslotAfter >= 0)
        QCOMPARE(xpressnet.timeslotWithdrawals(), 24);
    // The layout ran before: operations resumed, the track powered.
    QTRY_VERIFY_WITH_TIMEOUT(bench.simulated.programmingLeft(), 2000);
    QCOMPARE(xpressnet.resumeRequests(), 1);
}

void TestXpressNet::powerAsFound_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("poweredAfter");
    QTest::newRow("on before, on after") << Behaviour{} << true;
    QTest::newRow("off before, left off") << Behaviour{.trackPowerOn = false} << false;
    QTest::newRow("off before, left off, the timeslot withdrawn") << lzv100({.trackPowerOn = false}) << false;
}

void TestXpressNet::powerAsFound()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, poweredAfter);
    Bench bench(behaviour);

    const station::Report report = bench.write();

    QVERIFY2(report.done, qPrintable(report.message));
    QVERIFY2(report.message.contains(QStringLiteral("L’alimentation de la voie était coupée avant la programmation")) !=
                 poweredAfter,
             qPrintable(report.message));
    QTRY_VERIFY_WITH_TIMEOUT(bench.simulated.programmingLeft(), 2000);
    QCOMPARE(bench.xpressnet().trackPowerOn(), poweredAfter);
    QCOMPARE(bench.xpressnet().resumeRequests(), poweredAfter ? 1 : 0);
    QCOMPARE(bench.xpressnet().serviceMode(), !poweredAfter);
}

// The reads before writing are requests 1 to 8, in the writing order (CV35 to CV40, CV1, CV9);
// writing CV35 is the 9th.
void TestXpressNet::endsAtOnce_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("resumed");

    QTest::newRow("a station without service mode")
        << Behaviour{.serviceMode = false} << Failure::NoServiceMode
        << "Échec sur CV35 : la centrale ne sait pas programmer sur une voie de programmation. Aucune CV n’a été "
           "écrite."
        << false;
    const std::pair<std::uint8_t, const char*> interfaceErrors[] = {
        {station::xpressnet::interfaceCode::computerLinkError,
         "erreur de transmission entre l’ordinateur et l’interface"},
        {station::xpressnet::interfaceCode::stationLinkError,
         "erreur de transmission entre l’interface et la centrale"},
        {station::xpressnet::interfaceCode::unknownError, "erreur de communication inconnue"},
    };
    for (const auto& [code, says] : interfaceErrors) {
        QTest::addRow("interface error 01 0%d while writing CV35", code)
            << Behaviour{.interfaceError = code, .interfaceErrorAt = 9} << Failure::InterfaceError
            << QStringLiteral("Échec sur CV35 : l’interface de la centrale a signalé une erreur : ") + says << true;
    }
    QTest::newRow("service mode left while writing CV35")
        << lzv100({.interruption = Interruption::ServiceModeLeft, .interruptionAt = 9}) << Failure::ServiceModeLeft
        << "Échec sur CV35 : la centrale a quitté le mode programmation pendant l’opération." << false;
    QTest::newRow("track power switched off elsewhere while reading CV36")
        << lzv100({.interruption = Interruption::TrackPowerOff, .interruptionAt = 2}) << Failure::Interrupted
        << "Échec sur CV36 : l’alimentation de la voie a été coupée depuis un autre appareil" << false;
    QTest::newRow("emergency stop elsewhere while writing CV35")
        << Behaviour{.interruption = Interruption::EmergencyStop, .interruptionAt = 9} << Failure::Interrupted
        << "Échec sur CV35 : un arrêt d’urgence a été demandé depuis un autre appareil" << false;
}

void TestXpressNet::endsAtOnce()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    QFETCH(bool, resumed);
    // Said by the station, at once: an operation's bound beyond the test's wait would end it otherwise.
    station::Bounds patient = bounds;
    patient.operation = 600000;
    Bench bench(behaviour, patient);
    QSignalSpy left(&bench.simulated.server(), &station::simulation::Server::clientLeft);

    const station::Report report = bench.write();

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.startsWith(says), qPrintable(report.message));
    QCOMPARE(bench.simulated.card().cv(1), 0);
    // The layout's power is left as the other device left it; a station still in service mode is
    // taken out of it, once, before the link is closed.
    QVERIFY(!left.isEmpty() || left.wait(20000));
    QCOMPARE(bench.xpressnet().resumeRequests(), resumed ? 1 : 0);
}

// A cancel while the station programs: resuming operations waits for the timeslot to come back.
void TestXpressNet::cancelledInTheGap()
{
    Bench bench(Behaviour{.operationTime = 1500, .withdrawTimeslotAfter = 100});
    QObject::connect(bench.session.get(), &station::Session::progress, [&bench](const QString& text, int, int) {
        if (text == QStringLiteral("Lecture de CV35"))
            QTimer::singleShot(500, bench.session.get(), [&bench] { bench.session->cancel(); });
    });

    const station::Report report = bench.write();

    QVERIFY2(report.failure == Failure::Cancelled, qPrintable(report.message));
    QVERIFY2(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")), qPrintable(report.message));
    QTRY_VERIFY_WITH_TIMEOUT(bench.simulated.programmingLeft(), 3000);
    const auto& xpressnet = bench.xpressnet();
    QVERIFY2(std::none_of(xpressnet.heard().begin(), xpressnet.heard().end(),
                          [](const auto& heard) { return heard.withoutTimeslot; }),
             qPrintable(journal(xpressnet)));
    QCOMPARE(xpressnet.resumeRequests(), 1);
}

QTEST_GUILESS_MAIN(TestXpressNet)
#include "test_xpressnet.moc"
