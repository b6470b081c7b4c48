#include "station/failure.h"

#include <QStringList>

namespace station {

QString describe(Failure failure, const QString& detail)
{
    const QStringList parts = detail.split('\n');
    const QString first = parts.value(0);
    const QString second = parts.value(1);
    switch (failure) {
    case Failure::NoAcknowledge:
        return QStringLiteral("la carte n'a pas répondu (pas d'acquittement) : elle est absente, non alimentée, "
                              "ou pas seule sur la voie de programmation");
    case Failure::ShortCircuit:
        return QStringLiteral("court-circuit sur la voie de programmation");
    case Failure::Busy:
        return QStringLiteral("la centrale est occupée et a refusé la demande");
    case Failure::Silence:
        return QStringLiteral("la centrale n'a pas répondu en %1 s").arg(first);
    case Failure::ReadBackDiffers:
        return first;
    case Failure::ConnectionLost:
        return QStringLiteral("la liaison avec la centrale (%1) a été perdue").arg(first);
    case Failure::PortMissing:
        return QStringLiteral("le port série %1 n'existe pas (la centrale est-elle branchée ?)").arg(first);
    case Failure::PortDenied:
        // Joining the administrator's group would give far more than the port: never advised.
        if (second.isEmpty() || second == QLatin1String("root"))
            return QStringLiteral("vous n'avez pas le droit d'ouvrir le port série %1, et aucun groupe ne le donne : "
                                  "demandez à l'administrateur de la machine de vous l'ouvrir")
                .arg(first);
        return QStringLiteral("vous n'avez pas le droit d'ouvrir le port série %1 : il faut appartenir au groupe "
                              "%2 (sudo usermod -aG %2 $USER, puis fermer la session et se reconnecter)")
            .arg(first, second);
    case Failure::PortBusy:
        if (second.isEmpty())
            return QStringLiteral("le port série %1 est utilisé par un autre programme : fermez-le, puis "
                                  "recommencez")
                .arg(first);
        return QStringLiteral("le port série %1 est utilisé par un autre programme (%2) : fermez-le, puis "
                              "recommencez")
            .arg(first, second);
    case Failure::NotSerialPort:
        return QStringLiteral("%1 n'est pas un port série mais %2 (une centrale branchée en USB est par exemple "
                              "sur /dev/ttyACM0 ou /dev/ttyUSB0)")
            .arg(first, second);
    case Failure::Unreachable:
        return QStringLiteral("impossible de joindre la centrale à %1 (%2)").arg(first, second);
    case Failure::NoStation:
        return QStringLiteral("aucune centrale n'a répondu sur la liaison en %1 s").arg(first);
    case Failure::Cancelled:
        return QStringLiteral("programmation annulée");
    }
    return {};
}

} // namespace station
