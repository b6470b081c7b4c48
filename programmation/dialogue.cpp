#include "programmation/dialogue.h"

#include "app/module_station.h"
#include "configuration/cvs.h"
#include "essai/dialogue.h"
#include "programmation/centrale_retenue.h"
#include "programmation/etats.h"
#include "toolkit/settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace programmation {

namespace {

struct Protocole
{
    station::Protocol protocole;
    const char* nom;
    const char* adresseParDefaut; // the usual address of such a station on its own network
    bool serie;
    // What the person needs for a run, by serial port and by the network.
    const char* besoinSerie;
    const char* besoinReseau;
};

constexpr Protocole protocoles[] = {
    {station::Protocol::DccEx, "DCC-EX", "192.168.4.1:2560", true,
     "Un câble USB entre l’ordinateur et la centrale, et votre compte membre du groupe dialout.",
     "L’ordinateur connecté au réseau WiFi de la centrale (elle y a l’adresse 192.168.4.1)."},
    {station::Protocol::Z21, "Z21", "192.168.0.111", false, "",
     "La Z21 sur le réseau de la maison, avec l’adresse qu’elle y a (192.168.0.111 d’usine)."},
    {station::Protocol::XpressNet, "XpressNet (LI-USB, LI-USB-Ethernet)", "192.168.0.200:5550", true,
     "Un câble USB entre l’ordinateur et l’interface LI-USB, et votre compte membre du groupe dialout.",
     "L’interface LI-USB-Ethernet sur le réseau de la maison, avec son adresse (192.168.0.200 d’usine)."},
};

enum Colonne { colonneCv, colonneAvant, colonneEcrite, colonneRelue, colonneEtat, colonnes };

int numeroCv(const std::string& nom)
{
    return nom.size() > 2 ? std::stoi(nom.substr(2)) : 0;
}

// The ports a station is likely on come first; the legacy serial ports of the motherboard last.
int rang(const QString& chemin)
{
    for (const char* probable : {"/dev/ttyACM", "/dev/ttyUSB", "/dev/serial/by-id/"}) {
        if (chemin.startsWith(QLatin1String(probable)))
            return 0;
    }
    return chemin.startsWith(QLatin1String("/dev/ttyS")) ? 2 : 1;
}

// /dev/ttyACM2 before /dev/ttyACM10: the numbers in the names compared as numbers.
bool nomAvant(const QString& a, const QString& b)
{
    static const QRegularExpression morceaux(QStringLiteral("\\d+|\\D+"));
    QRegularExpressionMatchIterator i = morceaux.globalMatch(a);
    QRegularExpressionMatchIterator j = morceaux.globalMatch(b);
    while (i.hasNext() && j.hasNext()) {
        const QString x = i.next().captured();
        const QString y = j.next().captured();
        if (x == y)
            continue;
        if (x.front().isDigit() && y.front().isDigit())
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        return x < y;
    }
    return !i.hasNext() && j.hasNext();
}

// The colour of a CV's state, as the person reads the table; invalid: the table's own.
QColor fondDeLEtat(EtatCv etat)
{
    switch (etat) {
    case EtatCv::verifiee:
    case EtatCv::dejaJuste:
    case EtatCv::lue:
        return {0xc8, 0xe6, 0xc9};
    case EtatCv::ecriteNonVerifiee:
    case EtatCv::envoyeeSansReponse:
        return {0xff, 0xe0, 0xb2};
    case EtatCv::echec:
        return {0xff, 0xcd, 0xd2};
    case EtatCv::rien:
    case EtatCv::aEcrire:
    case EtatCv::nonEcrite:
    case EtatCv::nonLue:
        break;
    }
    return {};
}

// What to check after each failure, by serial port and by the network; empty when the cause
// already says it.
struct Verification
{
    station::Failure echec;
    const char* serie;
    const char* reseau;
};

const Verification verifications[] = {
    {station::Failure::NoAcknowledge,
     "Vérifiez que la carte est seule sur la voie de programmation, bien raccordée et alimentée.", nullptr},
    {station::Failure::ShortCircuit,
     "Retirez la carte de la voie de programmation et vérifiez son câblage avant de la reposer.", nullptr},
    {station::Failure::Busy, "Attendez que la centrale ait fini ce qu’une manette ou un autre programme lui demande.",
     nullptr},
    {station::Failure::Silence,
     "Vérifiez que la centrale est allumée, que son câble USB est branché et que le port choisi est le sien "
     "(« Actualiser » liste de nouveau les ports).",
     "Vérifiez que la centrale est allumée et que l’ordinateur est sur son réseau."},
    {station::Failure::NoStation,
     "Vérifiez que le port choisi est celui de la centrale (« Actualiser » liste de nouveau les ports) et "
     "que la centrale choisie est la bonne.",
     "Vérifiez l’adresse et que la centrale choisie est la bonne."},
    {station::Failure::ConnectionLost, "Vérifiez le câble USB et que la centrale est toujours allumée.",
     "Vérifiez que la centrale est toujours allumée et que l’ordinateur est toujours sur son réseau."},
    {station::Failure::PortMissing, "Branchez la centrale, puis « Actualiser » et choisissez son port dans la liste.",
     nullptr},
    {station::Failure::PortDenied, "", nullptr},
    {station::Failure::Unreachable, "",
     "Vérifiez que la centrale est allumée, que l’ordinateur est sur son réseau et que l’adresse est la sienne."},
    {station::Failure::ReadBackDiffers,
     "Vérifiez que la carte est seule sur la voie de programmation et bien alimentée ; si la même CV échoue "
     "encore, la carte ne garde pas cette valeur.",
     nullptr},
    {station::Failure::CannotMeasure, "Vérifiez la voie de programmation dans la configuration de la centrale.",
     nullptr},
    {station::Failure::NoProgrammingTrack, "Configurez la voie de programmation de la centrale.", nullptr},
    {station::Failure::NoServiceMode, "Programmez la carte avec une centrale qui a une voie de programmation.",
     nullptr},
    {station::Failure::ServiceModeLeft,
     "Vérifiez que personne d’autre ne se sert de la centrale pendant la programmation.", nullptr},
    {station::Failure::InterfaceError, "Éteignez puis rallumez l’interface.", nullptr},
    {station::Failure::StationError, "Éteignez puis rallumez la centrale.", nullptr},
    {station::Failure::Interrupted,
     "Rétablissez l’alimentation de la voie et vérifiez que personne d’autre ne se sert de la centrale.", nullptr},
};

QString verification(station::Failure echec, bool serie)
{
    for (const Verification& v : verifications) {
        if (v.echec == echec)
            return QString::fromUtf8(!serie && v.reseau ? v.reseau : v.serie);
    }
    return {};
}

// The words of the bar and of the report line, shown and told to a screen reader, to which Qt tells
// only the bar's value and the label's name.
void montre(QProgressBar* barre, const QString& mots)
{
    barre->setFormat(mots);
    barre->setAccessibleDescription(mots);
}

void montre(QLabel* ligne, const QString& texte)
{
    ligne->setText(texte);
    ligne->setAccessibleDescription(texte);
}

QString valeur(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QString();
}

} // namespace

