// The window on a high-density screen: the 96-dpi layout scaled by 2, nothing cut off.

#include "fenetre.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class TestHauteDensite : public QObject
{
    Q_OBJECT

private slots:
    void echelle2();
};

void TestHauteDensite::echelle2()
{
    Fenetre f;
    click(widget(*f, "RadioButton1")); // every row and every CV line shown
    QWidget* window = f->widget();
    QCOMPARE(window->devicePixelRatioF(), 2.0);

    const QImage image = window->grab().toImage();
    QCOMPARE(image.size(), QSize(1168, 1062));

    const QRect client = window->rect();
    int checked = 0;
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible() || control->objectName() == "Image2")
            continue; // the banner starts 16 pixels left of the window on purpose
        const QString name = control->objectName();
        QVERIFY2(client.contains(control->geometry()), qPrintable(name));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(label->width() >= metrics.horizontalAdvance(label->text()), qPrintable(name));
            QVERIFY2(label->height() >= metrics.height(), qPrintable(name));
        } else if (qobject_cast<QLineEdit*>(control) != nullptr) {
            QVERIFY2(control->height() >= control->minimumSizeHint().height(), qPrintable(name));
        } else if (qobject_cast<QAbstractButton*>(control) != nullptr && qobject_cast<QCheckBox*>(control) == nullptr) {
            // Check boxes show the box only; the radio buttons and the button show their whole caption.
            QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(name));
        }
        ++checked;
    }
    QVERIFY(checked > 130);
}

QTEST_MAIN(TestHauteDensite)
#include "test_haute_densite.moc"
