#include "MapAnnotation.h"

#include "GeoMap.h"

#include <QAccessible>
#include <cmath>

MapAnnotation::MapAnnotation(QQuickItem *parent) : QQuickItem(parent)
{
    connect(&m_enclosing, &EnclosingMap::mapChanged, this, &MapAnnotation::followMap);
    followMap();
    connect(this, &QQuickItem::childrenRectChanged, this, [this](const QRectF &r) {
        setImplicitSize(r.right(), r.bottom());
    });
}

void MapAnnotation::setCoordinate(const QGeoCoordinate &c)
{
    if (c == m_coordinate)
        return;
    m_coordinate = c;
    reposition();
    emit coordinateChanged();
}

void MapAnnotation::setAnchorPoint(AnchorPoint a)
{
    if (a == m_anchor)
        return;
    m_anchor = a;
    reposition();
    emit anchorPointChanged();
}

void MapAnnotation::setTitle(const QString &t)
{
    if (t == m_title)
        return;
    m_title = t;
    emit titleChanged();
}

void MapAnnotation::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        reposition();
}

void MapAnnotation::followMap()
{
    disconnect(m_cameraConnection);
    if (GeoMap *map = m_enclosing.map())
        m_cameraConnection = connect(map, &GeoMap::visibleRegionChanged, this, &MapAnnotation::reposition);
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
    const double dy = m_anchor == Center ? height() / 2 : height();
    // whole pixels keep text and strokes crisp
    setPosition(QPointF(std::round(p.x() - width() / 2), std::round(p.y() - dy)));
}
