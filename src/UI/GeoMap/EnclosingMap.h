#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class GeoMap;
class QQuickItem;

// The GeoMap an item lies in, at any depth, kept current: a change of parent of the item or of
// any of its ancestors looks again. Content built outside the map and moved in later (a
// Repeater's delegate gets its parent after its own children have theirs) finds it this way,
// where watching the item's own parent would not. A member of the item, not a child: it goes
// before the item's own teardown reparents it, so no notice reaches a half-destroyed owner.
class EnclosingMap : public QObject {
    Q_OBJECT
public:
    explicit EnclosingMap(QQuickItem *item);
    ~EnclosingMap() override;

    GeoMap *map() const;

signals:
    // The map is another one, or none.
    void mapChanged();

private:
    void look();

    QQuickItem *m_item;
    // Held as a QObject: the map may be in its base class's destructor when a parent change
    // arrives, and reading a QPointer<GeoMap> then casts down to a type the object no longer is.
    QPointer<QObject> m_map;
    QVector<QMetaObject::Connection> m_ancestry;  // parent changes of the item and its ancestors
};
