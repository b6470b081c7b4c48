#include "app/programmation_terminal.h"

#include "app/essai_terminal.h"
#include "app/module_station.h"
#include "configuration/configuration.h"
#include "configuration/cvs.h"
#include "programmation/etats.h"
#include "station/address.h"
#include "station/session.h"
#include "toolkit/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <unistd.h>

namespace {

QString case_(const std::optional<int>& valeur)
{
    return valeur ? QString::number(*valeur) : QStringLiteral("-");
}

// One line per CV in the window's order (CV1, CV9, CV35…): value before (or read), value written,
// value read back, and its state in the dialog's words.
void tableau(const station::Report& rapport, const std::vector<int>& ordre, const std::map<int, int>& voulues)
{
    const bool ecriture = !voulues.empty();
    ecrit(stdout, ecriture ? QStringLiteral("CV\tavant\técrite\trelue\tétat\n") : QStringLiteral("CV\tlue\tétat\n"));
    for (const int cv : ordre) {
        const station::CvRow* ligne = rapport.row(cv);
        if (ligne == nullptr)
            continue;
        if (ecriture) {
            const int voulue = voulues.at(cv);
            // A write sent without an answer shows the value that went out, as its state says.
            const std::optional<int> ecrite = ligne->sentUnconfirmed && !ligne->written ? voulue : ligne->written;
            ecrit(stdout, QStringLiteral("CV%1\t%2\t%3\t%4\t%5\n")
                              .arg(cv)
                              .arg(case_(ligne->before), case_(ecrite), case_(ligne->readBack),
                                   programmation::texteDeLEtat(
                                       programmation::etatEcriture(*ligne, voulue, true, rapport.failedCv))));
        } else {
            ecrit(stdout,
                  QStringLiteral("CV%1\t%2\t%3\n")
                      .arg(cv)
                      .arg(case_(ligne->before),
                           programmation::texteDeLEtat(programmation::etatLecture(*ligne, true, rapport.failedCv))));
        }
    }
}

// The progress, counted by phase, each count known when its phase starts: the CVs to read, then those to
// write, which the reading told; a CV's check after its write shares its step.
// « [lecture 3/8] Lecture de CV35 », « [écriture 1/4] Écriture de CV36 = 13 », « [écriture 1/4] Vérification… ».
class Progression
{
public:
    Progression(int aLire, const std::map<int, int>& voulues) : m_aLire(aLire), m_voulues(voulues) {}

    void montre(const QString& texte, const station::Report& rapport)
    {
        static const struct
        {
            const char* debut;
            const char* phase;
            bool etape; // a step of its own, or the check of the step before
        } phases[] = {{"Lecture de ", "lecture", true},
                      {"Écriture de ", "écriture", true},
                      {"Vérification de ", "écriture", false}};
        for (const auto& [debut, phase, etape] : phases) {
            if (!texte.startsWith(QString::fromUtf8(debut)))
                continue;
            const QString nom = QString::fromUtf8(phase);
            if (nom != m_phase) {
                m_phase = nom;
                m_etape = 0;
                m_etapes = nom == QLatin1String("lecture") ? m_aLire : aEcrire(rapport);
            }
            if (etape)
                ++m_etape;
            ecrit(stderr, QStringLiteral("[%1 %2/%3] %4\n").arg(nom).arg(m_etape).arg(m_etapes).arg(texte));
            return;
        }
        // Connecting, and what the station is waiting for: no step of their own.
        ecrit(stderr, texte + '\n');
    }

private:
    int aEcrire(const station::Report& rapport) const
    {
        int nombre = 0;
        for (const auto& [cv, valeur] : m_voulues) {
            const station::CvRow* ligne = rapport.row(cv);
            nombre += ligne == nullptr || ligne->before != valeur ? 1 : 0;
        }
        return nombre;
    }

    int m_aLire;
    std::map<int, int> m_voulues;
    QString m_phase;
    int m_etape = 0;
    int m_etapes = 0;
};

} // namespace

QString versLAide(char** argv)
{
    return QStringLiteral("« %1 --help » en donne l’usage.\n")
        .arg(QString::fromStdString(
            configuration::nomAffiche(argv != nullptr && argv[0] != nullptr ? argv[0] : "KZRcalcul")));
}

void ecrit(std::FILE* flux, const QString& texte)
{
    std::fputs(texte.toUtf8().constData(), flux);
    std::fflush(flux);
}

station::Bounds bornesDeLaLigne(const LigneDeCommande& ligne)
{
    station::Bounds bornes;
    if (ligne.attenteConnexion > 0)
        bornes.connect = ligne.attenteConnexion;
    if (ligne.attenteOperation > 0)
        bornes.operation = ligne.attenteOperation;
    return bornes;
}

