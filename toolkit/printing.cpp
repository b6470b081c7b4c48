#include "toolkit/printing.h"

#include "toolkit/failure.h"
#include "toolkit/form.h"
#include "toolkit/qt_support.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace toolkit {

namespace {

// The sheet's positions are dots of a 600-dpi printer. They are scaled to the device's own
// resolution so that each text lands on paper where a 600-dpi printer puts it.
constexpr double sheetDotsPerInch = 600.0;

class PrinterCanvas : public Canvas
{
public:
    void setFontSize(int points) override { m_points = points; }
    void setBold(bool bold) override { m_bold = bold; }

    void textOut(int x, int y, const std::string& text) override
    {
        if (m_painter == nullptr || !m_painter->isActive())
            return;
        QFont font(installedFace("MS Sans Serif"));
        font.setPointSize(m_points);
        font.setBold(m_bold);
        m_painter->setFont(font);
        const QFontMetrics metrics(font, m_painter->device());
        const QString line = toQString(text);
        const QRect cell(qRound(x * m_scale), qRound(y * m_scale), metrics.horizontalAdvance(line), metrics.height());
        m_painter->fillRect(cell, Qt::white);
        m_painter->setPen(Qt::black);
        m_painter->drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, line);
    }

    void attach(QPainter* painter, double scale)
    {
        m_painter = painter;
        m_scale = scale;
    }

private:
    QPainter* m_painter = nullptr;
    double m_scale = 1.0;
    int m_points = 10;
    bool m_bold = false;
};

// A document being drawn on a printer device through the canvas.
class Document
{
public:
    explicit Document(QPrinter& printer) : m_printer(printer) {}

    void begin()
    {
        if (!m_painter.begin(&m_printer))
            throw Failure("Printer selected is not valid");
        m_canvas.attach(&m_painter, m_printer.resolution() / sheetDotsPerInch);
    }

    void end()
    {
        m_canvas.attach(nullptr, 1.0);
        if (m_painter.isActive())
            m_painter.end();
    }

    bool open() const { return m_painter.isActive(); }
    Canvas& canvas() { return m_canvas; }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    PrinterCanvas m_canvas;
};

} // namespace

struct PrinterDevice::Private
{
    QPrinter printer{QPrinter::HighResolution};
    Document document{printer};
};

PrinterDevice::PrinterDevice() : d(std::make_unique<Private>()) {}

PrinterDevice::~PrinterDevice() = default;

void PrinterDevice::beginDoc()
{
    d->document.begin();
}

void PrinterDevice::endDoc()
{
    d->document.end();
}

bool PrinterDevice::printing() const
{
    return d->document.open();
}

Canvas& PrinterDevice::canvas()
{
    return d->document.canvas();
}

TPrinter& Printer()
{
    // Kept until the program ends; never destroyed, so that no print job is cut short while
    // the application object goes away.
    static TPrinter* printer = new TPrinter;
    return *printer;
}

PdfPrinter::PdfPrinter(const std::string& path, int dotsPerInch)
{
    d->printer.setOutputFormat(QPrinter::PdfFormat);
    d->printer.setOutputFileName(toQString(path));
    d->printer.setResolution(dotsPerInch);
}

PdfPrinter::~PdfPrinter()
{
    d->document.end();
}

TPrintDialog::TPrintDialog(TForm& owner, const ControlProps&) : m_owner(owner) {}

bool TPrintDialog::execute()
{
    if (QPrinterInfo::defaultPrinterName().isEmpty() || QPrinterInfo::defaultPrinter().isNull())
        throw Failure("There is no default printer currently selected");
    TPrinter& printer = Printer();
    QPrintDialog dialog(&printer.d->printer, m_owner.widget());
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.printing())
        throw Failure("Printing in progress");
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
