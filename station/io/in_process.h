#pragma once

// A link to a station simulated in this very process, on a clock the test moves: the kernel's bytes
// go to the simulator as they are sent, and its answers come back at the next ring of the clock,
// never inside the kernel's own send(). What the simulator sends by itself as time passes comes when
// the clock reaches it. Nothing here opens a socket or needs an event loop: a kernel's behaviour
// becomes a table of what arrives when, and what it sent.

#include "station/io/transport.h"

#include <QList>

#include <memory>
#include <optional>

namespace station::io {

// The station's side, in its own bytes: what it answers to what it hears at a time, and what it
// sends by itself.
class Peer
{
public:
    virtual ~Peer() = default;
    // The bytes (or datagrams, one to an element) sent back for bytes heard at now.
    virtual QList<QByteArray> hear(const QByteArray& bytes, qint64 now) = 0;
    // What the station sends by itself up to now.
    virtual QList<QByteArray> due(qint64 now) = 0;
    // When due() next has something to send; nullopt when nothing is to come.
    virtual std::optional<qint64> nextDue() const = 0;
};

class InProcess : public Transport
{
    Q_OBJECT
public:
    struct Sent
    {
        qint64 at = 0;
        QByteArray bytes;
    };

    InProcess(ManualClock& clock, std::unique_ptr<Peer> peer, bool datagrams, QString where = QStringLiteral("test"),
              QObject* parent = nullptr);
    ~InProcess() override;

    void open() override;
    void send(const QByteArray& bytes) override;
    void close(int flushBound) override;
    QString where() const override { return m_where; }
    bool datagrams() const override { return m_datagrams; }
    Clock& clock() const override { return m_clock; }

    // How the link itself behaves, for the cases the simulators cannot show.
    // Opening fails with that failure instead of opening.
    void failOpening(Failure failure, const QString& detail) { m_openFailure = {failure, detail}; }
    // Opening never ends: a network that swallows the connection.
    void neverOpen() { m_neverOpen = true; }
    // The link breaks now, as a cable pulled out.
    void breakLink(const QString& detail);
    // The next `count` sends after the next `after` are lost on the way: the station hears nothing of them.
    void loseSends(int count, int after = 0)
    {
        m_lostSends = count;
        m_sendsBeforeLoss = after;
    }
    // Bytes to deliver now as if the station had sent them: an answer to an older request, noise.
    void inject(const QByteArray& bytes);

    // Everything sent, from the moment opened() came, and when.
    const QList<Sent>& sent() const { return m_sent; }
    bool isOpen() const { return m_open; }
    // Sends while the link was not open: a kernel that takes a link never opened for an open one.
    int sendsWhileClosed() const { return m_sendsWhileClosed; }
    int openings() const { return m_openings; }
    int closings() const { return m_closings; }
    Peer& peer() { return *m_peer; }

private:
    void deliver(const QList<QByteArray>& chunks);
    void flushIncoming();
    void armDue();

    ManualClock& m_clock;
    std::unique_ptr<Peer> m_peer;
    const bool m_datagrams;
    const QString m_where;
    std::unique_ptr<Timer> m_opening;
    std::unique_ptr<Timer> m_incoming;
    std::unique_ptr<Timer> m_due;
    std::unique_ptr<Timer> m_closing;
    QList<QByteArray> m_pending;
    QList<Sent> m_sent;
    struct OpenFailure
    {
        Failure failure;
        QString detail;
    };
    std::optional<OpenFailure> m_openFailure;
    bool m_neverOpen = false;
    bool m_open = false;
    int m_lostSends = 0;
    int m_sendsBeforeLoss = 0;
    int m_sendsWhileClosed = 0;
    int m_openings = 0;
    int m_closings = 0;
};

} // namespace station::io
