/*
 * Chooses which drawn markers get their titles beneath them, then packs the chosen titles'
 * pictures into one sheet. place first blocks the request's obstacles, converted to canvas pixels.
 * It then walks the drawn markers from last to first, so later markers claim room earlier, and
 * blocks each title it accepts. pack then lays the accepted pictures out in rows and records each
 * title's source rect on the sheet.
 */
#include "MarkerTitles.h"

#include "Map/TitlePlacement.h"

#include <QPainter>
#include <cmath>

namespace MarkerTitles {

namespace {

// Packs the titles' pictures in rows on one sheet, so that they are one texture.
QImage pack(std::vector<Title> &titles, const std::vector<QImage> &images)
{
    if (titles.empty())
        return {};
    constexpr int kWidth = 1024;
    int x = 0, y = 0, rowHeight = 0, width = 0;
    for (size_t i = 0; i < titles.size(); ++i) {
        const QSize s = images[i].size();
        // A picture starts a new row when it would pass kWidth, unless it is the row's first, so
        // one wider than kWidth sits alone. For example, with widths 600 and 500 the second would
        // end at 1101, so it moves to x 0 and y equal to the first row's height plus 1.
        if (x > 0 && x + s.width() > kWidth) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        titles[i].source = QRect(QPoint(x, y), s);
        x += s.width() + 1;
        rowHeight = std::max(rowHeight, s.height());
        width = std::max(width, x);
    }
    QImage sheet(width, y + rowHeight, QImage::Format_RGBA8888_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t i = 0; i < titles.size(); ++i) {
        QImage image = images[i];
        // At ratio 1 the image is drawn at its pixel size, matching the source rect measured in
        // pixels above.
        image.setDevicePixelRatio(1);
        p.drawImage(titles[i].source.topLeft(), image);
    }
    p.end();
    return sheet;
}

}  // namespace

Output place(const Request &request, const MarkerData &data, const std::vector<quint32> &drawn, double scale,
             const QPointF &origin, const QSizeF &canvas)
{
    Output out;
    out.generation = request.generation;
    // Even with no title sprites or no drawn markers, the output still carries the request's
    // generation.
    if (!request.sprites || drawn.empty())
        return out;
    TitleSprites &sprites = *request.sprites;
    TitlePlacement placement(QRectF(QPointF(0, 0), canvas));
    for (const Obstacle &o : request.above)
        placement.block(o.rect.translated((o.world - origin) * scale));
    std::vector<QImage> images;
    // each title's size once per batch: many markers share a place name
    std::vector<QSizeF> sizeOf(size_t(data.titles().size()));
    // Markers higher in the list are served first; out.titles and images stay parallel for pack.
    for (auto it = drawn.crbegin(); it != drawn.crend(); ++it) {
        const quint32 e = *it;
        const double d = data.styles()[data.styleOf(e)].diameter;
        const QPointF c = (data.world(e) - origin) * scale;
        const QRectF marker(c.x() - d / 2, c.y() - d / 2, d, d);
        const quint32 title = data.titleOf(e);
        if (title != MarkerData::kNoTitle && !request.excludedKeys.contains(data.key(e))) {
            QSizeF &size = sizeOf[title];
            // An empty size means this title has not been measured yet in this batch.
            if (size.isEmpty())
                size = sprites.size(data.titleText(title));
            QRectF rect = TitlePlacement::beneath(marker, size, kGap);
            rect.moveTopLeft(QPointF(std::round(rect.left()), std::round(rect.top())));  // crisp text
            if (placement.place(rect)) {
                const QString &text = data.titleText(title);
                out.titles.push_back({e, data.key(e), text, sprites.shownText(text), rect, marker, {}});
                images.push_back(sprites.image(text));
            }
        }
        // Every marker is blocked, even one without a title, so the titles of markers further down
        // give way to it.
        placement.block(marker);
    }
    out.sheet = pack(out.titles, images);
    return out;
}

}  // namespace MarkerTitles
