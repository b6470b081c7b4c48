// The DCC-EX native protocol, byte for byte: the commands sent, and the station's stream turned
// into frames, with the unsolicited, malformed and oversized ones that must never pass for an answer.

#include "station/dccex/codec.h"
#include "station/dccex/simulator.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace station::dccex;

namespace {

// The frames as one line: "cv 37 18", "cv 37 18 from 1|2" (the callback form), "identity 5.4.0",
// "refused", "diagnostic", "overload PROG", "overload B", "track B PROG", "other".
QString describe(const Frame& frame)
{
    switch (frame.kind) {
    case Frame::Kind::Identity:
        return frame.version ? QStringLiteral("identity ") + QString::fromStdString(frame.version->text())
                             : QStringLiteral("identity");
    case Frame::Kind::CvResult:
        return QStringLiteral("cv %1 %2").arg(frame.cv).arg(frame.value) +
               (frame.callback ? QStringLiteral(" from %1|%2").arg(frame.callback->number).arg(frame.callback->sub)
                               : QString());
    case Frame::Kind::Refused:
        return QStringLiteral("refused");
    case Frame::Kind::Diagnostic:
        return frame.overloaded().empty() ? QStringLiteral("diagnostic")
                                          : QStringLiteral("overload ") + QString::fromStdString(frame.overloaded());
    case Frame::Kind::TrackMode:
        return QStringLiteral("track %1 ").arg(QLatin1Char(frame.track)) + QString::fromStdString(frame.text);
    case Frame::Kind::Other:
        return QStringLiteral("other");
    }
    return {};
}

QString parseAll(Parser& parser)
{
    QStringList frames;
    while (const std::optional<Frame> frame = parser.next())
        frames << describe(*frame);
    return frames.join(QStringLiteral("; "));
}

} // namespace

class TestDccEx : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void stream_data();
    void stream();
    void simulatedStation_data();
    void simulatedStation();
    void firmwareTimes_data();
    void firmwareTimes();
    void trackPower_data();
    void trackPower();
    void versions_data();
    void versions();
    void randomInput();
};

void TestDccEx::commands_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("status") << QByteArray::fromStdString(status()) << QByteArray("<s>");
    QTest::newRow("read CV37, callback form")
        << QByteArray::fromStdString(readCv(37, {12, 3})) << QByteArray("<R 37 12 3>");
    QTest::newRow("write CV1 255, callback form")
        << QByteArray::fromStdString(writeCv(1, 255, {32767, 0})) << QByteArray("<W 1 255 32767 0>");
    QTest::newRow("track modes") << QByteArray::fromStdString(trackModes()) << QByteArray("<=>");
}

void TestDccEx::commands()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    QCOMPARE(sent, expected);
}

