/*
 * Draws a pannable, zoomable base map as a Qt Quick item around a camera that holds centre, zoom
 * and viewport. After construction, camera changes go through setCameraWorld, and a real change
 * schedules a polish, a repaint and the camera signals. In updatePolish the annotations' titles
 * are placed first and what they cover is handed to the marker layers; then tiles are chosen for
 * the camera, and updatePaintNode passes camera, palette and tiles to a BaseMapNode. QML content
 * lives in a clipped child layer sized with the map. A region set by setRegion stays bound and is
 * refitted on resize until a gesture or an explicit centre or zoom replaces it.
 */
#include "GeoMap.h"

#include "BaseMapNode.h"
#include "Map/MapProjection.h"
#include "MapAnnotation.h"
#include "MarkerLayer.h"

#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kCoastWidth = 1.1;        // pixels

struct Palette {
    QColor land, sea, coast;
};
// applyPalette picks between these two by m_dark; any colour set through a setter is kept across a
// switch.
const Palette kLight{QColor(0xf3, 0xf0, 0xe8), QColor(0xc6, 0xdd, 0xea), QColor(0x8a, 0xa3, 0xb2)};
const Palette kDark{QColor(0x33, 0x38, 0x3d), QColor(0x1a, 0x25, 0x30), QColor(0x5f, 0x70, 0x7c)};

// The titles: the label colour of each appearance, on a halo of the land's tone.
const QColor kLightTitle = QColor::fromRgbF(0, 0, 0, 0.85), kLightHalo = QColor::fromRgbF(1, 1, 1, 0.9);
const QColor kDarkTitle = QColor::fromRgbF(1, 1, 1, 0.85), kDarkHalo = QColor::fromRgbF(0, 0, 0, 0.75);

}  // namespace

// ---------------------------------------------------------------------------------------

