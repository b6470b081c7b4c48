#pragma once

// The user's settings kept between runs, in ~/.config/KZRcalcul/KZRcalcul.conf (under
// $XDG_CONFIG_HOME when it is set): the one way the program and its station module reach them.

#include <string>
#include <vector>

class QSettings;

namespace toolkit {

// The settings file (include <QSettings> to use it). Its first use in a run takes in what older versions kept in
// ~/.config/Unknown Organization/KZRcalcul.conf, then removes that file.
QSettings userSettings();

std::string setting(const std::string& key);
void setSetting(const std::string& key, const std::string& value);
std::vector<std::string> settingList(const std::string& key);
void setSettingList(const std::string& key, const std::vector<std::string>& values);

} // namespace toolkit
