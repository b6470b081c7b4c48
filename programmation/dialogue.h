#pragma once

// « Programmer la carte… »: the CVs the window shows, the station to use, « Écrire dans la carte »
// and « Lire la carte », the progress naming the CV in progress, « Annuler », and the table of CVs
// filled as the run goes, each with its state, which the person can copy.

#include "configuration/configuration.h"
#include "station/address.h"
#include "station/session.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace programmation {

// A serial port as the system knows it: /dev/ttyACM0, « Arduino Mega 2560 ».
struct PortSerie
{
    QString chemin;
    QString description;
};
using ListePorts = std::function<std::vector<PortSerie>()>;

// The serial ports of this machine, with the stable names udev gives USB devices
// (/dev/serial/by-id/…) that Qt does not list.
std::vector<PortSerie> portsDuSysteme();

// What the dialog works with besides the window.
struct Contexte
{
    ListePorts ports = portsDuSysteme;
    // The stations for which the person accepted the service-mode warning in this run of the
    // program; nullptr: the dialog keeps its own.
    std::set<QString>* averties = nullptr;
    station::Bounds bornes;
    // A card of the layout: told the station's URL once the card is written and checked, so that the layout
    // records it.
    std::function<void(const QString& centrale)> ecrite;
};

class Dialogue : public QDialog
{
    Q_OBJECT
public:
    using Applique = std::function<void(const configuration::Configuration&)>;

    // fenetre: the window's configuration at this moment; rienAEcrire: why the window has no CVs to
    // write (its address box holds no address), empty when it has; applique sets the window from a
    // card read.
    Dialogue(QWidget* parent, configuration::Configuration fenetre, QString rienAEcrire, Applique applique,
             Contexte contexte = {});
    ~Dialogue() override;

    // The station chosen, or nullopt with the reason in *erreur when it is incomplete or unreadable.
    std::optional<station::Address> station(QString* erreur) const;
    // The report as the person copies it: the station, the outcome, the table, the message.
    QString rapport() const;

    void reject() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    enum class Issue { enCours, reussite, refus, echec, annulation };

    // The station chosen for a run, or nullopt once the refusal, naming the action, is shown.
    std::optional<station::Address> stationChoisie(bool ecriture);
    void refuse(bool ecriture, const QString& raison);
    void ecrire();
    void lire();
    void demarre(const station::Address& adresse, bool ecriture);
    void avance(const QString& texte, int etape, int etapes);
    void termine(const station::Report& rapport);
    QString lectureDansLaFenetre(const station::Report& rapport, Issue* issue, QString* mots);
    void protocoleChange();
    void champsDeStation();
    void prendAdresseCollee();
    void montreCvs();
    void remplitPorts();
    QString portChoisi() const;
    void montreAdresse(const station::Address& adresse);
    void ajusteHauteur();
    void fixeLesColonnes();
    void effaceResultats();
    void montreLignes(const station::Report& rapport);
    void montreIssue(Issue issue, const QString& texte);
    void copieRapport();
    void retiensStation(const QString& url);
    void reprendStation();

    configuration::Configuration m_fenetre;
    QString m_rienAEcrire;
    Applique m_applique;
    Contexte m_contexte;
    std::set<QString> m_averties; // when the context gives none
    int m_protocoleAffiche = 0;   // the kind whose usual address the box may hold
    bool m_lecture = false;
    bool m_fermer = false;    // close once the cancelled run has ended
    std::vector<int> m_ordre; // the CVs in the window's order
    std::map<int, int> m_voulues;
    QString m_nomStation;
    QString m_urlStation; // of the run in progress

    QLabel* m_cvs;
    QComboBox* m_protocole;
    QRadioButton* m_serie;
    QComboBox* m_port;
    QPushButton* m_actualiser;
    QRadioButton* m_reseau;
    QLineEdit* m_adresse;
    QLabel* m_besoin;
    QPushButton* m_ecrire;
    QPushButton* m_lire;
    QPushButton* m_essayer; // once a card is written: « Essayer les moteurs… » on the layout
    QPushButton* m_annuler;
    QPushButton* m_fermerBouton;
    QProgressBar* m_progression;
    QTableWidget* m_resultats;
    QPushButton* m_copier;
    QLabel* m_message;

    std::unique_ptr<station::Station> m_station;
    std::unique_ptr<station::Session> m_session;
};

} // namespace programmation
