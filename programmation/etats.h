#pragma once

// A CV's state at the end of a run (or while it goes), in the words the dialog's table and the
// command line's table both use.

#include "station/session.h"

#include <QString>

namespace programmation {

enum class EtatCv {
    rien,               // nothing known yet
    aEcrire,            // read, to be written
    verifiee,           // written and read back with the value wanted
    dejaJuste,          // the card held the value already: not written
    ecriteNonVerifiee,  // acknowledged, not read back
    envoyeeSansReponse, // sent, and the run stopped before the station answered
    echec,              // refused, or read back with another value
    nonEcrite,
    lue,
    nonLue,
};

// fini: the run is over; cvEnEchec: the CV the run failed on (0 for none or for the link).
EtatCv etatEcriture(const station::CvRow& ligne, int voulue, bool fini, int cvEnEchec);
EtatCv etatLecture(const station::CvRow& ligne, bool fini, int cvEnEchec);
QString texteDeLEtat(EtatCv etat);

// Every state, for the width of a column that shows them.
inline constexpr EtatCv tousLesEtats[] = {EtatCv::aEcrire,
                                          EtatCv::verifiee,
                                          EtatCv::dejaJuste,
                                          EtatCv::ecriteNonVerifiee,
                                          EtatCv::envoyeeSansReponse,
                                          EtatCv::echec,
                                          EtatCv::nonEcrite,
                                          EtatCv::lue,
                                          EtatCv::nonLue};

} // namespace programmation