void TestDccEx::stream_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("frames");
    QTest::newRow("read answer") << QByteArray("<v 37 18>\n") << "cv 37 18";
    QTest::newRow("write answer") << QByteArray("<r 37 18>\r\n") << "cv 37 18";
    QTest::newRow("callback form") << QByteArray("<r1|2|37 18>") << "cv 37 18 from 1|2";
    QTest::newRow("callback form, highest numbers")
        << QByteArray("<r32767|32767|37 18>") << "cv 37 18 from 32767|32767";
    QTest::newRow("write before 4.1, given no numbers") << QByteArray("<r0|0|37 18>") << "cv 37 18 from 0|0";
    QTest::newRow("no acknowledgement") << QByteArray("<r 37 -1>") << "cv 37 -1";
    QTest::newRow("cannot measure current") << QByteArray("<r5|6|37 -2>") << "cv 37 -2 from 5|6";
    QTest::newRow("no programming track") << QByteArray("<v 37 -3>") << "cv 37 -3";
    QTest::newRow("-4") << QByteArray("<r 37 -4>") << "cv 37 -4";
    QTest::newRow("lowest failure value") << QByteArray("<r 37 -32768>") << "cv 37 -32768";
    QTest::newRow("highest CV and value") << QByteArray("<v 1024 255>") << "cv 1024 255";
    QTest::newRow("identity, 5.4") << QByteArray("<iDCC-EX V-5.4.0 / MEGA / STANDARD_MOTOR_SHIELD G-c389fe9>\n")
                                   << "identity 5.4.0";
    QTest::newRow("identity, 4.2 devel") << QByteArray("<iDCC-EX V-4.2.60 / ESP32 / EX8874 G-devel-1>\n")
                                         << "identity 4.2.60";
    QTest::newRow("identity, 3.0") << QByteArray("<p0><iDCC-EX-API / V-3.0.0 G-a26d988>") << "other; identity 3.0.0";
    QTest::newRow("identity without a version") << QByteArray("<iDCC-EX V-x / MEGA>") << "identity";
    QTest::newRow("refused") << QByteArray("<X>") << "refused";
    // The overloads of each version, and the diagnostics that are not one.
    QTest::newRow("overload, 3.0") << QByteArray(
                                          "\n*** PROG TRACK POWER OVERLOAD current=420 max=250  offtime=40 ***\n")
                                   << "overload PROG";
    QTest::newRow("overload, 3.0, main track")
        << QByteArray("\r\n*** MAIN TRACK POWER OVERLOAD current=3100 max=3000  offtime=40 ***\r\n<v 1 3>")
        << "overload MAIN; cv 1 3";
    QTest::newRow("overload, 4.0") << QByteArray("<* PROG TRACK POWER OVERLOAD current=420 max=250 offtime=40 *>")
                                   << "overload PROG";
    QTest::newRow("fault pin, 4.0") << QByteArray("<* MAIN FAULT PIN ACTIVE - OVERLOAD *>") << "overload MAIN";
    QTest::newRow("overload, 4.2")
        << QByteArray("<* TRACK B POWER OVERLOAD  420mA (max  250mA) detected after   12ms. Pause   40ms *>")
        << "overload B";
    QTest::newRow("alert then overload, 5.4")
        << QByteArray("<* TRACK A ALERT  3100mA *>\n<* TRACK A POWER OVERLOAD 3100mA (max 3000mA) *>\n")
        << "diagnostic; overload A";
    QTest::newRow("fault pin, 5.4") << QByteArray("<* TRACK C FAULT PIN detected after 100ms. Pause 40ms) *>")
                                    << "overload C";
    QTest::newRow("back to normal") << QByteArray("<* TRACK B NORMAL (after 12ms/80ms) 20mA *>") << "diagnostic";
    QTest::newRow("no such track") << QByteArray("<* TRACK Z POWER OVERLOAD 420mA *>") << "diagnostic";
    QTest::newRow("overload mentioned in passing") << QByteArray("<* LCD2:OVERLOAD *>") << "diagnostic";
    QTest::newRow("bare line that is no diagnostic") << QByteArray("PROG TRACK POWER OVERLOAD\n<v 1 3>") << "cv 1 3";
    QTest::newRow("bare diagnostic with a control byte")
        << QByteArray("*** PROG TRACK POWER\x01 OVERLOAD ***\n<v 1 3>") << "cv 1 3";
    QTest::newRow("bare diagnostic too long")
        << QByteArray("*** " + QByteArray(300, 'x') + " ***\n<v 1 3>") << "cv 1 3";
    QTest::newRow("tracks") << QByteArray("<= A MAIN>\n<= B PROG>\n<= C DC 3>\n<= D MAIN A>")
                            << "track A MAIN; track B PROG; track C DC; track D MAIN";
    QTest::newRow("track beyond H") << QByteArray("<= I PROG>") << "other";
    QTest::newRow("track without a mode") << QByteArray("<= B>") << "other";
    QTest::newRow("track list request echoed") << QByteArray("<=>") << "other";
    QTest::newRow("diagnostic holding > and <") << QByteArray("<* a -> b <c> *>\n<v 1 3>") << "diagnostic; cv 1 3";
    QTest::newRow("broadcasts between answers")
        << QByteArray("<p1 MAIN>\n<H 12 0>\n<v 1 3>\n<Q 4>\n<r 9 0>") << "other; other; cv 1 3; other; cv 9 0";
    QTest::newRow("bytes between frames") << QByteArray("garbage\r\n>>\x01<v 1 3>") << "cv 1 3";
    QTest::newRow("value beyond a byte") << QByteArray("<r 37 256>") << "other";
    QTest::newRow("value below an int16_t") << QByteArray("<r 37 -32769>") << "other";
    QTest::newRow("callback number beyond an int16_t") << QByteArray("<r32768|1|37 3>") << "other";
    QTest::newRow("negative callback number") << QByteArray("<r-1|1|37 3>") << "other";
    QTest::newRow("callback form with a missing number") << QByteArray("<r1||37 3>") << "other";
    QTest::newRow("CV 0") << QByteArray("<r 0 3>") << "other";
    QTest::newRow("CV beyond 1024") << QByteArray("<r 1025 3>") << "other";
    QTest::newRow("three numbers") << QByteArray("<r 37 18 5>") << "other";
    QTest::newRow("one number") << QByteArray("<r 37>") << "other";
    QTest::newRow("junk after a number") << QByteArray("<r 37 1x>") << "other";
    QTest::newRow("plus sign") << QByteArray("<r 37 +5>") << "other";
    QTest::newRow("hexadecimal") << QByteArray("<r 37 0x12>") << "other";
    QTest::newRow("v glued to its CV") << QByteArray("<v37 3>") << "other";
    QTest::newRow("callback form cut short") << QByteArray("<r1|2 37 3>") << "other";
    QTest::newRow("loco id answer") << QByteArray("<r LONG 3>") << "other";
    QTest::newRow("oversized frame dropped whole")
        << QByteArray("<v 1 " + QByteArray(300, '7') + ">\n<v 1 3>") << "cv 1 3";
    QTest::newRow("oversized diagnostic dropped whole")
        << QByteArray("<* " + QByteArray(300, 'x') + " *>\n<v 1 3>") << "cv 1 3";
    QTest::newRow("control byte inside a frame") << QByteArray("<r 3\x01 5><v 1 3>") << "cv 1 3";
    QTest::newRow("unfinished frame, then a whole one") << QByteArray("<v 1 <v 2 4>") << "cv 2 4";
    QTest::newRow("diagnostic cut by its line's end") << QByteArray("<* broken\n<v 1 3>") << "cv 1 3";
    QTest::newRow("empty frame") << QByteArray("<><v 1 3>") << "cv 1 3";
}