std::vector<PortSerie> portsDuSysteme()
{
    std::vector<PortSerie> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        QString description = port.description();
        if (!port.manufacturer().isEmpty() && !description.contains(port.manufacturer()))
            description = port.manufacturer() + ' ' + description;
        ports.push_back({port.systemLocation(), description.trimmed()});
    }
    const QDir parId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& lien : parId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString cible = lien.canonicalFilePath();
        if (std::none_of(ports.begin(), ports.end(), [&cible](const PortSerie& p) { return p.chemin == cible; }))
            ports.push_back({lien.absoluteFilePath(), {}});
    }
    return ports;
}

Dialogue::Dialogue(QWidget* parent, configuration::Configuration fenetre, QString rienAEcrire, Applique applique,
                   Contexte contexte)
    : QDialog(parent), m_fenetre(std::move(fenetre)), m_rienAEcrire(std::move(rienAEcrire)),
      m_applique(std::move(applique)), m_contexte(std::move(contexte)),
      m_ordre(configuration::cvsDeLaCarte(m_fenetre.carte))
{
    setObjectName(QStringLiteral("DialogueProgrammation"));
    setWindowTitle(QStringLiteral("Programmer la carte"));
    setModal(true);
    if (!m_contexte.averties)
        m_contexte.averties = &m_averties;
    for (const auto& [nom, valeur] : m_fenetre.cv)
        m_voulues[numeroCv(nom)] = static_cast<int>(valeur);

    m_cvs = new QLabel(this);
    m_cvs->setObjectName(QStringLiteral("cvs"));
    m_protocole = new QComboBox(this);
    m_protocole->setObjectName(QStringLiteral("protocole"));
    for (const Protocole& protocole : protocoles)
        m_protocole->addItem(QString::fromUtf8(protocole.nom));
    m_serie = new QRadioButton(QStringLiteral("&Port série (USB) :"), this);
    m_serie->setObjectName(QStringLiteral("serie"));
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setEditable(true);
    m_port->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_actualiser = new QPushButton(QStringLiteral("Ac&tualiser"), this);
    m_actualiser->setObjectName(QStringLiteral("actualiser"));
    m_actualiser->setToolTip(QStringLiteral("Liste de nouveau les ports série, une fois la centrale branchée"));
    m_reseau = new QRadioButton(QStringLiteral("&Réseau, adresse :"), this);
    m_reseau->setObjectName(QStringLiteral("reseau"));
    m_adresse = new QLineEdit(this);
    m_adresse->setObjectName(QStringLiteral("adresse"));
    m_besoin = new QLabel(this);
    m_besoin->setObjectName(QStringLiteral("besoin"));
    m_ecrire = new QPushButton(QStringLiteral("É&crire dans la carte"), this);
    m_ecrire->setObjectName(QStringLiteral("ecrire"));
    m_lire = new QPushButton(QStringLiteral("&Lire la carte"), this);
    m_lire->setObjectName(QStringLiteral("lire"));
    m_essayer = new QPushButton(QStringLiteral("Essayer les &moteurs…"), this);
    m_essayer->setObjectName(QStringLiteral("essayer"));
    m_essayer->hide();
    m_annuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    m_annuler->setObjectName(QStringLiteral("annuler"));
    m_annuler->setEnabled(false);
    m_fermerBouton = new QPushButton(QStringLiteral("&Fermer"), this);
    m_fermerBouton->setObjectName(QStringLiteral("fermer"));
    m_progression = new QProgressBar(this);
    m_progression->setObjectName(QStringLiteral("progression"));
    m_progression->setTextVisible(true);
    m_progression->setFormat(QString());
    m_progression->setValue(0);
    m_resultats = new QTableWidget(0, colonnes, this);
    m_resultats->setObjectName(QStringLiteral("resultats"));
    m_resultats->verticalHeader()->hide();
    m_resultats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_copier = new QPushButton(QStringLiteral("Copier le r&apport"), this);
    m_copier->setObjectName(QStringLiteral("copier"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a failure's cause, what to check and what to do next, so that the table keeps its rows.
    m_message->setMinimumHeight(5 * m_message->fontMetrics().lineSpacing());
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // What a screen reader names the controls that have no label of their own.
    m_port->setAccessibleName(QStringLiteral("Port série de la centrale"));
    m_adresse->setAccessibleName(QStringLiteral("Adresse réseau de la centrale"));
    m_besoin->setAccessibleName(QStringLiteral("Ce qu’il faut pour cette centrale"));
    m_progression->setAccessibleName(QStringLiteral("Progression"));
    m_resultats->setAccessibleName(QStringLiteral("CV de la carte"));
    m_message->setAccessibleName(QStringLiteral("Compte rendu"));
    // Enter in the address box or on a button never starts a run: only a click, Space or Alt+letter.
    for (QPushButton* bouton : {m_actualiser, m_ecrire, m_lire, m_essayer, m_annuler, m_fermerBouton, m_copier}) {
        bouton->setAutoDefault(false);
        bouton->setDefault(false);
    }

    auto* port = new QHBoxLayout;
    port->addWidget(m_port);
    port->addWidget(m_actualiser);
    auto* formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("CV de la fenêtre :"), m_cvs);
    auto* centrale = new QLabel(QStringLiteral("C&entrale :"), this);
    centrale->setBuddy(m_protocole);
    formulaire->addRow(centrale, m_protocole);
    formulaire->addRow(m_serie, port);
    formulaire->addRow(m_reseau, m_adresse);
    formulaire->addRow(QString(), m_besoin);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(m_ecrire);
    boutons->addWidget(m_lire);
    boutons->addWidget(m_essayer);
    boutons->addStretch();
    boutons->addWidget(m_annuler);
    boutons->addWidget(m_fermerBouton);
    auto* copie = new QHBoxLayout;
    copie->addStretch();
    copie->addWidget(m_copier);
    auto* page = new QVBoxLayout(this);
    // Never smaller than what it shows: every row of the table stays in sight.
    page->setSizeConstraint(QLayout::SetMinimumSize);
    page->addLayout(formulaire);
    page->addLayout(boutons);
    page->addWidget(m_progression);
    page->addWidget(m_resultats);
    page->addLayout(copie);
    page->addWidget(m_message);

    connect(m_protocole, &QComboBox::currentIndexChanged, this, &Dialogue::protocoleChange);
    connect(m_serie, &QRadioButton::toggled, this, &Dialogue::champsDeStation);
    connect(m_actualiser, &QPushButton::clicked, this, &Dialogue::remplitPorts);
    // A whole URL pasted in the box sets the kind of station as soon as the box is left.
    connect(m_adresse, &QLineEdit::editingFinished, this, &Dialogue::prendAdresseCollee);
    connect(m_ecrire, &QPushButton::clicked, this, &Dialogue::ecrire);
    connect(m_lire, &QPushButton::clicked, this, &Dialogue::lire);
    connect(m_essayer, &QPushButton::clicked, this,
            [this] { essai::Dialogue(this, m_fenetre, m_contexte.bornes).exec(); });
    connect(m_annuler, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->cancel();
    });
    connect(m_fermerBouton, &QPushButton::clicked, this, &Dialogue::reject);
    connect(m_copier, &QPushButton::clicked, this, &Dialogue::copieRapport);
    // The edit boxes keep Ctrl+C for their own text; the table gives the whole report, not one cell.
    auto* copier = new QShortcut(QKeySequence::Copy, this);
    connect(copier, &QShortcut::activated, this, &Dialogue::copieRapport);
    m_resultats->installEventFilter(this);

    remplitPorts();
    protocoleChange();
    reprendStation();
    montreCvs();
    fixeLesColonnes();
    effaceResultats();
    ajusteHauteur();
}

