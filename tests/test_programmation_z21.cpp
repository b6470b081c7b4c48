// A whole card written and checked through a simulated Z21 that behaves like the real ones: it
// queues CV requests and takes its time over each, serving them one after the other as a Z21 does or
// answering each as it arrives as ZIMO's own simulator does; it confirms a write with the value asked
// for or the value the card kept; it loses datagrams; it keeps its serial number to itself; another
// client switches the power off or stops the layout in the middle of the run; the power was off or on
// before. A card that kept another value is reported, never checked; a lost datagram only costs time.

#include "station/address.h"
#include "station/session.h"
#include "station/simulation/station.h"

#include <QSignalSpy>
#include <QTest>

using station::Failure;
using station::z21::Interference;
using station::z21::Serving;

Q_DECLARE_METATYPE(station::Failure)
Q_DECLARE_METATYPE(station::z21::Interference)
Q_DECLARE_METATYPE(station::z21::Serving)

namespace {

// A KZR-300's eight CVs, and the card as it was before: CV38 already right. CV37 is written third,
// after the reads of the eight: its read-back is the 14th operation.
const std::vector<station::CvValue> target = {{1, 45},  {9, 1},  {35, 255}, {36, 15},
                                              {37, 18}, {38, 0}, {39, 170}, {40, 5}};
const std::vector<std::pair<int, int>> before = {{1, 3}, {9, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 0}, {40, 0}};

// The station's time per operation and the run's bounds, scaled together: a request goes again only
// after six operations' time without an answer, and an operation may be sent up to five times. A
// loaded machine under sanitizers may be late by a fraction of an operation, never by five.
constexpr int scaledOperation = 150;
const station::Bounds scaled = {.connect = 3000,
                                .operation = 30 * scaledOperation,
                                .retry = 300,
                                .resend = 6 * scaledOperation,
                                .poll = 50,
                                .close = 300};

struct Simulated
{
    std::unique_ptr<station::simulation::SimulatedStation> station;

    explicit Simulated(station::simulation::StationOptions options)
    {
        options.protocol = QStringLiteral("z21");
        options.link = QStringLiteral("udp");
        // The card's fault strikes CV37 unless said otherwise; a kept bit is bit 1, at 0: 18 reads back 16.
        if (options.faultCv == 0)
            options.faultCv = 37;
        options.stuckMask = 0x02;
        station = std::make_unique<station::simulation::SimulatedStation>(options);
        QString error;
        if (!station->start(&error))
            qFatal("%s", qPrintable(error));
        for (const auto& [cv, value] : before)
            station->card().setCv(cv, static_cast<std::uint8_t>(value));
    }
    const station::z21::Simulator& z21() const { return *station->z21(); }
};

struct Run
{
    std::unique_ptr<station::Station> station;
    std::unique_ptr<station::Session> session;
    std::unique_ptr<QSignalSpy> finished;

    Run(const QString& url, station::Bounds bounds)
    {
        QString error;
        const std::optional<station::Address> address = station::parseAddress(url, &error);
        if (!address)
            qFatal("%s", qPrintable(error));
        station = station::makeStation(*address, bounds, &error);
        session = std::make_unique<station::Session>(*station);
        finished = std::make_unique<QSignalSpy>(session.get(), &station::Session::finished);
    }

    station::Report write(int bound)
    {
        session->write(target);
        if (!finished->wait(bound))
            return {};
        return finished->takeFirst().at(0).value<station::Report>();
    }
};

} // namespace

class TestProgrammationZ21 : public QObject
{
    Q_OBJECT
private slots:
    void queuingStation_data();
    void queuingStation();
    void powerAsFound_data();
    void powerAsFound();
    void anotherDevice_data();
    void anotherDevice();
    void staleNoAcknowledge();
};

