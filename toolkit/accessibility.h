#pragma once

// What a screen reader is told of a window beyond what each control says of itself: the window is
// a window with its title; frame lines, which only draw, are left out; the window's radio buttons,
// which form one group, are announced as that group under the label that names it.

#include <QObject>
#include <QRadioButton>
#include <QWidget>

namespace toolkit {

// The top-level widget of a window.
class AccessibleWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// A radio button; those of one window form its one group.
class GroupedRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;
};

// The group of a window's radio buttons as a screen reader sees it; it draws nothing.
class RadioGroup : public QObject
{
    Q_OBJECT

public:
    // The window's group, made at the first call.
    static RadioGroup& of(QWidget* window);
    // The label that names the group.
    QWidget* label() const { return m_label; }
    void setLabel(QWidget* label) { m_label = label; }

private:
    using QObject::QObject;
    QWidget* m_label = nullptr;
};

// Leaves a widget that only draws out of what a screen reader is told.
void hideFromAccessibility(QWidget* widget);

// Makes the accessibility of windows, radio buttons and groups the above; once per run.
void installAccessibility();

} // namespace toolkit
