/*
 * Exercises the map plugin's GeoMap item and the parts around it. It covers the projection between
 * coordinates, world and item space; fitting a region and keeping it across resizes until the user
 * moves; annotations and marker layers following the camera; marker versus map taps; and mouse,
 * wheel, key and touch gestures. It also checks rendered land, sea and marker pixels, coastline
 * chunking and caching, and ripple ring timing. Most tests build a MapTestScene from extra QML
 * content plus map properties, find items by objectName and drive them through the scene's view.
 * The coastline tests use CoastlineData and CoastNode directly, without a window.
 */
#include "CoastGeometry.h"
#include "CoastNode.h"
#include "MapAnnotation.h"
#include "Map/MapProjection.h"
#include "MapTestScene.h"
#include "Models/Region.h"
#include "TestWait.h"

#include <QSGGeometryNode>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// Imports the map QML plugin statically, so the scenes' QML can create GeoMap, MapAnnotation,
// MarkerLayer and RippleRing.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

class TestGeoMap : public QObject
{
    Q_OBJECT

private slots:
    void projectionRoundTrip_data();
    void projectionRoundTrip();
    void itemCoordinatesRoundTrip();
    void regionFitsBothSpans_data();
    void regionFitsBothSpans();
    void regionFollowsResizeUntilTheUserMoves();
    void annotationsSitAtTheirCoordinate_data();
    void annotationsSitAtTheirCoordinate();
    void topmostMarkerWinsAndBackgroundTapsPassThrough();
    void annotationWithMouseAreaTakesItsTap();
    void contentBelowADelegateRootFindsItsMap();
    void gesturesMoveTheCamera();
    void nonInteractiveMapIgnoresGestures();
    void renderShowsLandSeaAndMarkers();
    void coastChunksHoldTheWholeLevel();
    void coastFollowsTheCameraWithoutRebuildingItsLand();
    void rippleRingStartsAfterItsDelayAndDiesWithItsOwner();
    void rippleRingRestsWhileItCannotBeSeen_data();
    void rippleRingRestsWhileItCannotBeSeen();
};

void TestGeoMap::projectionRoundTrip_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("expectedLat");  // after the clamp to the projection's limit
    QTest::newRow("origin") << 0.0 << 0.0 << 0.0;
    QTest::newRow("tenerife") << 28.27 << -16.64 << 28.27;
    QTest::newRow("south-west") << -60.5 << -179.9 << -60.5;
    // 85.0511 must come back unchanged, so it is at or below kMaxLatitude, while 89.9 and -90 are
    // clamped to plus or minus that limit.
    QTest::newRow("limit") << 85.0511 << 179.0 << 85.0511;
    QTest::newRow("pole clamps") << 89.9 << 10.0 << MapProjection::kMaxLatitude;
    QTest::newRow("south pole clamps") << -90.0 << 10.0 << -MapProjection::kMaxLatitude;
}

void TestGeoMap::projectionRoundTrip()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, expectedLat);
    // Any latitude and longitude, clamped or not, must land inside the unit world square.
    // fromWorld must then invert toWorld to within 1e-9 degrees.
    const QPointF w = MapProjection::toWorld(lat, lon);
    QVERIFY(w.x() >= 0 && w.x() <= 1 && w.y() >= 0 && w.y() <= 1);
    const QGeoCoordinate back = MapProjection::fromWorld(w);
    QVERIFY2(std::abs(back.latitude() - expectedLat) < 1e-9, qPrintable(QString::number(back.latitude(), 'g', 12)));
    QVERIFY(std::abs(back.longitude() - lon) < 1e-9);
}

void TestGeoMap::itemCoordinatesRoundTrip()
{
    MapTestScene scene({800, 600});
    QVERIFY(scene.map);
    // The origin of latitude and longitude sits at the middle of the unit world square.
    QCOMPARE(MapProjection::toWorld(0, 0), QPointF(0.5, 0.5));
    for (double zoom : {3.0, 7.4, 12.0, 17.0}) {
        scene.map->setZoomLevel(zoom);
        scene.map->setCenter(QGeoCoordinate(28.3, -15.8));
        // At every zoom, the centre coordinate projects to the middle of the 800x600 item.
        QCOMPARE(scene.map->fromCoordinate(QGeoCoordinate(28.3, -15.8)), QPointF(400, 300));
        for (const QPointF p : {QPointF(0, 0), QPointF(123.5, 456.25), QPointF(800, 600)}) {
            // The corners and an off-grid point go from item to coordinate and back within a
            // millionth of a pixel, including at the fractional zoom 7.4.
            const QPointF back = scene.map->fromCoordinate(scene.map->toCoordinate(p));
            QVERIFY2(std::abs(back.x() - p.x()) < 1e-6 && std::abs(back.y() - p.y()) < 1e-6,
                     qPrintable(QStringLiteral("zoom %1").arg(zoom)));
        }
    }
}

