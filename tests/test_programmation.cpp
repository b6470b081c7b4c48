// A whole card written and checked, or read, through simulated stations of each protocol on its real
// links: DCC-EX and XpressNet on a TCP port of the loopback and on a pseudo-terminal, Z21 on a UDP
// port of the loopback. Then each way a run fails, ending with its cause within its bound, nothing
// reported done that was not, and the card's address untouched.

#include "programmation_simulee.h"
#include "station/xpressnet/messages.h"
#include "station/z21/messages.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <initializer_list>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Needs <initializer_list> before it.
#include "sans_privileges.h"
#include "serveur_local.h"

namespace {

// Short bounds keep the failures quick; a run must end well within them. A DCC-EX board on its USB
// port has longer to start than a station on the network has to answer.
const station::Bounds bounds = {
    .connect = 1500, .operation = 600, .retry = 200, .resend = 150, .poll = 50, .close = 300, .boot = 2500};

int targetOf(int cv)
{
    for (const station::CvValue& value : target) {
        if (value.cv == cv)
            return value.value;
    }
    return -1;
}

const QStringList everyStation = {"dcc-ex/tcp", "dcc-ex/pty", "z21/udp", "xpressnet/tcp", "xpressnet/pty"};

// A peer that sends one well-formed frame over and over without pause, whatever it is asked, from a
// thread of its own: on a TCP port of the loopback (DCC-EX's power broadcast), on a pseudo-terminal
// (XpressNet's), or in datagrams to whoever wrote to its UDP port of the loopback (Z21's).
class Flood
{
public:
    explicit Flood(const QString& kind)
    {
        QByteArray frame;
        if (kind.startsWith(QLatin1String("dcc-ex")))
            frame = "<p1>\n";
        else if (kind.startsWith(QLatin1String("xpressnet")))
            frame = bytes(station::xpressnet::reply::normalOperationResumed());
        else
            frame = bytes(station::z21::reply::trackPowerOn());
        if (kind.endsWith(QLatin1String("/udp"))) {
            m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
                ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                qFatal("the flooding peer cannot bind");
            m_url = QStringLiteral("z21://127.0.0.1:%1").arg(ntohs(address.sin_port));
            m_thread = std::thread([this, frame] { floodDatagrams(frame); });
        } else if (kind.endsWith(QLatin1String("/pty"))) {
            m_socket = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (m_socket < 0 || ::grantpt(m_socket) != 0 || ::unlockpt(m_socket) != 0)
                qFatal("the flooding peer has no terminal");
            const QString device = QString::fromLocal8Bit(::ptsname(m_socket));
            m_slave = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios mode = {};
            if (m_slave >= 0 && ::tcgetattr(m_slave, &mode) == 0) {
                ::cfmakeraw(&mode);
                ::tcsetattr(m_slave, TCSANOW, &mode);
            }
            m_url = kind.section('/', 0, 0) + ':' + device;
            m_thread = std::thread([this, frame] { floodStream(m_socket, frame, false); });
        } else {
            quint16 port = 0;
            m_socket = ecouteEnLocal(port);
            m_url = kind.section('/', 0, 0) + QStringLiteral("://127.0.0.1:%1").arg(port);
            m_thread = std::thread([this, frame] {
                while (!m_stop) {
                    if (const int client = accepte(m_socket); client >= 0) {
                        floodStream(client, frame, true);
                        ::close(client);
                    }
                }
            });
        }
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    QString url() const { return m_url; }

private:
    static QByteArray bytes(const std::vector<std::uint8_t>& frame)
    {
        return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    }

    // Sends as fast as the other end takes, and throws away what it is sent.
    void floodStream(int end, const QByteArray& frame, bool socket)
    {
        const QByteArray block = frame.repeated(8192 / frame.size());
        char asked[4096];
        while (!m_stop) {
            pollfd ready{end, POLLOUT | POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            if ((ready.revents & POLLIN) != 0 && ::read(end, asked, sizeof asked) == 0)
                return;
            if ((ready.revents & POLLOUT) == 0)
                continue;
            const size_t size = static_cast<size_t>(block.size());
            const ssize_t sent = socket ? ::send(end, block.constData(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : ::write(end, block.constData(), size);
            if (sent < 0 && errno != EAGAIN)
                return;
        }
    }

    // Waits for a first datagram, then answers its sender without end.
    void floodDatagrams(const QByteArray& frame)
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        char asked[2048];
        bool known = false;
        while (!m_stop) {
            if (::recvfrom(m_socket, asked, sizeof asked, 0, reinterpret_cast<sockaddr*>(&peer), &length) >= 0)
                known = true;
            if (!known) {
                pollfd ready{m_socket, POLLIN, 0};
                ::poll(&ready, 1, 50);
                length = sizeof peer;
                continue;
            }
            ::sendto(m_socket, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        }
    }

    QString m_url;
    int m_socket = -1;
    int m_slave = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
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
    void portDenied_data();
    void portDenied();
    void notASerialPort_data();
    void notASerialPort();
    void cancel_data();
    void cancel();
    void flood_data();
    void flood();
};

void TestProgrammation::writeWholeCard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chatty");
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<int>("loseEvery");
    for (const QString& kind : everyStation) {
        const QByteArray on = kind.toLatin1();
        QTest::newRow(on) << kind << false << 0 << 0;
        QTest::newRow(on + ", unsolicited frames between answers") << kind << true << 0 << 0;
    }
    QTest::newRow("dcc-ex/pty, a board that restarts when its port opens") << "dcc-ex/pty" << false << 500 << 0;
    QTest::newRow("z21/udp, one datagram in three lost") << "z21/udp" << false << 0 << 3;
    QTest::newRow("z21/udp, lost datagrams and unsolicited ones") << "z21/udp" << true << 0 << 4;
}

void TestProgrammation::writeWholeCard()
{
    QFETCH(QString, kind);
    QFETCH(bool, chatty);
    QFETCH(int, startDelay);
    QFETCH(int, loseEvery);
    station::simulation::StationOptions options;
    options.chatty = chatty;
    options.linkFaults.startDelay = startDelay;
    options.linkFaults.loseEvery = loseEvery;
    const auto simulated = simulatedStation(kind, options, before);
    Run run(simulated->url(), bounds);

    run.session->write(target);
    const station::Report report = run.wait(20000);

    QVERIFY2(report.done, qPrintable(report.message));
    for (const station::CvValue& value : target)
        QCOMPARE(simulated->card().cv(value.cv), value.value);
    // CV38 held its value already: seven writes, each read back (a lost datagram may repeat one).
    if (loseEvery == 0)
        QCOMPARE(simulated->card().writes(), 7);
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
    QTRY_VERIFY_WITH_TIMEOUT(simulated->programmingLeft(), 1000);
}

void TestProgrammation::readWholeCard_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : everyStation)
        QTest::newRow(kind.toLatin1()) << kind;
}

void TestProgrammation::readWholeCard()
{
    QFETCH(QString, kind);
    const auto simulated = simulatedStation(kind, {}, before);
    for (const station::CvValue& value : target)
        simulated->card().setCv(value.cv, static_cast<std::uint8_t>(value.value));
    Run run(simulated->url(), bounds);

    run.session->read({1, 9, 35, 36, 37, 38, 39, 40});
    const station::Report report = run.wait(10000);

    QVERIFY2(report.done, qPrintable(report.message));
    QCOMPARE(report.rows.size(), std::size_t(8));
    for (const station::CvRow& row : report.rows)
        QCOMPARE(row.before, targetOf(row.cv));
    QCOMPARE(simulated->card().writes(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(simulated->programmingLeft(), 1000);
}

void TestProgrammation::nothingToWrite()
{
    const auto simulated = simulatedStation(QStringLiteral("dcc-ex/tcp"), {}, before);
    for (const station::CvValue& value : target)
        simulated->card().setCv(value.cv, static_cast<std::uint8_t>(value.value));
    Run run(simulated->url(), bounds);
    run.session->write(target);
    const station::Report report = run.wait(10000);
    QVERIFY(report.done);
    QCOMPARE(simulated->card().writes(), 0);
    QVERIFY2(report.message.startsWith(QStringLiteral("La carte avait déjà ces valeurs")), qPrintable(report.message));
}

// The reads before writing are requests 1 to 8; writing CV35 is the 9th, CV36 the 11th, CV37 the 13th.
void TestProgrammation::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("faultFrom");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QList<int>>("written");

    const QList<int> twoWritten = {35, 36};
    for (const QString& kind : everyStation) {
        const QByteArray on = ", " + kind.toLatin1();
        const bool z21 = kind.startsWith(QLatin1String("z21"));
        QTest::newRow("no acknowledgement" + on) << kind << Fault::NoAcknowledge << 9 << 0 << Failure::NoAcknowledge
                                                 << "Échec sur CV37 : la carte n’a pas répondu" << twoWritten;
        // A DCC-EX station tells a short circuit only on its USB port: over the network 5.x answers
        // nothing while it lasts, and the silence names a short as one possible cause.
        if (kind == QLatin1String("dcc-ex/tcp"))
            QTest::newRow("short circuit" + on) << kind << Fault::ShortCircuit << 9 << 0 << Failure::Silence
                                                << "Échec sur CV37 : la centrale n’a pas répondu en 0.6 s ; un "
                                                   "court-circuit sur la voie de programmation "
                                                   "est aussi possible"
                                                << twoWritten;
        else
            QTest::newRow("short circuit" + on)
                << kind << Fault::ShortCircuit << 9 << 0 << Failure::ShortCircuit
                << "Échec sur CV37 : court-circuit sur la voie de programmation" << twoWritten;
        // A Z21 has no answer for « busy »: it lets the request go unanswered.
        if (!z21)
            QTest::newRow("busy" + on) << kind << Fault::Busy << 9 << 0 << Failure::Busy
                                       << "Échec sur CV37 : la centrale est occupée" << twoWritten;
        // A Z21's bound starts again with its second and third copies (resent every 0.15 s here).
        QTest::newRow("silence" + on) << kind << Fault::Silence << 9 << 0 << Failure::Silence
                                      << (z21 ? "Échec sur CV37 : la centrale n’a pas répondu en 0.9 s"
                                              : "Échec sur CV37 : la centrale n’a pas répondu en 0.6 s")
                                      << twoWritten;
        QTest::newRow("a bit that will not change" + on)
            << kind << Fault::StuckBit << 9 << 0 << Failure::ReadBackDiffers
            << "Échec sur CV37 : CV37 relue 16, attendue 18." << twoWritten;
        QTest::newRow("no acknowledgement before writing" + on)
            << kind << Fault::NoAcknowledge << 1 << 0 << Failure::NoAcknowledge
            << "Échec sur CV35 : la carte n’a pas répondu" << QList<int>();
        // A station that goes away: a stream breaks, datagrams go unanswered.
        const Failure gone = z21 ? Failure::Silence : Failure::ConnectionLost;
        QTest::newRow("station gone while writing CV37" + on)
            << kind << Fault::None << 1 << 13 << gone << "Échec sur CV37 : la " << twoWritten;
        QTest::newRow("station gone before writing" + on)
            << kind << Fault::None << 1 << 4 << gone << "Aucune CV n’a été écrite." << QList<int>();
    }
}

void TestProgrammation::failures()
{
    QFETCH(QString, kind);
    QFETCH(Fault, fault);
    QFETCH(int, faultFrom);
    QFETCH(int, dropAfter);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    QFETCH(QList<int>, written);
    station::simulation::StationOptions options;
    options.fault = fault;
    options.faultCv = fault == Fault::NoAcknowledge && faultFrom == 1 ? 0 : 37;
    options.faultFrom = faultFrom;
    options.linkFaults.dropAfter = dropAfter;
    const auto simulated = simulatedStation(kind, options, before);
    Run run(simulated->url(), bounds);

    run.session->write(target);
    const station::Report report = run.wait(10000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY(!report.done);
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    for (const station::CvValue& value : target) {
        if (written.contains(value.cv)) {
            QCOMPARE(simulated->card().cv(value.cv), value.value);
            QVERIFY(report.row(value.cv)->readBack == value.value);
        } else if (value.cv != 37 || fault != Fault::StuckBit) {
            QVERIFY2(!report.row(value.cv)->readBack, qPrintable(QStringLiteral("CV%1").arg(value.cv)));
        }
    }
    // The card keeps its address whatever failed before it.
    QCOMPARE(simulated->card().cv(1), 3);
    QCOMPARE(simulated->card().cv(9), 0);
    QVERIFY2(report.message.contains(QStringLiteral("CV1, CV9")), qPrintable(report.message));
    if (!written.isEmpty())
        QVERIFY2(report.message.contains(QStringLiteral("CV écrites et vérifiées : CV35, CV36.")),
                 qPrintable(report.message));
    if (dropAfter == 0)
        QTRY_VERIFY_WITH_TIMEOUT(simulated->programmingLeft(), 1000);
}

void TestProgrammation::linkFailures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::newRow("serial port that does not exist")
        << "dcc-ex:/dev/ttyKZRabsent" << Failure::PortMissing
        << "Échec : le port série /dev/ttyKZRabsent n’existe pas (la centrale est-elle branchée ?). Aucune CV n’a "
           "été écrite.";
    QTest::newRow("XpressNet interface that is not plugged in")
        << "xpressnet:/dev/ttyKZRabsent" << Failure::PortMissing << "le port série /dev/ttyKZRabsent n’existe pas";
    QTest::newRow("nothing listens on the port")
        << "dcc-ex://127.0.0.1:@closed" << Failure::Unreachable
        << "Échec : impossible de joindre la centrale à 127.0.0.1:@closed (connexion refusée).";
    QTest::newRow("something that is not a station")
        << "dcc-ex://127.0.0.1:@mute" << Failure::NoStation << "aucune centrale n’a répondu sur la liaison en 1.5 s";
    QTest::newRow("a serial port that is not a station")
        << "dcc-ex:@mute-pty" << Failure::NoStation << "aucune centrale n’a répondu sur la liaison en 2.5 s";
    QTest::newRow("an XpressNet port that is not a station")
        << "xpressnet:@mute-pty" << Failure::NoStation << "aucune centrale n’a répondu sur la liaison en 1.5 s";
    QTest::newRow("no Z21 at that address")
        << "z21://127.0.0.1:@closed" << Failure::NoStation << "aucune centrale n’a répondu sur la liaison en 1.5 s";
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
    station::simulation::Server mute([](std::string_view) { return std::vector<std::string>(); }, [] { return 0; }, {});
    if (url.contains(QLatin1String("@mute-pty")))
        QVERIFY(mute.openTerminal());
    else
        QVERIFY(mute.listenTcp());
    url.replace(QLatin1String("@closed"), QString::number(closedPort));
    says.replace(QLatin1String("@closed"), QString::number(closedPort));
    url.replace(QLatin1String("@mute-pty"), mute.device());
    url.replace(QLatin1String("@mute"), QString::number(mute.port()));
    Run run(url, bounds);

    run.session->write(target);
    const station::Report report = run.wait(10000);

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    QVERIFY(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")));
}

void TestProgrammation::portDenied_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("says");
    QTest::newRow("a group the user may join")
        << "dialout" << 0660
        << "vous n’avez pas le droit d’ouvrir le port série @port : il faut appartenir au groupe @group "
           "(sudo usermod -aG @group $USER";
    // Never the administrator's group, which would give far more than the port.
    QTest::newRow("no group but the owner's")
        << "dialout" << 0600 << "vous n’avez pas le droit d’ouvrir le port série @port, et aucun groupe ne le donne";
}

// A serial port the user may not open: the message says who may, and which group to join if any.
void TestProgrammation::portDenied()
{
    QFETCH(QString, owner);
    QFETCH(int, mode);
    QFETCH(QString, says);
    station::simulation::Server port([](std::string_view) { return std::vector<std::string>(); }, [] { return 0; }, {});
    QVERIFY(port.openTerminal());
    const group* known = ::getgrnam(owner.toLatin1().constData());
    const gid_t groupe = known ? known->gr_gid : (owner == QLatin1String("root") ? 0 : 20);
    // The terminal is this test's own: given to another owner and group, as /dev/ttyACM0 is.
    if (::chown(QFile::encodeName(port.device()).constData(), 65534, groupe) != 0 ||
        ::chmod(QFile::encodeName(port.device()).constData(), static_cast<mode_t>(mode)) != 0)
        QSKIP("the test's terminal cannot be given to another owner here");
    Run run(QStringLiteral("dcc-ex:") + port.device(), bounds);
    {
        const SansPrivileges sans;
        run.session->write(target);
    }
    const station::Report report = run.wait(5000);
    if (::getgid() == groupe && mode == 0660)
        QSKIP("the test runs in the port's group");
    QVERIFY2(report.failure == Failure::PortDenied, qPrintable(report.message));
    const QString nom = known ? owner : QString::number(groupe);
    says.replace(QLatin1String("@port"), port.device()).replace(QLatin1String("@group"), nom);
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    QVERIFY2(!report.message.contains(QStringLiteral("groupe root")), qPrintable(report.message));
    QVERIFY(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")));
}

void TestProgrammation::notASerialPort_data()
{
    QTest::addColumn<QString>("port"); // @file, @folder: the test's own; @busy: a terminal another program holds
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("says");
    QTest::newRow("the null device") << "/dev/null" << Failure::NotSerialPort
                                     << "/dev/null n’est pas un port série mais un périphérique d’un autre genre";
    QTest::newRow("a regular file") << "@file" << Failure::NotSerialPort
                                    << "@file n’est pas un port série mais un fichier ordinaire";
    QTest::newRow("a folder") << "@folder" << Failure::NotSerialPort
                              << "@folder n’est pas un port série mais un dossier";
    QTest::newRow("a port another program holds")
        << "@busy" << Failure::PortBusy << "le port série @busy est utilisé par un autre programme (sleep)";
}

// What is not a serial port, or a port that another program holds, is named as such: never a port
// that does not exist, nor a right that is missing.
void TestProgrammation::notASerialPort()
{
    QFETCH(QString, port);
    QFETCH(Failure, failure);
    QFETCH(QString, says);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("centrale")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    station::simulation::Server terminal([](std::string_view) { return std::vector<std::string>(); }, [] { return 0; },
                                         {});
    QVERIFY(terminal.openTerminal());
    // Another program holds the terminal as serial port programs do, by its lock file.
    QProcess holder;
    QString lock;
    const auto removeLock = qScopeGuard([&lock] {
        if (!lock.isEmpty())
            QFile::remove(lock);
    });
    if (port == QLatin1String("@busy")) {
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        lock = QStringLiteral("/run/lock/LCK..") + terminal.device().mid(5).replace('/', '_');
        QFile lockFile(lock);
        if (!lockFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            lock.clear();
            holder.kill();
            holder.waitForFinished();
            QSKIP("no lock file can be made in /run/lock here");
        }
        lockFile.write(QByteArray::number(holder.processId()) + "\nsleep\n");
    }
    for (QString* text : {&port, &says}) {
        text->replace(QLatin1String("@file"), file.fileName());
        text->replace(QLatin1String("@folder"), folder.path());
        text->replace(QLatin1String("@busy"), terminal.device());
    }
    Run run(QStringLiteral("dcc-ex:") + port, bounds);

    run.session->write(target);
    const station::Report report = run.wait(5000);
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished();
    }

    QVERIFY2(report.failure == failure, qPrintable(report.message));
    QVERIFY2(report.message.contains(says), qPrintable(report.message));
    QVERIFY(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")));
}

void TestProgrammation::cancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("during");
    for (const QString& kind : everyStation) {
        QTest::newRow(kind.toLatin1() + ", while reading") << kind << "Lecture de CV36";
        QTest::newRow(kind.toLatin1() + ", while writing") << kind << "Écriture de CV35 = 255";
    }
}

void TestProgrammation::cancel()
{
    QFETCH(QString, kind);
    QFETCH(QString, during);
    // From the request named on, the station keeps the person waiting, far beyond the test's wait
    // for the report: only the cancel can end the run within it.
    station::simulation::StationOptions options;
    options.fault = Fault::Silence;
    options.faultFrom = during.startsWith(QStringLiteral("Écriture")) ? 9 : 2;
    const auto simulated = simulatedStation(kind, options, before);
    Run run(simulated->url(), {.connect = 3000, .operation = 600000, .close = 300});
    bool cancelled = false;
    QObject::connect(run.session.get(), &station::Session::progress, [&](const QString& text, int, int) {
        if (text == during) {
            cancelled = true;
            run.session->cancel();
        }
    });

    run.session->write(target);
    const station::Report report = run.wait(30000);

    QVERIFY2(report.failure == Failure::Cancelled, qPrintable(report.message));
    QVERIFY(cancelled);
    QVERIFY2(report.message.startsWith(QStringLiteral("Programmation annulée.")), qPrintable(report.message));
    if (during.startsWith(QStringLiteral("Écriture")))
        QVERIFY2(report.message.contains(QStringLiteral("valeur incertaine : CV35")), qPrintable(report.message));
    else
        QVERIFY2(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")), qPrintable(report.message));
    // The request went out whole, and the station left programming mode.
    QTRY_VERIFY_WITH_TIMEOUT(simulated->programmingLeft(), 10000);
    QCOMPARE(simulated->unfinished(), std::size_t(0));
    QCOMPARE(simulated->card().cv(1), 3);
}

void TestProgrammation::flood_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cancelled"); // by the person, else by the connection's bound
    for (const char* kind : {"dcc-ex/tcp", "xpressnet/pty", "z21/udp"}) {
        QTest::newRow((kind + QByteArray(", the connection's bound")).constData()) << QString(kind) << false;
        QTest::newRow((kind + QByteArray(", cancelled")).constData()) << QString(kind) << true;
    }
}

// A peer that sends well-formed frames as fast as it can, none of them the station's greeting,
// stretches no bound: the connection's bound ends the run, and a cancel ends it as a cancel.
void TestProgrammation::flood()
{
    QFETCH(QString, kind);
    QFETCH(bool, cancelled);
    const Flood flood(kind);
    const int connect = cancelled ? 60000 : 2000;
    const int cancelAt = 500;
    Run run(flood.url(), {.connect = connect, .operation = 600, .retry = 200, .resend = 150, .poll = 50, .close = 300});
    if (cancelled)
        QTimer::singleShot(cancelAt, run.session.get(), [&] { run.session->cancel(); });

    run.session->write(target);
    // A bound that the flood stretched would never end the run; a cancel lost in the flood would
    // leave it to the connection's bound of a minute, which ends it otherwise (NoStation).
    const station::Report report = run.wait(cancelled ? 50000 : 30000);

    if (cancelled) {
        QVERIFY2(report.failure == Failure::Cancelled, qPrintable(report.message));
        QVERIFY2(report.message.startsWith(QStringLiteral("Programmation annulée.")), qPrintable(report.message));
    } else {
        QVERIFY2(report.failure == Failure::NoStation, qPrintable(report.message));
    }
    QVERIFY(report.message.contains(QStringLiteral("Aucune CV n’a été écrite.")));
}

QTEST_GUILESS_MAIN(TestProgrammation)
#include "test_programmation.moc"
