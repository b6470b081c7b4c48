// A bare Qt program with an empty window of the same size, ending after its first paint: the
// yardstick for KZRcalcul's start.

#include "pic_memoire.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_done) {
            m_done = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    EmptyWindow window;
    window.setFixedSize(584, 531);
    window.show();
    const int status = QApplication::exec();
    printPeakMemory();
    return status;
}