void Dialogue::fixeLesColonnes()
{
    // Each column as wide as the widest text it can hold, set once: the widths never change from
    // one run to the next, and the state, last, takes the room left.
    m_resultats->setHorizontalHeaderLabels({QStringLiteral("CV"), QStringLiteral("Avant"), QStringLiteral("Écrite"),
                                            QStringLiteral("Relue"), QStringLiteral("État")});
    m_resultats->setRowCount(static_cast<int>(std::size(tousLesEtats)));
    for (int i = 0; i < m_resultats->rowCount(); ++i) {
        const QString cases[] = {QStringLiteral("CV40"), QStringLiteral("255"), QStringLiteral("255"),
                                 QStringLiteral("255"), texteDeLEtat(tousLesEtats[i])};
        for (int colonne = 0; colonne < colonnes; ++colonne)
            m_resultats->setItem(i, colonne, new QTableWidgetItem(cases[colonne]));
    }
    m_resultats->resizeColumnsToContents();
    QHeaderView* entete = m_resultats->horizontalHeader();
    entete->setSectionResizeMode(QHeaderView::Fixed);
    entete->setStretchLastSection(true);
    m_resultats->setMinimumWidth(entete->length() + 2 * m_resultats->frameWidth());
}

Dialogue::~Dialogue() = default;

