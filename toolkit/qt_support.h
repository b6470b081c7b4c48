#pragma once

// Conversions between the layer's plain types and Qt's, for the layer's own use.

#include "toolkit/controls.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace toolkit {

inline QString toQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

inline QColor toQColor(Color color)
{
    return QColor(color.red, color.green, color.blue);
}

// The face installed on this machine in place of a stored face name.
QString installedFace(const std::string& face);

// The font as drawn: the installed face, the character height in pixels, bold.
QFont toQFont(const Font& font);

} // namespace toolkit
