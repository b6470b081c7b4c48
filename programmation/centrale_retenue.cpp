/*
 * Reads and writes one settings value, the URL exactly as given, without checking its form; a key
 * never set reads as an empty string.
 */
#include "programmation/centrale_retenue.h"

#include "toolkit/settings.h"

#include <QSettings>

namespace programmation {

namespace {

const char* const cle = "programmation/station";

} // namespace

QString centraleRetenue()
{
    return toolkit::userSettings().value(QLatin1String(cle)).toString();
}

void retiensLaCentrale(const QString& url)
{
    toolkit::userSettings().setValue(QLatin1String(cle), url);
}

} // namespace programmation
