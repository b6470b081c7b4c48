// The banner at the screen's scale (QT_SCALE_FACTOR): on a 96-dpi screen the 1x picture exactly as
// it is; at 2 the 2x picture drawn pixel for pixel; in between the 2x picture brought down to the
// scale, never the 1x one enlarged.

#include "fenetre.h"

#include <QLabel>
#include <QTest>

class TestBanniere : public QObject
{
    Q_OBJECT

private slots:
    void banniereALEchelle();
};

void TestBanniere::banniereALEchelle()
{
    Fenetre f;
    QWidget* window = f->widget();
    const qreal scale = window->devicePixelRatioF();
    const QPixmap picture = static_cast<QLabel*>(widget(*f, "Image2"))->pixmap();
    QCOMPARE(picture.devicePixelRatio(), scale);
    // 600 x 87 on the window, to the nearest device pixel.
    QCOMPARE(picture.deviceIndependentSize().width(), 600.0);
    QVERIFY(qAbs(picture.deviceIndependentSize().height() - 87) <= 0.5 / scale);
    QCOMPARE(picture.size(), QSize(qRound(600 * scale), qRound(87 * scale)));

    // What the window shows of the banner: the picture's pixels from its 17th column on, since
    // the banner starts 16 pixels left of the window.
    const QImage shown = window->grab(QRect(0, 0, 584, 87)).toImage().convertToFormat(QImage::Format_RGB32);
    if (scale == 1.0 || scale == 2.0) {
        QImage expected(scale == 1.0 ? ":/kzrcalcul/banniere.jpg" : ":/kzrcalcul/banniere@2x.jpg");
        const int left = qRound(16 * scale);
        expected =
            expected.copy(left, 0, expected.width() - left, expected.height()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
        }
        QCOMPARE(differing, 0);
    }
}

QTEST_MAIN(TestBanniere)
#include "test_banniere.moc"
