#include "app/essai_terminal.h"

#include "app/programmation_terminal.h"
#include "configuration/configuration.h"
#include "essai/essai.h"
#include "essai/moteurs.h"
#include "station/address.h"
#include "station/numerotation.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

// A refusal of what the command line asked (the station, the motor, the route) ends with where its usage is.
int refuse(const QString& raison, char** usage = nullptr)
{
    ecrit(stderr, QStringLiteral("KZRcalcul : %1\nAucune commande n’a été envoyée.\n").arg(raison));
    if (usage != nullptr)
        ecrit(stderr, versLAide(usage));
    return 2;
}

} // namespace

int essaieSansFenetre(const LigneDeCommande& ligne, int argc, char** argv, int signaux)
{
    // No display: the core of Qt and its event loop only.
    QCoreApplication application(argc, argv);

    QString erreur;
    const std::optional<station::Address> adresse =
        station::parseAddress(QString::fromStdString(ligne.station), &erreur);
    if (!adresse)
        return refuse(erreur, argv);
    configuration::Configuration carte;
    try {
        carte = configuration::ouvre(ligne.fichier);
    } catch (const configuration::Refus& refus) {
        return refuse(QString::fromUtf8(refus.what()));
    }

    // The motors asked, as the window numbers them; a motor worked by lever takes no command.
    const std::vector<essai::Moteur> moteurs = essai::moteursDeLaCarte(carte);
    std::vector<essai::Moteur> essayes;
    if (ligne.moteur > static_cast<int>(moteurs.size()))
        return refuse(QStringLiteral("la carte n’a pas de moteur %1 (la %2 en a %3)")
                          .arg(ligne.moteur)
                          .arg(QString::fromStdString(configuration::nomCarte(carte.carte)))
                          .arg(moteurs.size()),
                      argv);
    if (ligne.moteur > 0) {
        const essai::Moteur& moteur = moteurs[static_cast<std::size_t>(ligne.moteur - 1)];
        if (!moteur.dcc)
            return refuse(
                QStringLiteral("M%1 est commandé par levier : aucune commande DCC ne l’atteint").arg(moteur.numero),
                argv);
        essayes.push_back(moteur);
    } else {
        for (const essai::Moteur& moteur : moteurs) {
            if (moteur.dcc)
                essayes.push_back(moteur);
        }
        if (essayes.empty())
            return refuse(QStringLiteral("aucun moteur de la carte n’est commandé en DCC"));
    }

    std::unique_ptr<station::Station> centrale = station::makeStation(*adresse, bornesDeLaLigne(ligne), &erreur);
    if (!centrale)
        return refuse(erreur, argv);

    // The number to type for each motor on the station: in the numbering chosen for it in the dialog or the
    // layout, otherwise in that of its own handsets.
    const station::Numerotation numerotation = station::numerotationRetenue(adresse->url().toStdString())
                                                   .value_or(station::numerotationParDefaut(adresse->protocol));
    ecrit(stdout, QStringLiteral("moteur\taiguille\tadresse\tà taper (numérotation %1)\n")
                      .arg(QString::fromStdString(station::nomNumerotation(numerotation))));
    for (const essai::Moteur& moteur : essayes)
        ecrit(stdout, QStringLiteral("M%1\t%2\t%3\t%4\n")
                          .arg(moteur.numero)
                          .arg(QString::fromStdString(configuration::nomAffiche(moteur.aiguille)))
                          .arg(moteur.adresse)
                          .arg(station::numeroATaper(moteur.adresse, numerotation)));

    essai::Essai essai(*centrale);
    QSocketNotifier fin(signaux, QSocketNotifier::Read);
    QObject::connect(&fin, &QSocketNotifier::activated, &essai, [&essai, signaux] {
        char octets[16];
        while (::read(signaux, octets, sizeof octets) > 0) {
        }
        essai.arrete();
    });
    QObject::connect(&essai, &essai::Essai::progression,
                     [](int, bool, const QString& texte) { ecrit(stderr, texte + '\n'); });
    essai::Bilan bilan;
    QObject::connect(&essai, &essai::Essai::termine, [&bilan](const essai::Bilan& fin) {
        bilan = fin;
        QCoreApplication::exit(0);
    });
    if (ligne.sousTension)
        essai.metSousTensionDAbord();
    if (ligne.moteur > 0)
        essai.essaie(essayes.front(), ligne.droite);
    else
        essai.essaieTout(essayes);
    QCoreApplication::exec();

    if (bilan.alimentationCoupee)
        bilan.message += QStringLiteral(" Avec --power-on, le programme met la voie sous tension avant les commandes.");
    ecrit(stderr, bilan.message + '\n');
    return bilan.fait ? 0 : 1;
}