void TestDccEx::stream()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, frames);

    // All at once, as a TCP segment brings it.
    Parser whole;
    whole.feed(received.toStdString());
    QCOMPARE(parseAll(whole), frames);

    // One byte at a time, as a slow serial line may bring it.
    Parser byByte;
    QStringList found;
    for (char c : received) {
        byByte.feed(std::string_view(&c, 1));
        const QString some = parseAll(byByte);
        if (!some.isEmpty())
            found << some;
    }
    QCOMPARE(found.join(QStringLiteral("; ")), frames);
}

// A DCC-EX station of each firmware version, request by request, as DCC-EX/CommandStation-EX answers
// (DCCEXParser.cpp, DCCACK.cpp, MotorDriver.cpp of each version tag).
void TestDccEx::simulatedStation_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("setting"); // "", "-2", "-3", "-4", "network", "main overload", "powered"
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answered");

    const QByteArray motors = " / MEGA / STANDARD_MOTOR_SHIELD G-simulee>\n";
    // The status: the power first, then the identity, before 4.2; then each track's power from 5.4.
    QTest::newRow("status, 3.0") << "3.0.0"
                                 << "" << QByteArray("<s>") << QByteArray("<p0><iDCC-EX-API / V-3.0.0 G-simulee>");
    QTest::newRow("status, 4.0") << "4.0.0"
                                 << "" << QByteArray("<s>") << "<p0>\n<iDCC-EX V-4.0.0" + motors;
    QTest::newRow("status, 5.0") << "5.0.0"
                                 << "" << QByteArray("<s>") << "<iDCC-EX V-5.0.0" + motors + "<p0>\n";
    QTest::newRow("status, 5.4") << "5.4.0"
                                 << "" << QByteArray("<s>\n") << "<iDCC-EX V-5.4.0" + motors + "<p0 A>\n<p0 B>\n<p0>\n";
    QTest::newRow("status, 5.4, powered")
        << "5.4.0"
        << "powered" << QByteArray("<s>\n")
        << "<iDCC-EX V-5.4.0" + motors + "<p1 A>\n<p1 B>\n<p1 MAIN>\n<p1 PROG>\n<p1>\n";
    // The one-number read came with 4.1; before, <R CV> is refused. The callback forms answer alike
    // on every version.
    QTest::newRow("read, 3.1") << "3.1.0"
                               << "" << QByteArray("<R 8>") << QByteArray("<X>\n");
    QTest::newRow("read, 4.0") << "4.0.0"
                               << "" << QByteArray("<R 8>\n") << QByteArray("<X>\n");
    QTest::newRow("read, 4.1") << "4.1.1"
                               << "" << QByteArray("<R 8>\n") << QByteArray("<v 8 13>\n");
    QTest::newRow("read, 5.4") << "5.4.0"
                               << "" << QByteArray("<R 8>\n") << QByteArray("<v 8 13>\n");
    QTest::newRow("callback read, 3.0") << "3.0.0"
                                        << "" << QByteArray("<R 8 1 2>") << QByteArray("<r1|2|8 13>\n");
    QTest::newRow("callback read, 4.0") << "4.0.0"
                                        << "" << QByteArray("<R 8 1 2>") << QByteArray("<r1|2|8 13>\n");
    QTest::newRow("callback read, 5.6") << "5.6.0"
                                        << "" << QByteArray("<R 8 7 9>") << QByteArray("<r7|9|8 13>\n");
    // <W CV VALUE> before 4.1 answers in the callback form, with zeros for the numbers not given.
    QTest::newRow("write, 4.0") << "4.0.0"
                                << "" << QByteArray("<W 37 18>") << QByteArray("<r0|0|37 18>\n");
    QTest::newRow("write, 5.4") << "5.4.0"
                                << "" << QByteArray("<W 37 18>") << QByteArray("<r 37 18>\n");
    QTest::newRow("callback write, 3.1") << "3.1.0"
                                         << "" << QByteArray("<W 37 18 3 4>") << QByteArray("<r3|4|37 18>\n");
    QTest::newRow("callback write, 5.4") << "5.4.0"
                                         << "" << QByteArray("<W 37 18 3 4>") << QByteArray("<r3|4|37 18>\n");
    QTest::newRow("write beyond a byte") << "5.4.0"
                                         << "" << QByteArray("<W 37 256>") << QByteArray("<X>\n");
    QTest::newRow("read CV 0") << "5.4.0"
                               << "" << QByteArray("<R 0 1 2>") << QByteArray("<X>\n");
    QTest::newRow("read with two numbers") << "5.4.0"
                                           << "" << QByteArray("<R 8 1>") << QByteArray("<X>\n");
    QTest::newRow("cut in two") << "5.4.0"
                                << "" << QByteArray("<R 8") << QByteArray();
    // The station's own failures, answered in the request's form (DCCACK.cpp's Setup, loop).
    QTest::newRow("cannot measure current") << "4.0.0"
                                            << "-2" << QByteArray("<R 8 1 2>") << QByteArray("<r1|2|8 -2>\n");
    QTest::newRow("no programming track") << "5.4.0"
                                          << "-3" << QByteArray("<W 8 3 1 2>") << QByteArray("<r1|2|8 -3>\n");
    QTest::newRow("-4") << "5.6.0"
                        << "-4" << QByteArray("<R 8>") << QByteArray("<v 8 -4>\n");
    QTest::newRow("no programming track listed") << "5.4.0"
                                                 << "-3" << QByteArray("<=>") << QByteArray("<= A MAIN>\n<= B NONE>\n");
    // The tracks by letter from 4.2.
    QTest::newRow("tracks, 4.1") << "4.1.1"
                                 << "" << QByteArray("<=>") << QByteArray("<X>\n");
    QTest::newRow("tracks, 5.4") << "5.4.0"
                                 << "" << QByteArray("<=>") << QByteArray("<= A MAIN>\n<= B PROG>\n");
    // A short circuit on the programming track, as each version tells it on the USB port.
    QTest::newRow("short, 3.0")
        << "3.0.0"
        << "short" << QByteArray("<R 8 1 2>")
        << QByteArray("\n*** PROG TRACK POWER OVERLOAD current=420 max=250 offtime=40 ***\n<r1|2|8 -1>\n");
    QTest::newRow("short, 4.0") << "4.0.0"
                                << "short" << QByteArray("<R 8 1 2>")
                                << QByteArray(
                                       "<* PROG TRACK POWER OVERLOAD current=420 max=250 offtime=40 *>\n<r1|2|8 -1>\n");
    QTest::newRow("short, 4.2")
        << "4.2.60"
        << "short" << QByteArray("<R 8 1 2>")
        << QByteArray("<* TRACK B POWER OVERLOAD 420mA (max 250mA) detected after   12ms. Pause   40ms *>\n"
                      "<r1|2|8 -1>\n");
    // From 5.0 the request is never answered while the short lasts: only the overload is told.
    QTest::newRow("short, 5.4")
        << "5.4.0"
        << "short" << QByteArray("<R 8 1 2>")
        << QByteArray("<* TRACK B ALERT  420mA *>\n"
                      "<* TRACK B POWER OVERLOAD 420mA (max 250mA) detected after   12ms. Pause   40ms *>\n");
    // Over WiFi or Ethernet the diagnostics stay on the USB port: 4.x's -1 alone, 5.x's nothing.
    QTest::newRow("short over the network, 4.1")
        << "4.1.6"
        << "short network" << QByteArray("<R 8 1 2>") << QByteArray("<r1|2|8 -1>\n");
    QTest::newRow("short over the network, 5.4") << "5.4.0"
                                                 << "short network" << QByteArray("<R 8 1 2>") << QByteArray();
    // The main track's overload names the main track's letter, and the operation goes on.
    QTest::newRow("main track overload, 5.4")
        << "5.4.0"
        << "main overload" << QByteArray("<R 8 1 2>")
        << QByteArray(
               "<* TRACK A ALERT  3100mA *>\n"
               "<* TRACK A POWER OVERLOAD 3100mA (max 3000mA) detected after   12ms. Pause   40ms *>\n<r1|2|8 13>\n");
    QTest::newRow("main track overload, 4.0")
        << "4.0.0"
        << "main overload" << QByteArray("<R 8 1 2>")
        << QByteArray("<* MAIN TRACK POWER OVERLOAD current=3100 max=3000 offtime=40 *>\n<r1|2|8 13>\n");
    QTest::newRow("power commands, 4.0") << "4.0.0"
                                         << "" << QByteArray("<1 MAIN><0 PROG>")
                                         << QByteArray("<p1 MAIN>\n<p0 PROG>\n");
}

