#pragma once

// A programming run: write a card and check it, or read it, through any station. The run knows
// neither the protocol nor the link; it decides the order, checks every value, and says in French
// what was done and what was not. Reaching the station, cancelling and leaving are the run's
// (station/run.h).

#include "station/failure.h"
#include "station/run.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace station {

struct CvValue
{
    int cv = 0;
    int value = 0;
};

struct CvRow
{
    int cv = 0;
    std::optional<int> before;    // read before writing
    std::optional<int> written;   // sent and acknowledged
    std::optional<int> readBack;  // read after writing
    bool sentUnconfirmed = false; // the write went out and its answer never came
};

struct Report
{
    bool done = false; // everything was done and checked
    std::optional<Failure> failure;
    int failedCv = 0; // 0 when the failure is the link's
    QString message;  // French, for the person
    std::vector<CvRow> rows;

    const CvRow* row(int cv) const;
};

class Session : public Run
{
    Q_OBJECT
public:
    explicit Session(Station& station, QObject* parent = nullptr);

    // Reads the current values, writes those that differ, and reads each written CV back.
    void write(const std::vector<CvValue>& values);
    // Reads the CVs in the order given.
    void read(const std::vector<int>& cvs);
    // Stops at once: the current answer is not waited for, the station leaves programming mode.
    void cancel();
    // What is known so far: each row as the run's outcomes fill it, when progress() says the next step.
    const Report& report() const { return m_report; }

    // The order of writing: the function CVs first, then CV1 and CV9 (the card's address) last,
    // so that a run that stops before CV1 leaves the card at its old address. One that stops between
    // CV1 and CV9 leaves it at neither (CV9 × 256 + CV1, CV1 new and CV9 old): its summary says which.
    static std::vector<CvValue> writingOrder(std::vector<CvValue> values);

signals:
    // What is being done, « Lecture de CV37 », as step of steps.
    void progress(const QString& text, int step, int steps);
    void finished(const station::Report& report);

private:
    // The pass over the card the operation belongs to.
    enum class Pass { ReadingBefore, Writing, ReadingBack, Reading };

    void begin() override;
    void answered(int value) override;
    void failed(Failure failure, const QString& detail) override;
    void ended() override;
    void waiting(const QString& text) override;
    void startWith(const QString& nothingToDo);
    void next();
    void stop(std::optional<Failure> failure, const QString& detail);
    QString summary() const;
    // The address the card answers to when the run wrote CV1 and stopped before CV9; empty otherwise.
    QString halfAddress() const;
    void fillRows();

    Pass m_pass = Pass::Reading;
    bool m_writing = false;
    std::vector<CvValue> m_targets; // in writing order
    std::vector<CvValue> m_toWrite;
    std::size_t m_index = 0;
    int m_step = 0;
    int m_steps = 0;
    Report m_report;
};

} // namespace station

Q_DECLARE_METATYPE(station::Report)
