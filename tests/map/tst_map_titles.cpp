// The titles beneath the map's markers and annotations, read back from what the map placed:
// where each goes, which give way when they would overlap, and how they follow the camera,
// the markers and the annotations above the layer.
#include "MapTestScene.h"
#include "MapAnnotation.h"
#include "TestWait.h"

#include <QRandomGenerator>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

const char *kCamera = "tilesEnabled: false; zoomLevel: 9; center: QtPositioning.coordinate(28.3, -15.8)";

MapMarker marker(const QString &id, const QGeoCoordinate &at, const QString &title)
{
    MapMarker m;
    m.id = id;
    m.coordinate = at;
    m.color = Qt::yellow;
    m.label = QStringLiteral("2.0");
    m.title = title;
    return m;
}

QStringList texts(const QList<GeoMap::ShownTitle> &titles)
{
    QStringList out;
    for (const GeoMap::ShownTitle &t : titles)
        out.append(t.text);
    out.sort();
    return out;
}

// What every title must keep to: beneath its marker and centred on it, clear of the others.
void checkReadable(const QList<GeoMap::ShownTitle> &titles)
{
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const GeoMap::ShownTitle &t = titles[i];
        QVERIFY2(t.rect.top() >= t.marker.bottom(), qPrintable(t.text));
        QVERIFY2(std::abs(t.rect.center().x() - t.marker.center().x()) <= 2.5, qPrintable(t.text));
        for (qsizetype j = i + 1; j < titles.size(); ++j)
            QVERIFY2(!t.rect.intersects(titles[j].rect), qPrintable(t.text + QLatin1String(" / ") + titles[j].text));
    }
}

struct Scene : MapTestScene {
    MarkerLayer *layer;
    explicit Scene(const QByteArray &extra = {})
        : MapTestScene({800, 600}, "MarkerLayer { objectName: \"layer\" }\n" + extra, kCamera),
          layer(find<MarkerLayer>("layer"))
    {
    }
    QGeoCoordinate at(double x, double y) const { return map->toCoordinate(QPointF(x, y)); }
    bool settle() const
    {
        return QTest::qWaitFor([this] { return layer->isBatchCurrent(); }, TestWait::bound);
    }
    QList<GeoMap::ShownTitle> titles() const { return map->shownTitles(); }
};

}  // namespace

class TestMapTitles : public QObject
{
    Q_OBJECT

private slots:
    void titlesGoBeneathTheirMarkers_data();
    void titlesGoBeneathTheirMarkers();
    void longTitlesAreCut();
    void titlesFollowTheCamera();
    void zoomPlacesTheTitlesAgain();
    void denseMarkersKeepEveryTitleReadable();
    void annotationsComeFirst();
    void annotationTitlesGiveWayToTheOnesAbove();
    void titlesCanBeSwitchedOff();
};

// Later markers are drawn above earlier ones: where two titles would overlap, the upper keeps its own.
void TestMapTitles::titlesGoBeneathTheirMarkers_data()
{
    QTest::addColumn<QList<QPointF>>("places");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("three far apart") << QList<QPointF>{{100, 100}, {400, 300}, {700, 500}} << QStringList{"m0", "m1", "m2"};
    QTest::newRow("two at one place: the upper") << QList<QPointF>{{400, 300}, {400, 300}} << QStringList{"m1"};
    QTest::newRow("side by side: the upper") << QList<QPointF>{{400, 300}, {412, 300}} << QStringList{"m1"};
    QTest::newRow("one above the other's title: the upper")
        << QList<QPointF>{{400, 300}, {400, 322}} << QStringList{"m1"};
    QTest::newRow("far enough apart side by side") << QList<QPointF>{{300, 300}, {500, 300}} << QStringList{"m0", "m1"};
    QTest::newRow("without a title") << QList<QPointF>{{400, 300}, {400, 300}} << QStringList{};
}

void TestMapTitles::titlesGoBeneathTheirMarkers()
{
    QFETCH(QList<QPointF>, places);
    QFETCH(QStringList, shown);
    Scene s;
    QList<MapMarker> markers;
    const bool titled = !QByteArray(QTest::currentDataTag()).startsWith("without");
    for (qsizetype i = 0; i < places.size(); ++i)
        markers.append(marker(QString::number(i), s.at(places[i].x(), places[i].y()), titled ? QStringLiteral("m%1").arg(i) : QString()));
    s.layer->setMarkers(markers);
    QVERIFY(s.settle());
    const auto titles = s.titles();
    QCOMPARE(texts(titles), shown);
    checkReadable(titles);
    for (const GeoMap::ShownTitle &t : titles) {
        const QPointF p = places[t.text.mid(1).toInt()];
        QVERIFY(std::abs(t.marker.center().x() - p.x()) <= 1 && std::abs(t.marker.center().y() - p.y()) <= 1);
        QVERIFY(t.rect.top() - t.marker.bottom() <= 2);  // right beneath
    }
}