GeoMap::GeoMap(QQuickItem *parent) : QQuickItem(parent)
{
    // Without ItemHasContents, updatePaintNode is never called and no base map is drawn.
    setFlag(ItemHasContents, true);
    // Taking focus on Tab lets keyPressEvent receive the zoom keys.
    setActiveFocusOnTab(true);
    // Set directly on the camera at its default zoom, so no cameraChanged is emitted during
    // construction.
    m_camera.moveTo(MapProjection::toWorld(28.3, -15.8), m_camera.zoom());
    m_attribution = QStringLiteral("© OpenStreetMap contributors");
    m_titleFont.setPixelSize(10);
    applyPalette();

    m_tiles = new TileSource(this);
    m_tiles->setUrlTemplate(QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    // A tile that arrives reruns updatePolish to choose tiles again and then repaints.
    connect(m_tiles, &TileSource::tileReady, this, [this] { polish(); update(); });

    // z 1 puts the content above the map's own paint node, and clipping keeps markers inside the
    // map's bounds.
    m_layer = new QQuickItem(this);
    m_layer->setClip(true);
    m_layer->setZ(1);
}

GeoMap::~GeoMap()
{
    // The content goes first, while the map it tells of its going is still whole.
    delete m_layer;
}

QQmlListProperty<QObject> GeoMap::content()
{
    // Content given to this property goes into the layer's data list, so it is parented to and
    // sized with the layer, not the map.
    return m_layer->property("data").value<QQmlListProperty<QObject>>();
}

// --- camera -------------------------------------------------------------------------------

QGeoCoordinate GeoMap::center() const { return MapProjection::fromWorld(m_camera.center()); }

void GeoMap::setCenter(const QGeoCoordinate &center)
{
    // An invalid coordinate is ignored and leaves any bound region in force.
    if (!center.isValid())
        return;
    // An explicit centre replaces the bound region, so a later resize does not move the camera
    // back to it.
    m_regionBound = false;
    setCameraWorld(MapProjection::toWorld(center), m_camera.zoom(), false);
}

void GeoMap::setZoomLevel(double zoom)
{
    if (!std::isfinite(zoom))
        return;
    m_regionBound = false;
    setCameraWorld(m_camera.center(), zoom, false);
}

void GeoMap::setMinimumZoomLevel(double zoom)
{
    // An unchanged or non-finite limit is ignored. Otherwise the camera is re-set at its current
    // centre and zoom so it can respond to the new limit, and cameraMoved runs only if moveTo
    // reports a change.
    if (zoom == m_camera.minimumZoom() || !std::isfinite(zoom))
        return;
    m_camera.setMinimumZoom(zoom);
    emit zoomLimitsChanged();
    setCameraWorld(m_camera.center(), m_camera.zoom(), false);
}

void GeoMap::setMaximumZoomLevel(double zoom)
{
    if (zoom == m_camera.maximumZoom() || !std::isfinite(zoom))
        return;
    m_camera.setMaximumZoom(zoom);
    emit zoomLimitsChanged();
    setCameraWorld(m_camera.center(), m_camera.zoom(), false);
}

void GeoMap::setRegion(const CoordinateRegion &region)
{
    if (!region.center.isValid())
        return;
    // The region is kept so that fitPendingRegion can refit it after every resize; regionChanged
    // is emitted even when the region is equal to the last one.
    m_region = region;
    m_regionBound = true;
    fitPendingRegion();
    emit regionChanged();
}

void GeoMap::fitRegion(const QGeoCoordinate &center, double latitudeDelta, double longitudeDelta)
{
    CoordinateRegion r;
    r.center = center;
    r.span.latitudeDelta = latitudeDelta;
    r.span.longitudeDelta = longitudeDelta;
    setRegion(r);
}

void GeoMap::fitPendingRegion()
{
    if (!m_regionBound)
        return;
    // When zoomToFit gives no value, the current zoom is kept and only the centre moves to the
    // region's centre.
    const auto zoom = MapProjection::zoomToFit(m_region, size());
    setCameraWorld(MapProjection::toWorld(m_region.center), zoom.value_or(m_camera.zoom()), false);
}

CoordinateRegion GeoMap::visibleRegion() const
{
    return MapProjection::regionShown(center(), m_camera.zoom(), size());
}

void GeoMap::setCameraWorld(const QPointF &centerWorld, double zoom, bool byUser)
{
    if (byUser)
        m_regionBound = false;
    // moveTo reports whether anything changed, so an unchanged camera emits no signals and
    // schedules no repaint.
    if (m_camera.moveTo(centerWorld, zoom))
        cameraMoved();
}

void GeoMap::cameraMoved()
{
    polish();
    update();
    emit cameraChanged();
    emit visibleRegionChanged();
}

double GeoMap::scale() const { return m_camera.scale(); }

QPointF GeoMap::topLeftWorld() const { return m_camera.topLeft(); }

QPointF GeoMap::fromCoordinate(const QGeoCoordinate &coordinate) const
{
    // An invalid coordinate gives a NaN point instead of a projected position.
    if (!coordinate.isValid())
        return {qQNaN(), qQNaN()};
    return m_camera.toView(MapProjection::toWorld(coordinate));
}

QGeoCoordinate GeoMap::toCoordinate(const QPointF &point) const
{
    return MapProjection::fromWorld(m_camera.toWorld(point));
}

void GeoMap::pan(double dx, double dy)
{
    // A gesture passes byUser, which drops any bound region.
    setCameraWorld(m_camera.dragged(dx, dy), m_camera.zoom(), true);
}

void GeoMap::zoomAround(double levels, const QPointF &anchor)
{
    const double z = m_camera.zoomedBy(levels);
    // The new zoom is computed first, and the centre is then derived from the anchor at that zoom.
    setCameraWorld(m_camera.centerKeeping(anchor, z), z, true);
}

void GeoMap::setInteractive(bool on)
{
    if (on == m_interactive)
        return;
    m_interactive = on;
    emit interactiveChanged();
}

void GeoMap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move that keeps the size needs nothing beyond the base handling.
    if (newGeometry.size() == oldGeometry.size())
        return;
    // The viewport and layer are updated before the refit, so the refit moves a camera that
    // already has the new size.
    m_camera.setViewport(newGeometry.size());
    m_layer->setSize(newGeometry.size());
    if (m_regionBound)
        fitPendingRegion();
    polish();
    update();
    emit visibleRegionChanged();
}

void GeoMap::componentComplete()
{
    QQuickItem::componentComplete();
    // The size may have been set before completion with no later geometry change, so camera and
    // layer are synced to it here.
    m_camera.setViewport(size());
    m_layer->setSize(size());
    polish();
}

