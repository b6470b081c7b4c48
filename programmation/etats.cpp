/*
 * Works out the state of one CV from what a run has recorded for it, once for a run that writes
 * and once for a run that reads, then gives that state its French words. Both functions test the
 * strongest evidence first, so the order of their tests is the rule.
 */
#include "programmation/etats.h"

namespace programmation {

EtatCv etatEcriture(const station::CvRow& ligne, int voulue, bool fini, int cvEnEchec)
{
    // The value read back settles it, whatever was known before: 5 wanted and 5 read gives
    // verifiee, 5 wanted and 4 read gives echec.
    if (ligne.readBack)
        return *ligne.readBack == voulue ? EtatCv::verifiee : EtatCv::echec;
    if (ligne.written)
        return EtatCv::ecriteNonVerifiee;
    if (ligne.sentUnconfirmed)
        return EtatCv::envoyeeSansReponse;
    if (ligne.before == voulue)
        return EtatCv::dejaJuste;
    if (ligne.cv == cvEnEchec)
        return EtatCv::echec;
    // While the run goes on, a CV read and found different is still to be written.
    if (!fini)
        return ligne.before ? EtatCv::aEcrire : EtatCv::rien;
    return EtatCv::nonEcrite;
}

EtatCv etatLecture(const station::CvRow& ligne, bool fini, int cvEnEchec)
{
    if (ligne.before)
        return EtatCv::lue;
    if (ligne.cv == cvEnEchec)
        return EtatCv::echec;
    return fini ? EtatCv::nonLue : EtatCv::rien;
}

QString texteDeLEtat(EtatCv etat)
{
    switch (etat) {
    case EtatCv::rien:
        break;
    case EtatCv::aEcrire:
        return QStringLiteral("à écrire");
    case EtatCv::verifiee:
        return QStringLiteral("vérifiée");
    case EtatCv::dejaJuste:
        return QStringLiteral("déjà juste");
    case EtatCv::ecriteNonVerifiee:
        return QStringLiteral("écrite, non vérifiée");
    case EtatCv::envoyeeSansReponse:
        return QStringLiteral("envoyée, sans réponse");
    case EtatCv::echec:
        return QStringLiteral("échec");
    case EtatCv::nonEcrite:
        return QStringLiteral("non écrite");
    case EtatCv::lue:
        return QStringLiteral("lue");
    case EtatCv::nonLue:
        return QStringLiteral("non lue");
    }
    return {};
}

} // namespace programmation
