// A whole card written and checked, or read, through a simulated DCC-EX station on a TCP port of
// the loopback and on a pseudo-terminal; then each way a run fails, ending with its cause within
// its bound, nothing reported done that was not, and the card's address untouched.

#include "station/address.h"
#include "station/dccex/simulator.h"
#include "station/session.h"
#include "station/simulation/server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using station::Failure;
using station::simulation::Fault;

Q_DECLARE_METATYPE(station::Failure)
Q_DECLARE_METATYPE(station::simulation::Fault)

namespace {

// A KZR-300's eight CVs, and the card as it was before: CV38 already right.
const std::vector<station::CvValue> target = {{1, 45},  {9, 1},  {35, 255}, {36, 15},
                                              {37, 18}, {38, 0}, {39, 170}, {40, 5}};
const std::vector<std::pair<int, int>> before = {{1, 3}, {9, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 0}, {40, 0}};

// Short bounds keep the failures quick; a run must end well within them.
const station::Bounds bounds = {1500, 600, 200, 300};

int targetOf(int cv)
{
    for (const station::CvValue& value : target) {
        if (value.cv == cv)
            return value.value;
    }
    return -1;
}

// A simulated DCC-EX station with its card, served on the link a row names; the fault strikes from
// the n-th service-mode request on, so that the reads before writing pass.
struct SimulatedStation
{
    station::simulation::Card card;
    station::dccex::Simulator simulator{card};
    Fault fault = Fault::None;
    int faultCv = 0;
    int faultFrom = 1;
    std::uint8_t stuckMask = 0x02;
    std::unique_ptr<station::simulation::Server> server;

    SimulatedStation(const QString& link, station::simulation::LinkFaults faults)
    {
        for (const auto& [cv, value] : before)
            card.setCv(cv, static_cast<std::uint8_t>(value));
        server = std::make_unique<station::simulation::Server>(
            [this](std::string_view bytes) {
                if (fault != Fault::None && simulator.serviceModeRequests() + 1 >= faultFrom)
                    card.setFault(fault, faultCv, stuckMask);
                return simulator.receive(bytes);
            },
            [this] { return simulator.serviceModeRequests(); }, faults);
        const bool ok = link == QLatin1String("tcp") ? server->listenTcp() : server->openTerminal();
        if (!ok)
            qFatal("the simulated station cannot be served");
    }
};

struct Run
{
    std::unique_ptr<station::Station> station;
    std::unique_ptr<station::Session> session;
    std::unique_ptr<QSignalSpy> finished;
    QStringList progress;

    explicit Run(const QString& url, station::Bounds runBounds = bounds)
    {
        QString error;
        const std::optional<station::Address> address = station::parseAddress(url, &error);
        if (!address)
            qFatal("%s", qPrintable(error));
        station = station::makeStation(*address, runBounds, &error);
        session = std::make_unique<station::Session>(*station);
        finished = std::make_unique<QSignalSpy>(session.get(), &station::Session::finished);
        QObject::connect(session.get(), &station::Session::progress,
                         [this](const QString& text, int, int) { progress << text; });
    }

    station::Report wait(int bound)
    {
        if (finished->isEmpty() && !finished->wait(bound))
            return {};
        return finished->takeFirst().at(0).value<station::Report>();
    }
};

} // namespace

class TestProgrammation : public QObject
{
    Q_OBJECT
private slots:
    void writeWholeCard_data();
    void writeWholeCard();
    void readWholeCard_data();
    void readWholeCard();
    void nothingToWrite();
    void failures_data();
    void failures();
    void linkFailures_data();
    void linkFailures();
    void cancel_data();
    void cancel();
};

void TestProgrammation::writeWholeCard_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("chatty");
    QTest::addColumn<int>("startDelay");
    QTest::newRow("TCP") << "tcp" << false << 0;
    QTest::newRow("serial") << "pty" << false << 0;
    QTest::newRow("TCP, unsolicited frames between answers") << "tcp" << true << 0;
    QTest::newRow("serial, unsolicited frames between answers") << "pty" << true << 0;
    QTest::newRow("serial, a board that restarts when its port opens") << "pty" << false << 500;
}

