#pragma once

// A canvas that records what the sheet draws, for checking the whole sheet as a list.

#include "toolkit/printing.h"

#include <QDebug>
#include <QList>
#include <QString>

struct Texte
{
    int x;
    int y;
    int size;
    bool bold;
    QString text;
    friend bool operator==(const Texte&, const Texte&) = default;
};

inline QDebug operator<<(QDebug debug, const Texte& t)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "(" << t.x << ", " << t.y << ", " << t.size << (t.bold ? " bold, " : ", ") << t.text << ")";
    return debug;
}

class FeuilleEnregistree : public toolkit::Canvas
{
public:
    void setFontSize(int points) override { m_size = points; }
    void setBold(bool bold) override { m_bold = bold; }
    void textOut(int x, int y, const std::string& text, int right) override
    {
        textes.append({x, y, m_size, m_bold, QString::fromStdString(text)});
        bords.append(right);
    }
    void fillRect(int x, int y, int width, int height, toolkit::Color color) override
    {
        rectangles.append({x, y, width, height, color});
    }
    bool bold() const { return m_bold; }

    struct Rectangle
    {
        int x;
        int y;
        int width;
        int height;
        toolkit::Color color;
    };

    QList<Texte> textes;
    QList<Rectangle> rectangles;
    // The right edge that each text was given, in drawing order.
    QList<int> bords;

private:
    int m_size = 8;
    bool m_bold = false;
};
