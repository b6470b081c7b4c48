#include "toolkit/form.h"

#include "toolkit/accessibility.h"
#include "toolkit/handler_error.h"
#include "toolkit/qt_support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace toolkit {

Screen Screen::primary()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect available = screen->availableGeometry();
    return {screen->size().width(),
            screen->size().height(),
            {available.x(), available.y(), available.width(), available.height()}};
}

Area keptInside(Area frame, Area available)
{
    // Right and bottom edges first, then left and top, which win where the frame is larger.
    frame.left = std::min(frame.left, available.left + available.width - frame.width);
    frame.top = std::min(frame.top, available.top + available.height - frame.height);
    frame.left = std::max(frame.left, available.left);
    frame.top = std::max(frame.top, available.top);
    return frame;
}

std::string failureText(const std::string& message)
{
    const QString text = toQString(message);
    if (text.isEmpty() || text.back().unicode() <= u'.')
        return message;
    return message + ".";
}

std::string applicationTitle()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        return {};
    return toStdString(name.left(1) + name.mid(1).toLower());
}

class TForm::Window : public AccessibleWindow
{
public:
    explicit Window(TForm& form)
        : AccessibleWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint),
          m_form(form)
    {}

protected:
    bool event(QEvent* event) override
    {
        const bool result = QWidget::event(event);
        // The first activation's work is done before the window first reaches the screen, also
        // where the desktop gives a new window no keyboard focus (a Wayland compositor, a window
        // manager that prevents focus stealing): the user never sees the window as stored.
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
            m_form.activated();
        return result;
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (m_form.closeAllowed())
            event->accept();
        else
            event->ignore();
    }

private:
    TForm& m_form;
};

TForm::TForm(const FormProps& props, Screen screen) : m_screen(screen), m_window(std::make_unique<Window>(*this))
{
    installAccessibility();
    m_window->setObjectName(toQString(props.name));
    m_window->setWindowTitle(toQString(props.caption));
    m_window->setFixedSize(props.clientWidth, props.clientHeight);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, toQColor(props.color));
    palette.setColor(QPalette::WindowText, toQColor(props.font.color));
    m_window->setPalette(palette);
    m_window->setFont(toQFont(props.font));
}

TForm::~TForm() = default;

QWidget* TForm::widget() const
{
    return m_window.get();
}

void TForm::finishBuilding(const std::vector<TControl*>& tabOrder)
{
    for (const auto& component : m_components) {
        const auto* control = dynamic_cast<const TControl*>(component.get());
        if (control != nullptr && control->widget()->focusPolicy() != Qt::NoFocus)
            control->widget()->raise();
    }
    m_tabOrder = tabOrder;
    for (std::size_t i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder[i - 1]->widget(), m_tabOrder[i]->widget());
    // At start the focus goes to the first control that the Tab key reaches.
    const auto first = std::find_if(m_tabOrder.begin(), m_tabOrder.end(), [](TControl* control) {
        return !control->widget()->isHidden() && (control->widget()->focusPolicy() & Qt::TabFocus);
    });
    if (first != m_tabOrder.end())
        (*first)->widget()->setFocus(Qt::TabFocusReason);
}

int TForm::left() const
{
    return m_window->x();
}

int TForm::top() const
{
    return m_window->y();
}

void TForm::setLeft(int left)
{
    m_window->move(left, m_window->y());
}

void TForm::setTop(int top)
{
    m_window->move(m_window->x(), top);
}

void TForm::show()
{
    // The desktop tells the size of its title bar and borders only once the window is on screen:
    // until then, those of a usual desktop.
    QMargins decorations(4, 32, 4, 4);
    if (const QWindow* handle = m_window->windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
        decorations = handle->frameMargins();
    const Area frame{m_window->x(), m_window->y(), m_window->width() + decorations.left() + decorations.right(),
                     m_window->height() + decorations.top() + decorations.bottom()};
    const Area placed = keptInside(frame, m_screen.available);
    if (placed.left != frame.left || placed.top != frame.top)
        m_window->move(placed.left, placed.top);
    m_window->show();
    m_window->activateWindow();
}

void TForm::activated()
{
    if (m_activatedOnce)
        return;
    m_activatedOnce = true;
    dispatch([this] {
        if (OnActivate)
            OnActivate(this);
    });
}

bool TForm::closeAllowed()
{
    // A close asked while a dialog of the program is open over the window waits for it.
    if (!acceptsInput())
        return false;
    if (!OnCloseQuery)
        return true;
    bool allowed = false;
    ++m_directInput; // a person's request: its failure is reported at once
    dispatch([this, &allowed] { allowed = OnCloseQuery(); });
    --m_directInput;
    return allowed;
}

// Files from a file manager, dropped anywhere on the window. The edit boxes would take a file's
// address as text: the drop is taken before them.
class TForm::FileDrops : public QObject
{
public:
    FileDrops(TForm& form, std::function<void(const std::string&)> opened)
        : QObject(form.widget()), m_form(form), m_opened(std::move(opened))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        const auto* drop = static_cast<QDropEvent*>(event);
        const QString file = firstLocalFile(drop->mimeData());
        if (file.isEmpty())
            return false;
        const TForm::InputEvent input(m_form, *event);
        if (input.refused()) {
            event->ignore();
            return true;
        }
        auto* accepted = static_cast<QDropEvent*>(event);
        accepted->setDropAction(Qt::CopyAction);
        accepted->accept();
        if (type == QEvent::Drop) {
            const std::string path = toStdString(file);
            m_form.dispatch([this, &path] { m_opened(path); });
        }
        return true;
    }

private:
    static QString firstLocalFile(const QMimeData* data)
    {
        if (data == nullptr || !data->hasUrls())
            return {};
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                return url.toLocalFile();
        }
        return {};
    }

    TForm& m_form;
    std::function<void(const std::string&)> m_opened;
};