void TestProgrammationZ21::queuingStation_data()
{
    QTest::addColumn<Serving>("serving");
    QTest::addColumn<int>("operationTime");
    QTest::addColumn<bool>("stuck");
    QTest::addColumn<bool>("confirmStored");
    QTest::addColumn<int>("loseRequestEvery");
    QTest::addColumn<int>("loseAnswerEvery");
    QTest::addColumn<int>("resend");

    for (const auto& [serving, name] :
         {std::pair{Serving::OneAtATime, "one at a time"}, std::pair{Serving::EachOnArrival, "each on arrival"}}) {
        const QByteArray on = name;
        QTest::newRow(on + ", card keeps a bit, confirms the value asked")
            << serving << scaledOperation << true << false << 0 << 0 << 0;
        QTest::newRow(on + ", card keeps a bit, confirms the value stored")
            << serving << scaledOperation << true << true << 0 << 0 << 0;
        QTest::newRow(on + ", sound card") << serving << scaledOperation << false << false << 0 << 0 << 0;
        QTest::newRow(on + ", sound card, lost requests and answers")
            << serving << scaledOperation << false << false << 11 << 9 << 0;
        // The 13th answer, to the write of CV37, is lost: the write goes again, and the answer to that
        // copy, which confirms the value asked for, is not taken for the read-back.
        QTest::newRow(on + ", card keeps a bit, the answer to its write lost")
            << serving << scaledOperation << true << false << 0 << 13 << 0;
        // A station slower than the run's bound: the copy of a request is answered after the next one
        // was sent, and the read-back is taken only when two reads agree.
        QTest::newRow(on + ", card keeps a bit, slower than the bound")
            << serving << scaledOperation << true << false << 0 << 0 << scaledOperation * 2 / 3;
        QTest::newRow(on + ", sound card, slower than the bound")
            << serving << scaledOperation << false << false << 0 << 0 << scaledOperation * 2 / 3;
    }
    // At a real Z21's pace and the run's own bounds, as ZIMO's simulator answers.
    QTest::newRow("each on arrival, 2.5 s per operation, card keeps a bit")
        << Serving::EachOnArrival << 2500 << true << false << 0 << 0 << 0;
}