void TestDccEx::simulatedStation()
{
    QFETCH(QString, version);
    QFETCH(QString, setting);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answered);
    station::simulation::Card card;
    card.setCv(8, 13);
    if (setting.contains(QLatin1String("short")))
        card.setFault(station::simulation::Fault::ShortCircuit);
    SimulatorOptions options;
    options.version = *Version::parse(version.toStdString());
    options.negativeAnswer = setting.startsWith('-') ? setting.toInt() : 0;
    options.diagnostics = !setting.contains(QLatin1String("network"));
    options.mainTrackOverload = setting == QLatin1String("main overload");
    options.powerOn = setting == QLatin1String("powered") || options.mainTrackOverload;
    Simulator simulator(card, options);
    QCOMPARE(QByteArray::fromStdString(simulator.receive(sent.toStdString())), answered);
}

// In the firmware's own time, as v5.6.0 and v4.1.6 take it on the emulated Mega of
// ../shared/dccex-station: each line the board sends for one request (or after a restart), with the
// millisecond it goes out, for the first `span` milliseconds.
void TestDccEx::firmwareTimes_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("setting"); // "", "no card", "short", "restart"
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("span");
    QTest::addColumn<QStringList>("lines"); // "MS LINE"
    QTest::newRow("read, 5.6") << "5.6.0"
                               << "" << QByteArray("<R 8 1 2>") << 5000 << QStringList{"1195 <r1|2|8 13>"};
    QTest::newRow("write, 5.6") << "5.6.0"
                                << "" << QByteArray("<W 8 7 1 3>") << 5000 << QStringList{"310 <r1|3|8 7>"};
    QTest::newRow("two reads, the second after the first")
        << "5.6.0"
        << "" << QByteArray("<R 8 1 2><R 8 1 3>") << 5000 << QStringList{"1195 <r1|2|8 13>", "2390 <r1|3|8 13>"};
    QTest::newRow("no card, 5.6") << "5.6.0"
                                  << "no card" << QByteArray("<R 8 1 2>") << 5000
                                  << QStringList{"480 <@ 0 0 \"Retry 8 2 Sum=1\">", "895 <@ 0 0 \"Retry 8 1 Sum=2\">",
                                                 "1310 <r1|2|8 -1>"};
    QTest::newRow("no card, 4.1") << "4.1.6"
                                  << "no card" << QByteArray("<R 8 1 2>") << 5000
                                  << QStringList{"480 <* LCD0:Retry 8 2 Sum=1 *>", "895 <* LCD0:Retry 8 1 Sum=2 *>",
                                                 "1310 <r1|2|8 -1>"};
    // 5.x: never answered, the overloads again and again with a pause that doubles.
    QTest::newRow("short, 5.6") << "5.6.0"
                                << "short" << QByteArray("<R 8 1 2>") << 400
                                << QStringList{"4 <* TRACK B ALERT  2498mA *>",
                                               "13 <* TRACK B CURRENT (100msec ignore) 2498mA *>",
                                               "113 <* TRACK B POWER OVERLOAD 2498mA (max 1497mA) detected after  "
                                               "100msec. Pause   40msec *>",
                                               "153 <* TRACK B POWER RESTORE (after   40msec) *>",
                                               "157 <* TRACK B CURRENT (100msec ignore) 2498mA *>",
                                               "257 <* TRACK B POWER OVERLOAD 2498mA (max 1497mA) detected after  "
                                               "100msec. Pause   80msec *>",
                                               "337 <* TRACK B POWER RESTORE (after   80msec) *>",
                                               "341 <* TRACK B CURRENT (100msec ignore) 2498mA *>"};
    QTest::newRow("short, 4.1") << "4.1.6"
                                << "short" << QByteArray("<R 8 1 2>") << 5000
                                << QStringList{"480 <* LCD0:Retry 8 2 Sum=1 *>",
                                               "870 <* PROG TRACK POWER OVERLOAD current=420 max=250 offtime=40 *>",
                                               "887 <* PROG TRACK POWER RESET delay=100 *>", "1310 <r1|2|8 -1>"};
    // What is sent during the restart is lost; the banner comes once the board has started, the
    // tracks off, and the identity in it.
    QTest::newRow("restart, 5.6") << "5.6.0"
                                  << "restart" << QByteArray() << 5000
                                  << QStringList{"1005 <* License GPLv3 fsf.org (c) dcc-ex.com *>",
                                                 "1008 <* Scanning I2C bus for devices...",
                                                 "  No I2C Devices found",
                                                 " *>",
                                                 "1022 <* Found PORTB pin 13 *>",
                                                 "1025 <* Pin 55 Max 1497mA (501) *>",
                                                 "1027 <* Found PORTB pin 12 *>",
                                                 "1030 <* Pin 54 Max 1497mA (501) *>",
                                                 "1033 <* HA mode *>",
                                                 "1034 <= A MAIN>",
                                                 "1040 <= B PROG>",
                                                 "1046 <@ 0 0 \"DCC-EX v5.6.0\">",
                                                 "1048 <@ 0 1 \"Lic GPLv3\">",
                                                 "1055 <iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-simulee>",
                                                 "1057 <p0 A>",
                                                 "<p0 B>",
                                                 "<p0>",
                                                 "1060 <@ 0 2 \"PWR Off\">"};
}

