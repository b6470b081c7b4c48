#pragma once

// The command station last used, kept in the settings under one key for both dialogs that reach a
// station (« Programmer la carte… » and « Essayer les moteurs… »): the one chosen in either is the one
// the other shows next.

#include <QString>

namespace programmation {

// The station's URL (dcc-ex:/dev/ttyACM0, z21://192.168.0.111...), empty when none was kept.
QString centraleRetenue();
void retiensLaCentrale(const QString& url);

} // namespace programmation
