#pragma once

// The canvas drawn through a Qt painter: a printer's page, a PDF page, or a control on the screen.

#include "toolkit/printing.h"

class QPainter;

namespace toolkit {

class PainterCanvas : public Canvas
{
public:
    void setFontSize(int points) override { m_points = points; }
    void setBold(bool bold) override { m_bold = bold; }
    void textOut(int x, int y, const std::string& text, int right) override;
    void fillRect(int x, int y, int width, int height, Color color) override;

    // Draws through `painter` (nothing while it is null), `scale` device pixels for one sheet dot,
    // the printable area `printableWidth` device pixels wide.
    void attach(QPainter* painter, double scale, int printableWidth);

private:
    QPainter* m_painter = nullptr;
    double m_scale = 1.0;
    int m_printableWidth = 0;
    int m_points = 10;
    bool m_bold = false;
};

} // namespace toolkit