void TestDccEx::firmwareTimes()
{
    QFETCH(QString, version);
    QFETCH(QString, setting);
    QFETCH(QByteArray, sent);
    QFETCH(int, span);
    QFETCH(QStringList, lines);
    station::simulation::Card card;
    card.setCv(8, 13);
    if (setting == QLatin1String("no card"))
        card.setFault(station::simulation::Fault::NoAcknowledge);
    if (setting == QLatin1String("short"))
        card.setFault(station::simulation::Fault::ShortCircuit);
    SimulatorOptions options;
    options.version = *Version::parse(version.toStdString());
    options.firmwareTimes = true;
    options.powerOn = setting == QLatin1String("restart");
    Simulator simulator(card, options);
    if (setting == QLatin1String("restart"))
        simulator.restart(1000);
    // Nothing at once: every line comes in its time.
    QCOMPARE(QByteArray::fromStdString(simulator.receive(sent.toStdString(), 0)), QByteArray());
    QStringList seen;
    while (const std::optional<std::int64_t> next = simulator.nextDue()) {
        if (*next > span)
            break;
        const QStringList out = QString::fromStdString(simulator.due(*next)).split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < out.size(); ++i)
            seen << (i == 0 ? QString::number(*next) + ' ' + out[i] : out[i]);
    }
    QCOMPARE(seen, lines);
}

