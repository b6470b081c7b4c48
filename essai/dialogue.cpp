#include "essai/dialogue.h"

#include "app/module_station.h"
#include "configuration/fichier.h"
#include "programmation/centrale_retenue.h"
#include "station/address.h"
#include "station/numerotation.h"
#include "toolkit/settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace essai {

namespace {

enum Colonne { colonneMoteur, colonneAiguille, colonneAdresse, colonneNumero, colonneDroite, colonneGauche };

// The motor's cell: « M3 », and « M3 — en cours » in bold while it moves, so that it is told in words
// too (a screen reader reads it, a glance at a grey screen sees it).
QString texteDuMoteur(const Moteur& moteur, bool enCours)
{
    const QString nom = QStringLiteral("M%1").arg(moteur.numero);
    return enCours ? nom + QStringLiteral(" — en cours") : nom;
}

} // namespace

Dialogue::Dialogue(QWidget* parent, const configuration::Configuration& fenetre, station::Bounds bornes, int pause,
                   DuReseau reseau)
    : QDialog(parent), m_moteurs(moteursDeLaCarte(fenetre)), m_bornes(bornes), m_pause(pause)
{
    // A card of the layout: its station and numbering are the layout's.
    if (reseau.centraleChoisie)
        m_reseau = std::move(reseau);
    setObjectName(QStringLiteral("DialogueEssai"));
    setWindowTitle(QStringLiteral("Essayer les moteurs"));
    setModal(true);

    const QString url = m_reseau && !m_reseau->centrale.empty() ? QString::fromStdString(m_reseau->centrale)
                                                                : programmation::centraleRetenue();
    m_station = new QLineEdit(url, this);
    m_station->setObjectName(QStringLiteral("station"));
    m_station->setPlaceholderText(QStringLiteral("dcc-ex:/dev/ttyACM0, z21://192.168.0.111…"));
    m_numerotation = new QComboBox(this);
    m_numerotation->setObjectName(QStringLiteral("numerotation"));
    for (const station::Numerotation numerotation : {station::Numerotation::rcn213, station::Numerotation::roco})
        m_numerotation->addItem(QString::fromStdString(station::libelleNumerotation(numerotation)),
                                static_cast<int>(numerotation));

    m_table = new QTableWidget(static_cast<int>(m_moteurs.size()), 6, this);
    m_table->setObjectName(QStringLiteral("moteurs"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Moteur"), QStringLiteral("Aiguille"),
                                        QStringLiteral("Adresse DCC"), QStringLiteral("Numéro à taper"), QString(),
                                        QString()});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing in the table is chosen: its buttons take the focus, never a cell, so that no cell
    // looks selected after a click.
    m_table->setFocusPolicy(Qt::NoFocus);
    for (int ligne = 0; ligne < static_cast<int>(m_moteurs.size()); ++ligne) {
        const Moteur& moteur = m_moteurs[static_cast<std::size_t>(ligne)];
        const QString cases[] = {texteDuMoteur(moteur, false),
                                 QString::fromStdString(configuration::nomAffiche(moteur.aiguille)),
                                 QString::number(moteur.adresse)};
        for (int colonne = colonneMoteur; colonne <= colonneAdresse; ++colonne)
            m_table->setItem(ligne, colonne, new QTableWidgetItem(cases[colonne]));
        m_table->setItem(ligne, colonneNumero, new QTableWidgetItem);
        for (int colonne = colonneMoteur; colonne <= colonneNumero; ++colonne)
            m_table->item(ligne, colonne)->setFlags(Qt::ItemIsEnabled);
        if (!moteur.dcc) {
            // No command reaches a motor worked by lever: its row is greyed, without buttons, and its
            // « Par levier » cell is text, not a cell to choose.
            for (int colonne = colonneMoteur; colonne <= colonneGauche; ++colonne) {
                if (m_table->item(ligne, colonne) == nullptr)
                    m_table->setItem(ligne, colonne, new QTableWidgetItem);
                m_table->item(ligne, colonne)->setFlags(Qt::NoItemFlags);
            }
            auto* levier = new QLabel(QStringLiteral("Par levier"), m_table);
            levier->setObjectName(QStringLiteral("levier_M%1").arg(moteur.numero));
            levier->setEnabled(false);
            levier->setAlignment(Qt::AlignCenter);
            m_table->setSpan(ligne, colonneDroite, 1, 2);
            m_table->setCellWidget(ligne, colonneDroite, levier);
            continue;
        }
        for (const bool droite : {true, false}) {
            auto* bouton = new QPushButton(droite ? QStringLiteral("Droite") : QStringLiteral("Gauche"), m_table);
            bouton->setObjectName(QStringLiteral("%1_M%2")
                                      .arg(droite ? QStringLiteral("droite") : QStringLiteral("gauche"))
                                      .arg(moteur.numero));
            connect(bouton, &QPushButton::clicked, this, [this, moteur, droite] { essaie({moteur}, droite); });
            m_table->setCellWidget(ligne, droite ? colonneDroite : colonneGauche, bouton);
        }
    }
    reserveLaPlace();

    m_toutEssayer = new QPushButton(QStringLiteral("&Tout essayer"), this);
    m_toutEssayer->setObjectName(QStringLiteral("toutEssayer"));
    m_toutEssayer->setEnabled(std::any_of(m_moteurs.begin(), m_moteurs.end(), [](const Moteur& m) { return m.dcc; }));
    m_arreter = new QPushButton(QStringLiteral("A&rrêter"), this);
    m_arreter->setObjectName(QStringLiteral("arreter"));
    m_arreter->setEnabled(false);
    // Shown only once a run was refused for a track found off: the power is the person's to switch on.
    m_sousTension = new QPushButton(QStringLiteral("&Mettre la voie sous tension"), this);
    m_sousTension->setObjectName(QStringLiteral("sousTension"));
    m_sousTension->setVisible(false);
    m_fermerBouton = new QPushButton(QStringLiteral("&Fermer"), this);
    m_fermerBouton->setObjectName(QStringLiteral("fermer"));
    m_enCours = new QLabel(this);
    m_enCours->setObjectName(QStringLiteral("enCours"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The two lines under the buttons keep their room from the start: nothing above them moves when
    // they fill in during a run.
    m_enCours->setMinimumHeight(m_enCours->fontMetrics().lineSpacing());
    m_message->setMinimumHeight(2 * m_message->fontMetrics().lineSpacing());
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* formulaire = new QFormLayout;
    auto* centrale = new QLabel(QStringLiteral("C&entrale :"), this);
    centrale->setBuddy(m_station);
    formulaire->addRow(centrale, m_station);
    auto* numerotation = new QLabel(QStringLiteral("&Numérotation des accessoires :"), this);
    numerotation->setBuddy(m_numerotation);
    formulaire->addRow(numerotation, m_numerotation);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(m_toutEssayer);
    boutons->addWidget(m_arreter);
    boutons->addWidget(m_sousTension);
    boutons->addStretch();
    boutons->addWidget(m_fermerBouton);
    auto* page = new QVBoxLayout(this);
    page->addLayout(formulaire);
    page->addWidget(m_table);
    page->addLayout(boutons);
    page->addWidget(m_enCours);
    page->addWidget(m_message);
    page->addStretch();
    montreToutesLesLignes(*page);

    // Enter in the station's box never throws a motor: only a click, Space or Alt+letter.
    for (QPushButton* bouton : findChildren<QPushButton*>()) {
        bouton->setAutoDefault(false);
        bouton->setDefault(false);
    }
    m_table->setAccessibleName(QStringLiteral("Moteurs de la carte"));

    connect(m_station, &QLineEdit::textChanged, this, &Dialogue::stationChange);
    connect(m_numerotation, &QComboBox::currentIndexChanged, this, &Dialogue::montreNumeros);
    // Chosen by the person, it is remembered with the station.
    connect(m_numerotation, &QComboBox::activated, this, &Dialogue::numerotationChoisie);
    connect(m_toutEssayer, &QPushButton::clicked, this, [this] { essaie(m_moteurs, std::nullopt); });
    connect(m_arreter, &QPushButton::clicked, this, [this] {
        if (m_essai)
            m_essai->arrete();
    });
    connect(m_sousTension, &QPushButton::clicked, this,
            [this] { essaie(std::vector<Moteur>(m_refuse), m_refuseDroite, true); });
    connect(m_fermerBouton, &QPushButton::clicked, this, &Dialogue::reject);

    stationChange();
}

Dialogue::~Dialogue() = default;

std::optional<station::Address> Dialogue::adresse(QString* erreur) const
{
    const QString url = m_station->text().trimmed();
    if (url.isEmpty()) {
        if (erreur)
            *erreur = QStringLiteral("Tapez l’adresse de la centrale, par exemple dcc-ex:/dev/ttyACM0 ou "
                                     "z21://192.168.0.111.");
        return std::nullopt;
    }
    return station::parseAddress(url, erreur);
}

station::Numerotation Dialogue::numerotation() const
{
    return m_numerotation->currentData().toInt() == static_cast<int>(station::Numerotation::roco)
               ? station::Numerotation::roco
               : station::Numerotation::rcn213;
}

void Dialogue::choisisNumerotation(station::Numerotation numerotation)
{
    m_numerotation->setCurrentIndex(m_numerotation->findData(static_cast<int>(numerotation)));
}

void Dialogue::stationChange()
{
    // The refusal was another station's.
    m_sousTension->setVisible(false);
    // A card of the layout keeps the layout's numbering. Otherwise the numbering chosen for this station
    // before, or the one of its own handsets; while no station is named, the numbering stays as it is.
    if (m_reseau) {
        choisisNumerotation(m_reseau->numerotation);
    } else if (const std::optional<station::Address> choisie = adresse(nullptr)) {
        const std::optional<station::Numerotation> retenue = station::numerotationRetenue(choisie->url().toStdString());
        choisisNumerotation(retenue.value_or(station::numerotationParDefaut(choisie->protocol)));
    }
    montreNumeros();
}

void Dialogue::numerotationChoisie()
{
    const std::optional<station::Address> choisie = adresse(nullptr);
    if (choisie)
        station::retiensNumerotation(choisie->url().toStdString(), numerotation());
    if (m_reseau && numerotation() != m_reseau->numerotation) {
        m_reseau->numerotation = numerotation();
        m_reseau->centraleChoisie(choisie ? choisie->url().toStdString() : m_reseau->centrale, numerotation());
    }
}

void Dialogue::accordeLesNumerotations()
{
    const std::optional<station::Address> choisie = adresse(nullptr);
    if (!m_reseau || !choisie)
        return;
    const std::string url = choisie->url().toStdString();
    const std::optional<station::Numerotation> retenue = station::numerotationRetenue(url);
    const station::Numerotation duReseau = m_reseau->numerotation;
    if (retenue && *retenue != duReseau) {
        const auto nom = [](station::Numerotation n) { return QString::fromStdString(station::nomNumerotation(n)); };
        QMessageBox question(QMessageBox::Question, QStringLiteral("Numérotation de la centrale"),
                             QStringLiteral("Le réseau compte les sorties de la centrale %1 en numérotation %2 "
                                            "(c’est celle du plan), mais pour cette centrale vous aviez choisi %3 "
                                            "ici. Les numéros à taper diffèrent de 4.\n\nQuelle numérotation "
                                            "votre centrale affiche-t-elle ? Le réseau, son plan et les essais "
                                            "suivront celle-ci.")
                                 .arg(choisie->url(), nom(duReseau), nom(*retenue)),
                             QMessageBox::NoButton, this);
        question.setTextFormat(Qt::PlainText);
        question.setObjectName(QStringLiteral("accordNumerotations"));
        QPushButton* celleDuReseau =
            question.addButton(QStringLiteral("&%1 (celle du réseau)").arg(nom(duReseau)), QMessageBox::AcceptRole);
        question.addButton(QStringLiteral("%1 (choisie avant)").arg(nom(*retenue)), QMessageBox::RejectRole);
        question.setDefaultButton(celleDuReseau);
        question.setEscapeButton(celleDuReseau);
        question.exec();
        const station::Numerotation choisieIci = question.clickedButton() == celleDuReseau ? duReseau : *retenue;
        m_reseau->numerotation = choisieIci;
        choisisNumerotation(choisieIci);
        montreNumeros();
    }
    // --throw and the main window's trials on this station show the same numbers from now on.
    station::retiensNumerotation(url, m_reseau->numerotation);
    // The layout records the station the card was tried on, with the numbering agreed.
    if (url != m_reseau->centrale || m_reseau->numerotation != duReseau) {
        m_reseau->centrale = url;
        m_reseau->centraleChoisie(url, m_reseau->numerotation);
    }
}

void Dialogue::montreNumeros()
{
    for (int ligne = 0; ligne < static_cast<int>(m_moteurs.size()); ++ligne) {
        const Moteur& moteur = m_moteurs[static_cast<std::size_t>(ligne)];
        m_table->item(ligne, colonneNumero)
            ->setText(QString::number(station::numeroATaper(moteur.adresse, numerotation())));
    }
}

void Dialogue::montreEnCours(int numero)
{
    // The row of the motor moving now stands out, in bold and in words, and is brought into view
    // when the table scrolls; the others as they were.
    for (int ligne = 0; ligne < static_cast<int>(m_moteurs.size()); ++ligne) {
        const Moteur& moteur = m_moteurs[static_cast<std::size_t>(ligne)];
        const bool enCours = moteur.numero == numero;
        m_table->item(ligne, colonneMoteur)->setText(texteDuMoteur(moteur, enCours));
        for (int colonne = colonneMoteur; colonne <= colonneNumero; ++colonne) {
            QTableWidgetItem* item = m_table->item(ligne, colonne);
            QFont police = item->font();
            police.setBold(enCours);
            item->setFont(police);
        }
        if (enCours)
            m_table->scrollToItem(m_table->item(ligne, colonneMoteur));
    }
}

void Dialogue::reserveLaPlace()
{
    // Each column as wide as its widest text, the motor's column as wide as it is in bold with
    // « — en cours »: set once, the columns never change as the run goes.
    for (int ligne = 0; ligne < static_cast<int>(m_moteurs.size()); ++ligne) {
        QTableWidgetItem* item = m_table->item(ligne, colonneMoteur);
        QFont gras = item->font();
        gras.setBold(true);
        item->setFont(gras);
        item->setText(texteDuMoteur(m_moteurs[static_cast<std::size_t>(ligne)], true));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    montreEnCours(0);
}

void Dialogue::montreToutesLesLignes(const QLayout& page)
{
    // Every row of the card in view without scrolling, as far as the screen lets; the table never
    // shrinks under that as the lines under it fill in.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int cadre = 2 * m_table->frameWidth();
    const int toutes = cadre + m_table->horizontalHeader()->height() + m_table->verticalHeader()->length();
    int hauteur = toutes;
    if (const QScreen* ecran = parentWidget() != nullptr ? parentWidget()->screen() : screen()) {
        // Room for the title bar and the dialog's other controls.
        const int autour = page.sizeHint().height() - m_table->sizeHint().height() +
                           2 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
        hauteur = std::min(hauteur, ecran->availableGeometry().height() - autour);
    }
    // The scroll bar only on a screen too small for every row.
    const int barre = hauteur < toutes ? m_table->verticalScrollBar()->sizeHint().width() : 0;
    m_table->setMinimumSize(cadre + m_table->horizontalHeader()->length() + barre,
                            std::max(hauteur, m_table->horizontalHeader()->height()));
    // Room the dialog's other controls leave goes to the turnout numbers.
    m_table->horizontalHeader()->setSectionResizeMode(colonneAiguille, QHeaderView::Stretch);
}

void Dialogue::activeBoutons(bool actifs)
{
    for (QPushButton* bouton : m_table->findChildren<QPushButton*>())
        bouton->setEnabled(actifs);
    m_toutEssayer->setEnabled(actifs &&
                              std::any_of(m_moteurs.begin(), m_moteurs.end(), [](const Moteur& m) { return m.dcc; }));
    m_station->setEnabled(actifs);
    m_numerotation->setEnabled(actifs);
    m_fermerBouton->setEnabled(actifs);
    m_sousTension->setEnabled(actifs);
    m_arreter->setEnabled(!actifs);
}

void Dialogue::essaie(const std::vector<Moteur>& moteurs, std::optional<bool> droite, bool sousTension)
{
    if (m_essai && m_essai->enCours())
        return;
    QString erreur;
    const std::optional<station::Address> choisie = adresse(&erreur);
    if (!choisie) {
        m_message->setText(erreur);
        return;
    }
    // The station of the run before, while its link is open and it is still the one named; otherwise a
    // new one (a link lost or closed is never reopened under the same object).
    if (!m_essai || !m_essai->liaisonOuverte() || m_urlOuverte != choisie->url()) {
        if (m_essai && m_essai->liaisonOuverte()) {
            // Another station named: the open link closes first, then the run starts on the new one.
            m_apresFermeture = [this, moteurs, droite, sousTension] { essaie(moteurs, droite, sousTension); };
            m_essai->ferme();
            return;
        }
        oublieCentrale();
        m_centrale = station::makeStation(*choisie, m_bornes, &erreur);
        if (!m_centrale) {
            m_message->setText(erreur);
            return;
        }
        m_urlOuverte = choisie->url();
        m_essai = std::make_unique<Essai>(*m_centrale, m_pause);
        m_essai->gardeLaLiaison(true);
        connect(m_essai.get(), &Essai::progression, this, [this](int numero, bool, const QString& texte) {
            m_enCours->setText(texte);
            montreEnCours(numero);
        });
        connect(m_essai.get(), &Essai::termine, this, &Dialogue::termine);
        connect(m_essai.get(), &Essai::fermee, this, [this] {
            oublieCentrale();
            if (m_fermer)
                return QDialog::reject();
            if (const auto suite = std::exchange(m_apresFermeture, {}))
                suite();
        });
    }
    programmation::retiensLaCentrale(choisie->url());
    m_lances.clear();
    std::copy_if(moteurs.begin(), moteurs.end(), std::back_inserter(m_lances), [](const Moteur& m) { return m.dcc; });
    // A station named here for a card of the layout: asked about once, then the layout records it.
    accordeLesNumerotations();
    activeBoutons(false);
    m_message->clear();
    m_sousTension->setVisible(false);
    m_refuse = moteurs;
    m_refuseDroite = droite;
    if (sousTension)
        m_essai->metSousTensionDAbord();
    if (droite)
        m_essai->essaie(moteurs.front(), *droite);
    else
        m_essai->essaieTout(moteurs);
}

void Dialogue::oublieCentrale()
{
    // The run and the station go once their signals are delivered.
    if (m_essai)
        m_essai.release()->deleteLater();
    if (m_centrale)
        m_centrale.release()->deleteLater();
}

void Dialogue::termine(const Bilan& bilan)
{
    m_message->setText(bilan.alimentationCoupee
                           ? bilan.message +
                                 QStringLiteral(" « Mettre la voie sous tension » la met sous tension d’ici, "
                                                "puis recommence.")
                           : bilan.message);
    m_sousTension->setVisible(bilan.alimentationCoupee);
    m_enCours->setText(bilan.fait ? QStringLiteral("Terminé") : QStringLiteral("Arrêté"));
    montreEnCours(0);
    activeBoutons(true);
    if (!m_fermer)
        demandeCeQuiAEteVu(static_cast<std::size_t>(std::max(0, bilan.moteursEssayes)));
    if (m_essai->liaisonOuverte()) {
        // The link stays open for the next button, unless the dialog is closing.
        if (m_fermer)
            m_essai->ferme();
        return;
    }
    oublieCentrale();
    if (m_fermer)
        QDialog::reject();
}

void Dialogue::demandeCeQuiAEteVu(std::size_t essayes)
{
    if (!m_reseau || !m_reseau->constate)
        return;
    const auto lances = std::exchange(m_lances, {});
    for (std::size_t i = 0; i < essayes && i < lances.size(); ++i) {
        const Moteur& moteur = lances[i];
        QMessageBox question(
            QMessageBox::Question, QStringLiteral("Essayer les moteurs"),
            QStringLiteral("Qu’a fait M%1%2 (numéro %3 sur la centrale) ?")
                .arg(moteur.numero)
                .arg(moteur.aiguille.empty()
                         ? QString()
                         : QStringLiteral(", aiguille %1").arg(QString::fromStdString(moteur.aiguille)))
                .arg(station::numeroATaper(moteur.adresse, numerotation())),
            QMessageBox::NoButton, this);
        question.setTextFormat(Qt::PlainText);
        question.setObjectName(QStringLiteral("constat"));
        const std::pair<Constat, QString> reponses[] = {
            {Constat::commePrevu, QStringLiteral("A bougé &comme prévu")},
            {Constat::aLEnvers, QStringLiteral("A bougé à l’en&vers")},
            {Constat::pasBouge, QStringLiteral("N’a &pas bougé")},
        };
        std::vector<std::pair<QAbstractButton*, Constat>> boutons;
        for (const auto& [constat, texte] : reponses)
            boutons.emplace_back(question.addButton(texte, QMessageBox::AcceptRole), constat);
        QPushButton* rien = question.addButton(QStringLiteral("&Ne rien noter"), QMessageBox::RejectRole);
        question.setDefaultButton(static_cast<QPushButton*>(boutons.front().first));
        question.setEscapeButton(rien);
        question.exec();
        const auto choisi = std::find_if(boutons.begin(), boutons.end(),
                                         [&question](const auto& b) { return b.first == question.clickedButton(); });
        if (choisi == boutons.end())
            return;
        m_reseau->constate(moteur.numero, choisi->second);
    }
}

void Dialogue::reject()
{
    // Closing during a run stops it after the motor moving now; a link left open is closed; then the
    // dialog closes.
    if (m_essai && m_essai->enCours()) {
        m_fermer = true;
        m_essai->arrete();
        return;
    }
    if (m_essai && m_essai->liaisonOuverte()) {
        m_fermer = true;
        m_essai->ferme();
        return;
    }
    QDialog::reject();
}

} // namespace essai

void kzr_essaie_les_moteurs(QWidget* parent, const configuration::Configuration* fenetre, const essai::DuReseau* reseau)
{
    essai::Dialogue dialogue(parent, *fenetre, {}, 1500, reseau ? *reseau : essai::DuReseau{});
    dialogue.accordeLesNumerotations();
    dialogue.exec();
}
