/*
 * Measures each title text once and draws its image on first request, caching both per text for
 * one look. The three public calls take the same mutex and go through entry(), which creates an
 * entry with the elided text and size but no image. image() then paints it and stores the result
 * in that entry.
 */
#include "TitleSprites.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

TitleSprites::Entry &TitleSprites::entry(const QString &text)
{
    auto it = m_entries.find(text);
    if (it != m_entries.end())
        return *it;
    const QFontMetricsF metrics(m_look.font);
    Entry e;
    e.shown = metrics.elidedText(text, Qt::ElideRight, m_look.maxWidth);
    // The pad is rounded up so the halo fits in whole pixels on each side: with haloWidth 2, an
    // advance of 57.3 and a height of 15.2, the size is 62 x 20.
    const double pad = std::ceil(m_look.haloWidth);
    e.size = QSizeF(std::ceil(metrics.horizontalAdvance(e.shown)) + 2 * pad, std::ceil(metrics.height()) + 2 * pad);
    return *m_entries.insert(text, std::move(e));
}

QSizeF TitleSprites::size(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    return entry(text).size;
}

QString TitleSprites::shownText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    return entry(text).shown;
}

QImage TitleSprites::image(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    Entry &e = entry(text);
    if (!e.image.isNull())
        return e.image;
    // Rounded up, so a 62 x 20 title at dpr 1.5 gets 93 x 30 device pixels.
    const QSize device(int(std::ceil(e.size.width() * m_look.dpr)), int(std::ceil(e.size.height() * m_look.dpr)));
    QImage image(device, QImage::Format_RGBA8888_Premultiplied);
    // Painting then works in logical pixels, the same units as size().
    image.setDevicePixelRatio(m_look.dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(m_look.font);
    const double pad = std::ceil(m_look.haloWidth);
    // Pad plus ascent puts the glyphs' tops at the pad, inside the halo's margin.
    const QPointF baseline(pad, pad + metrics.ascent());
    // The halo: the glyphs' outlines stroked wide in the halo colour, under the text itself.
    // Filled once with the winding rule, so that a translucent halo is even where strokes cross.
    QPainterPath glyphs;
    glyphs.addText(baseline, m_look.font, e.shown);
    QPainterPathStroker stroker;
    stroker.setWidth(2 * m_look.haloWidth);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath halo = stroker.createStroke(glyphs);
    // The glyphs' insides are added to the stroke, so the halo also fills behind the letters.
    halo.addPath(glyphs);
    halo.setFillRule(Qt::WindingFill);
    p.fillPath(halo, m_look.halo);
    p.setPen(m_look.color);
    p.setFont(m_look.font);
    p.drawText(baseline, e.shown);
    p.end();
    // Later calls return this stored image instead of painting again.
    e.image = image;
    return image;
}
