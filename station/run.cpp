#include "station/run.h"

namespace station {

Run::Run(Station& station, QObject* parent) : QObject(parent), m_station(station)
{
    m_pause = m_station.clock().timer([this] {
        if (m_phase != Phase::Pausing)
            return;
        m_phase = Phase::Operating;
        resume();
    });
    m_later = m_station.clock().timer([this] {
        if (m_then)
            std::exchange(m_then, {})();
    });
    connect(&m_station, &Station::ready, this, &Run::onReady);
    connect(&m_station, &Station::done, this, [this](int value) {
        if (m_phase != Phase::Operating)
            return;
        if (Outcome* outcome = awaited()) {
            outcome->kind = Outcome::Kind::Answered;
            outcome->value = value;
        }
        answered(value);
    });
    connect(&m_station, &Station::failed, this, [this](Failure failure, const QString& detail) {
        // A link kept open and lost between two runs: the next run reaches the station again.
        if (m_phase == Phase::Idle)
            m_linkOpen = false;
        if (m_phase == Phase::Idle || m_phase == Phase::Leaving)
            return;
        if (Outcome* outcome = awaited()) {
            outcome->kind = Outcome::Kind::Failed;
            outcome->failure = failure;
        }
        failed(failure, detail);
    });
    connect(&m_station, &Station::waiting, this, [this](const QString& text) {
        if (m_phase != Phase::Idle && m_phase != Phase::Leaving)
            waiting(text);
    });
    connect(&m_station, &Station::left, this, &Run::onLeft);
}

Run::~Run() = default;

Outcome* Run::awaited()
{
    if (m_phase != Phase::Operating || m_outcomes.empty() || m_outcomes.back().kind != Outcome::Kind::Awaited)
        return nullptr;
    return &m_outcomes.back();
}

void Run::start()
{
    m_outcomes.clear();
    m_phase = Phase::Opening;
    if (m_linkOpen) {
        // Still ready from the run before: the operations go at once, after the caller is back.
        m_then = [this] { onReady(); };
        m_later->start(0);
        return;
    }
    m_station.open();
}

void Run::endUnreached()
{
    m_outcomes.clear();
    m_phase = Phase::Leaving;
    m_then = [this] {
        m_phase = Phase::Idle;
        ended();
    };
    m_later->start(0);
}

void Run::onReady()
{
    if (m_phase != Phase::Opening)
        return;
    m_linkOpen = true;
    m_phase = Phase::Operating;
    begin();
}

void Run::perform(const Operation& operation)
{
    m_phase = Phase::Operating;
    m_outcomes.push_back({operation});
    switch (operation.kind) {
    case Operation::Kind::Read:
        return m_station.read(operation.target);
    case Operation::Kind::Write:
        return m_station.write(operation.target, operation.value);
    case Operation::Kind::Accessory:
        return m_station.accessory(operation.target, operation.value != 0);
    case Operation::Kind::PowerOn:
        return m_station.powerOn();
    }
}

void Run::pause(int milliseconds)
{
    m_phase = Phase::Pausing;
    m_pause->start(milliseconds);
}

void Run::abandonOperation()
{
    m_pause->stop();
    if (Outcome* outcome = awaited())
        outcome->kind = Outcome::Kind::Abandoned;
    if (m_phase == Phase::Opening || m_phase == Phase::Operating)
        m_station.abandon();
}

void Run::finish(bool wentWell)
{
    m_pause->stop();
    if (m_keep && m_linkOpen && wentWell) {
        // The link stays open for the next run; the end comes after the call, as a station's would.
        m_phase = Phase::Leaving;
        m_then = [this] {
            m_phase = Phase::Idle;
            ended();
        };
        m_later->start(0);
        return;
    }
    m_linkOpen = false;
    m_phase = Phase::Leaving;
    m_station.leave();
}

void Run::closeLink()
{
    if (running() || !m_linkOpen)
        return;
    m_linkOpen = false;
    m_closing = true;
    m_phase = Phase::Leaving;
    m_station.leave();
}

void Run::onLeft()
{
    if (m_phase != Phase::Leaving || m_then)
        return;
    m_phase = Phase::Idle;
    if (std::exchange(m_closing, false))
        emit linkClosed();
    else
        ended();
}

} // namespace station
