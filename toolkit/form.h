#pragma once

#include "toolkit/controls.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;

namespace toolkit {

// A rectangle on the screen, in pixels.
struct Area
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// Size in pixels of the primary display, and the part of it that windows may take (without the
// desktop's panels); the whole display when no such part is given.
struct Screen
{
    Screen() = default;
    Screen(int width, int height, Area available = {})
        : width(width), height(height),
          available(available.width > 0 && available.height > 0 ? available : Area{0, 0, width, height})
    {}

    int width = 0;
    int height = 0;
    Area available;
    static Screen primary();
};

// Where a window's frame goes: where it was put, or, where that is not wholly inside the available
// area, moved just enough to be, its top-left corner (with the title bar) first when it is larger.
Area keptInside(Area frame, Area available);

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
    // The window is placed on the given screen.
    explicit TForm(const FormProps& props, Screen screen = Screen::primary());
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

    // Shows the window where it was put, unless that leaves part of its frame outside the
    // screen's available area: then it moves just enough to lie inside, so that its title bar can
    // always be grabbed.
    void show();
    // Shows the window, restored if it was minimised, above the others and active.
    void bringToFront();
    // The screen the window is placed on.
    const Screen& screen() const { return m_screen; }

    // Raised once per run, when the window first becomes active.
    NotifyEvent OnActivate;
    // Asked, through the dispatch point, when the person closes the window: false keeps it open.
    // A failure keeps it open too, once reported.
    std::function<bool()> OnCloseQuery;

    // Files dropped on the window or on one of its controls (from a file manager) are handed to
    // `opened`, one call per drop with the first local file, through the dispatch point; text
    // dropped on an edit box still goes to the box.
    void acceptFileDrops(std::function<void(const std::string&)> opened);
    // A short notice over the bottom of the window that goes away by itself: « Configuration
    // enregistrée dans … ». It takes no input, needs no answer and is not one of the window's controls.
    void showNotice(const std::string& text);

    // Runs one action of the user. A failure raised by it, or by anything it raised in turn,
    // ends the action and is reported in a message box; the program then goes on. The box shows
    // at once for an action that came as a key or a click on the window; for one that came any
    // other way (a screen reader, an input method, a drop) it shows once the call that brought
    // it has returned, so that its caller gets its answer at once.
    void dispatch(const std::function<void()>& action) noexcept;

    // Whether the window takes the user's actions now: not while a dialog of the program is
    // open over it, nor while a failure waits to be reported. A refused action changes nothing,
    // as a click on the window does nothing then.
    bool acceptsInput() const;

    // Marks an event as it reaches a control of the window: input events are refused while the
    // window takes none, and a key or a click is a person at the window (its failures are
    // reported at once). Gives false for an event that the control must not see.
    class InputEvent
    {
    public:
        InputEvent(TForm& form, const QEvent& event);
        ~InputEvent();
        InputEvent(const InputEvent&) = delete;
        InputEvent& operator=(const InputEvent&) = delete;
        bool refused() const { return m_refused; }

    private:
        TForm& m_form;
        bool m_refused = false;
        bool m_direct = false;
    };

    using FailureReport = std::function<void(const std::string& title, const std::string& message)>;
    // Replaces the message box that reports failures (tests count reports instead of showing them).
    void setFailureReport(FailureReport report);

    // Moves the keyboard focus from a control to the next or previous one in tab order that is
    // shown and enabled; a radio button reached this way is checked.
    void moveFocus(TControl* from, bool forward);

    QWidget* widget() const;

private:
    class Window;
    class FileDrops;
    void activated();
    bool closeAllowed();
    void report(const std::string& message);
    void showReports();
    void showBox(const std::string& title, const std::string& text);

    std::vector<std::unique_ptr<TObject>> m_components;
    std::vector<TControl*> m_tabOrder;
    FailureReport m_report;
    // Reports waiting to be shown, one message box after the other.
    std::deque<std::string> m_pendingReports;
    bool m_reportScheduled = false;
    bool m_reportShowing = false;
    int m_directInput = 0; // depth of keys and clicks being delivered to the window's controls
    Screen m_screen;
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
