#pragma once

// The canvas of the printed sheet, drawn through any Qt painter: a control on the screen draws
// with the same code as a page.

#include "toolkit/printing.h"

#include <memory>

class QPainter;

namespace toolkit {

// A canvas drawing through `painter`, `scale` device pixels for one sheet dot, the printable area
// `printableWidth` device pixels wide. It draws while the painter is active.
std::unique_ptr<Canvas> painterCanvas(QPainter& painter, double scale, int printableWidth);

} // namespace toolkit
