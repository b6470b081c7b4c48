#pragma once

// The program run from the command line as a script runs it, by the tests of its runs without a
// window. The test defines KZR_PROGRAMME, the program's path.

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/types.h>

namespace {

struct Sortie
{
    int statut = -1;
    QString sortie;
    QString erreurs;
    qint64 duree = 0;
};

// Runs the program with the event loop turning, so that a station of this process answers it. With a
// signal, sends it to the program once its progress on stderr matches `quand`; duree is then counted
// from the signal, and is -1 when the signal was never sent.
Sortie lance(const QStringList& arguments, const QString& dossier, int signal = 0, const QRegularExpression& quand = {})
{
    QProcess programme;
    programme.setWorkingDirectory(dossier);
    QByteArray erreurs;
    bool envoye = false;
    QElapsedTimer horloge;
    QObject::connect(&programme, &QProcess::readyReadStandardError, [&] {
        erreurs += programme.readAllStandardError();
        if (signal != 0 && !envoye && quand.match(QString::fromUtf8(erreurs)).hasMatch()) {
            envoye = true;
            horloge.start();
            ::kill(static_cast<pid_t>(programme.processId()), signal);
        }
    });
    QSignalSpy fin(&programme, &QProcess::finished);
    if (signal == 0)
        horloge.start();
    programme.start(QStringLiteral(KZR_PROGRAMME), arguments);
    Sortie sortie;
    if (!fin.wait(signal == 0 ? 30000 : 60000)) {
        programme.kill();
        programme.waitForFinished();
        sortie.erreurs = QString::fromUtf8(erreurs + programme.readAllStandardError());
        return sortie;
    }
    sortie.duree = horloge.isValid() ? horloge.elapsed() : -1;
    sortie.statut = programme.exitStatus() == QProcess::NormalExit ? programme.exitCode() : -1;
    sortie.sortie = QString::fromUtf8(programme.readAllStandardOutput());
    sortie.erreurs = QString::fromUtf8(erreurs + programme.readAllStandardError());
    return sortie;
}

} // namespace