void TestGeoMap::regionFitsBothSpans_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("window") << QSize(1100, 720);
    QTest::newRow("wide") << QSize(2000, 300);
    QTest::newRow("tall") << QSize(350, 1000);
    QTest::newRow("square") << QSize(600, 600);
    QTest::newRow("detail strip") << QSize(700, 300);
}

void TestGeoMap::regionFitsBothSpans()
{
    QFETCH(QSize, size);
    MapTestScene scene(size);
    const CoordinateRegion region = Region::canaryIslands().mapRegion();
    scene.map->setRegion(region);
    QCOMPARE(scene.map->region(), region);
    // every edge of the region inside the item, and one pair of edges touching it
    const QPointF nw = scene.map->fromCoordinate(QGeoCoordinate(28.3 + 4, -15.8 - 5));
    // The corners are taken 4 degrees of latitude and 5 of longitude either side of 28.3,-15.8,
    // matching the 8 by 10 degree spans checked on the shown region below.
    const QPointF se = scene.map->fromCoordinate(QGeoCoordinate(28.3 - 4, -15.8 + 5));
    // A hundredth of a pixel of slack lets an edge that touches the item's border pass despite
    // rounding.
    QVERIFY2(nw.x() >= -0.01 && nw.y() >= -0.01 && se.x() <= size.width() + 0.01 && se.y() <= size.height() + 0.01,
             qPrintable(QStringLiteral("%1,%2 %3,%4").arg(nw.x()).arg(nw.y()).arg(se.x()).arg(se.y())));
    // Width-bound means the 10 degrees of longitude fill the item exactly, from x 0 to its full
    // width.
    const bool widthTight = std::abs(nw.x()) < 0.01 && std::abs(se.x() - size.width()) < 0.01;
    // the centre stays in the middle, so only the taller (northern) half touches
    const bool heightTight = std::abs(nw.y()) < 0.01 || std::abs(se.y() - size.height()) < 0.01;
    QVERIFY(widthTight || heightTight);
    // The visible region reports what the item actually shows, so it may exceed the requested span
    // on the loose axis but never fall short of it.
    const CoordinateRegion shown = scene.map->visibleRegion();
    QVERIFY(shown.span.latitudeDelta >= 8.0 - 1e-6);
    QVERIFY(shown.span.longitudeDelta >= 10.0 - 1e-6);
    QVERIFY(std::abs(shown.center.longitude() + 15.8) < 1e-9);
    QVERIFY(std::abs(scene.map->center().latitude() - 28.3) < 1e-9);
}

void TestGeoMap::regionFollowsResizeUntilTheUserMoves()
{
    MapTestScene scene({1100, 720});
    scene.map->setRegion(Region::canaryIslands().mapRegion());
    QSignalSpy visible(scene.map, &GeoMap::visibleRegionChanged);
    // The window is resized rather than the map, and the map refits the region once the new size
    // reaches it. The spy proves that the visible region change was announced.
    scene.view->resize(400, 900);
    QTRY_COMPARE_WITH_TIMEOUT(scene.map->width(), 400.0, TestWait::bound);
    QVERIFY(!visible.isEmpty());
    QVERIFY(scene.map->visibleRegion().span.longitudeDelta >= 10.0 - 1e-6);
    // At 400x900 the item is tall, so the 10-degree longitude span fills its width exactly.
    QVERIFY(std::abs(scene.map->visibleRegion().span.longitudeDelta - 10.0) < 1e-6);  // now width-bound

    // A pan counts as the user moving the map: from then on a resize keeps the zoom and centre
    // instead of fitting the region again.
    scene.map->pan(50, 0);
    const double zoom = scene.map->zoomLevel();
    const QGeoCoordinate centre = scene.map->center();
    scene.view->resize(900, 900);
    QTRY_COMPARE_WITH_TIMEOUT(scene.map->width(), 900.0, TestWait::bound);
    QCOMPARE(scene.map->zoomLevel(), zoom);
    QCOMPARE(scene.map->center(), centre);
}

