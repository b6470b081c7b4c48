#pragma once

// « Essayer les moteurs… »: one row per motor of the card as the window shows it, with its turnout
// number, its DCC address and the number to type on the chosen station for the same output; each DCC
// motor thrown to « Droite » or « Gauche » from its row, or every one in turn by « Tout essayer »,
// on the main track of the station last used.

#include "configuration/configuration.h"
#include "essai/essai.h"
#include "essai/moteurs.h"
#include "essai/reseau.h"
#include "station/address.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace essai {

class Dialogue : public QDialog
{
    Q_OBJECT
public:
    // pause: between two commands of « Tout essayer », for the person to see each motor move.
    // reseau: the card is one of the layout's; the dialog starts from the layout's station and numbering.
    Dialogue(QWidget* parent, const configuration::Configuration& fenetre, station::Bounds bornes = {},
             int pause = 1500, DuReseau reseau = {});
    ~Dialogue() override;

    // For a card of the layout: where the numbering the person chose before for the layout's station is not
    // the layout's, says so and asks which one the station follows; the other then follows it. Once per
    // station: afterwards both agree.
    void accordeLesNumerotations();

    void reject() override;

private:
    // sousTension: the main track's power switched on first, as the person asked by their press.
    void essaie(const std::vector<Moteur>& moteurs, std::optional<bool> droite, bool sousTension = false);
    void termine(const Bilan& bilan);
    // For a card of the layout: what the person saw of each motor the run threw, asked motor by motor.
    void demandeCeQuiAEteVu(std::size_t essayes);
    void stationChange();
    void numerotationChoisie();
    void montreNumeros();
    void montreEnCours(int numero);
    void reserveLaPlace();
    void montreToutesLesLignes(const QLayout& page);
    void activeBoutons(bool actifs);
    void oublieCentrale();
    std::optional<station::Address> adresse(QString* erreur) const;
    station::Numerotation numerotation() const;
    void choisisNumerotation(station::Numerotation numerotation);

    std::vector<Moteur> m_moteurs;
    std::optional<DuReseau> m_reseau;
    std::vector<Moteur> m_lances; // the motors of the run in progress, in their order
    station::Bounds m_bornes;
    int m_pause;
    bool m_fermer = false;                  // close once the stopped run has ended and the link is closed
    QString m_urlOuverte;                   // the station whose link is kept open between runs
    std::function<void()> m_apresFermeture; // a run asked while another station's link was closing
    // The last run asked, refused with the track off: « Mettre la voie sous tension » asks it again,
    // the power switched on first.
    std::vector<Moteur> m_refuse;
    std::optional<bool> m_refuseDroite;

    QLineEdit* m_station;
    QComboBox* m_numerotation;
    QTableWidget* m_table;
    QPushButton* m_toutEssayer;
    QPushButton* m_arreter;
    QPushButton* m_sousTension;
    QPushButton* m_fermerBouton;
    QLabel* m_enCours;
    QLabel* m_message;

    std::unique_ptr<station::Station> m_centrale;
    std::unique_ptr<Essai> m_essai;
};

} // namespace essai
