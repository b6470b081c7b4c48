#include "toolkit/printing.h"

#include "toolkit/painter_canvas.h"

#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/handler_error.h"
#include "toolkit/print_system.h"
#include "toolkit/qt_support.h"

#include <QBuffer>
#include <QDate>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>
#include <optional>
#include <utility>

namespace toolkit {

namespace {

// The sheet's positions are dots of a 600-dpi printer. They are scaled to the device's own
// resolution so that each text lands on paper where a 600-dpi printer puts it.
constexpr double sheetDotsPerInch = 600.0;
// Texts too long for their place shrink down to this size before they are cut.
constexpr qreal smallestPoints = 6.0;
// The room kept between a text and the next one on its line, in sheet dots.
constexpr int gapBeforeNext = 20;

// One line of text as drawn: line separators, tabs and other control characters become spaces.
QString oneLine(const std::string& text)
{
    QString line = toQString(text);
    for (QChar& character : line) {
        const QChar::Category category = character.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            character = QLatin1Char(' ');
    }
    return line;
}

class PrinterCanvas : public Canvas
{
public:
    void setFontSize(int points) override { m_points = points; }
    void setBold(bool bold) override { m_bold = bold; }

    void textOut(int x, int y, const std::string& text, int right) override
    {
        if (m_painter == nullptr || !m_painter->isActive())
            return;
        QString line = oneLine(text);
        const int left = qRound(x * m_scale);
        // A text that ends before the next text's place keeps its size; one that reaches it is made
        // small enough to keep a gap before it.
        int reach = m_printableWidth - left;
        int room = reach;
        if (right != printableEdge) {
            reach = std::min(reach, qRound(right * m_scale) - left);
            room = std::min(room, qRound((right - gapBeforeNext) * m_scale) - left);
        }

        QFont font(installedFace("MS Sans Serif"));
        font.setBold(m_bold);
        qreal points = m_points;
        font.setPointSizeF(points);
        if (QFontMetrics(font, m_painter->device()).horizontalAdvance(line) <= reach)
            room = reach;
        while (QFontMetrics(font, m_painter->device()).horizontalAdvance(line) > room && points > smallestPoints) {
            points = std::max(smallestPoints, points - 0.5);
            font.setPointSizeF(points);
        }
        const QFontMetrics metrics(font, m_painter->device());
        if (metrics.horizontalAdvance(line) > room)
            line = metrics.elidedText(line, Qt::ElideRight, std::max(room, 0));

        m_painter->setFont(font);
        const QRect cell(left, qRound(y * m_scale), metrics.horizontalAdvance(line), metrics.height());
        m_painter->fillRect(cell, Qt::white);
        m_painter->setPen(Qt::black);
        m_painter->drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, line);
    }

    void fillRect(int x, int y, int width, int height, Color color) override
    {
        if (m_painter == nullptr || !m_painter->isActive())
            return;
        const QPoint topLeft(qRound(x * m_scale), qRound(y * m_scale));
        const QPoint bottomRight(qRound((x + width) * m_scale), qRound((y + height) * m_scale));
        m_painter->fillRect(QRect(topLeft, bottomRight - QPoint(1, 1)), toQColor(color));
    }

    void attach(QPainter* painter, double scale, int printableWidth)
    {
        m_painter = painter;
        m_scale = scale;
        m_printableWidth = printableWidth;
    }

private:
    QPainter* m_painter = nullptr;
    double m_scale = 1.0;
    int m_printableWidth = 0;
    int m_points = 10;
    bool m_bold = false;
};

// A document being drawn on a paged device through the canvas.
class Document
{
public:
    void begin(QPagedPaintDevice& device, int resolution)
    {
        if (!m_painter.begin(&device))
            throw HandlerError("Printer selected is not valid");
        m_canvas.attach(&m_painter, resolution / sheetDotsPerInch,
                        device.pageLayout().paintRectPixels(resolution).width());
    }

    void end()
    {
        m_canvas.attach(nullptr, 1.0, 0);
        if (m_painter.isActive())
            m_painter.end();
    }

    void newPage(QPagedPaintDevice& device)
    {
        if (m_painter.isActive())
            device.newPage();
    }

