#include "toolkit/controls.h"

#include "toolkit/accessibility.h"
#include "toolkit/form.h"
#include "toolkit/painter_canvas.h"
#include "toolkit/qt_support.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <array>
#include <optional>
#include <utility>

namespace toolkit {

QString installedFace(const std::string& face)
{
    // The window was drawn with faces of another system; these installed faces stand in for
    // them on every machine, so that the window looks the same everywhere.
    static const std::array<std::pair<const char*, const char*>, 3> substitutes{{
        {"@Arial Unicode MS", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Verdana", "DejaVu Sans"},
    }};
    for (const auto& [stored, installed] : substitutes) {
        if (face == stored)
            return QString::fromLatin1(installed);
    }
    return toQString(face);
}

QFont toQFont(const Font& font)
{
    QFont result(installedFace(font.face));
    result.setPixelSize(font.pixelHeight);
    result.setBold(true);
    return result;
}

namespace {

// Whether a control draws its text straight on the window, or on a field of its own.
enum class Field { window, own };

// Text drawn straight on the window keeps its stored colour; the desktop's window-text colour is
// black there, legible on the window's fixed sky blue whatever the desktop's colour scheme. A
// control with a field of its own (edit box, button) takes text and field colours from the
// desktop's palette as a pair, so that a dark scheme stays legible; only a colour that the window
// fixes besides black replaces its text colour.
void applyFont(QWidget* widget, const Font& font, Field field = Field::window)
{
    widget->setFont(toQFont(font));
    if (field == Field::own && (font.color.system || font.color == colors::black))
        return;
    const QColor color = toQColor(font.color);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    if (field == Field::own)
        palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QWidget* placed(QWidget* widget, const ControlProps& props)
{
    widget->setObjectName(toQString(props.name));
    widget->setGeometry(props.left, props.top, props.width, props.height);
    if (!props.accessibleName.empty())
        widget->setAccessibleName(toQString(props.accessibleName));
    if (!props.accessibleDescription.empty())
        widget->setAccessibleDescription(toQString(props.accessibleDescription));
    if (!props.visible)
        widget->hide();
    return widget;
}

// A character as the key handler sees it: one Latin-1 byte, '?' beyond.
int asByte(QChar character)
{
    const char16_t unicode = character.unicode();
    return unicode < 256 ? unicode : '?';
}

// The character that a key event types, as one Latin-1 byte ('?' beyond), or -1 when the key
// types none (arrows, Delete, Tab...). Ctrl+letter gives its control code.
int typedCharacter(const QKeyEvent& event)
{
    const int key = event.key();
    // Tab moves the focus, and Delete edits (X11 gives it the text DEL): neither is typed.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return -1;
    const QString text = event.text();
    if (!text.isEmpty())
        return asByte(text.at(0));
    if (event.modifiers().testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        return -1;
    }
}

class BevelWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The desktop's shadow and highlight colours, as its own frames use them.
        QPainter painter(this);
        const int right = width() - 1;
        const int bottom = height() - 1;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(right, 0, right, bottom);
        painter.drawLine(0, bottom, right, bottom);
    }
};

// The arrow keys on a check box, a radio button or the button move the focus along the tab
// order instead of Qt's own moves within a button group.
class ArrowKeys : public QObject
{
public:
    explicit ArrowKeys(TControl& control) : QObject(control.widget()), m_control(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            m_control.form().moveFocus(&m_control, true);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            m_control.form().moveFocus(&m_control, false);
            return true;
        default:
            return false;
        }
    }

private:
    TControl& m_control;
};

// A control's widget that takes the user's input only while the window takes it, and tells the
// window when a key or a click is being delivered to it.
template <class Widget> class Guarded : public Widget
{
public:
    explicit Guarded(TForm& form) : Widget(form.widget()), m_form(form) {}

protected:
    bool event(QEvent* event) override
    {
        const TForm::InputEvent input(m_form, *event);
        if (input.refused()) {
            event->ignore();
            return true;
        }
        return Widget::event(event);
    }

private:
    TForm& m_form;
};

// Set while a radio button puts back the state that a refused action changed.
bool radioRestoring = false;

} // namespace

// Hands every character typed into an edit box to its OnKeyPress before the box takes it,
// whether it comes from a key or is committed by an input method (dead keys, compose sequences,
// IBus, Fcitx).
class EditEvents : public QObject
{
public:
    explicit EditEvents(TEdit& edit) : QObject(edit.widget()), m_edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // While the window takes no input the box refuses the event itself.
        if (!m_edit.OnKeyPress || !m_edit.form().acceptsInput())
            return false;
        // Only typing reaches the box here: other events also come while the box is being destroyed,
        // when it is no longer an edit box.
        if (event->type() == QEvent::KeyPress)
            return filterKey(static_cast<QLineEdit*>(watched), *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::InputMethod)
            return filterCommit(static_cast<QLineEdit*>(watched), *static_cast<QInputMethodEvent*>(event));
        return false;
    }

