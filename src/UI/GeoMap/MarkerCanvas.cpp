#include "MarkerCanvas.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <cmath>

MarkerCanvas::MarkerCanvas(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setTransformOrigin(TopLeft);
}

void MarkerCanvas::show(std::vector<MarkerBatch::Tile> tiles, qreal dpr, const QSizeF &size)
{
    m_tiles = std::move(tiles);
    m_dpr = dpr;
    m_tilesChanged = true;
    m_empty = m_tiles.empty();
    setSize(size);
    update();
}

namespace {
bool whole(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-3;
}
}  // namespace

bool MarkerCanvas::atRest() const
{
    const QPointF device = mapToScene(QPointF(0, 0)) * m_dpr;
    return scale() == 1.0 && whole(device.x()) && whole(device.y());
}

void MarkerCanvas::place(const QPointF &position, double scale)
{
    const bool wasAtRest = atRest();
    QPointF at = position;
    if (scale == 1.0 && parentItem()) {
        // At rest on whole device pixels: at a scale factor of 1.5 a whole logical pixel may
        // be half a device pixel, where the tiles' edges are drawn half covered, a light seam.
        const QPointF device = parentItem()->mapToScene(position) * m_dpr;
        at += QPointF(std::round(device.x()) - device.x(), std::round(device.y()) - device.y()) / m_dpr;
    }
    setScale(scale);
    setPosition(at);
    if (atRest() != wasAtRest && !m_empty)
        update();  // the filtering changes
}

QSGNode *MarkerCanvas::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QSGNode *node = old;
    if (m_tilesChanged) {
        m_tilesChanged = false;
        // a node of its own for each batch: with the tiles swapped under a kept one, the
        // software renderer went on drawing the old ones
        delete node;
        node = m_tiles.empty() ? nullptr : new QSGNode;
        for (const MarkerBatch::Tile &tile : m_tiles) {
            auto *t = new QSGSimpleTextureNode;
            t->setOwnsTexture(true);
            t->setTexture(window()->createTextureFromImage(tile.image));
            t->setRect(QRectF(tile.rect.topLeft() / m_dpr, QSizeF(tile.rect.size()) / m_dpr));
            node->appendChildNode(t);
        }
        m_tiles.clear();
    }
    if (!node)
        return nullptr;
    // Copied pixel for pixel at rest; smooth only while a zoom scales the old picture.
    const QSGTexture::Filtering filtering = atRest() ? QSGTexture::Nearest : QSGTexture::Linear;
    for (QSGNode *child = node->firstChild(); child; child = child->nextSibling())
        static_cast<QSGSimpleTextureNode *>(child)->setFiltering(filtering);
    return node;
}
