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
        // detail: another possible cause the station cannot tell apart.
        return QStringLiteral("la carte n’a pas répondu (pas d’acquittement) : elle est absente, non alimentée, "
                              "ou pas seule sur la voie de programmation") +
               (first.isEmpty() ? QString() : QStringLiteral(" ; ") + first);
    case Failure::ShortCircuit:
        return QStringLiteral("court-circuit sur la voie de programmation");
    case Failure::Busy:
        return QStringLiteral("la centrale est occupée et a refusé la demande");
    case Failure::Silence:
        // second: a cause the station does not tell on this link.
        return QStringLiteral("la centrale n’a pas répondu en %1 s").arg(first) +
               (second.isEmpty() ? QString() : QStringLiteral(" ; ") + second);
    case Failure::ReadBackDiffers:
        return first;
    case Failure::ConnectionLost:
        return QStringLiteral("la liaison avec la centrale (%1) a été perdue").arg(first);
    case Failure::PortMissing:
        return QStringLiteral("le port série %1 n’existe pas (la centrale est-elle branchée ?)").arg(first);
    case Failure::PortDenied:
        // Joining the administrator's group would give far more than the port: never advised.
        if (second.isEmpty() || second == QLatin1String("root"))
            return QStringLiteral("vous n’avez pas le droit d’ouvrir le port série %1, et aucun groupe ne le donne : "
                                  "demandez à l’administrateur de la machine de vous l’ouvrir")
                .arg(first);
        return QStringLiteral("vous n’avez pas le droit d’ouvrir le port série %1 : il faut appartenir au groupe "
                              "%2 (sudo usermod -aG %2 $USER, puis fermer la session et se reconnecter)")
            .arg(first, second);
    case Failure::PortBusy:
        if (second.isEmpty())
            return QStringLiteral("le port série %1 est utilisé par un autre programme : fermez-le, puis "
                                  "recommencez")
                .arg(first);
        return QStringLiteral("le port série %1 est utilisé par un autre programme (%2) : fermez-le, puis "
                              "recommencez")
            .arg(first, second);
    case Failure::NotSerialPort:
        return QStringLiteral("%1 n’est pas un port série mais %2 (une centrale branchée en USB est par exemple "
                              "sur /dev/ttyACM0 ou /dev/ttyUSB0)")
            .arg(first, second);
    case Failure::Unreachable:
        return QStringLiteral("impossible de joindre la centrale à %1 (%2)").arg(first, second);
    case Failure::NoStation:
        return QStringLiteral("aucune centrale n’a répondu sur la liaison en %1 s").arg(first);
    case Failure::Cancelled:
        return QStringLiteral("programmation annulée");
    // detail: the station's own reason and what to do, when its protocol tells.
    case Failure::CannotMeasure:
        return QStringLiteral(
                   "la voie de programmation de la centrale ne peut pas mesurer l’acquittement de la carte") +
               (first.isEmpty() ? QString() : QStringLiteral(" : ") + first);
    case Failure::NoProgrammingTrack:
        return QStringLiteral("la centrale n’a pas de voie de programmation configurée") +
               (first.isEmpty() ? QString() : QStringLiteral(" : ") + first);
    case Failure::NoServiceMode:
        return QStringLiteral("la centrale ne sait pas programmer sur une voie de programmation");
    case Failure::ServiceModeLeft:
        return QStringLiteral("la centrale a quitté le mode programmation pendant l’opération");
    case Failure::InterfaceError:
        return QStringLiteral("l’interface de la centrale a signalé une erreur : %1").arg(first);
    case Failure::StationError:
        return QStringLiteral("la centrale a refusé l’opération (code %1)").arg(first);
    case Failure::Interrupted:
        return first;
    case Failure::Overload:
        // first: the track as the station names it; second: the current it measured, when it gave one.
        return QStringLiteral(
                   "la centrale a signalé une surcharge ou un court-circuit sur la voie %1%2 et l’a coupée ; "
                   "cherchez ce qui la court-circuite (un moteur, un essieu sur une aiguille, une "
                   "éclisse), puis remettez-la sous tension")
            .arg(first, second.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(second));
    case Failure::PowerOff:
        return QStringLiteral("l’alimentation de la voie principale est coupée");
    }
    return {};
}

} // namespace station