extern "C" int kzr_programme_sans_fenetre(const LigneDeCommande* ligneDonnee, int argc, char** argv)
{
    const LigneDeCommande& ligne = *ligneDonnee;
    // From the start, so that a signal that comes before the run stops it as soon as it starts.
    // SIGINT, SIGTERM and SIGHUP stop the run as « Annuler » does in the dialog: the request in flight
    // goes out whole, the station leaves programming mode and the summary is printed before the end.
    if (!toolkit::handleEndSignals()) {
        ecrit(stderr, QStringLiteral("KZRcalcul : les signaux de fin ne peuvent pas être attendus (pipe2 : %1). "
                                     "Rien n’a été lu ni écrit dans la carte.\n")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    if (ligne.action == LigneDeCommande::Action::essayer) {
        const int statut = essaieSansFenetre(ligne, argc, argv, toolkit::endSignalPipe());
        // Stopped by a signal, as a programming run: 128 + the signal's number.
        return toolkit::endSignalNumber() != 0 ? 128 + toolkit::endSignalNumber() : statut;
    }
    // No display: the core of Qt and its event loop only.
    QCoreApplication application(argc, argv);
    const bool ecriture = ligne.action == LigneDeCommande::Action::ecrire;

    QString erreur;
    const std::optional<station::Address> adresse =
        station::parseAddress(QString::fromStdString(ligne.station), &erreur);
    if (!adresse) {
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(erreur) + versLAide(argv));
        return 2;
    }
    configuration::Configuration voulue;
    configuration::Carte carte =
        ligne.carte == "KZR-300" ? configuration::Carte::kzr300 : configuration::Carte::kzr300_8;
    if (ecriture) {
        try {
            voulue = configuration::ouvre(ligne.fichier);
        } catch (const configuration::Refus& refus) {
            ecrit(stderr, QStringLiteral("KZRcalcul : %1\nRien n’a été écrit dans la carte.\n").arg(refus.what()));
            return 2;
        }
        carte = voulue.carte;
    } else {
        // A folder, a pipe or a device given as --output is refused before the card is read for nothing.
        try {
            configuration::verifieDestination(ligne.sortie, "La configuration");
        } catch (const configuration::Refus& refus) {
            ecrit(stderr, QStringLiteral("KZRcalcul : %1\nLa carte n’a pas été lue.\n").arg(refus.what()));
            return 2;
        }
    }

    std::unique_ptr<station::Station> centrale = station::makeStation(*adresse, bornesDeLaLigne(ligne), &erreur);
    if (!centrale) {
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(erreur) + versLAide(argv));
        return 2;
    }
    station::Session session(*centrale);
    QSocketNotifier signaux(toolkit::endSignalPipe(), QSocketNotifier::Read);
    QObject::connect(&signaux, &QSocketNotifier::activated, &session, [&session] {
        char octets[16];
        while (::read(toolkit::endSignalPipe(), octets, sizeof octets) > 0) {
        }
        session.cancel();
    });
    // Written in the run's order (the address last), shown in the window's.
    const std::vector<std::pair<int, int>> aEcrire =
        ecriture ? configuration::valeursDesCvs(voulue) : std::vector<std::pair<int, int>>{};
    const std::map<int, int> voulues(aEcrire.begin(), aEcrire.end());
    const std::vector<int> ordre = configuration::cvsDeLaCarte(carte);
    Progression progression(static_cast<int>(ordre.size()), voulues);
    QObject::connect(&session, &station::Session::progress,
                     [&](const QString& texte, int, int) { progression.montre(texte, session.report()); });
    station::Report rapport;
    QObject::connect(&session, &station::Session::finished, [&rapport](const station::Report& fin) {
        rapport = fin;
        QCoreApplication::exit(0);
    });
    if (ecriture) {
        ecrit(stderr, QStringLiteral("Toute carte ou décodeur sur la voie de programmation reçoit ces valeurs : "
                                     "la carte doit y être seule.\n"));
        std::vector<station::CvValue> valeurs;
        for (const auto& [cv, valeur] : aEcrire)
            valeurs.push_back({cv, valeur});
        session.write(valeurs);
    } else {
        session.read(configuration::cvsDeLaCarte(carte));
    }
    QCoreApplication::exec();

    tableau(rapport, ordre, voulues);
    ecrit(stderr, rapport.message + '\n');
    // Stopped by a signal, the program ends as the shell expects of it, with 128 + the signal's number;
    // a card read until then is not saved.
    if (toolkit::endSignalNumber() != 0) {
        if (!ecriture)
            ecrit(stderr, QStringLiteral("Aucun fichier n’a été écrit.\n"));
        return 128 + toolkit::endSignalNumber();
    }
    if (!rapport.done)
        return 1;
    if (ecriture)
        return 0;

    std::map<int, int> lues;
    for (const station::CvRow& ligneLue : rapport.rows) {
        if (ligneLue.before)
            lues[ligneLue.cv] = *ligneLue.before;
    }
    configuration::Configuration lue;
    try {
        lue = configuration::configurationLue(carte, lues);
    } catch (const configuration::Refus& refus) {
        ecrit(stderr, QStringLiteral("KZRcalcul : %1. Aucun fichier n’a été écrit.\n").arg(refus.what()));
        return 1;
    }
    std::string remarque;
    try {
        remarque = configuration::enregistre(lue, ligne.sortie);
    } catch (const configuration::Refus& refus) {
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(refus.what()));
        return 2;
    }
    ecrit(stderr, QStringLiteral("Configuration enregistrée dans %1.%2\n")
                      .arg(QString::fromStdString(configuration::nomAffiche(ligne.sortie)),
                           QString::fromStdString(remarque.empty() ? "" : " " + remarque)));
    return 0;
}