private:
    // Offers one typed character (a Latin-1 byte) to the handler: the character that the box is
    // to receive, the same one or a replacement, or nothing when the handler discards it (or
    // fails, which the dispatch point reports).
    std::optional<QChar> offer(QChar character)
    {
        const int typed = asByte(character);
        char key = static_cast<char>(typed);
        bool handled = false;
        m_edit.form().dispatch([&] {
            m_edit.OnKeyPress(&m_edit, key);
            handled = true;
        });
        if (!handled || key == 0)
            return std::nullopt;
        if (static_cast<unsigned char>(key) == typed)
            return character;
        return QChar(char16_t(static_cast<unsigned char>(key)));
    }

    bool filterKey(QLineEdit* box, const QKeyEvent& keyEvent)
    {
        const int typed = typedCharacter(keyEvent);
        if (typed < 0)
            return false;
        const QString text = keyEvent.text();
        const QChar character = text.isEmpty() ? QChar(char16_t(typed)) : text.at(0);
        const std::optional<QChar> kept = offer(character);
        if (!kept)
            return true; // discarded
        if (*kept == character)
            return false;
        // The handler replaced the character: the box receives the new one instead.
        QKeyEvent replaced(QEvent::KeyPress, 0, Qt::NoModifier, QString(*kept));
        box->event(&replaced);
        return true;
    }

    // An input method's commit reaches the box with only the characters that the handler keeps;
    // its pre-edit text, which is not in the box's text, passes unchanged.
    bool filterCommit(QLineEdit* box, const QInputMethodEvent& commit)
    {
        if (commit.commitString().isEmpty())
            return false;
        QString kept;
        for (const QChar character : commit.commitString()) {
            if (const std::optional<QChar> result = offer(character))
                kept += *result;
        }
        if (kept == commit.commitString())
            return false;
        QInputMethodEvent filtered(commit.preeditString(), commit.attributes());
        filtered.setCommitString(kept, commit.replacementStart(), commit.replacementLength());
        box->event(&filtered);
        return true;
    }

    TEdit& m_edit;
};

TControl::TControl(TForm& form, const ControlProps& props, QWidget* widget)
    : m_form(form), m_name(props.name), m_widget(placed(widget, props))
{}

TControl::~TControl() = default;

bool TControl::visible() const
{
    return !m_widget->isHidden();
}

void TControl::setVisible(bool visible)
{
    m_widget->setVisible(visible);
}

int TControl::left() const
{
    return m_widget->x();
}

int TControl::top() const
{
    return m_widget->y();
}

int TControl::width() const
{
    return m_widget->width();
}

int TControl::height() const
{
    return m_widget->height();
}

void TControl::setTop(int top)
{
    m_widget->move(m_widget->x(), top);
}

void TControl::setHeight(int height)
{
    m_widget->resize(m_widget->width(), height);
}

// Labels

TLabel::TLabel(TForm& form, const ControlProps& props) : TControl(form, props, new QLabel(form.widget()))
{
    auto* label = static_cast<QLabel*>(widget());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(true); // the window colour behind the text
    applyFont(label, props.font);
    label->setText(toQString(props.text));
    fitToCaption();
}

std::string TLabel::caption() const
{
    return toStdString(static_cast<QLabel*>(widget())->text());
}

void TLabel::setCaption(const std::string& caption)
{
    auto* label = static_cast<QLabel*>(widget());
    const QString text = toQString(caption);
    if (label->text() == text)
        return;
    label->setText(text);
    fitToCaption();
    for (QWidget* described : m_described)
        described->setAccessibleDescription(text);
}

Color TLabel::fontColor() const
{
    const QColor color = widget()->palette().color(QPalette::WindowText);
    return {color.red(), color.green(), color.blue()};
}

void TLabel::setFontColor(Color color)
{
    QPalette palette = widget()->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    widget()->setPalette(palette);
}

void TLabel::describe(TControl& control)
{
    m_described.push_back(control.widget());
    control.widget()->setAccessibleDescription(static_cast<QLabel*>(widget())->text());
}

void TLabel::fitToCaption()
{
    const QFontMetrics metrics(widget()->font());
    const QString text = static_cast<QLabel*>(widget())->text();
    widget()->resize(metrics.horizontalAdvance(text), metrics.height());
}

// Edit boxes