void Dialogue::montreCvs()
{
    // The CVs on one line, which sets the dialog's width; the reason for none, wrapped in it.
    m_cvs->setWordWrap(!m_rienAEcrire.isEmpty());
    if (!m_rienAEcrire.isEmpty()) {
        m_cvs->setText(m_rienAEcrire);
        m_ecrire->setEnabled(false);
        return;
    }
    QStringList textes;
    for (const auto& [nom, valeur] : m_fenetre.cv)
        textes << QStringLiteral("%1 = %2").arg(QString::fromStdString(nom)).arg(valeur);
    m_cvs->setText(textes.join(QStringLiteral("   ")));
}

void Dialogue::remplitPorts()
{
    // The port chosen stays chosen if it is still there, and so does a port typed by hand.
    const QString avant = portChoisi();
    const bool tape = m_port->findText(m_port->currentText()) < 0;
    std::vector<PortSerie> ports = m_contexte.ports();
    std::stable_sort(ports.begin(), ports.end(), [](const PortSerie& a, const PortSerie& b) {
        return rang(a.chemin) != rang(b.chemin) ? rang(a.chemin) < rang(b.chemin) : nomAvant(a.chemin, b.chemin);
    });
    m_port->clear();
    // Each port with what the system knows of it: « /dev/ttyACM0 — Arduino Mega 2560 ».
    for (const PortSerie& p : ports)
        m_port->addItem(p.description.isEmpty() ? p.chemin : p.chemin + QStringLiteral(" — ") + p.description,
                        p.chemin);
    int index = avant.isEmpty() ? -1 : m_port->findData(avant);
    if (index < 0 && !avant.isEmpty() && tape) {
        m_port->setCurrentIndex(-1);
        m_port->setEditText(avant);
        return;
    }
    // A likely port is offered; a legacy one is never chosen for the person.
    if (index < 0 && !ports.empty() && rang(ports.front().chemin) == 0)
        index = 0;
    m_port->setCurrentIndex(index);
    if (index < 0)
        m_port->setEditText(QString());
}

