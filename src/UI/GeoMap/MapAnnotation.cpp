/*
 * Keeps a Qt Quick item at a coordinate of its enclosing GeoMap and draws its title beneath it.
 * The item registers with the map that EnclosingMap reports and moves on each
 * visibleRegionChanged. Any change that affects title placement (coordinate, anchor, title, size,
 * visibility, z, pixel ratio) makes the map polish. The map answers through setTitleShown, which
 * fetches the sprite image and marks the paint node for rebuilding.
 */
#include "MapAnnotation.h"

#include "GeoMap.h"
#include "MarkerTitles.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

MapAnnotation::MapAnnotation(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connect(&m_enclosing, &EnclosingMap::mapChanged, this, &MapAnnotation::followMap);
    followMap();
    connect(this, &QQuickItem::childrenRectChanged, this, [this](const QRectF &r) {
        // The implicit size reaches to the children's right and bottom edges, so a frame with no
        // explicit size covers them from the item's origin.
        setImplicitSize(r.right(), r.bottom());
    });
    // what decides whose title fits
    connect(this, &QQuickItem::visibleChanged, this, &MapAnnotation::titlesDirty);
    connect(this, &QQuickItem::zChanged, this, &MapAnnotation::titlesDirty);
}

MapAnnotation::~MapAnnotation()
{
    if (m_map)
        m_map->removeAnnotation(this);
}

void MapAnnotation::setCoordinate(const QGeoCoordinate &c)
{
    if (c == m_coordinate)
        return;
    m_coordinate = c;
    reposition();
    titlesDirty();
    emit coordinateChanged();
}

void MapAnnotation::setAnchorPoint(AnchorPoint a)
{
    if (a == m_anchor)
        return;
    m_anchor = a;
    reposition();
    titlesDirty();
    emit anchorPointChanged();
}

void MapAnnotation::setTitle(const QString &t)
{
    if (t == m_title)
        return;
    m_title = t;
    m_titleImage = QImage();
    m_titleShown = false;  // until the map places it
    m_titleImageChanged = true;
    update();
    titlesDirty();
    emit titleChanged();
}

void MapAnnotation::setTitleShown(bool shown)
{
    QImage image;
    if (shown && m_map)
        image = m_map->titleSprites()->image(m_title);
    // Comparing cache keys makes a repeated placement with the same sprite do nothing, while a new
    // title look yields a new image and still rebuilds the texture.
    if (shown == m_titleShown && image.cacheKey() == m_titleImage.cacheKey())
        return;
    m_titleImage = image;
    m_titleImageChanged = true;
    update();
    if (shown != m_titleShown) {
        m_titleShown = shown;
        emit titleShownChanged();
    }
}

QRectF MapAnnotation::titleRect() const
{
    if (!m_titleShown || m_titleImage.isNull())
        return {};
    const QSizeF size = m_titleImage.deviceIndependentSize();
    // Example: a frame 22 wide with a title 60 wide gives x = round(-19) = -19, so the title stays
    // centred even when it is wider than the frame.
    return QRectF(std::round((width() - size.width()) / 2), height() + MarkerTitles::kGap, size.width(), size.height());
}

void MapAnnotation::titlesDirty()
{
    if (m_map)
        m_map->annotationsChanged();
}

void MapAnnotation::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        reposition();
        titlesDirty();
        update();
    }
}

void MapAnnotation::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        titlesDirty();
}

void MapAnnotation::followMap()
{
    // Leaving the old map first stops its camera from moving this item and stops it from placing
    // this item's title.
    disconnect(m_cameraConnection);
    if (m_map)
        m_map->removeAnnotation(this);
    m_map = m_enclosing.map();
    if (m_map) {
        m_cameraConnection = connect(m_map, &GeoMap::visibleRegionChanged, this, &MapAnnotation::reposition);
        m_map->addAnnotation(this);
    } else {
        setTitleShown(false);
    }
    reposition();
}

void MapAnnotation::reposition()
{
    GeoMap *map = m_enclosing.map();
    if (!map || !parentItem())
        return;
    QPointF p = map->fromCoordinate(m_coordinate);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        p = QPointF(-1e6, -1e6);  // no coordinate: out of sight
    p = parentItem()->mapFromItem(map, p);
    // Example: with a height of 22, BottomCenter lifts the item by 22 and Center lifts it by 11.
    const double dy = m_anchor == Center ? height() / 2 : height();
    // whole pixels keep text and strokes crisp
    setPosition(QPointF(std::round(p.x() - width() / 2), std::round(p.y() - dy)));
}

QSGNode *MapAnnotation::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_titleImageChanged) {
        m_titleImageChanged = false;
        // The node owns its texture, so deleting it frees the old upload; a null image leaves no
        // node at all.
        delete node;
        node = nullptr;
        if (!m_titleImage.isNull()) {
            node = window()->createImageNode();
            node->setTexture(window()->createTextureFromImage(m_titleImage));
            node->setOwnsTexture(true);
        }
    }
    // The rect is set on every frame because a resize moves the title without changing its image.
    if (node)
        node->setRect(titleRect());
    return node;
}
