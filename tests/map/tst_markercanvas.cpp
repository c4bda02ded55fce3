// The markers' canvas drawn at fractional scale factors: its tiles meet without a seam
// wherever the canvas rests. Runs at a scale factor of 1.5, set before the application starts.
#include "MarkerCanvas.h"
#include "TestWait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

class TestMarkerCanvas : public QObject
{
    Q_OBJECT

private slots:
    // Four opaque tiles side by side as a batch cuts them, the canvas at rest on whole
    // logical pixels (as the layer places it) whose device position is whole or half: every
    // device pixel of the tiles' union shows the tiles' colour, none a blend with the background.
    void tilesMeetWithoutASeam_data()
    {
        QTest::addColumn<QPointF>("parentAt");
        QTest::addColumn<QPointF>("canvasAt");
        QTest::newRow("whole device pixels") << QPointF(0, 0) << QPointF(-20, -30);
        QTest::newRow("odd canvas offset") << QPointF(0, 0) << QPointF(-21, -31);
        QTest::newRow("odd parent offset") << QPointF(17, 53) << QPointF(-20, -30);
        QTest::newRow("both odd") << QPointF(17, 53) << QPointF(-21, -33);
    }
    void tilesMeetWithoutASeam()
    {
        QFETCH(QPointF, parentAt);
        QFETCH(QPointF, canvasAt);
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(400, 400);
        const qreal dpr = window.devicePixelRatio();
        QCOMPARE(dpr, 1.5);
        auto *layer = new QQuickItem(window.contentItem());
        layer->setPosition(parentAt);
        layer->setSize(QSizeF(300, 300));
        auto *canvas = new MarkerCanvas(layer);

        const int side = MarkerBatch::tileSide(dpr);  // device pixels, as the batches cut them
        std::vector<MarkerBatch::Tile> tiles;
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c) {
                QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
                image.fill(QColor(200, 30, 30));
                tiles.push_back({QRect(c * side, r * side, side, side), image});
            }
        }
        canvas->show(std::move(tiles), dpr, QSizeF(2 * side, 2 * side) / dpr);
        canvas->place(canvasAt, 1.0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::bound));
        QSignalSpy frame(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(frame.wait(TestWait::bound));

        const QImage shot = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        const QPointF origin = canvas->mapToScene(QPointF(0, 0)) * dpr;
        // Each side of the seams, in from the union's edges and the window's.
        const int x0 = std::max(0, int(std::ceil(origin.x()))) + 1, y0 = std::max(0, int(std::ceil(origin.y()))) + 1;
        const int x1 = std::min(shot.width(), int(origin.x()) + 2 * side) - 2;
        const int y1 = std::min(shot.height(), int(origin.y()) + 2 * side) - 2;
        QVERIFY(x1 - x0 > side / 2 && y1 - y0 > side / 2);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const QColor seen = shot.pixelColor(x, y);
                if (std::abs(seen.red() - 200) > 2 || std::abs(seen.green() - 30) > 2)
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 shows %3 (canvas at %4,%5 device pixels)")
                                         .arg(x).arg(y).arg(seen.name()).arg(origin.x()).arg(origin.y())));
            }
        }
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "1.5");
    QGuiApplication app(argc, argv);
    TestMarkerCanvas test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_markercanvas.moc"
