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

Essai::Essai(station::Station& station, int pause, QObject* parent) : QObject(parent), m_station(station)
{
    qRegisterMetaType<essai::Bilan>();
    m_pause.setSingleShot(true);
    m_pause.setInterval(pause);
    connect(&m_pause, &QTimer::timeout, this, &Essai::envoie);
    connect(&m_station, &station::Station::ready, this, &Essai::onReady);
    connect(&m_station, &station::Station::done, this, &Essai::onDone);
    connect(&m_station, &station::Station::failed, this, &Essai::onFailed);
    connect(&m_station, &station::Station::left, this, [this] {
        if (m_phase != Phase::Fermeture)
            return;
        m_phase = Phase::Repos;
        if (std::exchange(m_fermeture, false))
            emit fermee();
        else
            emit termine(m_bilan);
    });
}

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

void Essai::demarre(std::vector<Commande> commandes)
{
    m_commandes = std::move(commandes);
    m_index = 0;
    m_moteursEssayes = 0;
    m_arret = false;
    m_bilan = {};
    if (m_commandes.empty()) {
        // Nothing to send: the station is not even reached, and the end comes like any other.
        m_bilan.message = QStringLiteral("Aucun moteur de la carte n’est commandé en DCC : il n’y a rien à essayer.");
        m_phase = Phase::Fermeture;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_phase = Phase::Repos;
                emit termine(m_bilan);
            },
            Qt::QueuedConnection);
        return;
    }
    m_phase = Phase::Ouverture;
    if (m_ouverte) {
        // Still ready from the run before: the commands go at once.
        QMetaObject::invokeMethod(this, &Essai::onReady, Qt::QueuedConnection);
        return;
    }
    emit progression(0, true, QStringLiteral("Connexion à %1").arg(m_station.name()));
    m_station.open();
}

void Essai::ferme()
{
    if (enCours() || !m_ouverte)
        return;
    m_ouverte = false;
    m_fermeture = true;
    m_phase = Phase::Fermeture;
    m_station.leave();
}

void Essai::onReady()
{
    if (m_phase != Phase::Ouverture)
        return;
    m_ouverte = true;
    // The layout's power is the person's to switch on: with it off, no command goes out at all.
    if (m_station.trackPowerAtStart() == false)
        return finit(alimentationCoupee());
    envoie();
}

Bilan Essai::alimentationCoupee() const
{
    Bilan bilan;
    bilan.alimentationCoupee = true;
    bilan.echec = station::Failure::PowerOff;
    bilan.moteursEssayes = m_moteursEssayes;
    bilan.message = QStringLiteral("L’alimentation de la voie est coupée sur %1 : %2, et la voie est restée hors "
                                   "tension. Remettez la voie sous tension depuis la centrale, puis recommencez.")
                        .arg(m_station.name(), m_index == 0 ? QStringLiteral("aucune commande n’a été envoyée")
                                                            : QStringLiteral("les commandes suivantes n’ont pas été "
                                                                             "envoyées"));
    return bilan;
}

// Says which motor moves, then sends its command: a station that refuses it at once ends the run after
// the person was told, never before.
void Essai::envoie()
{
    m_phase = Phase::Commande;
    const Commande commande = m_commandes.at(m_index);
    emit progression(commande.moteur.numero, commande.droite,
                     QStringLiteral("%1 sur %2").arg(nomDuMoteur(commande.moteur), nomDeLItineraire(commande.droite)));
    if (m_phase == Phase::Commande)
        m_station.accessory(commande.moteur.adresse, commande.droite);
}

void Essai::onDone()
{
    if (m_phase != Phase::Commande)
        return;
    ++m_index;
    const bool dernier = m_index == m_commandes.size();
    const bool moteurFini = dernier || m_commandes[m_index].moteur.numero != m_commandes[m_index - 1].moteur.numero;
    if (moteurFini)
        ++m_moteursEssayes;
    if (dernier) {
        Bilan bilan;
        bilan.fait = true;
        bilan.moteursEssayes = m_moteursEssayes;
        if (m_tout)
            bilan.message = QStringLiteral("%1 : la centrale a pris chaque commande, « Gauche » puis "
                                           "« Droite ». Regardez sur le réseau si chaque aiguille a bougé, et dans "
                                           "le bon sens.")
                                .arg(essayes(m_moteursEssayes));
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
    m_phase = Phase::Pause;
    m_pause.start();
}

void Essai::arrete()
{
    m_arret = true;
    switch (m_phase) {
    case Phase::Ouverture:
        m_station.abandon();
        break;
    case Phase::Commande:
        // The motor moving now goes back to « Droite » first.
        return;
    case Phase::Pause:
        if (m_commandes[m_index].moteur.numero == m_commandes[m_index - 1].moteur.numero)
            return;
        m_pause.stop();
        break;
    case Phase::Repos:
    case Phase::Fermeture:
        return;
    }
    finitArrete();
}

void Essai::finitArrete()
{
    Bilan bilan;
    bilan.moteursEssayes = m_moteursEssayes;
    bilan.echec = station::Failure::Cancelled;
    bilan.message = QStringLiteral("Essai arrêté : %1 sur %2 ; les suivants n’ont reçu aucune commande.")
                        .arg(essayes(m_moteursEssayes))
                        .arg(m_commandes.size() / 2);
    finit(bilan);
}

void Essai::onFailed(station::Failure echec, const QString& detail)
{
    // A link kept open and lost between two runs: the next run reaches the station again.
    if (m_phase == Phase::Repos)
        m_ouverte = false;
    if (m_phase == Phase::Repos || m_phase == Phase::Fermeture)
        return;
    // A station that sees its main track unpowered only when asked says so instead of sending.
    if (echec == station::Failure::PowerOff)
        return finit(alimentationCoupee());
    Bilan bilan;
    bilan.echec = echec;
    bilan.moteursEssayes = m_moteursEssayes;
    const QString cause = station::describe(echec, detail);
    if (m_phase == Phase::Ouverture) {
        bilan.message = QStringLiteral("Aucune commande n’a été envoyée : %1.").arg(cause);
    } else {
        // In a pause the next command was not sent: the last one sent was taken.
        const Commande& commande = m_commandes.at(m_phase == Phase::Commande ? m_index : m_index - 1);
        bilan.message = m_phase == Phase::Commande
                            ? QStringLiteral("La commande %1 de %2 n’a pas abouti : %3.")
                                  .arg(nomDeLItineraire(commande.droite), nomDuMoteur(commande.moteur), cause)
                            : QStringLiteral("Après la commande %1 de %2 : %3.")
                                  .arg(nomDeLItineraire(commande.droite), nomDuMoteur(commande.moteur), cause);
        if (m_tout)
            bilan.message +=
                QStringLiteral(" Avant : %1 ; les suivants n’ont reçu aucune commande.").arg(essayes(m_moteursEssayes));
    }
    bilan.message += QStringLiteral(" Vérifiez la centrale et sa liaison, puis recommencez.");
    finit(bilan);
}

void Essai::finit(Bilan bilan)
{
    m_pause.stop();
    m_bilan = std::move(bilan);
    if (m_garde && m_ouverte && m_bilan.fait) {
        // The link stays open for the next run; the end comes after the call, as a station's would.
        m_phase = Phase::Repos;
        QMetaObject::invokeMethod(
            this, [this] { emit termine(m_bilan); }, Qt::QueuedConnection);
        return;
    }
    m_ouverte = false;
    m_phase = Phase::Fermeture;
    m_station.leave();
}

} // namespace essai