TEdit::TEdit(TForm& form, const ControlProps& props)
    : TControl(form, props, new Guarded<QLineEdit>(form)), m_lastText(props.text)
{
    auto* edit = static_cast<QLineEdit*>(widget());
    applyFont(edit, props.font, Field::own);
    edit->setMaxLength(maxLength);
    edit->setText(toQString(props.text));
    edit->installEventFilter(new EditEvents(*this));
    // Every change of the text comes through here: typing, deleting, pasting, cutting, undo and
    // redo, drag and drop, an input method, a screen reader. The program's own writes have
    // already raised OnChange and find the text unchanged here.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { userChanged(); });
}

std::string TEdit::text() const
{
    return toStdString(static_cast<QLineEdit*>(widget())->text());
}

void TEdit::setText(const std::string& text)
{
    if (text == m_lastText)
        return;
    m_lastText = text;
    static_cast<QLineEdit*>(widget())->setText(toQString(text));
    if (OnChange)
        OnChange(this);
}

void TEdit::userChanged()
{
    std::string current = text();
    if (current == m_lastText)
        return;
    auto* edit = static_cast<QLineEdit*>(widget());
    if (!form().acceptsInput()) {
        // A screen reader's write while a dialog is open: refused, the box shows what it held.
        const QSignalBlocker quiet(edit);
        edit->setText(toQString(m_lastText));
        return;
    }
    m_lastText = std::move(current);
    form().dispatch([this] {
        if (OnChange)
            OnChange(this);
    });
}

// Check boxes

