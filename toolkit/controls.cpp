#include "toolkit/controls.h"

#include "toolkit/form.h"
#include "toolkit/qt_support.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <limits>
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
        if (!m_edit.OnKeyPress)
            return false;
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::KeyPress)
            return filterKey(box, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::InputMethod)
            return filterCommit(box, *static_cast<QInputMethodEvent*>(event));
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

void TLabel::fitToCaption()
{
    const QFontMetrics metrics(widget()->font());
    const QString text = static_cast<QLabel*>(widget())->text();
    widget()->resize(metrics.horizontalAdvance(text), metrics.height());
}

// Edit boxes

TEdit::TEdit(TForm& form, const ControlProps& props)
    : TControl(form, props, new QLineEdit(form.widget())), m_lastText(props.text)
{
    auto* edit = static_cast<QLineEdit*>(widget());
    applyFont(edit, props.font, Field::own);
    edit->setMaxLength(std::numeric_limits<int>::max()); // no length limit
    edit->setText(toQString(props.text));
    edit->installEventFilter(new EditEvents(*this));
    // Every change of the text comes through here: typing, deleting, pasting, cutting, undo and
    // redo, drag and drop, an input method, a screen reader. The program's own writes have
    // already raised OnChange and find the text unchanged here.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { this->form().dispatch([this] { userChanged(); }); });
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
    m_lastText = std::move(current);
    if (OnChange)
        OnChange(this);
}

// Check boxes

TCheckBox::TCheckBox(TForm& form, const ControlProps& props) : TControl(form, props, new QCheckBox(form.widget()))
{
    auto* box = static_cast<QCheckBox*>(widget());
    applyFont(box, props.font);
    box->setText(toQString(props.text));
    box->setChecked(props.checked);
    box->installEventFilter(new ArrowKeys(*this));
    // Every change of the state that the program did not write itself comes through here: the
    // mouse, the space bar, a screen reader's or voice control's toggle.
    QObject::connect(box, &QCheckBox::toggled, box, [this] {
        if (m_writing)
            return;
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
    : TControl(form, props, new QRadioButton(form.widget()))
{
    auto* button = static_cast<QRadioButton*>(widget());
    applyFont(button, props.font);
    button->setText(toQString(props.text));
    button->setChecked(props.checked);
    // Only the checked button of the group is reached with the Tab key.
    button->setFocusPolicy(props.checked ? Qt::StrongFocus : Qt::ClickFocus);
    button->installEventFilter(new ArrowKeys(*this));
    QObject::connect(button, &QRadioButton::toggled, button, [this, button](bool on) {
        button->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        if (on) {
            this->form().dispatch([this] {
                if (OnClick)
                    OnClick(this);
            });
        }
    });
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

TButton::TButton(TForm& form, const ControlProps& props) : TControl(form, props, new QPushButton(form.widget()))
{
    auto* button = static_cast<QPushButton*>(widget());
    applyFont(button, props.font, Field::own);
    button->setText(toQString(props.text));
    button->setAutoDefault(false); // Enter and Escape do not press it
    button->setDefault(false);
    button->installEventFilter(new ArrowKeys(*this));
    QObject::connect(button, &QPushButton::clicked, button, [this] {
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
}

TImage::TImage(TForm& form, const ControlProps& props) : TControl(form, props, new QLabel(form.widget()))
{
    auto* image = static_cast<QLabel*>(widget());
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(QPixmap(toQString(props.picture)));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace toolkit