void TestMapTitles::longTitlesAreCut()
{
    Scene s;
    const QString place = QStringLiteral("ATLÁNTICO-CANARIAS, AL NOROESTE DE LA ISLA DE LA PALMA, FRENTE A LA COSTA");
    s.layer->setMarkers({marker(QStringLiteral("a"), s.at(400, 300), place), marker(QStringLiteral("b"), s.at(100, 100), QStringLiteral("S TENERIFE"))});
    QVERIFY(s.settle());
    const auto titles = s.titles();
    QCOMPARE(titles.size(), 2);
    for (const GeoMap::ShownTitle &t : titles) {
        if (t.text == place) {
            QVERIFY2(t.shownText.endsWith(QChar(0x2026)), qPrintable(t.shownText));
            QVERIFY(place.startsWith(t.shownText.chopped(1)));
            QVERIFY(t.rect.width() <= 170);
        } else {
            QCOMPARE(t.shownText, t.text);  // a short one is whole
        }
    }
}

// Pan and zoom move the titles with their markers; a marker out of the view draws none.
void TestMapTitles::titlesFollowTheCamera()
{
    Scene s;
    s.layer->setMarkers({marker(QStringLiteral("a"), s.at(400, 300), QStringLiteral("A")),
                         marker(QStringLiteral("b"), s.at(60, 300), QStringLiteral("B"))});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), (QStringList{"A", "B"}));
    s.map->pan(30, 20);  // within the canvas: no new batch
    const auto moved = s.titles();
    QCOMPARE(texts(moved), (QStringList{"A", "B"}));
    for (const GeoMap::ShownTitle &t : moved) {
        const QPointF p = t.text == QLatin1String("A") ? QPointF(430, 320) : QPointF(90, 320);
        QVERIFY2(std::abs(t.marker.center().x() - p.x()) <= 1 && std::abs(t.marker.center().y() - p.y()) <= 1,
                 qPrintable(t.text));
        QVERIFY(t.rect.top() >= t.marker.bottom());
    }
    // B's marker leaves the view by its left edge: its title goes with it
    s.map->pan(-110, 0);
    QCOMPARE(texts(s.titles()), QStringList{"A"});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{"A"});
    s.map->pan(110, 0);
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), (QStringList{"A", "B"}));
}

void TestMapTitles::zoomPlacesTheTitlesAgain()
{
    Scene s;
    // 30 pixels apart at this zoom: their titles overlap; two levels in they are 120 apart
    s.layer->setMarkers({marker(QStringLiteral("older"), s.at(385, 300), QStringLiteral("OLDER")),
                         marker(QStringLiteral("newer"), s.at(415, 300), QStringLiteral("NEWER"))});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{"NEWER"});
    s.map->zoomAround(2, QPointF(400, 300));
    checkReadable(s.titles());  // the old titles, scaled with their markers, until the new ones
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), (QStringList{"NEWER", "OLDER"}));
    checkReadable(s.titles());
    s.map->zoomAround(-2, QPointF(400, 300));
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{"NEWER"});
}

// Many markers, many titles: none overlaps another, nor a marker drawn above its own.
void TestMapTitles::denseMarkersKeepEveryTitleReadable()
{
    Scene s;
    QRandomGenerator rng(7);
    QList<MapMarker> markers;
    for (int i = 0; i < 3000; ++i) {
        const QPointF p(rng.bounded(800.0), rng.bounded(600.0));
        markers.append(marker(QString::number(i), s.at(p.x(), p.y()), QStringLiteral("PLACE %1").arg(i % 40)));
    }
    s.layer->setMarkers(markers);
    QVERIFY(s.settle());
    const auto titles = s.layer->shownTitles();
    QVERIFY(titles.size() > 5);
    QVERIFY(titles.size() < 300);
    QList<GeoMap::ShownTitle> all;
    for (const auto &t : titles)
        all.append({t.text, t.shownText, t.rect, t.marker});
    checkReadable(all);
    // no marker drawn above a title's own covers it
    for (const auto &t : titles) {
        const int own = t.id.toInt();
        for (int above = own + 1; above < markers.size(); ++above) {
            const QPointF c = s.map->fromCoordinate(markers[above].coordinate);
            const QRectF disc(c - QPointF(12, 12), QSizeF(24, 24));  // a buried one's edge may show
            QVERIFY2(!disc.intersects(t.rect), qPrintable(t.id + QLatin1String(" under ") + QString::number(above)));
        }
    }
}

