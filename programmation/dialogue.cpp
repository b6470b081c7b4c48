#include "programmation/dialogue.h"

#include "configuration/cvs.h"
#include "essai/dialogue.h"
#include "station/address.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace programmation {

namespace {

struct Protocole
{
    station::Protocol protocole;
    const char* nom;
    const char* adresseParDefaut; // the usual address of such a station on its own network
    bool serie;
};

constexpr Protocole protocoles[] = {
    {station::Protocol::DccEx, "DCC-EX", "192.168.4.1:2560", true},
    {station::Protocol::Z21, "Z21", "192.168.0.111", false},
    {station::Protocol::XpressNet, "XpressNet (LI-USB, LI-USB-Ethernet)", "192.168.0.200:5550", true},
};

const char* const cleStation = "programmation/station";

int numeroCv(const std::string& nom)
{
    return nom.size() > 2 ? std::stoi(nom.substr(2)) : 0;
}

} // namespace

Dialogue::Dialogue(QWidget* parent, configuration::Configuration fenetre, Applique applique, station::Bounds bornes)
    : QDialog(parent), m_fenetre(std::move(fenetre)), m_applique(std::move(applique)), m_bornes(bornes)
{
    setObjectName(QStringLiteral("DialogueProgrammation"));
    setWindowTitle(QStringLiteral("Programmer la carte"));
    setModal(true);

    m_cvs = new QLabel(this);
    m_cvs->setObjectName(QStringLiteral("cvs"));
    m_protocole = new QComboBox(this);
    m_protocole->setObjectName(QStringLiteral("protocole"));
    for (const Protocole& protocole : protocoles)
        m_protocole->addItem(QString::fromUtf8(protocole.nom));
    m_serie = new QRadioButton(QStringLiteral("Port série (USB) :"), this);
    m_serie->setObjectName(QStringLiteral("serie"));
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setEditable(true);
    m_reseau = new QRadioButton(QStringLiteral("Réseau, adresse :"), this);
    m_reseau->setObjectName(QStringLiteral("reseau"));
    m_adresse = new QLineEdit(this);
    m_adresse->setObjectName(QStringLiteral("adresse"));
    m_ecrire = new QPushButton(QStringLiteral("Écrire dans la carte"), this);
    m_ecrire->setObjectName(QStringLiteral("ecrire"));
    m_lire = new QPushButton(QStringLiteral("Lire la carte"), this);
    m_lire->setObjectName(QStringLiteral("lire"));
    m_essayer = new QPushButton(QStringLiteral("Essayer les moteurs…"), this);
    m_essayer->setObjectName(QStringLiteral("essayer"));
    m_essayer->hide();
    m_annuler = new QPushButton(QStringLiteral("Annuler"), this);
    m_annuler->setObjectName(QStringLiteral("annuler"));
    m_annuler->setEnabled(false);
    m_fermerBouton = new QPushButton(QStringLiteral("Fermer"), this);
    m_fermerBouton->setObjectName(QStringLiteral("fermer"));
    m_progression = new QProgressBar(this);
    m_progression->setObjectName(QStringLiteral("progression"));
    m_progression->setTextVisible(true);
    m_progression->setFormat(QString());
    m_resultats = new QTableWidget(0, 4, this);
    m_resultats->setObjectName(QStringLiteral("resultats"));
    m_resultats->setHorizontalHeaderLabels(
        {QStringLiteral("CV"), QStringLiteral("Avant"), QStringLiteral("Écrite"), QStringLiteral("Relue")});
    m_resultats->verticalHeader()->hide();
    m_resultats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("CVs de la fenêtre :"), m_cvs);
    formulaire->addRow(QStringLiteral("Centrale :"), m_protocole);
    formulaire->addRow(m_serie, m_port);
    formulaire->addRow(m_reseau, m_adresse);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(m_ecrire);
    boutons->addWidget(m_lire);
    boutons->addWidget(m_essayer);
    boutons->addStretch();
    boutons->addWidget(m_annuler);
    boutons->addWidget(m_fermerBouton);
    auto* page = new QVBoxLayout(this);
    page->addLayout(formulaire);
    page->addLayout(boutons);
    page->addWidget(m_progression);
    page->addWidget(m_resultats);
    page->addWidget(m_message);

    connect(m_protocole, &QComboBox::currentIndexChanged, this, &Dialogue::protocoleChange);
    connect(m_serie, &QRadioButton::toggled, this, [this](bool serie) {
        m_port->setEnabled(serie);
        m_adresse->setEnabled(!serie);
    });
    connect(m_ecrire, &QPushButton::clicked, this, &Dialogue::ecrire);
    connect(m_lire, &QPushButton::clicked, this, &Dialogue::lire);
    connect(m_essayer, &QPushButton::clicked, this, [this] { essai::Dialogue(this, m_fenetre, m_bornes).exec(); });
    connect(m_annuler, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->cancel();
    });
    connect(m_fermerBouton, &QPushButton::clicked, this, &Dialogue::reject);

    remplitPorts();
    protocoleChange();
    reprendStation();
    montreCvs();
}

