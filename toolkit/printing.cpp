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

} // namespace

struct TPrinter::Private
{
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    PrinterCanvas canvas;
};

TPrinter::TPrinter() : d(std::make_unique<Private>()) {}

TPrinter::~TPrinter() = default;

TPrinter& Printer()
{
    // Kept until the program ends; never destroyed, so that no print job is cut short while
    // the application object goes away.
    static TPrinter* printer = new TPrinter;
    return *printer;
}

void TPrinter::beginDoc()
{
    d->printer.setDocName(QString());
    if (!d->painter.begin(&d->printer))
        throw Failure("Printer selected is not valid");
    d->canvas.attach(&d->painter, d->printer.resolution() / sheetDotsPerInch);
}

void TPrinter::endDoc()
{
    d->canvas.attach(nullptr, 1.0);
    if (d->painter.isActive())
        d->painter.end();
}

bool TPrinter::printing() const
{
    return d->painter.isActive();
}

Canvas& TPrinter::canvas()
{
    return d->canvas;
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