TCheckBox::TCheckBox(TForm& form, const ControlProps& props) : TControl(form, props, new Guarded<QCheckBox>(form))
{
    auto* box = static_cast<QCheckBox*>(widget());
    applyFont(box, props.font);
    box->setText(toQString(props.text));
    box->setChecked(props.checked);
    box->installEventFilter(new ArrowKeys(*this));
    // Every change of the state that the program did not write itself comes through here: the
    // mouse, the space bar, a screen reader's or voice control's toggle.
    QObject::connect(box, &QCheckBox::toggled, box, [this, box] {
        if (m_writing)
            return;
        if (!this->form().acceptsInput()) {
            // A screen reader's toggle while a dialog is open: refused, the box keeps its state.
            m_writing = true;
            box->setChecked(!box->isChecked());
            m_writing = false;
            return;
        }
        this->form().dispatch([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

bool TCheckBox::checked() const
{
    return static_cast<QCheckBox*>(widget())->isChecked();
}

void TCheckBox::setChecked(bool checked)
{
    auto* box = static_cast<QCheckBox*>(widget());
    if (box->isChecked() == checked)
        return;
    m_writing = true;
    box->setChecked(checked);
    m_writing = false;
    if (OnClick)
        OnClick(this);
}

// Radio buttons

TRadioButton::TRadioButton(TForm& form, const ControlProps& props)
    : TControl(form, props, new Guarded<GroupedRadioButton>(form))
{
    auto* button = static_cast<QRadioButton*>(widget());
    applyFont(button, props.font);
    button->setText(toQString(props.text));
    button->setChecked(props.checked);
    // Only the checked button of the group is reached with the Tab key.
    button->setFocusPolicy(props.checked ? Qt::StrongFocus : Qt::ClickFocus);
    button->installEventFilter(new ArrowKeys(*this));
    QObject::connect(button, &QRadioButton::toggled, button, [this, button](bool on) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        if (radioRestoring)
            return;
        if (!this->form().acceptsInput()) {
            // The other button was checked by a screen reader while a dialog is open: refused,
            // this one is checked again (which clears the other).
            if (!on) {
                radioRestoring = true;
                button->setChecked(true);
                radioRestoring = false;
            }
            return;
        }
        if (on && button->isChecked()) {
            this->form().dispatch([this] {
                if (OnClick)
                    OnClick(this);
            });
        }
    });
}

void TRadioButton::setGroupLabel(TLabel& label)
{
    RadioGroup::of(form().widget()).setLabel(label.widget());
}

bool TRadioButton::checked() const
{
    return static_cast<QRadioButton*>(widget())->isChecked();
}

void TRadioButton::click()
{
    static_cast<QRadioButton*>(widget())->setChecked(true);
}

// Push buttons

TButton::TButton(TForm& form, const ControlProps& props) : TControl(form, props, new Guarded<QPushButton>(form))
{
    auto* button = static_cast<QPushButton*>(widget());
    applyFont(button, props.font, Field::own);
    button->setText(toQString(props.text));
    button->setAutoDefault(false); // Enter and Escape do not press it
    button->setDefault(false);
    button->installEventFilter(new ArrowKeys(*this));
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        // A screen reader's press whose click comes while a dialog is open does nothing.
        if (!this->form().acceptsInput())
            return;
        this->form().dispatch([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

// Frames and pictures

TBevel::TBevel(TForm& form, const ControlProps& props) : TControl(form, props, new BevelWidget(form.widget()))
{
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(widget()); // a line, nothing to read
}

namespace {

// The picture made for the screen's scale: on a 96-dpi screen the picture itself; on a screen scaled
// by more, its 2x version (the same name with "@2x" before the extension) brought to the exact scale,
// so that it is drawn pixel for pixel instead of enlarged.
QPixmap pictureForScale(const QString& path, qreal scale)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (scale <= 1.0 || dot < 0)
        return QPixmap(path);
    QImage sharper(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
    if (sharper.isNull())
        return QPixmap(path);
    if (!qFuzzyCompare(scale, 2.0)) {
        const QSizeF size = QSizeF(sharper.size()) / 2.0 * scale;
        sharper = sharper.scaled(qRound(size.width()), qRound(size.height()), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    sharper.setDevicePixelRatio(scale);
    return QPixmap::fromImage(sharper);
}

} // namespace

TImage::TImage(TForm& form, const ControlProps& props) : TControl(form, props, new QLabel(form.widget()))
{
    auto* image = static_cast<QLabel*>(widget());
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(pictureForScale(toQString(props.picture), image->devicePixelRatioF()));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Tables and drawings

TStringGrid::TStringGrid(TForm& form, const ControlProps& props)
    : TControl(form, props, new Guarded<QTableWidget>(form))
{
    auto* table = static_cast<QTableWidget*>(widget());
    applyFont(table, props.font, Field::own);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    if (!props.accessibleName.empty())
        table->setAccessibleName(toQString(props.accessibleName));
}

void TStringGrid::setColumns(const std::vector<std::string>& titles, const std::vector<int>& widths)
{
    auto* table = static_cast<QTableWidget*>(widget());
    QStringList labels;
    for (const std::string& title : titles)
        labels.append(toQString(title));
    table->setColumnCount(static_cast<int>(labels.size()));
    table->setHorizontalHeaderLabels(labels);
    for (std::size_t column = 0; column < widths.size(); ++column)
        table->setColumnWidth(static_cast<int>(column), widths[column]);
    table->horizontalHeader()->setStretchLastSection(true);
}

void TStringGrid::setRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& marked)
{
    auto* table = static_cast<QTableWidget*>(widget());
    const int chosen = selectedRow();
    const QSignalBlocker quiet(table);
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const bool red = row < marked.size() && marked[row];
        for (int column = 0; column < table->columnCount(); ++column) {
            const std::string text =
                static_cast<std::size_t>(column) < rows[row].size() ? rows[row][static_cast<std::size_t>(column)] : "";
            auto* item = new QTableWidgetItem(toQString(text));
            item->setData(Qt::UserRole, red);
            if (red)
                item->setForeground(QColor(Qt::red));
            table->setItem(static_cast<int>(row), column, item);
        }
    }
    if (chosen >= 0 && chosen < table->rowCount())
        table->selectRow(chosen);
    else
        table->clearSelection();
}

int TStringGrid::rowCount() const
{
    return static_cast<const QTableWidget*>(widget())->rowCount();
}

std::string TStringGrid::cell(int row, int column) const
{
    const QTableWidgetItem* item = static_cast<const QTableWidget*>(widget())->item(row, column);
    return item == nullptr ? std::string() : toStdString(item->text());
}

bool TStringGrid::marked(int row) const
{
    const QTableWidgetItem* item = static_cast<const QTableWidget*>(widget())->item(row, 0);
    return item != nullptr && item->data(Qt::UserRole).toBool();
}

int TStringGrid::selectedRow() const
{
    const QModelIndexList rows = static_cast<const QTableWidget*>(widget())->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TStringGrid::selectRow(int row)
{
    auto* table = static_cast<QTableWidget*>(widget());
    if (row < 0 || row >= table->rowCount())
        table->clearSelection();
    else
        table->selectRow(row);
}

namespace {

// One sheet dot on the screen: 600 dots to the inch, 96 pixels to the inch.
constexpr double pixelsPerDot = 96.0 / 600.0;

class PaintBoxWidget : public QWidget
{
public:
    PaintBoxWidget(QWidget* parent, TPaintBox& box) : QWidget(parent), m_box(box) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_box.OnPaint)
            return;
        m_box.OnPaint(*painterCanvas(painter, pixelsPerDot, width()));
    }

private:
    TPaintBox& m_box;
};

} // namespace

TPaintBox::TPaintBox(TForm& form, const ControlProps& props)
    : TControl(form, props, new PaintBoxWidget(form.widget(), *this))
{
    widget()->setAttribute(Qt::WA_OpaquePaintEvent);
}

int TPaintBox::widthInDots() const
{
    return static_cast<int>(width() / pixelsPerDot);
}

int TPaintBox::heightInDots() const
{
    return static_cast<int>(height() / pixelsPerDot);
}

void TPaintBox::invalidate()
{
    widget()->update();
}

} // namespace toolkit