void TestProgrammation::writeWholeCard()
{
    QFETCH(QString, link);
    QFETCH(bool, chatty);
    QFETCH(int, startDelay);
    SimulatedStation simulated(link, {0, startDelay, 0, 0});
    simulated.simulator.setChatty(chatty);
    Run run(simulated.server->url(QStringLiteral("dcc-ex")));

    run.session->write(target);
    const station::Report report = run.wait(10000);

    QVERIFY2(report.done, qPrintable(report.message));
    for (const station::CvValue& value : target)
        QCOMPARE(simulated.card.cv(value.cv), value.value);
    // CV38 held its value already: seven writes, each read back.
    QCOMPARE(simulated.card.writes(), 7);
    const station::CvRow* cv37 = report.row(37);
    QVERIFY(cv37);
    QCOMPARE(cv37->before, 0);
    QCOMPARE(cv37->written, 18);
    QCOMPARE(cv37->readBack, 18);
    const station::CvRow* cv38 = report.row(38);
    QCOMPARE(cv38->before, 0);
    QVERIFY(!cv38->written);
    // The function CVs first, the address last, CV9 after CV1.
    const QStringList writes = run.progress.filter(QStringLiteral("Écriture"));
    QCOMPARE(writes.first(), QStringLiteral("Écriture de CV35 = 255"));
    QCOMPARE(writes.at(writes.size() - 2), QStringLiteral("Écriture de CV1 = 45"));
    QCOMPARE(writes.last(), QStringLiteral("Écriture de CV9 = 1"));
    QVERIFY2(report.message.contains(QStringLiteral("CV35, CV36, CV37, CV39, CV40, CV1, CV9 écrites et relues")),
             qPrintable(report.message));
    QTRY_VERIFY_WITH_TIMEOUT(!simulated.simulator.programmingTrackPowered(), 1000);
}

void TestProgrammation::readWholeCard_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("TCP") << "tcp";
    QTest::newRow("serial") << "pty";
}