    bool open() const { return m_painter.isActive(); }
    Canvas& canvas() { return m_canvas; }

private:
    QPainter m_painter;
    PrinterCanvas m_canvas;
};

// The settings of the dialog and of its printer's properties, as the print system takes them.
print_system::Options jobOptions(QPrinter& printer)
{
    print_system::Options options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toStdString());
    const int copies = printer.copyCount();
    if (copies > 1) {
        options.emplace_back("copies", std::to_string(copies));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                    : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.emplace_back("landscape", "");
    // The printer's own options chosen in its properties, as name and value pairs.
    constexpr auto printerOwnOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList own = printer.printEngine()->property(printerOwnOptions).toStringList();
    for (qsizetype i = 0; i + 1 < own.size(); i += 2)
        options.emplace_back(own.at(i).toStdString(), own.at(i + 1).toStdString());
    return options;
}

// The sheet is one page: a range of pages, printing only its even pages or the current page
// would print the same page or nothing, and the order of the pages means nothing. The dialog
// offers none of these choices: each is disabled and hidden, and hidden again whenever the dialog
// shows it again as it updates its widgets.
class OnePageChoices : public QObject
{
public:
    explicit OnePageChoices(QWidget& dialog)
    {
        for (const char* name : {"gbPrintRange", "printRange", "from", "to", "pagesRadioButton", "pagesLineEdit",
                                 "printCurrentPage", "printSelection", "pageSetCombo", "pageSetLabel", "reverse"}) {
            if (auto* choice = dialog.findChild<QWidget*>(QLatin1String(name))) {
                choice->setEnabled(false);
                choice->hide();
                choice->installEventFilter(this);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent)
            static_cast<QWidget*>(watched)->hide();
        return false;
    }
};

// Whether a print dialog has been confirmed in this run: from then on the printer object prints
// on the printer chosen there, whatever the system's default printer becomes.
bool dialogConfirmed = false;

} // namespace

std::unique_ptr<Canvas> painterCanvas(QPainter& painter, double scale, int printableWidth)
{
    auto canvas = std::make_unique<PrinterCanvas>();
    canvas->attach(&painter, scale, printableWidth);
    return canvas;
}

struct PrinterDevice::Private
{
    QPrinter printer{QPrinter::HighResolution};
    // The printer the sheet goes to: the one chosen in the last confirmed dialog, or the system's
    // default printer where the dialog could name none.
    std::string name;
    Document document;
    // The program's printer draws the document as PDF in memory, then hands it to the print system.
    bool toPrintSystem = false;
    // A PDF document keeps the sheet in memory for its owner.
    bool keepPdf = false;
    std::string kept;
    QBuffer pdf;
    std::unique_ptr<QPdfWriter> writer;
};

// Qt's printer object asks the print system for its printers as it is made, and again when it is
// turned to PDF: both within one bound.
std::unique_ptr<PrinterDevice::Private> PrinterDevice::make(Output output)
{
    const print_system::Lookups lookups;
    auto made = std::make_unique<Private>();
    if (output == Output::pdf)
        made->printer.setOutputFormat(QPrinter::PdfFormat);
    return made;
}

PrinterDevice::PrinterDevice(Output output) : d(make(output)) {}

PrinterDevice::~PrinterDevice() = default;

void PrinterDevice::beginDoc()
{
    if (!d->toPrintSystem && !d->keepPdf) {
        d->document.begin(d->printer, d->printer.resolution());
        return;
    }
    d->pdf.setData(QByteArray());
    d->pdf.open(QIODevice::WriteOnly);
    d->writer = std::make_unique<QPdfWriter>(&d->pdf);
    d->writer->setResolution(d->printer.resolution());
    d->writer->setPageLayout(d->printer.pageLayout());
    try {
        d->document.begin(*d->writer, d->printer.resolution());
    } catch (...) {
        d->writer.reset();
        d->pdf.close();
        throw;
    }
}

void PrinterDevice::endDoc()
{
    d->document.end();
    if ((!d->toPrintSystem && !d->keepPdf) || d->writer == nullptr)
        return;
    d->writer.reset();
    d->pdf.close();
    const QByteArray sheet = std::exchange(d->pdf.buffer(), QByteArray());
    if (d->keepPdf) {
        d->kept = sheet.toStdString();
        return;
    }
    std::string name = d->printer.printerName().toStdString();
    if (name.empty())
        name = d->name;
    const EndSignalsEndAtOnce waiting;
    print_system::submitPdf(name, sheet.toStdString(), jobOptions(d->printer));
}

void PrinterDevice::newPage()
{
    if (d->writer != nullptr)
        d->document.newPage(*d->writer);
    else
        d->document.newPage(d->printer);
}

bool PrinterDevice::printing() const
{
    return d->document.open();
}

Canvas& PrinterDevice::canvas()
{
    return d->document.canvas();
}

TPrinter::TPrinter() : PrinterDevice(Output::printer)
{
    d->toPrintSystem = true;
}

TPrinter& Printer()
{
    // Kept until the program ends; never destroyed, so that no print job is cut short while
    // the application object goes away.
    static TPrinter* printer = new TPrinter;
    return *printer;
}

PdfPrinter::PdfPrinter(const std::string& path, int dotsPerInch) : PrinterDevice(Output::pdf)
{
    d->printer.setOutputFileName(toQString(path));
    d->printer.setResolution(dotsPerInch);
}

PdfPrinter::~PdfPrinter()
{
    d->document.end();
}

PdfDocument::PdfDocument() : PrinterDevice(Output::pdf)
{
    d->keepPdf = true;
    // The paper of the program's printer once a dialog has chosen it; before, A4 upright, without
    // making the program's printer.
    if (dialogConfirmed)
        d->printer.setPageLayout(Printer().d->printer.pageLayout());
    else {
        d->printer.setPageSize(QPageSize(QPageSize::A4));
        d->printer.setPageOrientation(QPageLayout::Portrait);
    }
}

PdfDocument::~PdfDocument()
{
    d->document.end();
}

const std::string& PdfDocument::content() const
{
    return d->kept;
}

TPrintDialog::TPrintDialog(TForm& owner, const ControlProps&) : m_owner(owner) {}

bool TPrintDialog::execute()
{
    // Until the dialog shows, every question to the print system, Qt's as well as the program's,
    // is answered within one total bound; the printers are asked for once.
    print_system::Lookups lookups;
    std::optional<EndSignalsEndAtOnce> waiting(std::in_place);
    const print_system::DefaultPrinter system = print_system::defaultPrinter();
    if (system.answer == print_system::DefaultPrinter::Answer::systemError)
        throw HandlerError(print_system::systemErrorMessage(system.code, system.description));
    if (system.answer == print_system::DefaultPrinter::Answer::none && !dialogConfirmed)
        throw HandlerError("There is no default printer currently selected");

    // Qt looks the printers up as it makes the printer object and the dialog.
    TPrinter& printer = Printer();
    QPrintDialog dialog(&printer.d->printer, m_owner.widget());
    waiting.reset(); // the dialog's own event loop reads the end signals
    // The page size option brings the printer's Properties button (paper, orientation, the
    // printer's own options).
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    const OnePageChoices onePage(dialog);
    // A printer's name, location and description come from whoever runs the print system: shown
    // as they stand, never as markup that loads files, shows links or widens the dialog.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // A print system that stopped answering while Qt asked: the dialog would offer printers it
    // could not describe.
    if (const std::optional<print_system::SystemError> failure = lookups.failure())
        throw HandlerError(print_system::systemErrorMessage(failure->code, failure->description));
    // From now on the user asks, a printer at a time, each question with its own bound.
    lookups.unlimit();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialogConfirmed = true;
    if (printer.d->printer.printerName().isEmpty() && !system.name.empty())
        printer.d->name = system.name;
    if (printer.printing())
        throw HandlerError("Printing in progress");
    return true;
}

Date today()
{
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

std::string formatDateTime(const std::string& pattern, const Date& date)
{
    // Qt writes months with a capital M; the pattern names them with m.
    QString format = toQString(pattern);
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    return toStdString(QLocale::system().toString(QDate(date.year, date.month, date.day), format));
}

} // namespace toolkit
