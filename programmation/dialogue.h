#pragma once

// « Programmer la carte… »: the CVs the window shows, the station to use, « Écrire dans la carte »
// and « Lire la carte », the progress naming the CV in progress, « Annuler », and the table of CVs.

#include "configuration/configuration.h"
#include "station/session.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace programmation {

class Dialogue : public QDialog
{
    Q_OBJECT
public:
    using Applique = std::function<void(const configuration::Configuration&)>;

    // fenetre: the window's configuration at this moment; applique sets the window from a card read.
    Dialogue(QWidget* parent, configuration::Configuration fenetre, Applique applique, station::Bounds bornes = {});
    ~Dialogue() override;

    // The station chosen, as a URL; empty with the reason in *erreur when it is incomplete.
    QString station(QString* erreur) const;

    void reject() override;

private:
    void ecrire();
    void lire();
    void demarre(bool ecriture);
    void termine(const station::Report& rapport);
    void protocoleChange();
    void champsDeStation();
    void montreCvs();
    void remplitPorts();
    void retiensStation(const QString& url);
    void reprendStation();

    configuration::Configuration m_fenetre;
    Applique m_applique;
    station::Bounds m_bornes;
    bool m_averti = false; // the service-mode warning was accepted in this dialog
    bool m_lecture = false;
    bool m_fermer = false; // close once the cancelled run has ended

    QLabel* m_cvs;
    QComboBox* m_protocole;
    QRadioButton* m_serie;
    QComboBox* m_port;
    QRadioButton* m_reseau;
    QLineEdit* m_adresse;
    QPushButton* m_ecrire;
    QPushButton* m_lire;
    QPushButton* m_essayer; // once a card is written: « Essayer les moteurs… » on the layout
    QPushButton* m_annuler;
    QPushButton* m_fermerBouton;
    QProgressBar* m_progression;
    QTableWidget* m_resultats;
    QLabel* m_message;

    std::unique_ptr<station::Station> m_station;
    std::unique_ptr<station::Session> m_session;
};

} // namespace programmation

// The module's entry point for the window's menu: opens the dialog over the window, and returns
// once it is closed.
extern "C" __attribute__((visibility("default"))) void
kzr_programme_la_carte(QWidget* parent, const configuration::Configuration* fenetre,
                       const std::function<void(const configuration::Configuration&)>* applique);