Dialogue::~Dialogue() = default;

void Dialogue::montreCvs()
{
    QStringList textes;
    for (const auto& [nom, valeur] : m_fenetre.cv)
        textes << QStringLiteral("%1 = %2").arg(QString::fromStdString(nom)).arg(valeur);
    m_cvs->setText(textes.join(QStringLiteral("   ")));
}

void Dialogue::remplitPorts()
{
    // Each port with what the system knows of it: « /dev/ttyACM0 — Arduino Mega 2560 ».
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        QString description = port.description();
        if (!port.manufacturer().isEmpty() && !description.contains(port.manufacturer()))
            description = port.manufacturer() + ' ' + description;
        const QString texte =
            description.trimmed().isEmpty() ? port.systemLocation() : port.systemLocation() + " — " + description;
        m_port->addItem(texte, port.systemLocation());
    }
}

void Dialogue::protocoleChange()
{
    // Each kind of station has its usual address; a Z21 is reached only by the network.
    const Protocole& protocole = protocoles[std::max(0, m_protocole->currentIndex())];
    m_adresse->setText(QString::fromUtf8(protocole.adresseParDefaut));
    if (!protocole.serie)
        m_reseau->setChecked(true);
    else if (!m_reseau->isChecked())
        m_serie->setChecked(true);
    champsDeStation();
}

void Dialogue::champsDeStation()
{
    const Protocole& protocole = protocoles[std::max(0, m_protocole->currentIndex())];
    m_serie->setEnabled(protocole.serie);
    m_port->setEnabled(m_serie->isChecked());
    m_adresse->setEnabled(m_reseau->isChecked());
}

QString Dialogue::station(QString* erreur) const
{
    const Protocole& protocole = protocoles[std::max(0, m_protocole->currentIndex())];
    const QString schema = station::scheme(protocole.protocole);
    if (m_serie->isChecked()) {
        const int index = m_port->findText(m_port->currentText());
        QString port = index >= 0 ? m_port->itemData(index).toString() : m_port->currentText().trimmed();
        if (port.isEmpty()) {
            *erreur = QStringLiteral("Choisissez le port série de la centrale.");
            return {};
        }
        if (!port.startsWith('/'))
            port = QStringLiteral("/dev/") + port;
        return schema + ':' + port;
    }
    const QString adresse = m_adresse->text().trimmed();
    if (adresse.isEmpty()) {
        *erreur = QStringLiteral("Tapez l'adresse réseau de la centrale.");
        return {};
    }
    return schema + QStringLiteral("://") + adresse;
}

void Dialogue::retiensStation(const QString& url)
{
    QSettings().setValue(QLatin1String(cleStation), url);
}

void Dialogue::reprendStation()
{
    const QString url = QSettings().value(QLatin1String(cleStation)).toString();
    const std::optional<station::Address> adresse = station::parseAddress(url, nullptr);
    if (!adresse)
        return;
    for (std::size_t i = 0; i < std::size(protocoles); ++i) {
        if (protocoles[i].protocole == adresse->protocol)
            m_protocole->setCurrentIndex(static_cast<int>(i));
    }
    if (adresse->serial()) {
        m_serie->setChecked(true);
        const int index = m_port->findData(adresse->device);
        if (index >= 0)
            m_port->setCurrentIndex(index);
        else
            m_port->setEditText(adresse->device);
    } else {
        m_reseau->setChecked(true);
        const QString hote = adresse->host.contains(':') ? '[' + adresse->host + ']' : adresse->host;
        m_adresse->setText(adresse->port == station::defaultPort(adresse->protocol)
                               ? hote
                               : hote + ':' + QString::number(adresse->port));
    }
}