void TestGeoMap::annotationsSitAtTheirCoordinate_data()
{
    QTest::addColumn<QByteArray>("anchor");
    QTest::addColumn<QPointF>("anchorInFrame");
    // anchorInFrame is the anchor's point inside the 20x30 frame: the middle (10,15) for Center,
    // and the bottom middle (10,30) for BottomCenter.
    QTest::newRow("centre") << QByteArray("MapAnnotation.Center") << QPointF(10, 15);
    QTest::newRow("bottom centre") << QByteArray("MapAnnotation.BottomCenter") << QPointF(10, 30);
}

void TestGeoMap::annotationsSitAtTheirCoordinate()
{
    QFETCH(QByteArray, anchor);
    QFETCH(QPointF, anchorInFrame);
    // The second annotation sits inside a Repeater delegate, so content that is not a direct child
    // of the map is covered too.
    MapTestScene scene({800, 600},
                       "MapAnnotation { objectName: \"a\"; width: 20; height: 30; anchorPoint: " + anchor
                           + "; coordinate: QtPositioning.coordinate(28.27, -16.64) }\n"
                             "Repeater { model: 1; MapAnnotation { objectName: \"nested\"; width: 4; height: 4;"
                             " coordinate: QtPositioning.coordinate(28.0, -15.5) } }",
                       "tilesEnabled: false; zoomLevel: 8; center: QtPositioning.coordinate(28.3, -15.8)");
    // QtPositioning for the coordinate literals
    QVERIFY(scene.map);
    auto *a = scene.find<MapAnnotation>("a");
    auto *nested = scene.find<MapAnnotation>("nested");
    QVERIFY(a && nested);
    // The anchor point, mapped into the map's coordinates, must land within half a pixel of the
    // coordinate's projected position.
    auto check = [&] {
        const QPointF expected = scene.map->fromCoordinate(QGeoCoordinate(28.27, -16.64));
        const QPointF at = a->mapToItem(scene.map, anchorInFrame);
        return std::abs(at.x() - expected.x()) <= 0.5 && std::abs(at.y() - expected.y()) <= 0.5;
    };
    QVERIFY(check());
    // The check is repeated after a fractional pan and after a zoom about an off-centre point, so
    // the annotation must follow camera moves and not only its first layout.
    scene.map->pan(-37.3, 12.6);
    QVERIFY(check());
    scene.map->zoomAround(1.5, QPointF(100, 100));
    QVERIFY(check());
    const QPointF n = scene.map->fromCoordinate(QGeoCoordinate(28.0, -15.5));
    // With no anchorPoint set, the 4x4 annotation's middle (2,2) is checked against its
    // coordinate's x.
    QVERIFY(std::abs(nested->mapToItem(scene.map, QPointF(2, 2)).x() - n.x()) <= 0.5);
    // the map clips its content to its bounds, never the annotation's own frame
    QVERIFY(!a->clip());
}

namespace {
// Builds a marker with a fixed label, an id, a place, a colour and a diameter. The render test
// clears the label so that only the fill colour shows at the centre.
MapMarker marker(const char *id, const QGeoCoordinate &c, QColor color = Qt::red, double d = 28)
{
    MapMarker m;
    m.id = QString::fromLatin1(id);
    m.coordinate = c;
    m.color = color;
    m.diameter = d;
    m.label = QStringLiteral("3.1");
    return m;
}
}  // namespace