// The programming track is powered for each operation and switched off after it when it was found
// off (autoPowerOff in DCC.cpp, DCCACK.cpp); found on, it stays on. The main track is never touched.
void TestDccEx::trackPower_data()
{
    QTest::addColumn<bool>("powerOn");
    QTest::addColumn<QString>("version");
    QTest::newRow("off, 4.0") << false << "4.0.0";
    QTest::newRow("off, 5.4") << false << "5.4.0";
    QTest::newRow("on, 5.4") << true << "5.4.0";
}

void TestDccEx::trackPower()
{
    QFETCH(bool, powerOn);
    QFETCH(QString, version);
    station::simulation::Card card;
    SimulatorOptions options;
    options.version = *Version::parse(version.toStdString());
    options.powerOn = powerOn;
    Simulator simulator(card, options);
    for (const char* request : {"<R 1 1 1>", "<W 37 18 1 2>", "<R 37 1 3>"}) {
        simulator.receive(request);
        QCOMPARE(simulator.programmingTrackPowered(), powerOn);
        QCOMPARE(simulator.mainTrackPowered(), powerOn);
    }
    QCOMPARE(simulator.serviceModeRequests(), 3);
    QCOMPARE(card.cv(37), 18);
}

void TestDccEx::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // "" when refused
    QTest::newRow("three parts") << "5.4.0"
                                 << "5.4.0";
    QTest::newRow("two parts") << "4.1"
                               << "4.1.0";
    QTest::newRow("one part") << "3"
                              << "3.0.0";
    QTest::newRow("devel") << "4.2.60"
                           << "4.2.60";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "5.x"
                             << "";
    QTest::newRow("four parts") << "5.4.0.1"
                                << "";
    QTest::newRow("trailing dot") << "5.4."
                                  << "";
    QTest::newRow("negative") << "-5.4"
                              << "";
}