QString Dialogue::portChoisi() const
{
    const int index = m_port->findText(m_port->currentText());
    QString port = index >= 0 ? m_port->itemData(index).toString() : m_port->currentText().trimmed();
    if (!port.isEmpty() && !port.startsWith('/'))
        port = QStringLiteral("/dev/") + port;
    return port;
}

void Dialogue::protocoleChange()
{
    // Each kind of station has its usual address; an address the person typed is theirs and stays.
    const int index = std::max(0, m_protocole->currentIndex());
    const Protocole& protocole = protocoles[index];
    const QString tape = m_adresse->text().trimmed();
    if (tape.isEmpty() || tape == QString::fromUtf8(protocoles[m_protocoleAffiche].adresseParDefaut))
        m_adresse->setText(QString::fromUtf8(protocole.adresseParDefaut));
    m_protocoleAffiche = index;
    // A Z21 is reached only by the network.
    if (!protocole.serie)
        m_reseau->setChecked(true);
    else if (!m_reseau->isChecked())
        m_serie->setChecked(true);
    champsDeStation();
    // The results shown were another station's.
    effaceResultats();
}

void Dialogue::champsDeStation()
{
    const Protocole& protocole = protocoles[std::max(0, m_protocole->currentIndex())];
    const bool serie = m_serie->isChecked();
    m_serie->setEnabled(protocole.serie);
    m_port->setEnabled(serie);
    m_actualiser->setEnabled(serie);
    m_adresse->setEnabled(!serie);
    m_besoin->setText(QString::fromUtf8(serie ? protocole.besoinSerie : protocole.besoinReseau));
}

void Dialogue::prendAdresseCollee()
{
    QString erreur;
    const std::optional<station::Address> adresse =
        station::parseTypedAddress(protocoles[m_protocoleAffiche].protocole, m_adresse->text(), &erreur);
    // Only a URL changes anything: it may name another kind of station, or a serial port.
    if (adresse && m_adresse->text().contains(':') &&
        (m_adresse->text().contains(QLatin1String("://")) || adresse->serial()))
        montreAdresse(*adresse);
}

void Dialogue::montreAdresse(const station::Address& adresse)
{
    for (std::size_t i = 0; i < std::size(protocoles); ++i) {
        if (protocoles[i].protocole == adresse.protocol)
            m_protocole->setCurrentIndex(static_cast<int>(i));
    }
    if (adresse.serial()) {
        m_serie->setChecked(true);
        const int index = m_port->findData(adresse.device);
        if (index >= 0)
            m_port->setCurrentIndex(index);
        else
            m_port->setEditText(adresse.device);
        return;
    }
    m_reseau->setChecked(true);
    const QString hote = adresse.host.contains(':') ? '[' + adresse.host + ']' : adresse.host;
    m_adresse->setText(
        adresse.port == station::defaultPort(adresse.protocol) ? hote : hote + ':' + QString::number(adresse.port));
}

std::optional<station::Address> Dialogue::station(QString* erreur) const
{
    const Protocole& protocole = protocoles[std::max(0, m_protocole->currentIndex())];
    if (!m_serie->isChecked())
        return station::parseTypedAddress(protocole.protocole, m_adresse->text(), erreur);
    const QString port = portChoisi();
    if (port.isEmpty()) {
        *erreur = QStringLiteral("choisissez le port série de la centrale (branchez-la, puis « Actualiser »)");
        return std::nullopt;
    }
    station::Address adresse;
    adresse.protocol = protocole.protocole;
    adresse.device = port;
    return adresse;
}

void Dialogue::retiensStation(const QString& url)
{
    retiensLaCentrale(url);
}

void Dialogue::reprendStation()
{
    const QString url = centraleRetenue();
    if (const std::optional<station::Address> adresse = station::parseAddress(url, nullptr))
        montreAdresse(*adresse);
}

void Dialogue::refuse(bool ecriture, const QString& raison)
{
    effaceResultats();
    montre(m_message, (ecriture ? QStringLiteral("La carte n’a pas été écrite : %1.")
                                : QStringLiteral("La carte n’a pas été lue : %1."))
                          .arg(raison));
}

std::optional<station::Address> Dialogue::stationChoisie(bool ecriture)
{
    prendAdresseCollee();
    QString erreur;
    std::optional<station::Address> adresse = station(&erreur);
    if (!adresse)
        refuse(ecriture, erreur);
    return adresse;
}