void TestGeoMap::topmostMarkerWinsAndBackgroundTapsPassThrough()
{
    MapTestScene scene({800, 600}, "MarkerLayer { objectName: \"layer\" }",
                       "tilesEnabled: false; zoomLevel: 9; center: QtPositioning.coordinate(28.3, -15.8)");
    auto *layer = scene.find<MarkerLayer>("layer");
    QVERIFY(layer);
    const QGeoCoordinate c(28.3, -15.8);
    const QPointF p = scene.map->fromCoordinate(c);
    // c2 is 10 pixels east of c at this zoom, so the two 28-pixel markers overlap between them. At
    // 5 pixels east, both are within their 14-pixel radius; at 8 pixels west, only "under" is,
    // since "over" is 18 pixels away.
    const QGeoCoordinate c2 = scene.map->toCoordinate(p + QPointF(10, 0));
    layer->setMarkers({marker("under", c), marker("over", c2), marker("far", scene.map->toCoordinate(QPointF(50, 50)))});

    QCOMPARE(layer->markerAt(p + QPointF(5, 0)), QStringLiteral("over"));   // overlap: later wins
    QCOMPARE(layer->markerAt(p - QPointF(8, 0)), QStringLiteral("under"));  // only the lower one
    // Nothing is near 400,500, so markerAt returns an empty QString.
    QCOMPARE(layer->markerAt(QPointF(400, 500)), QString());
    // An excluded id is skipped by hit-testing, which lets the marker beneath it win. The empty
    // set then restores normal hits.
    layer->setExcludedIds({QStringLiteral("over")});
    QCOMPARE(layer->markerAt(p + QPointF(5, 0)), QStringLiteral("under"));
    layer->setExcludedIds({});

    QSignalSpy markerTaps(layer, &MarkerLayer::markerTapped);
    QSignalSpy mapTaps(scene.map, &GeoMap::tapped);
    // A real click on the overlap emits markerTapped with the topmost id and is not passed on as a
    // map tap.
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, (p + QPointF(5, 0)).toPoint());
    QCOMPARE(markerTaps.size(), 1);
    QCOMPARE(markerTaps.at(0).at(0).toString(), QStringLiteral("over"));
    QCOMPARE(mapTaps.size(), 0);

    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, QPoint(400, 500));
    QCOMPARE(markerTaps.size(), 1);
    QCOMPARE(mapTaps.size(), 1);
    // The map tap carries the coordinate under the pointer, which projects back to the click
    // point.
    const auto tappedAt = mapTaps.at(0).at(0).value<QGeoCoordinate>();
    const QPointF back = scene.map->fromCoordinate(tappedAt);
    QVERIFY(std::abs(back.x() - 400) < 0.01 && std::abs(back.y() - 500) < 0.01);

    // a drag is a pan, not a tap
    const QPointF before = scene.map->fromCoordinate(c);
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(scene.view.get(), QPoint(320, 310));
    QTest::mouseMove(scene.view.get(), QPoint(360, 330));
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, QPoint(360, 330));
    QCOMPARE(mapTaps.size(), 1);
    const QPointF after = scene.map->fromCoordinate(c);
    // The drag moves the pointer 60 right and 30 down, so a fixed coordinate must move by the same
    // pixels, within half a pixel.
    QVERIFY(std::abs(after.x() - before.x() - 60) < 0.5 && std::abs(after.y() - before.y() - 30) < 0.5);
}

// A Repeater gives its delegate's root a parent after the root's own children have theirs: an
// annotation or a marker layer inside that root finds the map all the same, and a delegate moved
// out of the map lets it go.
void TestGeoMap::contentBelowADelegateRootFindsItsMap()
{
    MapTestScene scene({800, 600},
                       "Repeater { model: 1; Item { objectName: \"root\"; Item { MapAnnotation { objectName: \"deep\";"
                       " width: 4; height: 4; coordinate: QtPositioning.coordinate(28.0, -15.5) }"
                       " MarkerLayer { objectName: \"layer\" } } } }",
                       "tilesEnabled: false; zoomLevel: 8; center: QtPositioning.coordinate(28.3, -15.8)");
    QVERIFY(scene.map);
    auto *deep = scene.find<MapAnnotation>("deep");
    auto *layer = scene.find<MarkerLayer>("layer");
    QVERIFY(deep && layer);
    QCOMPARE(deep->map(), scene.map);
    QCOMPARE(layer->map(), scene.map);
    // The layer fills the map's size even though its own parent is a plain Item.
    QCOMPARE(layer->size(), scene.map->size());
    const auto at = [&] { return deep->mapToItem(scene.map, QPointF(2, 2)); };
    QPointF expected = scene.map->fromCoordinate(QGeoCoordinate(28.0, -15.5));
    QVERIFY(std::abs(at().x() - expected.x()) <= 0.5 && std::abs(at().y() - expected.y()) <= 0.5);
    scene.map->pan(-37.3, 12.6);
    expected = scene.map->fromCoordinate(QGeoCoordinate(28.0, -15.5));
    QVERIFY(std::abs(at().x() - expected.x()) <= 0.5 && std::abs(at().y() - expected.y()) <= 0.5);

    // Reparenting the delegate root to the map's parent takes its content out of the map, and both
    // items must then report no map.
    scene.find("root")->setParentItem(scene.map->parentItem());
    QCOMPARE(deep->map(), nullptr);
    QCOMPARE(layer->map(), nullptr);
}

