#pragma once

// The small disk that tests/disque_plein.sh mounts for a test program, filled up to its last byte.

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// Fills the disk that holds `dossier` with one file until not a byte more fits, so that a file of any
// size fails at its first write; returns that file's path, for the test to remove.
inline QString remplit(const QString& dossier)
{
    const QString path = QDir(dossier).filePath("remplissage");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const QByteArray bloc(4096, 'x');
    for (int taille = bloc.size(); fd >= 0 && taille > 0; taille /= 2) {
        while (::write(fd, bloc.constData(), static_cast<std::size_t>(taille)) == taille) {
        }
    }
    if (fd >= 0)
        ::close(fd);
    return path;
}