void Dialogue::ecrire()
{
    const std::optional<station::Address> adresse = stationChoisie(true);
    if (!adresse)
        return;
    // Service mode reaches every decoder on the programming track: said before the first write
    // through each station.
    const QString url = adresse->url();
    if (!m_contexte.averties->contains(url)) {
        QMessageBox avertissement(
            QMessageBox::Warning, QStringLiteral("Voie de programmation"),
            QStringLiteral("Toute carte ou tout décodeur posé sur la voie de programmation reçoit "
                           "ces valeurs : la carte doit y être seule (aucune locomotive, "
                           "aucune autre carte)."),
            QMessageBox::NoButton, this);
        QPushButton* ecrire = avertissement.addButton(QStringLiteral("Écrire dans la carte"), QMessageBox::AcceptRole);
        ecrire->setObjectName(QStringLiteral("ecrireAverti"));
        QPushButton* annuler = avertissement.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        annuler->setObjectName(QStringLiteral("annulerAverti"));
        avertissement.setDefaultButton(annuler);
        avertissement.setEscapeButton(annuler);
        avertissement.exec();
        if (avertissement.clickedButton() != ecrire)
            return;
        m_contexte.averties->insert(url);
    }
    demarre(*adresse, true);
}

void Dialogue::lire()
{
    if (const std::optional<station::Address> adresse = stationChoisie(false))
        demarre(*adresse, false);
}

void Dialogue::demarre(const station::Address& adresse, bool ecriture)
{
    QString erreur;
    m_station = station::makeStation(adresse, m_contexte.bornes, &erreur);
    m_lecture = !ecriture;
    if (!m_station) {
        refuse(ecriture, erreur);
        return;
    }
    effaceResultats();
    retiensStation(adresse.url());
    m_urlStation = adresse.url();
    m_nomStation = m_station->name();
    m_session = std::make_unique<station::Session>(*m_station);
    connect(m_session.get(), &station::Session::progress, this, &Dialogue::avance);
    connect(m_session.get(), &station::Session::finished, this, &Dialogue::termine);
    for (QWidget* champ : std::initializer_list<QWidget*>{m_ecrire, m_lire, m_protocole, m_serie, m_port, m_actualiser,
                                                          m_reseau, m_adresse, m_fermerBouton})
        champ->setEnabled(false);
    m_annuler->setEnabled(true);
    if (ecriture) {
        std::vector<station::CvValue> valeurs;
        for (int cv : m_ordre)
            valeurs.push_back({cv, m_voulues.at(cv)});
        m_session->write(valeurs);
    } else {
        m_session->read(m_ordre);
    }
}

void Dialogue::avance(const QString& texte, int etape, int etapes)
{
    if (m_session)
        montreLignes(m_session->report());
    m_progression->setRange(0, std::max(1, etapes));
    m_progression->setValue(etape);
    montre(m_progression, texte);
}

void Dialogue::effaceResultats()
{
    // One row per CV of the card, in the window's order, before anything is known.
    m_resultats->setHorizontalHeaderLabels({QStringLiteral("CV"),
                                            m_lecture ? QStringLiteral("Lue") : QStringLiteral("Avant"),
                                            QStringLiteral("Écrite"), QStringLiteral("Relue"), QStringLiteral("État")});
    m_resultats->setColumnHidden(colonneEcrite, m_lecture);
    m_resultats->setColumnHidden(colonneRelue, m_lecture);
    m_resultats->setRowCount(static_cast<int>(m_ordre.size()));
    for (int i = 0; i < static_cast<int>(m_ordre.size()); ++i) {
        for (int colonne = 0; colonne < colonnes; ++colonne)
            m_resultats->setItem(i, colonne, new QTableWidgetItem);
        m_resultats->item(i, colonneCv)->setText(QStringLiteral("CV%1").arg(m_ordre[static_cast<std::size_t>(i)]));
    }
    montreIssue(Issue::enCours, QString());
    m_progression->setValue(0);
    montre(m_message, QString());
}

void Dialogue::ajusteHauteur()
{
    // Every row in sight without scrolling: eight for a KZR-300.
    int hauteur = m_resultats->horizontalHeader()->sizeHint().height() + 2 * m_resultats->frameWidth();
    hauteur += static_cast<int>(m_ordre.size()) * m_resultats->verticalHeader()->defaultSectionSize();
    m_resultats->setMinimumHeight(hauteur);
}

