#include "station/dccex/kernel.h"

#include <algorithm>

namespace station::dccex {

namespace {

// Tracks named by letter, listed by <=>, and named so in the overload diagnostics: from 4.2
// (DCC-EX/CommandStation-EX, TrackManager.cpp, MotorDriver.cpp).
constexpr Version trackManager = {4, 2, 0};

} // namespace

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, bool usb, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent), m_usb(usb)
{
    m_greeting = timer([this] {
        m_greeting->start(this->bounds().retry);
        // The first <s> went unanswered: a board restarting after its USB port opened (SerialManager.cpp)
        // answers only once its set-up is done, WiFi's included (WifiInterface.cpp: about 7 s, up to 16 s).
        if (m_usb && !m_startingSaid) {
            m_startingSaid = true;
            emit waiting(QStringLiteral("La centrale démarre…"));
        }
        request(status());
    });
}

Kernel::~Kernel() = default;

QString Kernel::name() const
{
    return QStringLiteral("la centrale DCC-EX sur %1").arg(transport().where());
}

void Kernel::request(const std::string& command)
{
    send(QByteArray::fromStdString(command + "\n"));
}

void Kernel::greet()
{
    m_startingSaid = false;
    m_programmingTrack.clear();
    // Opening a USB port resets most boards: nothing but <s> is sent before the station says who it
    // is, and the bound is as long as a board takes to start. A network link reaches a running board.
    if (m_usb)
        startBound(std::max(bounds().connect, bounds().boot));
    m_greeting->start(bounds().retry);
    request(status());
}

void Kernel::stopWaiting()
{
    m_greeting->stop();
}

// <R CV CALLBACKNUM CALLBACKSUB> and <W CV VALUE CALLBACKNUM CALLBACKSUB>: the forms every version
// from 3.0 answers (DCCEXParser.cpp), where <R CV> came only with 4.1 and is refused <X> before. Each
// request has numbers of its own, so that no answer is taken for another request's.
void Kernel::start(int cv, int value)
{
    m_step = Step::Cv;
    m_cv = cv;
    m_callback.sub = m_callback.sub == Callback::highest ? 0 : m_callback.sub + 1;
    operating();
    request(value < 0 ? readCv(cv, m_callback) : writeCv(cv, value, m_callback));
}

void Kernel::read(int cv)
{
    start(cv, -1);
}

void Kernel::write(int cv, int value)
{
    start(cv, value);
}

void Kernel::takeLeave(bool)
{
    // Nothing to send: the station powers its programming track for each operation and puts it back
    // as it found it once the operation is answered, even one still running now (autoPowerOff in
    // DCC.cpp, then DCCACK.cpp). <0 PROG> would switch off a track the person had powered, and undo
    // a <1 JOIN> on the main track.
    closeLink(bounds().close);
}

void Kernel::receive(const QByteArray& bytes)
{
    m_parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (const std::optional<Frame> frame = m_parser.next())
        onFrame(*frame);
}

void Kernel::onIdentity(const Frame& frame)
{
    // Before 4.2 the diagnostics name the programming track PROG; from 4.2 by its letter, which <=>
    // gives. Its answer comes before the first operation's, and is taken whenever it comes.
    if (frame.version && *frame.version < trackManager) {
        m_programmingTrack = "PROG";
    } else if (frame.version) {
        request(trackModes());
    }
    greeted();
}

void Kernel::accessory(int address, bool droite)
{
    m_accessory = address;
    m_droite = droite;
    m_step = Step::PowerAsked;
    m_mainPower.reset();
    m_identities = 2;
    operatingOnMain();
    request(status());
    request(status());
}

void Kernel::sendPowerOn()
{
    m_step = Step::Cv;
    request("<1 MAIN>");
}

void Kernel::onAccessory(const Frame& frame)
{
    if (frame.kind == Frame::Kind::Refused && m_step == Step::Switching)
        return fail(Failure::StationError, QStringLiteral("<X>"));
    if (frame.kind != Frame::Kind::Identity || --m_identities > 0)
        return;
    if (m_step == Step::Switching) {
        m_step = Step::Cv;
        return answered(m_accessory);
    }
    // The packet would go to a track without power: nothing is sent, and the power stays as it is.
    if (m_mainPower == false)
        return fail(Failure::PowerOff, {});
    m_step = Step::Switching;
    m_identities = 1;
    request(dccex::accessory(m_accessory, m_droite));
    request(status());
}

