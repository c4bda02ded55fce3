#include "AnnotationTitles.h"

#include "GeoMap.h"
#include "Map/MapProjection.h"
#include "Map/TitlePlacement.h"
#include "MapAnnotation.h"
#include "MarkerLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The items under `item` in the order they are drawn (siblings by z, then as declared).
void paintOrder(QQuickItem *item, QList<QQuickItem *> &out)
{
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children) {
        out.append(child);
        if (!qobject_cast<MapAnnotation *>(child) && !qobject_cast<MarkerLayer *>(child))
            paintOrder(child, out);
    }
}

}  // namespace

void AnnotationTitles::add(MapAnnotation *annotation)
{
    if (!m_annotations.contains(annotation))
        m_annotations.append(annotation);
}

void AnnotationTitles::remove(MapAnnotation *annotation)
{
    m_annotations.removeAll(annotation);
}

void AnnotationTitles::place(GeoMap &map, TitleSprites &sprites)
{
    m_annotations.removeAll(nullptr);
    m_covered.clear();
    if (m_annotations.isEmpty())
        return;
    QList<QQuickItem *> order;
    paintOrder(map.contentLayer(), order);
    struct Placing {
        MapAnnotation *annotation;
        QPointF world;
        QRectF frame;   // about the anchor point, pixels
    };
    std::vector<Placing> topmostFirst;
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        auto *a = qobject_cast<MapAnnotation *>(*it);
        if (!a || !m_annotations.contains(a))
            continue;
        if (!a->isVisible() || !a->coordinate().isValid()) {
            a->setTitleShown(false);
            continue;
        }
        const double dy = a->anchorPoint() == MapAnnotation::Center ? a->height() / 2 : a->height();
        topmostFirst.push_back({a, MapProjection::toWorld(a->coordinate()), QRectF(-a->width() / 2, -dy, a->width(), a->height())});
    }
    // Placed at the camera's scale about the view, whatever lies outside it: a pan then
    // changes nothing here (the view only hides what is out of it).
    const double scale = map.scale();
    const QPointF topLeft = map.topLeftWorld();
    QRectF area;
    for (const Placing &p : topmostFirst)
        area |= p.frame.translated((p.world - topLeft) * scale).adjusted(-400, -100, 400, 100);
    TitlePlacement placement(area);
    for (const Placing &p : topmostFirst) {
        const QString &title = p.annotation->title();
        bool shown = false;
        if (!title.isEmpty()) {
            const QRectF rect = TitlePlacement::beneath(p.frame, sprites.size(title), MarkerTitles::kGap);
            shown = placement.place(rect.translated((p.world - topLeft) * scale));
            if (shown)
                m_covered.push_back({p.world, rect});
        }
        // a title whose annotation is out of sight is not drawn, though it keeps its place
        const QRectF frameInView = p.frame.translated((p.world - topLeft) * scale);
        p.annotation->setTitleShown(shown && frameInView.intersects(QRectF(QPointF(0, 0), map.size())));
        placement.block(p.frame.translated((p.world - topLeft) * scale));
        m_covered.push_back({p.world, p.frame});
    }
}