void Dialogue::ecrire()
{
    // Service mode reaches every decoder on the programming track: said once, before the first write.
    if (!m_averti) {
        const auto reponse = QMessageBox::warning(
            this, QStringLiteral("Voie de programmation"),
            QStringLiteral("Toute carte ou tout décodeur posé sur la voie de programmation reçoit ces valeurs : "
                           "la carte doit y être seule (aucune locomotive, aucune autre carte).\n\n"
                           "Écrire dans la carte ?"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (reponse != QMessageBox::Ok)
            return;
        m_averti = true;
    }
    demarre(true);
}

void Dialogue::lire()
{
    demarre(false);
}

void Dialogue::demarre(bool ecriture)
{
    QString erreur;
    const QString url = station(&erreur);
    std::optional<station::Address> adresse;
    if (!url.isEmpty())
        adresse = station::parseAddress(url, &erreur);
    if (adresse)
        m_station = station::makeStation(*adresse, m_bornes, &erreur);
    if (!adresse || !m_station) {
        m_message->setText(erreur);
        return;
    }
    retiensStation(adresse->url());
    m_lecture = !ecriture;
    m_session = std::make_unique<station::Session>(*m_station);
    connect(m_session.get(), &station::Session::progress, this, [this](const QString& texte, int etape, int etapes) {
        m_progression->setRange(0, std::max(1, etapes));
        m_progression->setValue(etape);
        m_progression->setFormat(texte);
    });
    connect(m_session.get(), &station::Session::finished, this, &Dialogue::termine);
    for (QWidget* bouton : std::initializer_list<QWidget*>{m_ecrire, m_lire, m_protocole, m_serie, m_port, m_reseau,
                                                           m_adresse, m_fermerBouton})
        bouton->setEnabled(false);
    m_annuler->setEnabled(true);
    m_message->clear();
    m_resultats->setRowCount(0);
    if (ecriture) {
        std::vector<station::CvValue> valeurs;
        for (const auto& [nom, valeur] : m_fenetre.cv)
            valeurs.push_back({numeroCv(nom), static_cast<int>(valeur)});
        m_session->write(valeurs);
    } else {
        m_session->read(configuration::cvsDeLaCarte(m_fenetre.carte));
    }
}

void Dialogue::termine(const station::Report& rapport)
{
    const auto texte = [](const std::optional<int>& valeur) {
        return valeur ? QString::number(*valeur) : QStringLiteral("–");
    };
    m_resultats->setRowCount(static_cast<int>(rapport.rows.size()));
    for (int i = 0; i < static_cast<int>(rapport.rows.size()); ++i) {
        const station::CvRow& ligne = rapport.rows[static_cast<std::size_t>(i)];
        const QString cases[] = {QStringLiteral("CV%1").arg(ligne.cv), texte(ligne.before), texte(ligne.written),
                                 texte(ligne.readBack)};
        for (int colonne = 0; colonne < 4; ++colonne)
            m_resultats->setItem(i, colonne, new QTableWidgetItem(cases[colonne]));
    }
    QString message = rapport.message;
    if (rapport.done && m_lecture) {
        std::map<int, int> lues;
        for (const station::CvRow& ligne : rapport.rows) {
            if (ligne.before)
                lues[ligne.cv] = *ligne.before;
        }
        try {
            configuration::Configuration lue = configuration::configurationLue(m_fenetre.carte, lues);
            // The card holds no turnout or card numbers: the window keeps its own.
            lue.numero_carte = m_fenetre.numero_carte;
            for (std::size_t i = 0; i < lue.moteurs.size() && i < m_fenetre.moteurs.size(); ++i)
                lue.moteurs[i].aiguille = m_fenetre.moteurs[i].aiguille;
            m_applique(lue);
            m_fenetre = lue;
            montreCvs();
            message += QStringLiteral(" La fenêtre montre maintenant la configuration de la carte.");
        } catch (const std::exception& refus) {
            message += QStringLiteral(" Valeurs refusées, la fenêtre n'a pas changé : %1.")
                           .arg(QString::fromUtf8(refus.what()));
        }
    }
    m_message->setText(message);
    m_progression->setFormat(rapport.done ? QStringLiteral("Terminé") : QStringLiteral("Arrêté"));
    m_essayer->setVisible(rapport.done && !m_lecture);
    for (QWidget* bouton : std::initializer_list<QWidget*>{m_ecrire, m_lire, m_protocole, m_reseau, m_fermerBouton})
        bouton->setEnabled(true);
    champsDeStation();
    m_annuler->setEnabled(false);
    // The session and the station go once their signals are delivered.
    m_session.release()->deleteLater();
    m_station.release()->deleteLater();
    if (m_fermer)
        QDialog::reject();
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
                            const std::function<void(const configuration::Configuration&)>* applique)
{
    programmation::Dialogue dialogue(parent, *fenetre, *applique);
    dialogue.exec();
}
