#pragma once

// Printing: the program's printer object with its drawing canvas, the print dialog, and
// today's date as the user's regional settings write it.

#include "toolkit/controls.h"

#include <memory>
#include <string>

namespace toolkit {

class TForm;

// Where a sheet is drawn: positions in dots of a 600-dpi printer, from the top-left corner of
// the printable area; text sizes in points. Each text is drawn over an opaque white cell.
class Canvas
{
public:
    // The right edge of a text that may run to the edge of the printable area.
    static constexpr int printableEdge = 0;

    virtual ~Canvas() = default;
    virtual void setFontSize(int points) = 0;
    virtual void setBold(bool bold) = 0;
    // Draws a text on one line with the top-left corner of its cell at (x, y), keeping it left of
    // `right` (the next text of its line) and inside the printable area: a text too long for
    // its place is drawn in a smaller size, down to 6 points, and only then cut with an ellipsis.
    // Line separators and other control characters are drawn as spaces.
    virtual void textOut(int x, int y, const std::string& text, int right) = 0;
    // Fills a rectangle with a colour, without a frame; a later text or rectangle covers it.
    virtual void fillRect(int x, int y, int width, int height, Color color) = 0;
};

// A printer with its canvas: documents of one or more pages, drawn through the canvas.
class PrinterDevice
{
public:
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // Opens a document with its first page. Raises HandlerError "Printer selected is not valid" when
    // the printer cannot be drawn on; no document is left open then.
    void beginDoc();
    // Ends the page and the document and hands them on. On the program's printer, raises HandlerError
    // naming the cause when the print system does not take the document within a few seconds.
    void endDoc();
    // Ends the page and begins the next one of the same document.
    void newPage();
    bool printing() const;
    // The canvas keeps its font size and style from one document to the next.
    Canvas& canvas();

protected:
    enum class Output { printer, pdf };
    explicit PrinterDevice(Output output);
    ~PrinterDevice();
    struct Private;
    std::unique_ptr<Private> d;

private:
    static std::unique_ptr<Private> make(Output output);
};

// The program's one printer object, made at its first use and kept for the whole run. Its
// current printer starts as the system's default printer; each confirmed print dialog replaces
// it, with its settings, by the printer chosen there. Documents go to the print system as PDF,
// with the settings chosen in the dialog and its printer's properties, and are never written
// to a file on the way.
class TPrinter : public PrinterDevice
{
private:
    friend TPrinter& Printer();
    friend class TPrintDialog;
    friend class PdfDocument;
    TPrinter();
    ~TPrinter() = default;
};

TPrinter& Printer();

// A sheet printed into a PDF file instead of on a printer, at the resolution a printer would
// have: for pictures of the sheet, and to measure drawing it.
class PdfPrinter : public PrinterDevice
{
public:
    PdfPrinter(const std::string& path, int dotsPerInch);
    ~PdfPrinter();
};

// The sheet as the content of a PDF file, kept in memory: one page of the paper and orientation of
// the last confirmed print dialog (A4 portrait before any), its fonts embedded.
class PdfDocument : public PrinterDevice
{
public:
    PdfDocument();
    ~PdfDocument();
    // The whole file, once endDoc has run.
    const std::string& content() const;
};

// The system's print dialog, owned by a window: the choice of printer, its properties and the
// number of copies; no page range, no selection, no printing to a file.
class TPrintDialog : public TObject
{
public:
    TPrintDialog(TForm& owner, const ControlProps& props);
    // Shows the dialog, modal over the window. True when the user confirms, and the printer
    // object then prints on the chosen printer with the chosen settings. Before showing
    // anything, raises HandlerError "There is no default printer currently selected" when the print
    // system has no default printer and no dialog has been confirmed in this run yet, and a
    // system error when the print system does not answer within a few seconds. Raises
    // "Printing in progress" when a document is still open.
    bool execute();

private:
    TForm& m_owner;
};

struct Date
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// Today's date in local time.
Date today();

// The date written after a pattern: dddd the long weekday name, d the day of the month, mmmm
// the long month name, yyyy the year; the names are those of the user's regional settings.
std::string formatDateTime(const std::string& pattern, const Date& date);

} // namespace toolkit