void Kernel::onFrame(const Frame& frame)
{
    if (frame.kind == Frame::Kind::TrackMode && frame.text == "PROG")
        m_programmingTrack = std::string(1, frame.track);
    if (frame.kind == Frame::Kind::TrackMode && frame.text == "MAIN")
        m_mainTrack = frame.track;
    const std::optional<bool> power = mainTrackPower(frame, m_mainTrack);
    if (power)
        m_mainPower = power;
    if (phase() == Phase::Operating && poweringOn()) {
        // The station says its main track is powered (CommandDistributor.cpp, broadcastPower);
        // an overload as it comes on is the layout's, a <X> a refusal.
        if (power == true)
            return poweredOn();
        if (!frame.overloaded().empty() && frame.overloaded() != m_programmingTrack && frame.overloaded() != "PROG")
            return fail(Failure::Overload, QString::fromStdString(frame.overloaded()) + '\n' +
                                               QString::fromStdString(frame.overloadCurrent()));
        if (frame.kind == Frame::Kind::Refused)
            return fail(Failure::StationError, QStringLiteral("<X>"));
        return;
    }
    if (phase() == Phase::Greeting && frame.kind == Frame::Kind::Identity)
        return onIdentity(frame);
    if (phase() != Phase::Operating)
        return;
    // A main track cut for its current while a turnout is switched: the station says which track and
    // what it measured (MotorDriver.cpp's checkPowerOverload), then that the track is off (<p0 A>),
    // which is the overload's doing, not the power the person left off.
    const std::string overloaded = frame.overloaded();
    if (m_step != Step::Cv && !overloaded.empty() && overloaded != m_programmingTrack && overloaded != "PROG")
        return fail(Failure::Overload,
                    QString::fromStdString(overloaded) + '\n' + QString::fromStdString(frame.overloadCurrent()));
    if (m_step != Step::Cv)
        return onAccessory(frame);
    // Diagnostics, broadcasts and answers to other requests arrive at any time and answer nothing. An
    // overload of the programming track ends the operation at once, as a short: from 5.0 the firmware
    // never answers the request while the short lasts, it cuts and restores the track again and again
    // with growing pauses (MotorDriver.cpp, checkPowerOverload: « TRACK B POWER OVERLOAD … Pause
    // 40msec », 80, 160… up to 10 s), and 4.x may answer -1 after its own PROG TRACK POWER OVERLOAD,
    // or not before its retries are done. One on the main track is the layout's.
    if (!m_programmingTrack.empty() && frame.overloaded() == m_programmingTrack)
        return fail(Failure::ShortCircuit, {});
    if (frame.kind == Frame::Kind::Refused)
        return fail(Failure::Busy, {});
    if (frame.kind == Frame::Kind::CvResult)
        onResult(frame);
}

void Kernel::operationTimedOut()
{
    // Over the network the station keeps its diagnostics for its USB port, and from 5.0 it never
    // answers a request while its programming track is shorted: silence may be a short.
    if (m_usb || m_step != Step::Cv)
        return station::Kernel::operationTimedOut();
    fail(Failure::Silence, seconds(bounds().operation) + '\n' +
                               QStringLiteral("un court-circuit sur la voie de programmation est aussi possible : "
                                              "la centrale ne répond pas tant qu’il dure, et ne le signale que sur "
                                              "son port USB"));
}

void Kernel::onResult(const Frame& frame)
{
    // Every version answers the callback form with the request's own numbers: an answer in another
    // form, or with other numbers, answers someone else's request or an earlier one.
    if (frame.cv != m_cv || frame.callback != m_callback)
        return;
    // The station's failure values (DCC.cpp, DCCACK.cpp): -1 no acknowledgement after its retries,
    // -2 from 3.1 a programming track whose driver cannot measure current, -3 from 4.2 no track set
    // to PROG, -4 from 5.4.9 a long address the decoder cannot take.
    switch (frame.value) {
    case -1:
        // Over the network the station keeps its diagnostics for its USB port: a short circuit
        // looks like no acknowledgement.
        return fail(Failure::NoAcknowledge,
                    m_usb ? QString()
                          : QStringLiteral("un court-circuit sur la voie de programmation est aussi possible : la "
                                           "centrale ne le signale que sur son port USB"));
    case -2:
        return fail(Failure::CannotMeasure,
                    QStringLiteral("le module de puissance qui l’alimente n’en mesure pas le courant, ce qu’il faut "
                                   "pour lire et vérifier une CV"));
    case -3:
        return fail(Failure::NoProgrammingTrack,
                    QStringLiteral("aucune de ses voies n’est réglée en PROG ; réglez-en une, par exemple avec la "
                                   "commande <= B PROG>"));
    default:
        if (frame.value < 0)
            return fail(Failure::StationError, QString::number(frame.value));
        answered(frame.value);
    }
}

} // namespace station::dccex
