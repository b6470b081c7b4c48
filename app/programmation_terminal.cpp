#include "app/programmation_terminal.h"

#include "app/essai_terminal.h"
#include "app/module_station.h"
#include "configuration/configuration.h"
#include "configuration/cvs.h"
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

// One line per CV: value before, value written, value read back.
void tableau(const station::Report& rapport, bool ecriture)
{
    if (ecriture)
        ecrit(stdout, QStringLiteral("CV\tavant\técrite\trelue\n"));
    else
        ecrit(stdout, QStringLiteral("CV\tlue\n"));
    for (const station::CvRow& ligne : rapport.rows) {
        if (ecriture)
            ecrit(stdout, QStringLiteral("CV%1\t%2\t%3\t%4\n")
                              .arg(ligne.cv)
                              .arg(case_(ligne.before), case_(ligne.written), case_(ligne.readBack)));
        else
            ecrit(stdout, QStringLiteral("CV%1\t%2\n").arg(ligne.cv).arg(case_(ligne.before)));
    }
}

} // namespace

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
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(erreur));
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
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(erreur));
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
    QObject::connect(&session, &station::Session::progress, [](const QString& texte, int etape, int etapes) {
        ecrit(stderr, etapes > 0 ? QStringLiteral("[%1/%2] %3\n").arg(etape).arg(etapes).arg(texte) : texte + '\n');
    });
    station::Report rapport;
    QObject::connect(&session, &station::Session::finished, [&rapport](const station::Report& fin) {
        rapport = fin;
        QCoreApplication::exit(0);
    });
    if (ecriture) {
        ecrit(stderr, QStringLiteral("Toute carte ou décodeur sur la voie de programmation reçoit ces valeurs : "
                                     "la carte doit y être seule.\n"));
        std::vector<station::CvValue> valeurs;
        for (const auto& [cv, valeur] : configuration::valeursDesCvs(voulue))
            valeurs.push_back({cv, valeur});
        session.write(valeurs);
    } else {
        session.read(configuration::cvsDeLaCarte(carte));
    }
    QCoreApplication::exec();

    tableau(rapport, ecriture);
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
    try {
        configuration::enregistre(lue, ligne.sortie);
    } catch (const configuration::Refus& refus) {
        ecrit(stderr, QStringLiteral("KZRcalcul : %1\n").arg(refus.what()));
        return 2;
    }
    ecrit(stderr, QStringLiteral("Configuration enregistrée dans %1.\n")
                      .arg(QString::fromStdString(configuration::nomAffiche(ligne.sortie))));
    return 0;
}
