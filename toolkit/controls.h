#pragma once

// The controls of a window as the calculation code sees them: plain properties and events,
// no Qt types. A write from code that changes a check state or an edit text raises the
// control's event at once, before the write returns; the user's own actions reach the
// events through the window's one dispatch point, which reports any failure.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace toolkit {

// A colour the window fixes, or the desktop's window-text colour (system): that one follows the
// desktop's colour scheme wherever a control draws its own field behind the text.
struct Color
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool system = false;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color windowText{0, 0, 0, true};
inline constexpr Color black{0, 0, 0};
inline constexpr Color red{255, 0, 0};
inline constexpr Color green{0, 128, 0};
inline constexpr Color blue{0, 0, 255};
inline constexpr Color skyBlue{166, 202, 240};
} // namespace colors

// A font as the window stores it: a face name (replaced by an installed face where the
// machine lacks it), a character height in pixels and a colour. Every font of the window is bold.
struct Font
{
    std::string face;
    int pixelHeight = 11;
    Color color = colors::windowText;
};

class TObject
{
public:
    virtual ~TObject() = default;
};

using NotifyEvent = std::function<void(TObject* sender)>;
using KeyPressEvent = std::function<void(TObject* sender, char& key)>;

class TForm;
class Canvas;

// What the window stores for one control; each kind uses the fields that concern it.
struct ControlProps
{
    std::string name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string text;
    Font font;
    bool visible = true;
    bool checked = false;
    std::string picture; // resource path of a picture
    // What a screen reader says of the control, where its shown text does not say it.
    std::string accessibleName;
    std::string accessibleDescription;
    // The name of a label whose caption is the control's accessible description and stays it
    // whenever the caption changes (a route box and the route it gives, the address box and its range).
    std::string describedBy;
    // A radio button: the name of the label that names the group of the window's radio buttons.
    std::string groupLabel;
};

class TControl : public TObject
{
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    const std::string& name() const { return m_name; }
    TForm& form() const { return m_form; }

    bool visible() const;
    void setVisible(bool visible);
    int left() const;
    int top() const;
    int width() const;
    int height() const;
    void setTop(int top);
    void setHeight(int height);

    // The Qt widget behind the control, for the window's builder and for tests.
    QWidget* widget() const { return m_widget; }

protected:
    TControl(TForm& form, const ControlProps& props, QWidget* widget);

private:
    TForm& m_form;
    std::string m_name;
    QWidget* m_widget;
};

class TLabel : public TControl
{
public:
    TLabel(TForm& form, const ControlProps& props);
    std::string caption() const;
    // A label sizes itself to its caption, keeping its left and top edges.
    void setCaption(const std::string& caption);
    Color fontColor() const;
    void setFontColor(Color color);
    // Makes the caption the accessible description of the control, now and after every change.
    void describe(TControl& control);

private:
    void fitToCaption();
    std::vector<QWidget*> m_described;
};

class TEdit : public TControl
{
public:
    // The most characters a box holds, as one-line edit boxes commonly do: a longer paste is cut
    // there.
    static constexpr int maxLength = 32767;

    TEdit(TForm& form, const ControlProps& props);
    std::string text() const;
    // Writing a different text raises OnChange once the new text is in place.
    void setText(const std::string& text);

    NotifyEvent OnChange;
    // Sees every typed character, control characters included; setting it to 0 discards the key.
    KeyPressEvent OnKeyPress;

private:
    friend class EditEvents;
    void userChanged();
    std::string m_lastText;
};

class TCheckBox : public TControl
{
public:
    TCheckBox(TForm& form, const ControlProps& props);
    bool checked() const;
    // Writing the other state raises OnClick before returning, hidden box or not.
    void setChecked(bool checked);

    NotifyEvent OnClick;

private:
    bool m_writing = false; // the program's own write, which raises OnClick itself
};

class TRadioButton : public TControl
{
public:
    TRadioButton(TForm& form, const ControlProps& props);
    bool checked() const;
    // The label that names the group of the window's radio buttons for a screen reader.
    void setGroupLabel(TLabel& label);
    // Checks the button as a click does: OnClick is raised when it was unchecked.
    void click();

    // Raised only when the button goes from unchecked to checked.
    NotifyEvent OnClick;
};

class TButton : public TControl
{
public:
    TButton(TForm& form, const ControlProps& props);
    NotifyEvent OnClick;
};

// A frame: a one-pixel sunken box along its rectangle, no fill, no mouse input.
class TBevel : public TControl
{
public:
    TBevel(TForm& form, const ControlProps& props);
};

// A picture drawn at its natural size at the control's top-left corner.
class TImage : public TControl
{
public:
    TImage(TForm& form, const ControlProps& props);
};

// A table of texts that the user reads and chooses a row of (a click, the arrow keys); the program
// fills it. A marked row is drawn in red.
class TStringGrid : public TControl
{
public:
    TStringGrid(TForm& form, const ControlProps& props);
    // The columns' titles and widths in pixels.
    void setColumns(const std::vector<std::string>& titles, const std::vector<int>& widths);
    // Replaces every row; the chosen row stays chosen where there still is one.
    void setRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& marked = {});
    int rowCount() const;
    std::string cell(int row, int column) const;
    bool marked(int row) const;
    // The chosen row, or -1.
    int selectedRow() const;
    void selectRow(int row);
};

// A drawing on the window, made through a canvas in sheet dots (600 to the inch, as on paper) over
// a white field, drawn again whenever the screen needs it.
class TPaintBox : public TControl
{
public:
    TPaintBox(TForm& form, const ControlProps& props);
    // The control's size in sheet dots.
    int widthInDots() const;
    int heightInDots() const;
    // Draws the control again soon, once the current action is over.
    void invalidate();

    std::function<void(Canvas&)> OnPaint;
};

} // namespace toolkit
