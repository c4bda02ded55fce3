#pragma once

#include "EnclosingMap.h"

#include <QGeoCoordinate>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class GeoMap;

// Any QML content kept at a coordinate of the GeoMap it is declared in (directly, or inside
// a Repeater or other item within the map):
//
//   GeoMap {
//       MapAnnotation {
//           coordinate: QtPositioning.coordinate(28.27, -16.64)
//           anchorPoint: MapAnnotation.BottomCenter
//           width: 22; height: 22
//           z: 10                        // stacking among the map's content
//           Rectangle { anchors.fill: parent; radius: 11 }
//       }
//   }
//
// anchorPoint says which point of the annotation's frame sits on the coordinate: Center, or
// BottomCenter (the middle of the bottom edge). Without an explicit width and height the
// frame is the bounding rectangle of the children. Content may reach beyond the frame (ripple
// rings do); only the map's own bounds clip it. A MouseArea inside takes its taps; those
// taps never reach the map.
//
// title is written beneath the frame, centred, in the map's title look, unless it would
// overlap the title or the frame of an annotation drawn above this one (see AnnotationTitles);
// titleShown says whether it is. It takes no taps.
class MapAnnotation : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(AnchorPoint anchorPoint READ anchorPoint WRITE setAnchorPoint NOTIFY anchorPointChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool titleShown READ isTitleShown NOTIFY titleShownChanged)

public:
    enum AnchorPoint { Center, BottomCenter };
    Q_ENUM(AnchorPoint)

    explicit MapAnnotation(QQuickItem *parent = nullptr);
    ~MapAnnotation() override;

    QGeoCoordinate coordinate() const { return m_coordinate; }
    void setCoordinate(const QGeoCoordinate &c);
    AnchorPoint anchorPoint() const { return m_anchor; }
    void setAnchorPoint(AnchorPoint a);
    QString title() const { return m_title; }
    void setTitle(const QString &t);
    bool isTitleShown() const { return m_titleShown; }
    // The map's placement of the titles decides.
    void setTitleShown(bool shown);
    // Where the title is drawn, in this item's coordinates (empty while it is not shown).
    QRectF titleRect() const;

    GeoMap *map() const { return m_enclosing.map(); }
    // Moves the frame so that its anchor point lies on the coordinate.
    void reposition();

signals:
    void coordinateChanged();
    void anchorPointChanged();
    void titleChanged();
    void titleShownChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void followMap();
    void titlesDirty();

    QGeoCoordinate m_coordinate;
    AnchorPoint m_anchor = Center;
    QString m_title;
    bool m_titleShown = false;
    QImage m_titleImage;            // of the shown title, for the next frame
    bool m_titleImageChanged = false;
    EnclosingMap m_enclosing{this};
    QPointer<GeoMap> m_map;         // the map this annotation is placed on
    QMetaObject::Connection m_cameraConnection;
    QMetaObject::Connection m_lookConnection;
};
