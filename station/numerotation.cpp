#include "station/numerotation.h"

#include "toolkit/settings.h"

#include <QSettings>
#include <QVariantMap>

namespace station {

namespace {

// The numbering chosen for each station, by its URL.
const char* const cleNumerotations = "essai/numerotations";

} // namespace

int numeroATaper(int adresse, Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? adresse + 4 : adresse;
}

Numerotation numerotationParDefaut(Protocol protocole)
{
    return protocole == Protocol::Z21 ? Numerotation::roco : Numerotation::rcn213;
}

std::string nomNumerotation(Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? "Roco" : "RCN-213";
}

std::optional<Numerotation> numerotationNommee(const std::string& nom)
{
    if (nom == "Roco" || nom == "roco")
        return Numerotation::roco;
    if (nom == "RCN-213" || nom == "standard")
        return Numerotation::rcn213;
    return std::nullopt;
}

std::string libelleNumerotation(Numerotation numerotation)
{
    return numerotation == Numerotation::roco ? "Roco (Z21, multiMAUS\u00A0: +4)"
                                              : "RCN-213 (DCC-EX, ESU, Uhlenbrock…)";
}

std::optional<Numerotation> numerotationRetenue(const std::string& url)
{
    const QVariantMap retenues = toolkit::userSettings().value(QLatin1String(cleNumerotations)).toMap();
    return numerotationNommee(retenues.value(QString::fromStdString(url)).toString().toStdString());
}

void retiensNumerotation(const std::string& url, Numerotation numerotation)
{
    if (numerotationRetenue(url) == numerotation)
        return;
    QSettings reglages = toolkit::userSettings();
    QVariantMap retenues = reglages.value(QLatin1String(cleNumerotations)).toMap();
    retenues.insert(QString::fromStdString(url), QString::fromStdString(nomNumerotation(numerotation)));
    reglages.setValue(QLatin1String(cleNumerotations), retenues);
}

} // namespace station
