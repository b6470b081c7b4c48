// KZRcalcul as it starts, ending as soon as its window has been painted once: the benchmark
// times the whole process from start to first frame.

#include "pic_memoire.h"

#include "app/demarrage.h"
#include "toolkit/application.h"
#include "window/convertisseur.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterFirstPaint : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    toolkit::Application application(argc, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"});
    QuitAfterFirstPaint probe;
    // The window as the program starts it, with its menu and no file.
    const int status =
        lanceFenetre(application, {}, [&probe](TForm1& window) { window.widget()->installEventFilter(&probe); });
    printPeakMemory();
    return status;
}