void TestGeoMap::annotationWithMouseAreaTakesItsTap()
{
    // The annotation is stacked above the layer (z 2 over 1), and both sit on the coordinate at
    // the middle of the 600x400 item, so the click at 300,200 lands on both.
    MapTestScene scene({600, 400},
                       "MarkerLayer { objectName: \"layer\"; z: 1 }\n"
                       "MapAnnotation { objectName: \"a\"; z: 2; width: 30; height: 30;"
                       " coordinate: QtPositioning.coordinate(28.3, -15.8);"
                       " property int taps: 0; MouseArea { anchors.fill: parent; onClicked: parent.taps++ } }",
                       "tilesEnabled: false; zoomLevel: 9; center: QtPositioning.coordinate(28.3, -15.8)");
    auto *layer = scene.find<MarkerLayer>("layer");
    auto *a = scene.find<MapAnnotation>("a");
    layer->setMarkers({marker("below", QGeoCoordinate(28.3, -15.8))});
    QSignalSpy markerTaps(layer, &MarkerLayer::markerTapped);
    QSignalSpy mapTaps(scene.map, &GeoMap::tapped);
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, QPoint(300, 200));
    // The MouseArea takes the click, so neither the marker under it nor the map sees a tap.
    QCOMPARE(a->property("taps").toInt(), 1);
    QCOMPARE(markerTaps.size(), 0);
    QCOMPARE(mapTaps.size(), 0);
}

void TestGeoMap::gesturesMoveTheCamera()
{
    MapTestScene scene({800, 600}, {}, "tilesEnabled: false; zoomLevel: 8; center: QtPositioning.coordinate(28.3, -15.8)");
    // wheel zooms about the pointer: the coordinate under it stays put
    const QPointF pointer(200, 150);
    const QGeoCoordinate under = scene.map->toCoordinate(pointer);
    // An angle delta of 240 is two 120-unit notches, and here it must move the zoom by exactly one
    // level, from 8 to 9.
    QWheelEvent wheel(pointer, scene.view->mapToGlobal(pointer.toPoint()), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scene.view.get(), &wheel);
    QCOMPARE(scene.map->zoomLevel(), 9.0);
    const QPointF back = scene.map->fromCoordinate(under);
    QVERIFY(std::abs(back.x() - pointer.x()) < 1e-6 && std::abs(back.y() - pointer.y()) < 1e-6);

    // A double click at the centre zooms in one more level.
    QTest::mouseDClick(scene.view.get(), Qt::LeftButton, {}, QPoint(400, 300));
    QCOMPARE(scene.map->zoomLevel(), 10.0);
    QVERIFY(scene.map->hasActiveFocus());  // a press gives the keys to the map

    // Focus is forced again before the key clicks; each minus or plus steps one whole level.
    scene.map->forceActiveFocus();
    QTest::keyClick(scene.view.get(), Qt::Key_Minus);
    QTest::keyClick(scene.view.get(), Qt::Key_Minus);
    QCOMPARE(scene.map->zoomLevel(), 8.0);
    QTest::keyClick(scene.view.get(), Qt::Key_Plus);
    QCOMPARE(scene.map->zoomLevel(), 9.0);

    // The maximum caps a key step, so plus from 9 stops at 9.5 rather than reaching 10.
    scene.map->setMaximumZoomLevel(9.5);
    QTest::keyClick(scene.view.get(), Qt::Key_Plus);
    QCOMPARE(scene.map->zoomLevel(), 9.5);
    scene.map->setMaximumZoomLevel(18);
    scene.map->setZoomLevel(7);  // a coarse coastline: each step of the pinch is a frame

    // two fingers spreading apart zoom about their middle, which stays put
    const QPointF middle(400, 300);
    const QGeoCoordinate between = scene.map->toCoordinate(middle);
    const double before = scene.map->zoomLevel();
    // The two touch points start 100 pixels apart around the middle. Each moves 2 pixels outward
    // per step for 25 steps, ending 200 apart at 300 and 500.
    QPointingDevice *touch = QTest::createTouchDevice();
    QTest::touchEvent(scene.view.get(), touch).press(0, QPoint(350, 300)).press(1, QPoint(450, 300));
    for (int step = 1; step <= 25; ++step)
        QTest::touchEvent(scene.view.get(), touch).move(0, QPoint(350 - 2 * step, 300)).move(1, QPoint(450 + 2 * step, 300));
    QTest::touchEvent(scene.view.get(), touch).release(0, QPoint(300, 300)).release(1, QPoint(500, 300));
    // twice as far apart: a level in, less the spread before Qt recognises the pinch
    const double zoomed = scene.map->zoomLevel() - before;
    QVERIFY2(zoomed > 0.5 && zoomed <= 1.0, qPrintable(QString::number(zoomed)));
    const QPointF still = scene.map->fromCoordinate(between);
    // The coordinate that was between the fingers must stay within 3 pixels of the middle.
    QVERIFY2(std::abs(still.x() - middle.x()) < 3 && std::abs(still.y() - middle.y()) < 3,
             qPrintable(QStringLiteral("%1,%2").arg(still.x()).arg(still.y())));
}