void Dialogue::montreLignes(const station::Report& rapport)
{
    const bool fini = m_session == nullptr || !m_session->running();
    for (const station::CvRow& ligne : rapport.rows) {
        const auto place = std::find(m_ordre.begin(), m_ordre.end(), ligne.cv);
        if (place == m_ordre.end())
            continue;
        const int i = static_cast<int>(place - m_ordre.begin());
        const EtatCv etat = m_lecture ? etatLecture(ligne, fini, rapport.failedCv)
                                      : etatEcriture(ligne, m_voulues.at(ligne.cv), fini, rapport.failedCv);
        const QColor fond = fondDeLEtat(etat);
        m_resultats->item(i, colonneAvant)->setText(valeur(ligne.before));
        // A write sent without an answer shows the value that went out, as its state says.
        m_resultats->item(i, colonneEcrite)
            ->setText(ligne.written || !ligne.sentUnconfirmed || m_lecture ? valeur(ligne.written)
                                                                           : valeur(m_voulues.at(ligne.cv)));
        m_resultats->item(i, colonneRelue)->setText(valeur(ligne.readBack));
        QTableWidgetItem* case_ = m_resultats->item(i, colonneEtat);
        case_->setText(texteDeLEtat(etat));
        case_->setData(Qt::BackgroundRole, fond.isValid() ? QVariant(fond) : QVariant());
        // Dark text on the light colours, whatever the desktop's theme.
        case_->setData(Qt::ForegroundRole, fond.isValid() ? QVariant(QColor(Qt::black)) : QVariant());
    }
}