// --- look ---------------------------------------------------------------------------------

void GeoMap::applyPalette()
{
    const Palette &p = m_dark ? kDark : kLight;
    // Each custom flag stays set once a setter has run, so switching appearance changes only the
    // colours never set by hand.
    if (!m_customLand)
        m_land = p.land;
    if (!m_customSea)
        m_sea = p.sea;
    if (!m_customCoast)
        m_coast = p.coast;
    if (!m_customTitleColor)
        m_titleColor = m_dark ? kDarkTitle : kLightTitle;
    if (!m_customTitleHalo)
        m_titleHalo = m_dark ? kDarkHalo : kLightHalo;
}

void GeoMap::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    applyPalette();
    update();
    emit paletteChanged();
    titleLookDirty();
}

void GeoMap::setTitleFont(const QFont &font)
{
    if (font == m_titleFont)
        return;
    m_titleFont = font;
    titleLookDirty();
}

void GeoMap::setTitleColor(const QColor &c)
{
    // The flag is set before the equality check, so setting the colour already in use still pins
    // it against later palette switches.
    m_customTitleColor = true;
    if (c == m_titleColor)
        return;
    m_titleColor = c;
    titleLookDirty();
}

void GeoMap::setTitleHaloColor(const QColor &c)
{
    m_customTitleHalo = true;
    if (c == m_titleHalo)
        return;
    m_titleHalo = c;
    titleLookDirty();
}

void GeoMap::titleLookDirty()
{
    // Dropping the cache makes the next titleSprites() call build sprites with the new look, and
    // the polish requested here causes that call.
    m_titleSprites.reset();
    polish();
    emit titleLookChanged();
}

std::shared_ptr<TitleSprites> GeoMap::titleSprites()
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sprites are also rebuilt when the window's device pixel ratio changes; with no window the
    // ratio is taken as 1.
    if (!m_titleSprites || m_titleSprites->look().dpr != dpr) {
        TitleLook look;
        look.font = m_titleFont;
        look.color = m_titleColor;
        look.halo = m_titleHalo;
        look.dpr = dpr;
        m_titleSprites = std::make_shared<TitleSprites>(look);
    }
    // Shared, so anyone still holding the previous set keeps it valid after the map replaces it.
    return m_titleSprites;
}

void GeoMap::addAnnotation(MapAnnotation *annotation)
{
    m_annotationTitles.add(annotation);
    polish();
}

void GeoMap::removeAnnotation(MapAnnotation *annotation)
{
    m_annotationTitles.remove(annotation);
    polish();
}

QList<GeoMap::ShownTitle> GeoMap::shownTitles() const
{
    QList<ShownTitle> out;
    // Breadth-first walk of the layer's descendants. Annotations and marker layers are collected,
    // and their children are not searched.
    QList<QQuickItem *> items{m_layer};
    // annotations at any depth of the content, then the layers
    QList<MarkerLayer *> layers;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i];
        if (auto *a = qobject_cast<MapAnnotation *>(item)) {
            if (a->isVisible() && a->isTitleShown()) {
                const QRectF rect = mapRectFromItem(a, a->titleRect());
                const QRectF frame = mapRectFromItem(a, QRectF(0, 0, a->width(), a->height()));
                // const_cast because titleSprites() may create the sprite cache.
                out.append({a->title(), const_cast<GeoMap *>(this)->titleSprites()->shownText(a->title()), rect, frame});
            }
            continue;
        }
        if (auto *layer = qobject_cast<MarkerLayer *>(item)) {
            if (layer->isVisible())
                layers.append(layer);
            continue;
        }
        // `items` grows while it is walked, so appended children are visited in turn; the index
        // loop tolerates the reallocation that a range-for would not.
        items.append(item->childItems());
    }
    // Every annotation title comes before any marker-layer title in the result, each mapped into
    // the map's coordinates.
    for (MarkerLayer *layer : layers) {
        for (const MarkerLayer::ShownTitle &t : layer->shownTitles())
            out.append({t.text, t.shownText, mapRectFromItem(layer, t.rect), mapRectFromItem(layer, t.marker)});
    }
    return out;
}

void GeoMap::setLandColor(const QColor &c)
{
    m_customLand = true;
    if (c == m_land)
        return;
    m_land = c;
    update();
    emit paletteChanged();
}

