/*
 * Finds the nearest GeoMap above an item by walking its parent chain, re-walks whenever any item
 * on that chain changes parent, and emits mapChanged only when the result differs.
 */
#include "EnclosingMap.h"

#include "GeoMap.h"

EnclosingMap::EnclosingMap(QQuickItem *item) : m_item(item)
{
    look();
}

EnclosingMap::~EnclosingMap() = default;

GeoMap *EnclosingMap::map() const
{
    // A map already past its own destructor is no GeoMap any more: none is handed out.
    return qobject_cast<GeoMap *>(m_map.data());
}

void EnclosingMap::look()
{
    for (const QMetaObject::Connection &c : std::as_const(m_ancestry))
        disconnect(c);
    m_ancestry.clear();
    GeoMap *found = nullptr;
    for (QQuickItem *p = m_item; p; p = p->parentItem()) {
        if (p != m_item) {
            if (auto *map = qobject_cast<GeoMap *>(p)) {
                found = map;
                break;
            }
        }
        // The found map itself is not watched, so moving the map somewhere else does not trigger a
        // new search.
        m_ancestry.append(connect(p, &QQuickItem::parentChanged, this, &EnclosingMap::look));
    }
    if (static_cast<QObject *>(found) == m_map.data())
        return;
    m_map = found;
    emit mapChanged();
}