void TestProgrammation::readWholeCard()
{
    QFETCH(QString, link);
    SimulatedStation simulated(link, {});
    for (const station::CvValue& value : target)
        simulated.card.setCv(value.cv, static_cast<std::uint8_t>(value.value));
    Run run(simulated.server->url(QStringLiteral("dcc-ex")));

    run.session->read({1, 9, 35, 36, 37, 38, 39, 40});
    const station::Report report = run.wait(10000);

    QVERIFY2(report.done, qPrintable(report.message));
    QCOMPARE(report.rows.size(), std::size_t(8));
    for (const station::CvRow& row : report.rows)
        QCOMPARE(row.before, targetOf(row.cv));
    QCOMPARE(simulated.card.writes(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!simulated.simulator.programmingTrackPowered(), 1000);
}

void TestProgrammation::nothingToWrite()
{
    SimulatedStation simulated(QStringLiteral("tcp"), {});
    for (const station::CvValue& value : target)
        simulated.card.setCv(value.cv, static_cast<std::uint8_t>(value.value));
    Run run(simulated.server->url(QStringLiteral("dcc-ex")));
    run.session->write(target);
    const station::Report report = run.wait(10000);
    QVERIFY(report.done);
    QCOMPARE(simulated.card.writes(), 0);
    QVERIFY2(report.message.startsWith(QStringLiteral("La carte avait déjà ces valeurs")), qPrintable(report.message));
}

// The reads before writing are requests 1 to 8; writing CV35 is the 9th, CV36 the 11th, CV37 the 13th.
void TestProgrammation::failures_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("faultFrom");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QList<int>>("written");

    const QList<int> twoWritten = {35, 36};
    for (const QString& link : {QStringLiteral("tcp"), QStringLiteral("pty")}) {
        const QByteArray on = (link == QLatin1String("tcp") ? " over TCP" : " over serial");
        QTest::newRow("no acknowledgement" + on) << link << Fault::NoAcknowledge << 9 << 0 << Failure::NoAcknowledge
                                                 << "Échec sur CV37 : la carte n'a pas répondu" << twoWritten;
        QTest::newRow("short circuit" + on)
            << link << Fault::ShortCircuit << 9 << 0 << Failure::ShortCircuit
            << "Échec sur CV37 : court-circuit sur la voie de programmation" << twoWritten;
        QTest::newRow("busy" + on) << link << Fault::Busy << 9 << 0 << Failure::Busy
                                   << "Échec sur CV37 : la centrale est occupée" << twoWritten;
        QTest::newRow("silence" + on) << link << Fault::Silence << 9 << 0 << Failure::Silence
                                      << "Échec sur CV37 : la centrale n'a pas répondu en 0.6 s" << twoWritten;
        QTest::newRow("a bit that will not change" + on)
            << link << Fault::StuckBit << 9 << 0 << Failure::ReadBackDiffers
            << "Échec sur CV37 : CV37 relue 16, attendue 18." << twoWritten;
        QTest::newRow("link cut while writing CV37" + on)
            << link << Fault::None << 1 << 13 << Failure::ConnectionLost
            << "Échec sur CV37 : la liaison avec la centrale" << twoWritten;
        QTest::newRow("no acknowledgement before writing" + on)
            << link << Fault::NoAcknowledge << 1 << 0 << Failure::NoAcknowledge
            << "Échec sur CV35 : la carte n'a pas répondu" << QList<int>();
        QTest::newRow("link cut before writing" + on)
            << link << Fault::None << 1 << 4 << Failure::ConnectionLost << "Aucune CV n'a été écrite." << QList<int>();
    }
}

void TestProgrammation::failures()
{
    QFETCH(QString, link);
    QFETCH(Fault, fault);
    QFETCH(int, faultFrom);
    QFETCH(int, dropAfter);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    QFETCH(QList<int>, written);
    SimulatedStation simulated(link, {0, 0, dropAfter, 0});
    simulated.fault = fault;
    simulated.faultCv = fault == Fault::NoAcknowledge && faultFrom == 1 ? 0 : 37;
    simulated.faultFrom = faultFrom;
    Run run(simulated.server->url(QStringLiteral("dcc-ex")));

    QElapsedTimer clock;
    clock.start();
    run.session->write(target);
    const station::Report report = run.wait(10000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY(!report.done);
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    // Within the bound of one operation, the leaving of programming mode, and the test's own work.
    QVERIFY2(clock.elapsed() < 8 * 100 + bounds.operation + bounds.close + 1500,
             qPrintable(QString::number(clock.elapsed())));
    for (const station::CvValue& value : target) {
        if (written.contains(value.cv)) {
            QCOMPARE(simulated.card.cv(value.cv), value.value);
            QVERIFY(report.row(value.cv)->readBack == value.value);
        } else if (value.cv != 37 || fault != Fault::StuckBit) {
            QVERIFY2(!report.row(value.cv)->readBack, qPrintable(QStringLiteral("CV%1").arg(value.cv)));
        }
    }
    // The card keeps its address whatever failed before it.
    QCOMPARE(simulated.card.cv(1), 3);
    QCOMPARE(simulated.card.cv(9), 0);
    QVERIFY2(report.message.contains(QStringLiteral("CV1, CV9")), qPrintable(report.message));
    if (!written.isEmpty())
        QVERIFY2(report.message.contains(QStringLiteral("CV écrites et vérifiées : CV35, CV36.")),
                 qPrintable(report.message));
    if (dropAfter == 0)
        QTRY_VERIFY_WITH_TIMEOUT(!simulated.simulator.programmingTrackPowered(), 1000);
}

void TestProgrammation::linkFailures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::newRow("serial port that does not exist")
        << "dcc-ex:/dev/ttyKZRabsent" << Failure::PortMissing
        << "Échec : le port série /dev/ttyKZRabsent n'existe pas (la centrale est-elle branchée ?). Aucune CV n'a "
           "été écrite.";
    QTest::newRow("nothing listens on the port")
        << "dcc-ex://127.0.0.1:@closed" << Failure::Unreachable
        << "Échec : impossible de joindre la centrale à 127.0.0.1:@closed (connexion refusée).";
    QTest::newRow("something that is not a station")
        << "dcc-ex://127.0.0.1:@mute" << Failure::NoStation << "aucune centrale n'a répondu sur la liaison en 1.5 s";
    QTest::newRow("a serial port that is not a station")
        << "dcc-ex:@mute-pty" << Failure::NoStation << "aucune centrale n'a répondu sur la liaison en 1.5 s";
}

