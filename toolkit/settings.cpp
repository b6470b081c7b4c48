#include "toolkit/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace toolkit {

namespace {

const QString organisation = QStringLiteral("KZRcalcul");
const QString application = QStringLiteral("KZRcalcul");
// Where the programming dialog kept the last station before it shared the program's file: Qt's
// name for a program that gives no organisation.
const QString ancienneOrganisation = QStringLiteral("Unknown Organization");

// Values already in the new file win: they were written later.
void reprendAnciensReglages()
{
    QSettings ancien(QSettings::NativeFormat, QSettings::UserScope, ancienneOrganisation, application);
    ancien.setFallbacksEnabled(false);
    const QString fichier = ancien.fileName();
    if (!QFile::exists(fichier))
        return;
    QSettings actuel(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    for (const QString& cle : ancien.allKeys()) {
        if (!actuel.contains(cle))
            actuel.setValue(cle, ancien.value(cle));
    }
    actuel.sync();
    // Kept when the values could not be written: the next run tries again.
    if (actuel.status() != QSettings::NoError)
        return;
    QFile::remove(fichier);
    // Other programs may keep their own files there: the folder goes only when empty.
    QDir().rmdir(QFileInfo(fichier).path());
}

} // namespace

QSettings userSettings()
{
    static const bool repris = (reprendAnciensReglages(), true);
    Q_UNUSED(repris);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
}

std::string setting(const std::string& key)
{
    return userSettings().value(QString::fromStdString(key)).toString().toStdString();
}

void setSetting(const std::string& key, const std::string& value)
{
    userSettings().setValue(QString::fromStdString(key), QString::fromStdString(value));
}

std::vector<std::string> settingList(const std::string& key)
{
    std::vector<std::string> values;
    for (const QString& value : userSettings().value(QString::fromStdString(key)).toStringList())
        values.push_back(value.toStdString());
    return values;
}

void setSettingList(const std::string& key, const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << QString::fromStdString(value);
    userSettings().setValue(QString::fromStdString(key), list);
}

} // namespace toolkit
