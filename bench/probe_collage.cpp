// 10 MB on the clipboard pasted into one edit box of the window (Shift+Insert, through the event
// loop), with the message box that the address box then shows: prints the longest pause of the
// event loop from the paste on, the length of the text the box then holds, and the process's
// peak memory.
// Usage: kzr_probe_collage saisie_adresse|numero_carte|Edit1

#include "pic_memoire.h"

#include "toolkit/application.h"
#include "window/convertisseur.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    toolkit::Application application(1, argv, {":/kzrcalcul/icone-16.png", ":/kzrcalcul/icone-32.png"});
    TForm1 window;
    auto* box = window.widget()->findChild<QLineEdit*>(QString::fromLatin1(argv[1]));
    if (box == nullptr)
        return 2;

    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestPause = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestPause = std::max(longestPause, now - lastTick);
        lastTick = now;
    });

    QTimer::singleShot(200, [&] {
        QApplication::clipboard()->setText(QString(10 * 1024 * 1024, QLatin1Char('7')));
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        clock.start();
        ticks.start(5);
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier));
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Insert, Qt::ShiftModifier));
        // The window has answered, or not, well within this.
        QTimer::singleShot(1500, [] { QCoreApplication::quit(); });
    });
    const int status = application.run(window);
    std::printf("pause_ms: %lld\nlength: %lld\n", static_cast<long long>(longestPause),
                static_cast<long long>(box->text().size()));
    printPeakMemory();
    return status;
}