void TestDccEx::versions()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    const std::optional<Version> version = Version::parse(text.toStdString());
    QCOMPARE(version ? QString::fromStdString(version->text()) : QString(), read);
}

// The fuzz target's checks, on its corpus and on streams made from good frames cut, garbled and mixed,
// so that every build checks them and not only a fuzzing one.
void TestDccEx::randomInput()
{
    const QDir corpus(QStringLiteral(KZR_DCCEX_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files);
    QVERIFY(seeds.size() >= 10);
    for (const QString& seed : seeds) {
        QFile file(corpus.filePath(seed));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())),
                 0);
    }
    const std::vector<std::string> good = {"<r1|2|37 18>",
                                           "<r 37 -1>",
                                           "<v 37 -3>",
                                           "<r0|0|37 -2>",
                                           "<iDCC-EX V-5.4.0 / MEGA / X G-1>",
                                           "<X>",
                                           "<= B PROG>",
                                           "<* TRACK B POWER OVERLOAD 420mA *>",
                                           "\n*** PROG TRACK POWER OVERLOAD ***\n",
                                           "<R 37 1 2>",
                                           "<W 37 18 1 2>",
                                           "<R 37>",
                                           "<s>",
                                           "<=>",
                                           "<1 MAIN>"};
    std::mt19937 random(2026);
    for (int round = 0; round < 20000; ++round) {
        std::string stream;
        const int frames = static_cast<int>(random() % 6);
        for (int i = 0; i < frames; ++i)
            stream += good[random() % good.size()];
        const int changes = static_cast<int>(random() % 4);
        for (int i = 0; i < changes && !stream.empty(); ++i) {
            const std::size_t at = random() % stream.size();
            switch (random() % 3) {
            case 0:
                stream[at] = static_cast<char>(random());
                break;
            case 1:
                stream.erase(at, 1);
                break;
            default:
                stream.insert(at, 1, static_cast<char>(random()));
                break;
            }
        }
        // The control byte, then pieces of random length.
        std::string input(1, static_cast<char>(random()));
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t piece = std::min<std::size_t>(stream.size() - at, random() % 64 + 1);
            input += static_cast<char>(piece - 1);
            input += stream.substr(at, piece);
            at += piece;
        }
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
    }
}

QTEST_GUILESS_MAIN(TestDccEx)
#include "test_dccex.moc"
