#pragma once

// A programming run against a simulated station on a real link of this machine, as the tests drive
// it: the station started from its kind, the run from the address it gives, the run's progress and
// its end.

#include "station/address.h"
#include "station/session.h"
#include "station/simulation/station.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

using station::Failure;
using station::simulation::Fault;

Q_DECLARE_METATYPE(station::Failure)
Q_DECLARE_METATYPE(station::simulation::Fault)

// A KZR-300's eight CVs, and the card as it was before: CV38 already right.
inline const std::vector<station::CvValue> target = {{1, 45},  {9, 1},  {35, 255}, {36, 15},
                                                     {37, 18}, {38, 0}, {39, 170}, {40, 5}};
inline const std::vector<std::pair<int, int>> before = {{1, 3},  {9, 0},  {35, 0}, {36, 0},
                                                        {37, 0}, {38, 0}, {39, 0}, {40, 0}};

// "dcc-ex/tcp" → a simulated DCC-EX station on a TCP port; its card holds the values before.
inline std::unique_ptr<station::simulation::SimulatedStation>
simulatedStation(const QString& kind, station::simulation::StationOptions options,
                 const std::vector<std::pair<int, int>>& before)
{
    options.protocol = kind.section('/', 0, 0);
    options.link = kind.section('/', 1, 1);
    auto simulated = std::make_unique<station::simulation::SimulatedStation>(options);
    QString error;
    if (!simulated->start(&error))
        qFatal("%s", qPrintable(error));
    for (const auto& [cv, value] : before)
        simulated->card().setCv(cv, static_cast<std::uint8_t>(value));
    return simulated;
}

struct Run
{
    std::unique_ptr<station::Station> station;
    std::unique_ptr<station::Session> session;
    std::unique_ptr<QSignalSpy> finished;
    QStringList progress;

    Run(const QString& url, station::Bounds bounds)
    {
        QString error;
        const std::optional<station::Address> address = station::parseAddress(url, &error);
        if (!address)
            qFatal("%s", qPrintable(error));
        station = station::makeStation(*address, bounds, &error);
        session = std::make_unique<station::Session>(*station);
        finished = std::make_unique<QSignalSpy>(session.get(), &station::Session::finished);
        QObject::connect(session.get(), &station::Session::progress,
                         [this](const QString& text, int, int) { progress << text; });
    }

    // The run's report, or an empty one when it did not end within the bound.
    station::Report wait(int bound)
    {
        if (finished->isEmpty() && !finished->wait(bound))
            return {};
        return finished->takeFirst().at(0).value<station::Report>();
    }
};
