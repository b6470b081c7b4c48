#include "toolkit/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include <algorithm>

namespace toolkit {

namespace {

constexpr const char* hiddenProperty = "kzrHiddenFromAccessibility";

QList<GroupedRadioButton*> radioButtons(const QWidget* window)
{
    return window->findChildren<GroupedRadioButton*>(Qt::FindDirectChildrenOnly);
}

// The window: a window named by its title, whose children are its controls in the order they were
// made, without the frame lines, and with the group of its radio buttons where the first one is.
class WindowInterface : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> all = children();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> result;
        bool groupListed = false;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child == nullptr || child->isWindow() || child->property(hiddenProperty).toBool())
                continue;
            if (qobject_cast<GroupedRadioButton*>(child) != nullptr) {
                if (!groupListed)
                    result.append(QAccessible::queryAccessibleInterface(&RadioGroup::of(widget())));
                groupListed = true;
                continue;
            }
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child))
                result.append(iface);
        }
        return result;
    }
};

// The group of the radio buttons, named by its label.
class GroupInterface : public QAccessibleObject
{
public:
    explicit GroupInterface(RadioGroup* group) : QAccessibleObject(group) {}

    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override { return {}; }

    QString text(QAccessible::Text kind) const override
    {
        const auto* label = qobject_cast<const QLabel*>(group()->label());
        return kind == QAccessible::Name && label != nullptr ? label->text().trimmed() : QString();
    }

    QWindow* window() const override { return windowWidget()->windowHandle(); }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(windowWidget()); }

    int childCount() const override { return static_cast<int>(radioButtons(windowWidget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<GroupedRadioButton*> buttons = radioButtons(windowWidget());
        return index >= 0 && index < buttons.size() ? QAccessible::queryAccessibleInterface(buttons.at(index))
                                                    : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(
            radioButtons(windowWidget()).indexOf(qobject_cast<GroupedRadioButton*>(child->object())));
    }

    QRect rect() const override
    {
        QRect area;
        for (int i = 0; i < childCount(); ++i)
            area = area.united(child(i)->rect());
        return area;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> result;
        if ((match & QAccessible::Label) && group()->label() != nullptr)
            result.append({QAccessible::queryAccessibleInterface(group()->label()), QAccessible::Label});
        return result;
    }

private:
    RadioGroup* group() const { return static_cast<RadioGroup*>(object()); }
    QWidget* windowWidget() const { return static_cast<QWidget*>(object()->parent()); }
};

// A radio button inside the group, said with its text and its state, which a screen reader can set.
class RadioInterface : public QAccessibleWidget
{
public:
    explicit RadioInterface(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override
    {
        // The letter after « & » is underlined, not read: « &Roco » is « Roco », reached by Alt+R.
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty())
            return QString(button()->text())
                .replace(QLatin1String("&&"), QLatin1String("\x01"))
                .remove('&')
                .replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return QAccessibleWidget::text(kind);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QKeySequence lettre = QKeySequence::mnemonic(button()->text());
        if (action == toggleAction() && !lettre.isEmpty())
            return {lettre.toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        result.checkable = true;
        result.checked = button()->isChecked();
        return result;
    }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(&RadioGroup::of(button()->parentWidget()));
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == toggleAction() && button()->isEnabled())
            button()->toggle();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

// An edit box as Qt describes it to a screen reader, but for text inserted past the end of its text:
// Qt would fill the gap with spaces first, however far the offset (a hundred million of them for an
// offset of 10^8), before the box cut the text to its length. Here the text goes at the end.
class EditInterface : public QAccessibleInterface, public QAccessibleEditableTextInterface
{
public:
    explicit EditInterface(QAccessibleInterface* qtOwn) : m_qt(qtOwn), m_qtId(QAccessible::uniqueId(qtOwn)) {}
    ~EditInterface() override { QAccessible::deleteAccessibleInterface(m_qtId); }
    EditInterface(const EditInterface&) = delete;
    EditInterface& operator=(const EditInterface&) = delete;

    bool isValid() const override { return m_qt->isValid(); }
    QObject* object() const override { return m_qt->object(); }
    QWindow* window() const override { return m_qt->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_qt->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_qt->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_qt->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_qt->parent(); }
    QAccessibleInterface* child(int index) const override { return m_qt->child(index); }
    int childCount() const override { return m_qt->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_qt->indexOfChild(child); }
    QString text(QAccessible::Text kind) const override { return m_qt->text(kind); }
    void setText(QAccessible::Text kind, const QString& text) override { m_qt->setText(kind, text); }
    QRect rect() const override { return m_qt->rect(); }
    QAccessible::Role role() const override { return m_qt->role(); }
    QAccessible::State state() const override { return m_qt->state(); }
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }
    void virtual_hook(int id, void* data) override { m_qt->virtual_hook(id, data); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::EditableTextInterface && m_qt->editableTextInterface() != nullptr)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return m_qt->interface_cast(type);
    }

    // Only asked for where Qt's description edits text.
    void deleteText(int startOffset, int endOffset) override
    {
        m_qt->editableTextInterface()->deleteText(startOffset, endOffset);
    }
    void insertText(int offset, const QString& text) override
    {
        const int end = static_cast<int>(static_cast<QLineEdit*>(object())->text().size());
        m_qt->editableTextInterface()->insertText(std::clamp(offset, 0, end), text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        m_qt->editableTextInterface()->replaceText(startOffset, endOffset, text);
    }

private:
    QAccessibleInterface* m_qt;
    QAccessible::Id m_qtId;
};

// Set while Qt makes its own description of an edit box, which EditInterface wraps.
thread_local bool makingQtOwn = false;

// Qt's own description is made by asking Qt for it while this factory declines: Qt registers it for
// the box, then registers the wrapper in its place, which is what the box is known by from then on.
// The wrapper deletes Qt's description with itself.
QAccessibleInterface* editInterface(QLineEdit* edit)
{
    makingQtOwn = true;
    QAccessibleInterface* qtOwn = QAccessible::queryAccessibleInterface(edit);
    makingQtOwn = false;
    return qtOwn != nullptr ? new EditInterface(qtOwn) : nullptr;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(QLineEdit::staticMetaObject.className()) && !makingQtOwn &&
        object->objectName() != QLatin1String("qt_spinbox_lineedit"))
        return editInterface(static_cast<QLineEdit*>(object));
    if (className == QLatin1String(AccessibleWindow::staticMetaObject.className()))
        return new WindowInterface(static_cast<QWidget*>(object));
    if (className == QLatin1String(GroupedRadioButton::staticMetaObject.className()))
        return new RadioInterface(static_cast<QRadioButton*>(object));
    if (className == QLatin1String(RadioGroup::staticMetaObject.className()))
        return new GroupInterface(static_cast<RadioGroup*>(object));
    return nullptr;
}

} // namespace

RadioGroup& RadioGroup::of(QWidget* window)
{
    if (auto* group = window->findChild<RadioGroup*>(QString(), Qt::FindDirectChildrenOnly))
        return *group;
    return *new RadioGroup(window);
}

void hideFromAccessibility(QWidget* widget)
{
    widget->setProperty(hiddenProperty, true);
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace toolkit
