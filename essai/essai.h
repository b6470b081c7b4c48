#pragma once

// Trying the card's motors through a station, on the main track: one motor to one route, or every
// DCC motor to « Gauche » and back to « Droite », one after another at a pace a person can follow.
// The run knows neither the protocol nor the link; it asks the station the track power before the
// first command and sends nothing on a layout that is off (unless the person asked for the power
// first: metSousTensionDAbord()), and says in French what the station took
// and what it did not. Reaching the station, the pauses, cancelling and leaving are the run's
// (station/run.h).

#include "essai/moteurs.h"
#include "station/failure.h"
#include "station/run.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace essai {

struct Bilan
{
    bool fait = false;               // the station took every command asked
    bool alimentationCoupee = false; // the track power was off: nothing was sent
    bool misSousTension = false;     // the track power was switched on, as the person asked
    std::optional<station::Failure> echec;
    int moteursEssayes = 0; // motors whose every command the station took
    QString message;        // French, for the person
};

class Essai : public station::Run
{
    Q_OBJECT
public:
    // pause: the time between two commands, for the person to see each motor move.
    explicit Essai(station::Station& station, int pause = 1500, QObject* parent = nullptr);
    ~Essai() override;

    // One motor to one route. The motor must be a DCC one.
    void essaie(const Moteur& moteur, bool droite);
    // Each DCC motor to « Gauche », then back to « Droite », in the card's order; motors worked by
    // lever are left out.
    void essaieTout(const std::vector<Moteur>& moteurs);
    // The next run switches the main track's power on first, as the person asked, and leaves it on;
    // its commands go only once the station says its track is powered. Never done otherwise.
    void metSousTensionDAbord() { m_sousTension = true; }
    // Stops once the motor moving now is back on « Droite »; at once when none is moving.
    void arrete();

    bool enCours() const { return running(); }

    // The link kept open after a run that went well (station::Run::keepLink).
    void gardeLaLiaison(bool garde) { keepLink(garde); }
    bool liaisonOuverte() const { return linkOpen(); }
    void ferme() { closeLink(); }

signals:
    // The command about to be sent: « M3 sur « Gauche » ».
    void progression(int moteur, bool droite, const QString& texte);
    void termine(const essai::Bilan& bilan);
    void fermee();

private:
    struct Commande
    {
        Moteur moteur;
        bool droite = true;
    };

    void demarre(std::vector<Commande> commandes);
    void begin() override;
    void answered(int value) override;
    void failed(station::Failure echec, const QString& detail) override;
    void resume() override;
    void ended() override;
    void envoie();
    void finit(Bilan bilan);
    // sansReponse: the command waited for got no answer in time.
    void finitArrete(bool sansReponse = false);
    Bilan alimentationCoupee() const;
    Bilan modeProgrammation() const;
    // The motors the run was asked to try, and those tried.
    int moteursDemandes() const;
    int moteursEssayes() const;

    const int m_pause;
    std::vector<Commande> m_commandes;
    std::size_t m_index = 0;
    bool m_arret = false;
    std::unique_ptr<station::Timer> m_arretBorne;
    static constexpr int arretAuPlusTard = 800; // milliseconds
    bool m_tout = false;
    bool m_sousTension = false;      // asked for the next run
    bool m_sousTensionFaite = false; // this run switched the power on
    Bilan m_bilan;
};

// « M3 (aiguille 12, adresse 302) »: a motor as the messages name it.
QString nomDuMoteur(const Moteur& moteur);
// « Droite » or « Gauche » between French quotes.
QString nomDeLItineraire(bool droite);

} // namespace essai

Q_DECLARE_METATYPE(essai::Bilan)
