// The DCC-EX native protocol, byte for byte: the commands sent, and the station's stream turned
// into frames, with the unsolicited, malformed and oversized ones that must never pass for an answer.

#include "station/dccex/codec.h"
#include "station/dccex/simulator.h"

#include <QTest>

using namespace station::dccex;

namespace {

// The frames as one line: "cv 37 18", "identity", "refused", "diagnostic", "overload", "other".
QString describe(const Frame& frame)
{
    switch (frame.kind) {
    case Frame::Kind::Identity:
        return QStringLiteral("identity");
    case Frame::Kind::CvResult:
        return QStringLiteral("cv %1 %2").arg(frame.cv).arg(frame.value);
    case Frame::Kind::Refused:
        return QStringLiteral("refused");
    case Frame::Kind::Diagnostic:
        return frame.overload() ? QStringLiteral("overload") : QStringLiteral("diagnostic");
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
};

void TestDccEx::commands_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("status") << QByteArray::fromStdString(status()) << QByteArray("<s>");
    QTest::newRow("read CV37") << QByteArray::fromStdString(readCv(37)) << QByteArray("<R 37>");
    QTest::newRow("read CV1") << QByteArray::fromStdString(readCv(1)) << QByteArray("<R 1>");
    QTest::newRow("write CV37 18") << QByteArray::fromStdString(writeCv(37, 18)) << QByteArray("<W 37 18>");
    QTest::newRow("write CV9 0") << QByteArray::fromStdString(writeCv(9, 0)) << QByteArray("<W 9 0>");
    QTest::newRow("write CV1 255") << QByteArray::fromStdString(writeCv(1, 255)) << QByteArray("<W 1 255>");
    QTest::newRow("programming track off")
        << QByteArray::fromStdString(programmingTrackOff()) << QByteArray("<0 PROG>");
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
    QTest::newRow("older answer with the caller's numbers") << QByteArray("<r1|2|37 18>") << "cv 37 18";
    QTest::newRow("no acknowledgement") << QByteArray("<r 37 -1>") << "cv 37 -1";
    QTest::newRow("highest CV and value") << QByteArray("<v 1024 255>") << "cv 1024 255";
    QTest::newRow("identity") << QByteArray("<iDCC-EX V-5.4.0 / MEGA / STANDARD_MOTOR_SHIELD G-c389fe9>\n")
                              << "identity";
    QTest::newRow("refused") << QByteArray("<X>") << "refused";
    QTest::newRow("overload") << QByteArray("<* TRACK B POWER OVERLOAD 420mA (max 250mA) detected after 12ms *>")
                              << "overload";
    QTest::newRow("diagnostic holding > and <") << QByteArray("<* a -> b <c> *>\n<v 1 3>") << "diagnostic; cv 1 3";
    QTest::newRow("broadcasts between answers")
        << QByteArray("<p1 MAIN>\n<H 12 0>\n<v 1 3>\n<Q 4>\n<r 9 0>") << "other; other; cv 1 3; other; cv 9 0";
    QTest::newRow("bytes between frames") << QByteArray("garbage\r\n>>\x01<v 1 3>") << "cv 1 3";
    QTest::newRow("value beyond a byte") << QByteArray("<r 37 256>") << "other";
    QTest::newRow("value below -1") << QByteArray("<r 37 -2>") << "other";
    QTest::newRow("CV 0") << QByteArray("<r 0 3>") << "other";
    QTest::newRow("CV beyond 1024") << QByteArray("<r 1025 3>") << "other";
    QTest::newRow("three numbers") << QByteArray("<r 37 18 5>") << "other";
    QTest::newRow("one number") << QByteArray("<r 37>") << "other";
    QTest::newRow("junk after a number") << QByteArray("<r 37 1x>") << "other";
    QTest::newRow("plus sign") << QByteArray("<r 37 +5>") << "other";
    QTest::newRow("hexadecimal") << QByteArray("<r 37 0x12>") << "other";
    QTest::newRow("v glued to its CV") << QByteArray("<v37 3>") << "other";
    QTest::newRow("older form cut short") << QByteArray("<r1|2 37 3>") << "other";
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

void TestDccEx::simulatedStation_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answered");
    QTest::newRow("status") << QByteArray("<s>\n")
                            << QByteArray("<iDCC-EX V-5.4.0 / MEGA / STANDARD_MOTOR_SHIELD G-simulee>\n<p0>\n");
    QTest::newRow("read") << QByteArray("<R 8>\n") << QByteArray("<v 8 13>\n");
    QTest::newRow("older read") << QByteArray("<R 8 1 2>") << QByteArray("<r1|2|8 13>\n");
    QTest::newRow("write") << QByteArray("<W 37 18>") << QByteArray("<r 37 18>\n");
    QTest::newRow("older write") << QByteArray("<W 37 18 3 4>") << QByteArray("<r3|4|37 18>\n");
    QTest::newRow("write beyond a byte") << QByteArray("<W 37 256>") << QByteArray("<X>\n");
    QTest::newRow("read CV 0") << QByteArray("<R 0>") << QByteArray("<X>\n");
    QTest::newRow("cut in two") << QByteArray("<R 8") << QByteArray();
    QTest::newRow("programming track off") << QByteArray("<0 PROG>") << QByteArray("<p0 PROG>\n");
}

void TestDccEx::simulatedStation()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answered);
    station::simulation::Card card;
    card.setCv(8, 13);
    Simulator simulator(card);
    QCOMPARE(QByteArray::fromStdString(simulator.receive(sent.toStdString())), answered);
}

QTEST_GUILESS_MAIN(TestDccEx)
#include "test_dccex.moc"