// The map's annotations are above the layer: their titles come first, and the layer's give way
// to them and to the annotations themselves. An excluded marker's title is its annotation's.
void TestMapTitles::annotationsComeFirst()
{
    Scene s("MapAnnotation { objectName: \"pin\"; width: 28; height: 28; z: 2;"
            " Rectangle { anchors.fill: parent; radius: 14 } }");
    auto *pin = s.find<MapAnnotation>("pin");
    pin->setCoordinate(s.at(400, 300));
    pin->setTitle(QStringLiteral("PIN"));
    s.layer->setMarkers({marker(QStringLiteral("under"), s.at(400, 300), QStringLiteral("UNDER")),
                         marker(QStringLiteral("beside"), s.at(430, 300), QStringLiteral("BESIDE")),
                         marker(QStringLiteral("below"), s.at(400, 265), QStringLiteral("BELOW")),
                         marker(QStringLiteral("far"), s.at(100, 100), QStringLiteral("FAR"))});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), (QStringList{"FAR", "PIN"}));
    QVERIFY(pin->isTitleShown());
    checkReadable(s.titles());
    // the pin moves away: the layer's titles come back
    pin->setCoordinate(s.at(700, 100));
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), (QStringList{"BELOW", "BESIDE", "FAR", "PIN"}), TestWait::bound);
    checkReadable(s.titles());
    // a marker shown by an annotation leaves its title to it, and the one it covered comes back
    s.layer->setExcludedIds({QStringLiteral("beside")});
    QVERIFY(!texts(s.titles()).contains(QStringLiteral("BESIDE")));  // at once
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), (QStringList{"BELOW", "FAR", "PIN", "UNDER"}));
}

// Among annotations the one drawn on top keeps its title: higher z, then declared later.
void TestMapTitles::annotationTitlesGiveWayToTheOnesAbove()
{
    Scene s("MapAnnotation { objectName: \"low\"; width: 14; height: 14; anchorPoint: MapAnnotation.BottomCenter; z: 1 }\n"
            "MapAnnotation { objectName: \"high\"; width: 22; height: 22; anchorPoint: MapAnnotation.BottomCenter; z: 2 }\n"
            "MapAnnotation { objectName: \"later\"; width: 14; height: 14; anchorPoint: MapAnnotation.BottomCenter; z: 1 }");
    auto *low = s.find<MapAnnotation>("low");
    auto *high = s.find<MapAnnotation>("high");
    auto *later = s.find<MapAnnotation>("later");
    low->setTitle(QStringLiteral("LOW"));
    high->setTitle(QStringLiteral("HIGH"));
    later->setTitle(QStringLiteral("LATER"));
    low->setCoordinate(s.at(400, 300));
    later->setCoordinate(s.at(200, 300));
    high->setCoordinate(s.at(600, 300));
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), (QStringList{"HIGH", "LATER", "LOW"}), TestWait::bound);
    checkReadable(s.titles());
    later->setCoordinate(s.at(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), (QStringList{"HIGH", "LATER"}), TestWait::bound);
    high->setCoordinate(s.at(400, 300));
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), QStringList{"HIGH"}, TestWait::bound);
    QVERIFY(!low->isTitleShown() && !later->isTitleShown());
    high->setVisible(false);
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), QStringList{"LATER"}, TestWait::bound);
    // out of the view: no title, and the one below it comes back
    later->setCoordinate(s.at(-100, 300));
    QTRY_COMPARE_WITH_TIMEOUT(texts(s.titles()), QStringList{"LOW"}, TestWait::bound);
}

void TestMapTitles::titlesCanBeSwitchedOff()
{
    Scene s;
    s.layer->setMarkers({marker(QStringLiteral("a"), s.at(400, 300), QStringLiteral("A"))});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{"A"});
    s.layer->setTitlesEnabled(false);
    QCOMPARE(texts(s.titles()), QStringList{});
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{});
    s.layer->setTitlesEnabled(true);
    QVERIFY(s.settle());
    QCOMPARE(texts(s.titles()), QStringList{"A"});
}

QTEST_MAIN(TestMapTitles)
#include "tst_map_titles.moc"
