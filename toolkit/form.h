#pragma once

#include "toolkit/controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

// Size in pixels of the primary display.
struct Screen
{
    int width = 0;
    int height = 0;
    static Screen primary();
};

// The frame of a window: title, client size, colour and default font.
struct FormProps
{
    std::string name;
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    Color color;
    Font font;
};

// A fixed-size window with a title bar, a system menu and a minimise box. It owns its
// controls and is the one place where the user's actions reach the handlers.
class TForm : public TObject
{
public:
    explicit TForm(const FormProps& props);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Creates a control (or a component that is not drawn) owned by the window, with its
    // stored properties; no event is raised.
    template <class Control> Control* add(const ControlProps& props)
    {
        auto control = std::make_unique<Control>(*this, props);
        Control* raw = control.get();
        m_components.push_back(std::move(control));
        return raw;
    }
    // Ends the building: edit boxes, check boxes, radio buttons and buttons lie above labels,
    // frames and pictures; the Tab key and the arrow keys follow the given order.
    void finishBuilding(const std::vector<TControl*>& tabOrder);

    // Outer top-left corner on the screen.
    int left() const;
    int top() const;
    void setLeft(int left);
    void setTop(int top);

    void show();

    // Raised once per run, when the window first becomes active.
    NotifyEvent OnActivate;

    // Runs one action of the user. A failure raised by it, or by anything it raised in turn,
    // ends the action and is reported in a message box; the program then goes on.
    void dispatch(const std::function<void()>& action) noexcept;

    using FailureReport = std::function<void(const std::string& title, const std::string& message)>;
    // Replaces the message box that reports failures (tests count reports instead of showing them).
    void setFailureReport(FailureReport report);

    // Moves the keyboard focus from a control to the next or previous one in tab order that is
    // shown and enabled; a radio button reached this way is checked.
    void moveFocus(TControl* from, bool forward);

    QWidget* widget() const;

private:
    class Window;
    void activated();
    void report(const std::string& message);

    std::vector<std::unique_ptr<TObject>> m_components;
    std::vector<TControl*> m_tabOrder;
    FailureReport m_report;
    bool m_activatedOnce = false;
    std::unique_ptr<Window> m_window; // destroyed first, before the controls that refer to its widgets
};

// The report of a failure: the message with a full stop added, unless it is empty or already
// ends in a character whose code is not above the full stop's.
std::string failureText(const std::string& message);

// The program's title: the program file's name without folder and extension, its first
// character kept and the others in lower case.
std::string applicationTitle();

} // namespace toolkit