void TestProgrammation::linkFailures()
{
    QFETCH(QString, url);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    // A port nobody listens on: taken, then given back.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    station::simulation::Server mute([](std::string_view) { return std::string(); }, [] { return 0; }, {});
    if (url.contains(QLatin1String("@mute-pty")))
        QVERIFY(mute.openTerminal());
    else
        QVERIFY(mute.listenTcp());
    url.replace(QLatin1String("@closed"), QString::number(closedPort));
    says.replace(QLatin1String("@closed"), QString::number(closedPort));
    url.replace(QLatin1String("@mute-pty"), mute.device());
    url.replace(QLatin1String("@mute"), QString::number(mute.port()));
    Run run(url);

    QElapsedTimer clock;
    clock.start();
    run.session->write(target);
    const station::Report report = run.wait(10000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    QVERIFY(report.message.contains(QStringLiteral("Aucune CV n'a été écrite.")));
    QVERIFY(clock.elapsed() < bounds.connect + bounds.close + 1000);
}

void TestProgrammation::cancel_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("during");
    QTest::newRow("TCP, while reading") << "tcp"
                                        << "Lecture de CV36";
    QTest::newRow("TCP, while writing") << "tcp"
                                        << "Écriture de CV35 = 255";
    QTest::newRow("serial, while writing") << "pty"
                                           << "Écriture de CV35 = 255";
}

void TestProgrammation::cancel()
{
    QFETCH(QString, link);
    QFETCH(QString, during);
    // From the request named on, the station keeps the person waiting far beyond the second that a
    // cancel may take.
    SimulatedStation simulated(link, {});
    simulated.fault = Fault::Silence;
    simulated.faultFrom = during.startsWith(QStringLiteral("Écriture")) ? 9 : 2;
    Run run(simulated.server->url(QStringLiteral("dcc-ex")), {3000, 20000, 1000, 300});
    QElapsedTimer clock;
    QObject::connect(run.session.get(), &station::Session::progress, [&](const QString& text, int, int) {
        if (text == during) {
            clock.start();
            run.session->cancel();
        }
    });

    run.session->write(target);
    const station::Report report = run.wait(30000);

    QVERIFY2(report.failure == Failure::Cancelled, qPrintable(report.message));
    QVERIFY(clock.isValid());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(report.message.startsWith(QStringLiteral("Programmation annulée.")), qPrintable(report.message));
    if (during.startsWith(QStringLiteral("Écriture")))
        QVERIFY2(report.message.contains(QStringLiteral("valeur incertaine : CV35")), qPrintable(report.message));
    else
        QVERIFY2(report.message.contains(QStringLiteral("Aucune CV n'a été écrite.")), qPrintable(report.message));
    // The request went out whole, and the programming track was switched off.
    QTRY_VERIFY_WITH_TIMEOUT(!simulated.simulator.programmingTrackPowered(), 1000);
    QCOMPARE(simulated.simulator.unfinished(), std::size_t(0));
    QCOMPARE(simulated.card.cv(1), 3);
}

QTEST_GUILESS_MAIN(TestProgrammation)
#include "test_programmation.moc"