void TestProgrammationZ21::queuingStation()
{
    QFETCH(Serving, serving);
    QFETCH(int, operationTime);
    QFETCH(bool, stuck);
    QFETCH(bool, confirmStored);
    QFETCH(int, loseRequestEvery);
    QFETCH(int, loseAnswerEvery);
    QFETCH(int, resend);
    station::simulation::StationOptions options;
    options.fault = stuck ? station::simulation::Fault::StuckBit : station::simulation::Fault::None;
    options.linkFaults.loseEvery = loseRequestEvery;
    options.z21 = {.serving = serving,
                   .operationTime = operationTime,
                   .confirmStored = confirmStored,
                   .loseAnswerEvery = loseAnswerEvery};
    const Simulated simulated(options);
    const bool realTime = operationTime != scaledOperation;
    station::Bounds bounds = realTime ? station::Bounds{} : scaled;
    if (resend != 0)
        bounds.resend = resend;
    Run run(simulated.station->url(), bounds);

    // 22 operations, some of them sent twice or more and waited for when datagrams are lost.
    const station::Report report = run.write(120000);

    QVERIFY2(!report.message.isEmpty(), "the run did not end");
    if (stuck) {
        QVERIFY2(!report.done, qPrintable(report.message));
        QVERIFY2(report.failure == Failure::ReadBackDiffers, qPrintable(report.message));
        QCOMPARE(report.failedCv, 37);
        QCOMPARE(report.row(37)->readBack, 16);
        QVERIFY2(report.message.contains(QStringLiteral("CV37 relue 16, attendue 18")), qPrintable(report.message));
        QVERIFY2(!report.message.contains(QStringLiteral("CV37 écrites")), qPrintable(report.message));
    } else {
        QVERIFY2(report.done, qPrintable(report.message));
        QVERIFY2(report.message.contains(QStringLiteral("CV35, CV36, CV37, CV39, CV40, CV1, CV9 écrites et relues")),
                 qPrintable(report.message));
        for (const station::CvValue& value : target)
            QCOMPARE(simulated.station->card().cv(value.cv), value.value);
    }
    // Never a second request while the first may still wait at the station, when the bound is right.
    if (resend == 0)
        QCOMPARE(simulated.z21().mostQueued(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(simulated.station->programmingLeft(), 3000);
}

void TestProgrammationZ21::powerAsFound_data()
{
    QTest::addColumn<bool>("powerBefore");
    QTest::addColumn<quint32>("serialNumber");
    QTest::newRow("power on before, on after") << true << 123456u;
    QTest::newRow("power off before, left off") << false << 123456u;
    // ZIMO's library answers LAN_GET_SERIAL_NUMBER only when the number is not 0.
    QTest::newRow("serial number 0, power on") << true << 0u;
    QTest::newRow("serial number 0, power off") << false << 0u;
}

void TestProgrammationZ21::powerAsFound()
{
    QFETCH(bool, powerBefore);
    QFETCH(quint32, serialNumber);
    station::simulation::StationOptions options;
    options.z21 = {
        .serving = Serving::OneAtATime, .operationTime = 50, .serialNumber = serialNumber, .trackPowerOn = powerBefore};
    const Simulated simulated(options);
    Run run(simulated.station->url(), scaled);

    const station::Report report = run.write(20000);

    QVERIFY2(report.done, qPrintable(report.message));
    QCOMPARE(run.station->trackPowerAtStart(), std::optional<bool>(powerBefore));
    QTRY_VERIFY_WITH_TIMEOUT(simulated.z21().loggedOff(), 3000);
    QCOMPARE(simulated.z21().trackPowerOn(), powerBefore);
    QCOMPARE(simulated.z21().trackPowerOnRequests(), powerBefore ? 1 : 0);
    QCOMPARE(simulated.z21().trackPowerOffRequests(), 0);
    // Switched on, the station leaves programming mode; left off, it stays in it until the power comes.
    QCOMPARE(simulated.z21().programmingMode(), !powerBefore);
    QCOMPARE(report.message.contains(QStringLiteral("L’alimentation de la voie était coupée avant la programmation")),
             !powerBefore);
    QVERIFY(simulated.station->programmingLeft());
}

void TestProgrammationZ21::anotherDevice_data()
{
    QTest::addColumn<Serving>("serving");
    QTest::addColumn<Interference>("interference");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("failedCv");
    QTest::addColumn<QString>("says");
    // Requests 1 to 8 read the card, the 9th writes CV35, the 10th reads it back, the 11th writes CV36.
    QTest::newRow("power off while CV36 is written")
        << Serving::OneAtATime << Interference::TrackPowerOff << 11 << 36
        << "Échec sur CV36 : l’alimentation de la voie a été coupée depuis un autre appareil";
    QTest::newRow("power off while CV35 is read back, each on arrival")
        << Serving::EachOnArrival << Interference::TrackPowerOff << 10 << 35
        << "Échec sur CV35 : l’alimentation de la voie a été coupée depuis un autre appareil";
    QTest::newRow("emergency stop while CV36 is written")
        << Serving::OneAtATime << Interference::EmergencyStop << 11 << 36
        << "Échec sur CV36 : un arrêt d’urgence a été demandé depuis un autre appareil";
}

void TestProgrammationZ21::anotherDevice()
{
    QFETCH(Serving, serving);
    QFETCH(Interference, interference);
    QFETCH(int, at);
    QFETCH(int, failedCv);
    QFETCH(QString, says);
    station::simulation::StationOptions options;
    options.z21 = {
        .serving = serving, .operationTime = scaledOperation, .interference = interference, .interferenceAt = at};
    const Simulated simulated(options);
    Run run(simulated.station->url(), scaled);

    const station::Report report = run.write(30000);

    QVERIFY2(report.failure == Failure::Interrupted, qPrintable(report.message));
    QCOMPARE(report.failedCv, failedCv);
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    // At once, not after a bound: only the operations before it took time.
    QCOMPARE(simulated.z21().cvRequests(), at);
    // The layout stays as the other device left it.
    QTRY_VERIFY_WITH_TIMEOUT(simulated.z21().loggedOff(), 3000);
    QCOMPARE(simulated.z21().trackPowerOnRequests(), 0);
    QCOMPARE(simulated.z21().trackPowerOn(), interference != Interference::TrackPowerOff);
    QCOMPARE(simulated.z21().emergencyStop(), interference == Interference::EmergencyStop);
    // What was checked before stays checked; the card keeps its address.
    QCOMPARE(report.row(35)->readBack, failedCv == 35 ? std::nullopt : std::optional<int>(255));
    QCOMPARE(simulated.station->card().cv(1), 3);
}

// A LAN_X_CV_NACK names no CV. The first read, of CV35, goes twice to a station slower than the bound,
// and the card stops acknowledging CV35 from the next request the station receives: if that request
// were the read of CV36, the copy's no-acknowledgement would come while it waits and fail it.
void TestProgrammationZ21::staleNoAcknowledge()
{
    station::simulation::StationOptions options;
    options.fault = station::simulation::Fault::NoAcknowledge;
    options.faultCv = 35;
    options.faultFrom = 3;
    options.z21 = {.serving = Serving::OneAtATime, .operationTime = scaledOperation};
    Simulated simulated(options);
    station::Bounds bounds = scaled;
    bounds.resend = scaledOperation * 2 / 3;
    Run run(simulated.station->url(), bounds);

    const station::Report report = run.write(30000);

    QVERIFY2(report.failure == Failure::NoAcknowledge, qPrintable(report.message));
    QVERIFY2(report.message.startsWith(QStringLiteral("Échec sur CV35 : la carte n’a pas répondu")),
             qPrintable(report.message));
    QCOMPARE(report.row(35)->before, std::nullopt);
    QCOMPARE(simulated.station->card().writes(), 0);
}

QTEST_GUILESS_MAIN(TestProgrammationZ21)
#include "test_programmation_z21.moc"