void TestGeoMap::nonInteractiveMapIgnoresGestures()
{
    // No centre is given, so the comparison uses whatever centre the map starts with.
    MapTestScene scene({800, 600}, {}, "tilesEnabled: false; interactive: false; zoomLevel: 8");
    const QGeoCoordinate centre = scene.map->center();
    QSignalSpy taps(scene.map, &GeoMap::tapped);
    QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(scene.view.get(), QPoint(350, 350));
    QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, QPoint(350, 350));
    QWheelEvent wheel(QPointF(10, 10), scene.view->mapToGlobal(QPoint(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scene.view.get(), &wheel);
    // Neither the drag nor the wheel turn changed the camera.
    QCOMPARE(scene.map->zoomLevel(), 8.0);
    QCOMPARE(scene.map->center(), centre);
    QTest::mouseClick(scene.view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(taps.size(), 1);  // taps still reach the caller
}

void TestGeoMap::renderShowsLandSeaAndMarkers()
{
    MapTestScene scene({1100, 720}, "MarkerLayer { objectName: \"layer\" }");
    scene.map->setRegion(Region::canaryIslands().mapRegion());
    auto *layer = scene.find<MarkerLayer>("layer");
    const QGeoCoordinate markerAt(29.5, -17.5);  // open sea north-west of La Palma
    const QColor markerColor(200, 30, 160);
    MapMarker m = marker("m", markerAt, markerColor, 28);
    m.label.clear();
    const QGeoCoordinate southEast(27.0, -15.2);  // the view's other quarter, south of Gran Canaria
    MapMarker m2 = marker("m2", southEast, Qt::blue, 28);
    m2.label.clear();
    // The two markers sit in different parts of the view with empty labels, so the pixel at each
    // centre shows only the fill colour.
    layer->setMarkers({m, m2});
    // the batch is built off the frame: wait for it to reach the screen
    QTRY_VERIFY_WITH_TIMEOUT(layer->batchesBuilt() > 0 && !layer->isBuilding() && layer->drawnCount() == 2, TestWait::bound);

    // Renders the whole window; each sample below reads the pixel at a coordinate's projected
    // position.
    const QImage img = scene.grab();
    QVERIFY(!img.isNull());
    auto pixel = [&](const QGeoCoordinate &c) {
        const QPointF p = scene.map->fromCoordinate(c);
        return img.pixelColor(p.toPoint());
    };
    // Tenerife's coordinate must show land, and the map centre between the islands must show sea.
    QVERIFY2(colorNear(pixel(QGeoCoordinate(28.27, -16.64)), scene.map->landColor()),
             qPrintable(pixel(QGeoCoordinate(28.27, -16.64)).name()));
    QVERIFY2(colorNear(pixel(QGeoCoordinate(28.3, -15.8)), scene.map->seaColor()),
             qPrintable(pixel(QGeoCoordinate(28.3, -15.8)).name()));
    QVERIFY2(colorNear(pixel(markerAt), markerColor), qPrintable(pixel(markerAt).name()));
    QVERIFY2(colorNear(pixel(southEast), Qt::blue), qPrintable(pixel(southEast).name()));
    QVERIFY(colorNear(pixel(QGeoCoordinate(24.5, -13.0)), scene.map->landColor()));  // the African coast

    // the dark palette draws the same map in other colours
    scene.map->setDark(true);
    const QImage dark = scene.grab();
    const QPointF t = scene.map->fromCoordinate(QGeoCoordinate(28.27, -16.64));
    // After the switch, the land pixel must match the map's new land colour.
    QVERIFY(colorNear(dark.pixelColor(t.toPoint()), scene.map->landColor()));
    // The dark land colour must not be near this fixed colour, so the palette really changed.
    QVERIFY(!colorNear(scene.map->landColor(), QColor(0xf3, 0xf0, 0xe8)));
}

// Cutting a level into chunks loses and doubles nothing: every triangle and every shore
// segment lands in exactly one chunk, and each chunk's bounds hold what it draws.
void TestGeoMap::coastChunksHoldTheWholeLevel()
{
    const CoastlineData &data = CoastlineData::bundled();
    QVERIFY(!data.isEmpty());
    for (int level = 0; level < data.levels().size(); ++level) {
        const CoastlineData::Level &lvl = data.levels()[level];
        qsizetype segments = 0;
        for (const CoastlineData::Line &line : lvl.lines)
            segments += line.points.size() < 2 ? 0 : (line.closed ? line.points.size() : line.points.size() - 1);
        qsizetype triangles = 0, pieces = 0;
        for (const CoastGeometry::Chunk &chunk : CoastGeometry::chunksOf(data, level)) {
            // Fill indices come in triples, one per triangle.
            triangles += qsizetype(chunk.fillIndices.size()) / 3;
            for (const QPointF &p : chunk.fill)
                QVERIFY(chunk.bounds.adjusted(-1e-12, -1e-12, 1e-12, 1e-12).contains(p));
            for (const CoastGeometry::Line &line : chunk.lines)
                pieces += line.closed ? qsizetype(line.points.size()) : qsizetype(line.points.size()) - 1;
        }
        QCOMPARE(triangles, lvl.fillIndices.size() / 3);
        QCOMPARE(pieces, segments);
    }
}

// A frame draws the chunks in view alone, built when they first come into view. A zoom step
// moves and scales them: the land is never built again, only the shores in view (a strip
// keeps its width in pixels); a pan builds nothing, and a zoom back to a level seen before
// finds its chunks as they were.
void TestGeoMap::coastFollowsTheCameraWithoutRebuildingItsLand()
{
    const CoastlineData &data = CoastlineData::bundled();
    // The camera centre is kept in world units. show() turns the zoom into a scale and derives the
    // view's top-left corner in world units.
    const QPointF centre = MapProjection::toWorld(28.45, -16.3);
    const QSizeF view(800, 600);
    const CoastNode::Look look{Qt::white, Qt::gray, 1.1};
    CoastNode node;
    auto show = [&](double zoom, QPointF shift = {}) {
        const double scale = MapProjection::worldScale(zoom);
        // The top-left is the centre plus the pixel shift, minus half the 800x600 view, all
        // divided by the scale.
        node.update(data, data.levelFor(zoom), centre + shift / scale - QPointF(view.width(), view.height()) / 2 / scale,
                    scale, view, look);
    };
    // Records each chunk's geometry pointers and shown flag, so later frames can tell by pointer
    // identity what was built again.
    struct Seen {
        QSGGeometry *land, *shore;
        bool shown;
    };
    auto seen = [&] {
        std::vector<Seen> out;
        for (int i = 0; i < node.chunkCount(); ++i) {
            out.push_back({node.landOf(i) ? node.landOf(i)->geometry() : nullptr,
                           node.shoreOf(i) ? node.shoreOf(i)->geometry() : nullptr, node.isChunkShown(i)});
        }
        return out;
    };
    // 11.25 and 11.5 must pick the same level, so the zoom step below keeps the same chunks.
    QCOMPARE(data.levelFor(11.25), data.levelFor(11.5));
    show(11.25);
    const std::vector<Seen> before = seen();
    const auto shownCount = std::count_if(before.cbegin(), before.cend(), [](const Seen &c) { return c.shown; });
    const auto builtCount = std::count_if(before.cbegin(), before.cend(), [](const Seen &c) { return c.land; });
    QVERIFY(shownCount > 0);
    // Only shown chunks have land built, and fewer than a quarter of all chunks are in view at
    // zoom 11.25.
    QCOMPARE(builtCount, shownCount);
    QVERIFY2(shownCount * 4 < node.chunkCount(), qPrintable(QStringLiteral("%1 of %2").arg(shownCount).arg(node.chunkCount())));

    show(11.5);  // the same level, closer
    const std::vector<Seen> zoomed = seen();
    for (size_t i = 0; i < before.size(); ++i) {
        QCOMPARE(zoomed[i].land, before[i].land);
        // Both sides are booleans: the shore pointer changes exactly when the chunk is shown.
        QCOMPARE(zoomed[i].shore != before[i].shore, zoomed[i].shown);
    }
    show(11.5, QPointF(40, -25));
    const std::vector<Seen> panned = seen();
    for (size_t i = 0; i < before.size(); ++i) {
        // Only chunks that already had land are compared, since the pan may bring new chunks into
        // view and build them.
        if (zoomed[i].land)
            QCOMPARE(panned[i].land, zoomed[i].land);
        if (zoomed[i].shown)
            QCOMPARE(panned[i].shore, zoomed[i].shore);
    }
    // Zoom 9.5 draws from another level. Coming back to 11.5 with the same pan must then find
    // every chunk's land, shore and shown flag unchanged.
    show(9.5);  // another level, and back
    QVERIFY(data.levelFor(9.5) != data.levelFor(11.5));
    show(11.5, QPointF(40, -25));
    const std::vector<Seen> back = seen();
    for (size_t i = 0; i < before.size(); ++i) {
        QCOMPARE(back[i].land, panned[i].land);
        QCOMPARE(back[i].shore, panned[i].shore);
        QCOMPARE(back[i].shown, panned[i].shown);
    }
}

void TestGeoMap::rippleRingStartsAfterItsDelayAndDiesWithItsOwner()
{
    MapTestScene scene({300, 300},
                       "MapAnnotation { objectName: \"a\"; width: 22; height: 22;"
                       " coordinate: QtPositioning.coordinate(28.3, -15.8);"
                       " RippleRing { objectName: \"now\"; delay: 0; baseSize: 22 }"
                       " RippleRing { objectName: \"late\"; delay: 0.3; baseSize: 22 } }",
                       "tilesEnabled: false; zoomLevel: 8; center: QtPositioning.coordinate(28.3, -15.8)");
    auto *now = scene.find("now");
    auto *late = scene.find("late");
    QVERIFY(now && late);
    // The ring takes its baseSize of 22 as both width and height.
    QCOMPARE(now->width(), 22.0);
    QCOMPARE(now->height(), 22.0);
    QTRY_VERIFY_WITH_TIMEOUT(now->property("animate").toBool(), TestWait::bound);
    // The ring with a 0.3 delay has not started yet while the one with no delay has; it must then
    // start within the wait bound.
    QVERIFY(!late->property("animate").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(now->property("progress").toDouble() > 0.05, TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(late->property("animate").toBool(), TestWait::bound);

    // a ring removed before its delay never starts anything
    MapTestScene other({300, 300},
                       "RippleRing { objectName: \"gone\"; delay: 0.2; baseSize: 22 }",
                       "tilesEnabled: false");
    // The ring is deleted on its own while its scene lives on, so only its own pending start could
    // still act.
    delete other.find("gone");
    QTest::qWait(400);  // the timer would have fired here
}

void TestGeoMap::rippleRingRestsWhileItCannotBeSeen_data()
{
    QTest::addColumn<QByteArray>("hidden");
    QTest::newRow("the ring") << QByteArray("ring");
    QTest::newRow("its annotation") << QByteArray("a");
}

void TestGeoMap::rippleRingRestsWhileItCannotBeSeen()
{
    // Hidden, by itself or with what holds it, a ring stops at rest and stays there; shown
    // again, it waits its delay before it moves, as when it first appeared.
    QFETCH(QByteArray, hidden);
    MapTestScene scene({300, 300},
                       "MapAnnotation { objectName: \"a\"; width: 22; height: 22;"
                       " coordinate: QtPositioning.coordinate(28.3, -15.8);"
                       " RippleRing { objectName: \"ring\"; delay: 0.3; baseSize: 22 } }",
                       "tilesEnabled: false; zoomLevel: 8; center: QtPositioning.coordinate(28.3, -15.8)");
    auto *ring = scene.find("ring");
    // hidden names the item made invisible: either the ring itself or the annotation holding it.
    auto *toHide = scene.find(hidden.constData());
    QVERIFY(ring && toHide);
    QTRY_VERIFY_WITH_TIMEOUT(ring->property("progress").toDouble() > 0.05, TestWait::bound);

    toHide->setVisible(false);
    QVERIFY(!ring->property("animate").toBool());
    // Hiding stops animate and puts progress back to 0 at once, with no wait.
    QCOMPARE(ring->property("progress").toDouble(), 0.0);
    // Nothing is left to start it again: its start timer stands still too.
    QObject *startTimer = nullptr;
    // The start timer is found by class name among the ring's children.
    for (QObject *child : ring->children())
        if (child->inherits("QQmlTimer"))
            startTimer = child;
    QVERIFY(startTimer);
    QVERIFY(!startTimer->property("running").toBool());

    toHide->setVisible(true);
    // Shown again, the ring does not animate at once; its progress only grows after its delay.
    QVERIFY(!ring->property("animate").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(ring->property("progress").toDouble() > 0.05, TestWait::bound);
}

QTEST_MAIN(TestGeoMap)
#include "tst_geomap.moc"
