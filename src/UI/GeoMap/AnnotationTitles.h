#pragma once

#include "MarkerTitles.h"

#include <QList>
#include <QPointer>
#include <vector>

class GeoMap;
class MapAnnotation;

// The titles of a map's annotations: each shown beneath its annotation unless it would overlap
// the title or the frame of an annotation drawn above it (topmost first, as drawn: higher z,
// then later). What the annotations and their titles cover is then kept clear by the map's
// marker layers, whose titles give way to them.
class AnnotationTitles
{
public:
    void add(MapAnnotation *annotation);
    void remove(MapAnnotation *annotation);

    // Places the titles for the map's camera and tells each annotation whether it shows its own.
    void place(GeoMap &map, TitleSprites &sprites);
    // What the annotations and their placed titles cover, topmost first.
    const std::vector<MarkerTitles::Obstacle> &covered() const { return m_covered; }

private:
    QList<QPointer<MapAnnotation>> m_annotations;
    std::vector<MarkerTitles::Obstacle> m_covered;
};
