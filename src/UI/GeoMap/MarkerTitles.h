#pragma once

#include "Map/MarkerData.h"
#include "TitleSprites.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <memory>
#include <vector>

// The titles of a marker layer's canvas: which of its drawn markers show their title beneath
// them and the pictures of those titles, packed on one sheet. Placed on the batch's worker,
// topmost marker first, after what lies above the layer (the map's annotations and their
// titles), so that no title overlaps another or a marker drawn above it.
namespace MarkerTitles {

// A rect, in pixels, about a point of the world: what an annotation covers at any zoom.
struct Obstacle {
    QPointF world;
    QRectF rect;   // about the point
    friend bool operator==(const Obstacle &, const Obstacle &) = default;
};

struct Request {
    std::shared_ptr<TitleSprites> sprites;  // null: no titles
    std::vector<Obstacle> above;            // placed first, in this order
    QSet<qint64> excludedKeys;              // markers whose titles are shown elsewhere
    quint64 generation = 0;                 // handed back with the titles
};

struct Title {
    quint32 entry = 0;
    qint64 key = 0;   // of the entry: the set may change while its titles are shown
    QString text;
    QString shownText;
    QRectF rect;      // on the canvas, pixels
    QRectF marker;    // the marker's disc on the canvas
    QRect source;     // on the sheet, device pixels
};

struct Output {
    std::vector<Title> titles;
    QImage sheet;
    quint64 generation = 0;  // the request's
};

// The gap between a marker and its title, pixels.
constexpr double kGap = 1;

// `drawn`: the entries drawn on the canvas, bottom first; the canvas's top-left is `origin`
// (world units) at `scale` pixels per world unit.
Output place(const Request &request, const MarkerData &data, const std::vector<quint32> &drawn, double scale,
             const QPointF &origin, const QSizeF &canvas);

}  // namespace MarkerTitles