void GeoMap::setSeaColor(const QColor &c)
{
    m_customSea = true;
    if (c == m_sea)
        return;
    m_sea = c;
    update();
    emit paletteChanged();
}

void GeoMap::setCoastColor(const QColor &c)
{
    m_customCoast = true;
    if (c == m_coast)
        return;
    m_coast = c;
    update();
    emit paletteChanged();
}

void GeoMap::setTilesEnabled(bool on)
{
    if (on == m_tilesEnabled)
        return;
    m_tilesEnabled = on;
    polish();
    update();
    emit tilesChanged();
}

QString GeoMap::tileUrlTemplate() const { return m_tiles->urlTemplate(); }

void GeoMap::setTileUrlTemplate(const QString &t)
{
    if (t == m_tiles->urlTemplate())
        return;
    m_tiles->setUrlTemplate(t);
    polish();
    update();
    emit tilesChanged();
}

QString GeoMap::tileCacheDirectory() const { return m_tiles->cacheDirectory(); }

void GeoMap::setTileCacheDirectory(const QString &dir)
{
    m_tiles->setCacheDirectory(dir);
    polish();
    update();
    emit tilesChanged();
}

void GeoMap::setAttribution(const QString &text)
{
    if (text == m_attribution)
        return;
    m_attribution = text;
    polish();
    update();
    emit tilesChanged();
}

// --- input: the gestures are GeoMap.qml's pointer handlers -----------------------------------

void GeoMap::keyPressEvent(QKeyEvent *event)
{
    // On an interactive map, plus/equal and minus/underscore zoom by one level about the view's
    // middle.
    if (m_interactive) {
        const QPointF mid(width() / 2, height() / 2);
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomAround(1.0, mid);
            event->accept();
            return;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            zoomAround(-1.0, mid);
            event->accept();
            return;
        default:
            break;
        }
    }
    // Other keys, and every key on a non-interactive map, are ignored so they can reach other
    // items.
    event->ignore();
}

void GeoMap::tapAt(const QPointF &point)
{
    // Marker layers, topmost first: higher z, then later children.
    QList<QQuickItem *> children = m_layer->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *layer = qobject_cast<MarkerLayer *>(*it);
        // The first visible layer that takes the tap ends the search; if none does, `tapped`
        // reports the map coordinate under the point.
        if (layer && layer->isVisible() && layer->tapAt(mapToItem(layer, point)))
            return;
    }
    emit tapped(toCoordinate(point));
}

// --- drawing ------------------------------------------------------------------------------

void GeoMap::updatePolish()
{
    // the annotations' titles first, then the marker layers' around them
    m_annotationTitles.place(*this, *titleSprites());
    // Only the layer's direct children receive the cover, unlike annotations, which are found at
    // any depth.
    for (QQuickItem *child : m_layer->childItems()) {
        if (auto *layer = qobject_cast<MarkerLayer *>(child))
            layer->setAnnotationCover(m_annotationTitles.covered());
    }
    // Disabled tiles or an empty URL template clear the chosen tiles.
    if (m_tilesEnabled && !m_tiles->urlTemplate().isEmpty())
        m_tileLayer.choose(*m_tiles, m_camera);
    else
        m_tileLayer.clear();
    m_tileLayer.updateAttribution(m_attribution, window() ? window()->effectiveDevicePixelRatio() : 1.0);
    // showingTilesChanged is emitted only when the state actually flips.
    if (m_tileLayer.isShowing() != m_showingTiles) {
        m_showingTiles = m_tileLayer.isShowing();
        emit showingTilesChanged();
    }
}

QSGNode *GeoMap::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The node from the last frame is reused, and a new one is created only on the first frame.
    auto *node = static_cast<BaseMapNode *>(old);
    if (!node)
        node = new BaseMapNode;
    BaseMapNode::Frame frame;
    frame.bounds = boundingRect();
    frame.topLeft = m_camera.topLeft();
    frame.scale = m_camera.scale();
    frame.zoom = m_camera.zoom();
    frame.sea = m_sea;
    frame.coast = {m_land, m_coast, kCoastWidth};
    frame.tiles = &m_tileLayer;
    // The node reads the tile layer that updatePolish chose for this frame's camera.
    node->update(frame, window());
    return node;
}