void TForm::acceptFileDrops(std::function<void(const std::string&)> opened)
{
    auto* drops = new FileDrops(*this, std::move(opened));
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(drops);
    for (QWidget* child : m_window->findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(drops);
    }
}

void TForm::showNotice(const std::string& text)
{
    // A tooltip of the window's: over it, not among its controls, and gone after a few seconds or
    // once the pointer leaves the window.
    const QPoint place = m_window->mapToGlobal(QPoint(16, m_window->height() - 48));
    QToolTip::showText(place, toQString(text), m_window.get(), m_window->rect(), 6000);
}

void TForm::dispatch(const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (const HandlerError& failure) {
        report(failure.message());
    } catch (const std::exception& failure) {
        report(failure.what());
    } catch (...) {
        report("Unknown failure");
    }
}

void TForm::bringToFront()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

bool TForm::acceptsInput() const
{
    return m_pendingReports.empty() && !m_reportShowing && QApplication::activeModalWidget() == nullptr;
}

namespace {

enum class Input { none, direct, indirect };

Input inputKind(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut: // a key that runs a command of the window's menu
        return Input::direct;
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return Input::indirect;
    default:
        return Input::none;
    }
}

} // namespace

TForm::InputEvent::InputEvent(TForm& form, const QEvent& event) : m_form(form)
{
    const Input kind = inputKind(event.type());
    if (kind == Input::none)
        return;
    m_refused = !m_form.acceptsInput();
    m_direct = !m_refused && kind == Input::direct;
    if (m_direct)
        ++m_form.m_directInput;
}

TForm::InputEvent::~InputEvent()
{
    if (m_direct)
        --m_form.m_directInput;
}

void TForm::setFailureReport(FailureReport report)
{
    m_report = std::move(report);
}

void TForm::report(const std::string& message)
{
    // The report itself must not let anything escape into Qt's event code.
    try {
        m_pendingReports.push_back(failureText(message));
        // A person's key or click hears of its failure at once; any other caller first gets its
        // answer. Either way one box shows at a time, the next once it is closed.
        if (m_directInput > 0 && !m_reportShowing) {
            showReports();
            return;
        }
        if (!m_reportScheduled) {
            m_reportScheduled = true;
            QTimer::singleShot(0, m_window.get(), [this] {
                m_reportScheduled = false;
                showReports();
            });
        }
    } catch (...) {
    }
}

void TForm::showReports()
{
    if (m_reportShowing)
        return; // the box that is open shows the next report once it is closed
    m_reportShowing = true;
    try {
        while (!m_pendingReports.empty()) {
            const std::string text = std::move(m_pendingReports.front());
            m_pendingReports.pop_front();
            const std::string title = applicationTitle();
            if (m_report)
                m_report(title, text);
            else
                showBox(title, text);
        }
    } catch (...) {
        m_pendingReports.clear();
    }
    m_reportShowing = false;
}

void TForm::showBox(const std::string& title, const std::string& text)
{
    // A pasted text would make a message box wider than any screen and slow to lay out: show its
    // beginning and its end.
    QString shown = toQString(text);
    constexpr qsizetype longest = 1000;
    if (shown.size() > longest)
        shown = shown.left(longest / 2) + QChar(0x2026) + shown.right(longest / 2);
    // A null character would end the text on screen: it is shown by its symbol.
    shown.replace(QChar(u'\0'), QChar(0x2400));
    QMessageBox box(QMessageBox::Critical, toQString(title), {}, QMessageBox::Ok, m_window.get());
    // What the user pasted is shown as it stands, never as markup or links.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.exec();
}

void TForm::moveFocus(TControl* from, bool forward)
{
    const auto start = std::find(m_tabOrder.begin(), m_tabOrder.end(), from);
    if (start == m_tabOrder.end())
        return;
    const auto count = static_cast<std::ptrdiff_t>(m_tabOrder.size());
    std::ptrdiff_t index = start - m_tabOrder.begin();
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        index = (index + (forward ? 1 : count - 1)) % count;
        QWidget* target = m_tabOrder[static_cast<std::size_t>(index)]->widget();
        if (target->isHidden() || !target->isEnabled())
            continue;
        target->setFocus(Qt::TabFocusReason);
        if (auto* radio = qobject_cast<QRadioButton*>(target); radio != nullptr && !radio->isChecked())
            radio->setChecked(true);
        return;
    }
}

} // namespace toolkit