void Dialogue::montreIssue(Issue issue, const QString& texte)
{
    // Success, a refusal, a failure and a cancel each have their colour, in white words.
    static const std::map<Issue, QColor> couleurs = {{Issue::reussite, QColor(0x2e, 0x7d, 0x32)},
                                                     {Issue::refus, QColor(0xe6, 0x51, 0x00)},
                                                     {Issue::echec, QColor(0xc6, 0x28, 0x28)},
                                                     {Issue::annulation, QColor(0x75, 0x75, 0x75)}};
    QPalette palette = QApplication::palette(m_progression);
    if (const auto couleur = couleurs.find(issue); couleur != couleurs.end()) {
        palette.setColor(QPalette::Highlight, couleur->second);
        palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    m_progression->setPalette(issue == Issue::enCours ? QPalette() : palette);
    // Once the run is over, its colour covers the whole bar, under its words: how far it went is in
    // the words and the table.
    if (issue != Issue::enCours)
        m_progression->setValue(m_progression->maximum());
    montre(m_progression, texte);
}

QString Dialogue::lectureDansLaFenetre(const station::Report& rapport, Issue* issue, QString* mots)
{
    std::map<int, int> lues;
    for (const station::CvRow& ligne : rapport.rows) {
        if (ligne.before)
            lues[ligne.cv] = *ligne.before;
    }
    if (configuration::carteVierge(m_fenetre.carte, lues)) {
        *issue = Issue::refus;
        *mots = QStringLiteral("Lecture terminée : carte neuve ou remise à zéro");
        return QStringLiteral("Carte neuve ou remise à zéro : écrivez-y votre configuration avec « Écrire "
                              "dans la carte ». La fenêtre n’a pas changé.");
    }
    try {
        configuration::Configuration lue = configuration::configurationLue(m_fenetre.carte, lues);
        // The card holds no turnout or card numbers: the window keeps its own.
        lue.numero_carte = m_fenetre.numero_carte;
        for (std::size_t i = 0; i < lue.moteurs.size() && i < m_fenetre.moteurs.size(); ++i)
            lue.moteurs[i].aiguille = m_fenetre.moteurs[i].aiguille;
        m_applique(lue);
        m_fenetre = lue;
        m_rienAEcrire.clear();
        m_voulues.clear();
        for (const auto& [nom, valeur] : m_fenetre.cv)
            m_voulues[numeroCv(nom)] = static_cast<int>(valeur);
        montreCvs();
        *issue = Issue::reussite;
        *mots = QStringLiteral("Lecture terminée : la fenêtre montre la carte");
        return QStringLiteral("La fenêtre montre maintenant la configuration de la carte.");
    } catch (const std::exception& refus) {
        *issue = Issue::refus;
        *mots = QStringLiteral("Lecture terminée : valeurs refusées");
        return QStringLiteral("Valeurs refusées, la fenêtre n’a pas changé : %1.").arg(QString::fromUtf8(refus.what()));
    }
}

void Dialogue::termine(const station::Report& rapport)
{
    const bool serie = m_serie->isChecked();
    // The session is done: the rows take their final states.
    m_session->disconnect(this);
    m_session.release()->deleteLater();
    m_station.release()->deleteLater();
    montreLignes(rapport);

    QStringList message{rapport.message};
    Issue issue = Issue::reussite;
    QString mots;
    if (rapport.done && m_lecture) {
        message << lectureDansLaFenetre(rapport, &issue, &mots);
    } else if (rapport.done) {
        const bool rienEcrit = std::none_of(rapport.rows.begin(), rapport.rows.end(),
                                            [](const station::CvRow& ligne) { return ligne.written.has_value(); });
        mots = rienEcrit ? QStringLiteral("Écriture terminée : la carte avait déjà ces valeurs")
                         : QStringLiteral("Écriture terminée : carte vérifiée");
    } else {
        const bool annulee = rapport.failure == station::Failure::Cancelled;
        issue = annulee ? Issue::annulation : Issue::echec;
        const QString action = m_lecture ? QStringLiteral("Lecture") : QStringLiteral("Écriture");
        mots = annulee                 ? action + QStringLiteral(" annulée")
               : rapport.failedCv != 0 ? action + QStringLiteral(" arrêtée : échec sur CV%1").arg(rapport.failedCv)
                                       : action + QStringLiteral(" arrêtée : échec");
        // The next step: what to check, then what pressing the button again does.
        if (!annulee)
            message << verification(*rapport.failure, serie);
        message << (m_lecture ? QStringLiteral("« Lire la carte » recommence la lecture.")
                              : QStringLiteral("Appuyer de nouveau sur « Écrire dans la carte » n’écrit que ce "
                                               "qui n’est pas encore juste : la carte est relue d’abord."));
    }
    message.removeAll(QString());
    montre(m_message, message.join(' '));
    montreIssue(issue, mots);
    m_essayer->setVisible(rapport.done && !m_lecture);
    if (rapport.done && !m_lecture && m_contexte.ecrite)
        m_contexte.ecrite(m_urlStation);

    for (QWidget* champ : std::initializer_list<QWidget*>{m_ecrire, m_lire, m_protocole, m_reseau, m_fermerBouton})
        champ->setEnabled(true);
    champsDeStation();
    montreCvs();
    m_annuler->setEnabled(false);
    if (m_fermer)
        QDialog::reject();
}

QString Dialogue::rapport() const
{
    QStringList lignes;
    lignes << (m_nomStation.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral(" — ") + m_nomStation);
    if (!m_progression->format().isEmpty())
        lignes << m_progression->format();
    QStringList cases;
    for (int colonne = 0; colonne < colonnes; ++colonne) {
        if (!m_resultats->isColumnHidden(colonne))
            cases << m_resultats->horizontalHeaderItem(colonne)->text();
    }
    lignes << cases.join('\t');
    for (int i = 0; i < m_resultats->rowCount(); ++i) {
        cases.clear();
        for (int colonne = 0; colonne < colonnes; ++colonne) {
            if (!m_resultats->isColumnHidden(colonne))
                cases << m_resultats->item(i, colonne)->text();
        }
        lignes << cases.join('\t');
    }
    if (!m_message->text().isEmpty())
        lignes << m_message->text();
    return lignes.join('\n') + '\n';
}

void Dialogue::copieRapport()
{
    QApplication::clipboard()->setText(rapport());
}

bool Dialogue::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == m_resultats && evenement->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evenement)->matches(QKeySequence::Copy)) {
        copieRapport();
        return true;
    }
    return QDialog::eventFilter(objet, evenement);
}

void Dialogue::reject()
{
    // Closing during a run cancels it first: the station leaves programming mode, then the dialog closes.
    if (m_session && m_session->running()) {
        m_fermer = true;
        m_session->cancel();
        return;
    }
    QDialog::reject();
}

} // namespace programmation

void kzr_programme_la_carte(QWidget* parent, const configuration::Configuration* fenetre,
                            const std::string* rienAEcrire,
                            const std::function<void(const configuration::Configuration&)>* applique,
                            const std::function<void(const std::string& centrale)>* ecrite)
{
    // The stations whose service-mode warning the person accepted in this run of the program: the
    // warning is said once for each, whichever dialog writes through it.
    static std::set<QString> averties;
    programmation::Contexte contexte;
    contexte.averties = &averties;
    if (ecrite && *ecrite)
        contexte.ecrite = [ecrite](const QString& centrale) { (*ecrite)(centrale.toStdString()); };
    programmation::Dialogue dialogue(parent, *fenetre, QString::fromStdString(*rienAEcrire), *applique, contexte);
    dialogue.exec();
}
