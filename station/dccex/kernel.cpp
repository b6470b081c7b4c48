#include "station/dccex/kernel.h"

namespace station::dccex {

Kernel::Kernel(std::unique_ptr<io::Transport> transport, Bounds bounds, QObject* parent)
    : station::Kernel(std::move(transport), bounds, parent)
{
    connect(&m_greeting, &QTimer::timeout, this, [this] { request(status()); });
}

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
    // Opening a USB port resets most boards: nothing is sent before the station says who it is.
    m_greeting.start(bounds().retry);
    request(status());
}

void Kernel::stopWaiting()
{
    m_greeting.stop();
}

void Kernel::start(int cv, int value, const std::string& command)
{
    m_cv = cv;
    m_value = value;
    m_overload = false;
    operating();
    request(command);
}

void Kernel::read(int cv)
{
    start(cv, -1, readCv(cv));
}

void Kernel::write(int cv, int value)
{
    start(cv, value, writeCv(cv, value));
}

void Kernel::takeLeave(bool programming)
{
    // A station told to read or write powers its programming track; it is switched off at the end
    // even if a request is still being worked on, so the card never stays powered on that track.
    if (programming)
        request(programmingTrackOff());
    closeLink(bounds().close);
}

void Kernel::receive(const QByteArray& bytes)
{
    m_parser.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    while (const std::optional<Frame> frame = m_parser.next())
        onFrame(*frame);
}

void Kernel::onFrame(const Frame& frame)
{
    if (phase() == Phase::Greeting && frame.kind == Frame::Kind::Identity)
        return greeted();
    if (phase() != Phase::Operating)
        return;
    // Diagnostics, broadcasts and answers to other CVs arrive at any time and answer nothing.
    if (frame.overload())
        m_overload = true;
    if (frame.kind == Frame::Kind::Refused)
        return fail(Failure::Busy, {});
    if (frame.kind != Frame::Kind::CvResult || frame.cv != m_cv)
        return;
    if (frame.value < 0)
        return fail(m_overload ? Failure::ShortCircuit : Failure::NoAcknowledge, {});
    answered(frame.value);
}

} // namespace station::dccex
