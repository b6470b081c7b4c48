#include "station/session.h"

#include <QStringList>

#include <algorithm>

namespace station {

const CvRow* Report::row(int cv) const
{
    const auto found = std::find_if(rows.begin(), rows.end(), [cv](const CvRow& row) { return row.cv == cv; });
    return found == rows.end() ? nullptr : &*found;
}

Session::Session(Station& station, QObject* parent) : Run(station, parent)
{
    qRegisterMetaType<station::Report>();
}

void Session::waiting(const QString& text)
{
    emit progress(text, m_step, m_steps);
}

void Session::ended()
{
    emit finished(m_report);
}

std::vector<CvValue> Session::writingOrder(std::vector<CvValue> values)
{
    const auto rank = [](const CvValue& v) { return v.cv == 1 ? 1 : v.cv == 9 ? 2 : 0; };
    std::stable_sort(values.begin(), values.end(), [&rank](const CvValue& a, const CvValue& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : (rank(a) == 0 && a.cv < b.cv);
    });
    return values;
}

void Session::write(const std::vector<CvValue>& values)
{
    if (running())
        return;
    m_writing = true;
    m_targets = writingOrder(values);
    m_toWrite.clear();
    m_report = {};
    for (const CvValue& target : m_targets)
        m_report.rows.push_back({target.cv, {}, {}, {}, false});
    m_steps = static_cast<int>(3 * m_targets.size());
    startWith(QStringLiteral("Aucune CV à écrire : rien n’a été demandé à la centrale."));
}

void Session::read(const std::vector<int>& cvs)
{
    if (running())
        return;
    m_writing = false;
    m_targets.clear();
    m_report = {};
    for (int cv : cvs) {
        m_targets.push_back({cv, 0});
        m_report.rows.push_back({cv, {}, {}, {}, false});
    }
    m_steps = static_cast<int>(cvs.size());
    startWith(QStringLiteral("Aucune CV à lire : rien n’a été demandé à la centrale."));
}

void Session::startWith(const QString& nothingToDo)
{
    m_step = 0;
    m_index = 0;
    if (m_targets.empty()) {
        // Nothing to ask: the station is not even reached, and the end comes like any other.
        m_report.done = true;
        m_report.message = nothingToDo;
        return endUnreached();
    }
    emit progress(QStringLiteral("Connexion à %1").arg(station().name()), 0, m_steps);
    start();
}

void Session::cancel()
{
    if (!running() || phase() == Phase::Leaving)
        return;
    abandonOperation();
    stop(Failure::Cancelled, {});
}

namespace {

// Refused before the card was touched, or not acknowledged by it: the CV keeps its value. Anything
// else in the middle of a write leaves the value uncertain.
bool leftUntouched(Failure failure)
{
    static constexpr Failure untouched[] = {Failure::NoAcknowledge, Failure::Busy, Failure::ShortCircuit,
                                            Failure::NoProgrammingTrack, Failure::NoServiceMode};
    return std::find(std::begin(untouched), std::end(untouched), failure) != std::end(untouched);
}

} // namespace

// The rows as the run's outcomes show them: a CV's read before its write is its value before, the
// read after it its read-back; a write left unanswered, or failed in a way that may have reached the
// card, leaves the CV uncertain.
void Session::fillRows()
{
    for (CvRow& row : m_report.rows)
        row = {row.cv, {}, {}, {}, false};
    for (const Outcome& outcome : outcomes()) {
        const auto found = std::find_if(m_report.rows.begin(), m_report.rows.end(),
                                        [&outcome](const CvRow& row) { return row.cv == outcome.operation.target; });
        if (found == m_report.rows.end())
            continue;
        CvRow& row = *found;
        const bool write = outcome.operation.kind == Operation::Kind::Write;
        switch (outcome.kind) {
        case Outcome::Kind::Answered:
            if (write)
                row.written = outcome.operation.value;
            else if (row.written)
                row.readBack = outcome.value;
            else
                row.before = outcome.value;
            break;
        case Outcome::Kind::Abandoned:
            row.sentUnconfirmed = row.sentUnconfirmed || write;
            break;
        case Outcome::Kind::Failed:
            row.sentUnconfirmed = row.sentUnconfirmed || (write && !leftUntouched(outcome.failure));
            break;
        case Outcome::Kind::Awaited:
            break;
        }
    }
}

void Session::begin()
{
    m_index = 0;
    m_pass = m_writing ? Pass::ReadingBefore : Pass::Reading;
    next();
}

// Asks the station for the current phase's operation on the CV at m_index, then says so: a cancel
// from the progress report finds the request already sent whole.
void Session::next()
{
    ++m_step;
    switch (m_pass) {
    case Pass::ReadingBefore:
    case Pass::Reading: {
        const int cv = m_targets.at(m_index).cv;
        perform({Operation::Kind::Read, cv});
        emit progress(QStringLiteral("Lecture de CV%1").arg(cv), m_step, m_steps);
        break;
    }
    case Pass::Writing: {
        const CvValue target = m_toWrite.at(m_index);
        perform({Operation::Kind::Write, target.cv, target.value});
        emit progress(QStringLiteral("Écriture de CV%1 = %2").arg(target.cv).arg(target.value), m_step, m_steps);
        break;
    }
    case Pass::ReadingBack: {
        const int cv = m_toWrite.at(m_index).cv;
        perform({Operation::Kind::Read, cv});
        emit progress(QStringLiteral("Vérification de CV%1").arg(cv), m_step, m_steps);
        break;
    }
    }
}

void Session::answered(int value)
{
    fillRows();
    switch (m_pass) {
    case Pass::Reading:
        if (++m_index < m_targets.size())
            return next();
        return stop(std::nullopt, {});
    case Pass::ReadingBefore:
        if (++m_index < m_targets.size())
            return next();
        for (const CvValue& target : m_targets) {
            if (m_report.row(target.cv)->before != target.value)
                m_toWrite.push_back(target);
        }
        m_steps = static_cast<int>(m_targets.size() + 2 * m_toWrite.size());
        if (m_toWrite.empty())
            return stop(std::nullopt, {});
        m_index = 0;
        m_pass = Pass::Writing;
        return next();
    case Pass::Writing:
        m_pass = Pass::ReadingBack;
        return next();
    case Pass::ReadingBack: {
        const CvValue target = m_toWrite.at(m_index);
        if (value != target.value) {
            return stop(Failure::ReadBackDiffers,
                        QStringLiteral("CV%1 relue %2, attendue %3").arg(target.cv).arg(value).arg(target.value));
        }
        if (++m_index < m_toWrite.size()) {
            m_pass = Pass::Writing;
            return next();
        }
        return stop(std::nullopt, {});
    }
    }
}

void Session::failed(Failure failure, const QString& detail)
{
    stop(failure, detail);
}

void Session::stop(std::optional<Failure> failure, const QString& detail)
{
    fillRows();
    m_report.done = !failure.has_value();
    m_report.failure = failure;
    m_report.failedCv = 0;
    const bool reached = phase() != Phase::Opening;
    // The CV of the last operation sent, which the failure ended.
    if (failure && reached && *failure != Failure::Cancelled && !outcomes().empty())
        m_report.failedCv = outcomes().back().operation.target;
    QString cause;
    if (failure)
        cause = describe(*failure, detail);
    m_report.message = cause;
    if (failure && *failure == Failure::Cancelled)
        m_report.message = QStringLiteral("Programmation annulée.");
    else if (failure && m_report.failedCv != 0)
        m_report.message = QStringLiteral("Échec sur CV%1 : %2.").arg(m_report.failedCv).arg(cause);
    else if (failure)
        m_report.message = QStringLiteral("Échec : %1.").arg(cause);
    QString rest = summary();
    // The run leaves the layout's power as it found it: switched off, it stays off, and so does the
    // station's programming mode until the power comes back.
    if (station().trackPowerAtStart() == false && reached && station().trackPowerRestoredByOthers())
        rest += QStringLiteral(" L’alimentation de la voie, coupée avant la programmation, a été remise depuis un "
                               "autre appareil pendant la programmation.");
    else if (station().trackPowerAtStart() == false && reached)
        rest += QStringLiteral(" L’alimentation de la voie était coupée avant la programmation : elle le reste, et "
                               "la centrale quittera le mode programmation quand vous la rétablirez.");
    rest += halfAddress();
    // An emergency stop is the person's to end: resuming operations would start the locomotives.
    if (station().emergencyStopAtStart() && reached)
        rest += QStringLiteral(" Un arrêt d’urgence était en cours avant la programmation : le programme ne l’a pas "
                               "levé, et la centrale reste en mode programmation jusqu’à ce que vous repreniez "
                               "l’exploitation depuis la centrale.");
    rest = rest.trimmed();
    if (!rest.isEmpty())
        m_report.message = m_report.message.isEmpty() ? rest : m_report.message + ' ' + rest;
    finish(m_report.done);
}

namespace {

QString list(const QList<int>& cvs)
{
    QStringList names;
    for (int cv : cvs)
        names << QStringLiteral("CV%1").arg(cv);
    return names.join(QStringLiteral(", "));
}

} // namespace

QString Session::halfAddress() const
{
    if (!m_writing)
        return {};
    const CvRow* cv1 = m_report.row(1);
    const CvRow* cv9 = m_report.row(9);
    const auto target = [this](int cv) {
        for (const CvValue& value : m_targets) {
            if (value.cv == cv)
                return std::optional<int>(value.value);
        }
        return std::optional<int>();
    };
    if (!cv1 || !cv9 || !cv1->written || !cv9->before || cv9->before == target(9) || cv9->written)
        return {};
    const int now = *cv9->before * 256 + *cv1->written;
    // CV9 sent without an answer: either address.
    if (cv9->sentUnconfirmed)
        return QStringLiteral(" La carte répond maintenant à l’adresse %1, ou à %2 si CV9 a été écrite : appuyez de "
                              "nouveau sur « Écrire dans la carte » pour finir.")
            .arg(now)
            .arg(*target(9) * 256 + *cv1->written);
    return QStringLiteral(" La carte répond maintenant à l’adresse %1 (sa nouvelle CV1, son ancienne CV9) : "
                          "appuyez de nouveau sur « Écrire dans la carte » pour finir, seule CV9 restera à "
                          "écrire.")
        .arg(now);
}

// What the card holds now, in the person's terms: what was written and checked, what was not.
QString Session::summary() const
{
    QStringList sentences;
    if (!m_writing) {
        QList<int> read;
        for (const CvRow& row : m_report.rows) {
            if (row.before)
                read << row.cv;
        }
        if (m_report.done)
            sentences << QStringLiteral("Carte lue : %1.").arg(list(read));
        else if (!read.isEmpty())
            sentences << QStringLiteral("CV lues : %1.").arg(list(read));
        return sentences.join(' ');
    }
    QList<int> checked, unchecked, uncertain, notWritten, alreadyRight;
    for (const CvValue& target : m_targets) {
        const CvRow& row = *m_report.row(target.cv);
        if (row.before == target.value)
            alreadyRight << target.cv;
        else if (row.readBack == target.value)
            checked << target.cv;
        else if (row.written)
            unchecked << target.cv;
        else if (row.sentUnconfirmed)
            uncertain << target.cv;
        else
            notWritten << target.cv;
    }
    if (m_report.done && checked.isEmpty())
        sentences << QStringLiteral("La carte avait déjà ces valeurs : aucune CV n’a été écrite.");
    else if (m_report.done)
        sentences << QStringLiteral("Carte programmée : %1 écrites et relues.").arg(list(checked));
    else if (checked.isEmpty() && unchecked.isEmpty() && uncertain.isEmpty())
        sentences << QStringLiteral("Aucune CV n’a été écrite.");
    else if (!checked.isEmpty())
        sentences << QStringLiteral("CV écrites et vérifiées : %1.").arg(list(checked));
    if (!unchecked.isEmpty())
        sentences << QStringLiteral("Écrites mais pas confirmées à la relecture : %1.").arg(list(unchecked));
    if (!uncertain.isEmpty())
        sentences
            << QStringLiteral("Envoyée sans réponse de la centrale, valeur incertaine : %1.").arg(list(uncertain));
    if (!notWritten.isEmpty())
        sentences << QStringLiteral("CV non écrites : %1.").arg(list(notWritten));
    if (!alreadyRight.isEmpty() && !m_report.done)
        sentences << QStringLiteral("Déjà à la bonne valeur : %1.").arg(list(alreadyRight));
    else if (!alreadyRight.isEmpty())
        sentences << QStringLiteral("Déjà à la bonne valeur, non réécrites : %1.").arg(list(alreadyRight));
    return sentences.join(' ');
}

} // namespace station
