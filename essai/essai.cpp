#include "essai/essai.h"

#include "configuration/fichier.h"

#include <utility>

namespace essai {

namespace {

// « aucun moteur essayé », « 1 moteur essayé », « 3 moteurs essayés ».
QString essayes(int nombre)
{
    if (nombre == 0)
        return QStringLiteral("aucun moteur essayé");
    return nombre == 1 ? QStringLiteral("1 moteur essayé") : QStringLiteral("%1 moteurs essayés").arg(nombre);
}

} // namespace

QString nomDuMoteur(const Moteur& moteur)
{
    if (moteur.aiguille.empty())
        return QStringLiteral("M%1 (adresse %2)").arg(moteur.numero).arg(moteur.adresse);
    return QStringLiteral("M%1 (aiguille %2, adresse %3)")
        .arg(moteur.numero)
        .arg(QString::fromStdString(configuration::nomAffiche(moteur.aiguille)))
        .arg(moteur.adresse);
}

QString nomDeLItineraire(bool droite)
{
    return droite ? QStringLiteral("« Droite »") : QStringLiteral("« Gauche »");
}

Essai::Essai(station::Station& station, int pause, QObject* parent) : station::Run(station, parent), m_pause(pause)
{
    qRegisterMetaType<essai::Bilan>();
    connect(this, &station::Run::linkClosed, this, &Essai::fermee);
    // A stop asked while a command waits for its answer waits no longer than this: a station gone
    // quiet never holds the person's « Arrêter », nor an end signal.
    m_arretBorne = station.clock().timer([this] {
        if (!m_arret || phase() != Phase::Operating)
            return;
        abandonOperation();
        finitArrete(true);
    });
}

Essai::~Essai() = default;

void Essai::essaie(const Moteur& moteur, bool droite)
{
    if (enCours())
        return;
    m_tout = false;
    demarre({{moteur, droite}});
}

void Essai::essaieTout(const std::vector<Moteur>& moteurs)
{
    if (enCours())
        return;
    std::vector<Commande> commandes;
    for (const Moteur& moteur : moteurs) {
        if (!moteur.dcc)
            continue;
        commandes.push_back({moteur, false});
        commandes.push_back({moteur, true});
    }
    m_tout = true;
    demarre(std::move(commandes));
}

// The motors whose every command the station took, from the run's outcomes: the commands go in the
// order of m_commandes, one motor's after another's, and the run ends at the first one not taken.
int Essai::moteursEssayes() const
{
    const std::size_t premiere = m_sousTensionFaite ? 1 : 0;
    std::size_t pris = 0;
    while (premiere + pris < outcomes().size() && outcomes()[premiere + pris].kind == station::Outcome::Kind::Answered)
        ++pris;
    int moteurs = 0;
    for (std::size_t i = 0; i < pris && i < m_commandes.size(); ++i) {
        if (i + 1 == m_commandes.size() || m_commandes[i + 1].moteur.numero != m_commandes[i].moteur.numero)
            ++moteurs;
    }
    return moteurs;
}

int Essai::moteursDemandes() const
{
    return m_tout ? static_cast<int>(m_commandes.size() / 2) : static_cast<int>(m_commandes.size());
}

void Essai::demarre(std::vector<Commande> commandes)
{
    m_commandes = std::move(commandes);
    m_index = 0;
    m_arret = false;
    m_bilan = {};
    m_sousTensionFaite = false;
    const bool sousTension = std::exchange(m_sousTension, false);
    if (m_commandes.empty()) {
        // Nothing to send: the station is not even reached, and the end comes like any other.
        m_bilan.message = QStringLiteral("Aucun moteur de la carte n’est commandé en DCC : il n’y a rien à essayer.");
        return endUnreached();
    }
    m_sousTension = sousTension;
    if (!liaisonOuverte())
        emit progression(0, true, QStringLiteral("Connexion à %1").arg(station().name()));
    start();
}

void Essai::begin()
{
    if (std::exchange(m_sousTension, false)) {
        emit progression(0, true, QStringLiteral("Mise sous tension de la voie"));
        return perform({station::Operation::Kind::PowerOn});
    }
    // The layout's power is the person's to switch on: with it off, no command goes out at all.
    if (station().trackPowerAtStart() == false)
        return finit(alimentationCoupee());
    // A station in programming mode switches nothing on its main track: said, nothing sent.
    if (station().programmingModeAtStart())
        return finit(modeProgrammation());
    envoie();
}

void Essai::ended()
{
    emit termine(m_bilan);
}

Bilan Essai::alimentationCoupee() const
{
    Bilan bilan;
    bilan.alimentationCoupee = true;
    bilan.echec = station::Failure::PowerOff;
    bilan.moteursEssayes = moteursEssayes();
    bilan.message =
        QStringLiteral(
            "L’alimentation de la voie est coupée sur %1 : %2, et la voie est restée hors "
            "tension. Mettez la voie sous tension, depuis la centrale ou depuis ce programme à votre demande, puis "
            "recommencez.")
            .arg(station().name(), m_index == 0 ? QStringLiteral("aucune commande n’a été envoyée")
                                                : QStringLiteral("les commandes suivantes n’ont pas été "
                                                                 "envoyées"));
    if (station().restartedWhenOpened())
        bilan.message += QStringLiteral(" Ouvrir son port USB a redémarré la carte, et elle démarre toujours voies "
                                        "hors tension.");
    return bilan;
}

Bilan Essai::modeProgrammation() const
{
    Bilan bilan;
    bilan.echec = station::Failure::PowerOff;
    bilan.moteursEssayes = moteursEssayes();
    bilan.message = QStringLiteral("%1 est en mode programmation, sa voie principale sans commandes : aucune commande "
                                   "n’a été envoyée. Terminez la programmation (en remettant la voie sous tension "
                                   "depuis la centrale), puis recommencez.")
                        .arg(station().name());
    bilan.message[0] = bilan.message[0].toUpper();
    return bilan;
}

// Says which motor moves, then sends its command: a station that refuses it at once ends the run after
// the person was told, never before.
void Essai::envoie()
{
    const Commande commande = m_commandes.at(m_index);
    emit progression(commande.moteur.numero, commande.droite,
                     QStringLiteral("%1 sur %2").arg(nomDuMoteur(commande.moteur), nomDeLItineraire(commande.droite)));
    if (phase() == Phase::Operating)
        perform({station::Operation::Kind::Accessory, commande.moteur.adresse, commande.droite ? 1 : 0});
}

void Essai::resume()
{
    envoie();
}

void Essai::answered(int)
{
    if (!m_sousTensionFaite && !outcomes().empty() &&
        outcomes().back().operation.kind == station::Operation::Kind::PowerOn) {
        m_sousTensionFaite = true;
        if (m_arret)
            return finitArrete();
        return envoie();
    }
    ++m_index;
    const bool dernier = m_index == m_commandes.size();
    const bool moteurFini = dernier || m_commandes[m_index].moteur.numero != m_commandes[m_index - 1].moteur.numero;
    if (dernier) {
        Bilan bilan;
        bilan.fait = true;
        bilan.moteursEssayes = moteursEssayes();
        if (m_tout)
            bilan.message = QStringLiteral("%1 : la centrale a pris chaque commande, « Gauche » puis "
                                           "« Droite ». Regardez sur le réseau si chaque aiguille a bougé, et dans "
                                           "le bon sens.")
                                .arg(essayes(moteursEssayes()));
        else
            bilan.message =
                QStringLiteral("Commande %1 de %2 prise par la centrale.")
                    .arg(nomDeLItineraire(m_commandes.back().droite), nomDuMoteur(m_commandes.back().moteur));
        finit(bilan);
        return;
    }
    if (moteurFini && m_arret) {
        finitArrete();
        return;
    }
    pause(m_pause);
}

void Essai::arrete()
{
    m_arret = true;
    switch (phase()) {
    case Phase::Opening:
        abandonOperation();
        break;
    case Phase::Operating:
        // A power-on awaited: no motor moves yet, nothing more goes.
        if (!outcomes().empty() && outcomes().back().operation.kind == station::Operation::Kind::PowerOn) {
            abandonOperation();
            break;
        }
        // The motor moving now goes back to « Droite » first, if the station answers in time.
        m_arretBorne->start(arretAuPlusTard);
        return;
    case Phase::Pausing:
        if (m_commandes[m_index].moteur.numero == m_commandes[m_index - 1].moteur.numero)
            return;
        break;
    case Phase::Idle:
    case Phase::Leaving:
        return;
    }
    finitArrete();
}

void Essai::finitArrete(bool sansReponse)
{
    m_arretBorne->stop();
    Bilan bilan;
    bilan.moteursEssayes = moteursEssayes();
    bilan.echec = station::Failure::Cancelled;
    if (sansReponse) {
        const Commande& commande = m_commandes.at(m_index);
        bilan.message = QStringLiteral("Essai arrêté sans la réponse de la centrale à la commande %1 de %2 : elle "
                                       "l’a peut-être prise. La commande de coupure de la sortie a été envoyée.")
                            .arg(nomDeLItineraire(commande.droite), nomDuMoteur(commande.moteur));
        if (m_tout)
            bilan.message +=
                QStringLiteral(" Avant : %1 ; les suivants n’ont reçu aucune commande.").arg(essayes(moteursEssayes()));
        return finit(bilan);
    }
    if (m_tout)
        bilan.message = QStringLiteral("Essai arrêté : %1 sur %2 ; les suivants n’ont reçu aucune commande.")
                            .arg(essayes(moteursEssayes()))
                            .arg(moteursDemandes());
    else
        bilan.message = QStringLiteral("Essai arrêté : la commande %1 de %2 n’a pas été envoyée.")
                            .arg(nomDeLItineraire(m_commandes.front().droite), nomDuMoteur(m_commandes.front().moteur));
    finit(bilan);
}

void Essai::failed(station::Failure echec, const QString& detail)
{
    if (phase() == Phase::Operating && !outcomes().empty() &&
        outcomes().back().operation.kind == station::Operation::Kind::PowerOn) {
        Bilan bilan;
        bilan.echec = echec;
        bilan.message = QStringLiteral("La voie n’a pas été mise sous tension : %1. Aucune commande n’a été "
                                       "envoyée. Vérifiez la centrale et la voie, puis recommencez.")
                            .arg(station::describe(echec, detail));
        return finit(bilan);
    }
    // A station that sees its main track unpowered only when asked says so instead of sending.
    if (echec == station::Failure::PowerOff)
        return finit(alimentationCoupee());
    Bilan bilan;
    bilan.echec = echec;
    bilan.moteursEssayes = moteursEssayes();
    const QString cause = station::describe(echec, detail);
    if (phase() == Phase::Opening) {
        bilan.message = QStringLiteral("Aucune commande n’a été envoyée : %1.").arg(cause);
    } else {
        // In a pause the next command was not sent: the last one sent was taken.
        const bool enAttente = phase() == Phase::Operating;
        const Commande& commande = m_commandes.at(enAttente ? m_index : m_index - 1);
        bilan.message = enAttente ? QStringLiteral("La commande %1 de %2 n’a pas abouti : %3.")
                                        .arg(nomDeLItineraire(commande.droite), nomDuMoteur(commande.moteur), cause)
                                  : QStringLiteral("Après la commande %1 de %2 : %3.")
                                        .arg(nomDeLItineraire(commande.droite), nomDuMoteur(commande.moteur), cause);
        if (m_tout)
            bilan.message +=
                QStringLiteral(" Avant : %1 ; les suivants n’ont reçu aucune commande.").arg(essayes(moteursEssayes()));
    }
    // The « on » went, its « off » could not: the coil may still be powered.
    if (station().outputMayBeOn())
        bilan.message += QStringLiteral(" La sortie est peut-être restée alimentée : la liaison s’est rompue avant "
                                        "sa commande de coupure ; coupez l’alimentation de la voie depuis la "
                                        "centrale si le moteur chauffe.");
    if (echec != station::Failure::Overload)
        bilan.message += QStringLiteral(" Vérifiez la centrale et sa liaison, puis recommencez.");
    finit(bilan);
}

namespace {

// Whether the link itself failed, or the station cannot be trusted on it any more: the next run
// reaches the station again. Any other refusal leaves the link open, so that a board that restarts
// when its USB port opens is not restarted at the next press.
bool liaisonEnCause(station::Failure echec)
{
    using station::Failure;
    switch (echec) {
    case Failure::ConnectionLost:
    case Failure::PortMissing:
    case Failure::PortDenied:
    case Failure::PortBusy:
    case Failure::NotSerialPort:
    case Failure::Unreachable:
    case Failure::NoStation:
    case Failure::Silence:
    case Failure::InterfaceError:
        return true;
    case Failure::NoAcknowledge:
    case Failure::ShortCircuit:
    case Failure::Busy:
    case Failure::ReadBackDiffers:
    case Failure::Cancelled:
    case Failure::CannotMeasure:
    case Failure::NoProgrammingTrack:
    case Failure::NoServiceMode:
    case Failure::ServiceModeLeft:
    case Failure::StationError:
    case Failure::Interrupted:
    case Failure::PowerOff:
    case Failure::Overload:
        return false;
    }
    return true;
}

} // namespace

void Essai::finit(Bilan bilan)
{
    m_bilan = std::move(bilan);
    if (m_sousTensionFaite) {
        m_bilan.misSousTension = true;
        m_bilan.message += QStringLiteral(" La voie a été mise sous tension à votre demande ; elle le reste.");
    }
    // A link that went wrong closes; a station that refused on a sound link stays reached. An output
    // that may still be on leaves the link closed (it is already gone).
    // A station that told its power at the greeting only (station::Station::trackPowerAtStart) is
    // greeted again, so that a power switched on since is seen.
    finish(m_bilan.fait || (m_bilan.echec && !liaisonEnCause(*m_bilan.echec) && !station().outputMayBeOn() &&
                            station().trackPowerAtStart() != false));
}

} // namespace essai
