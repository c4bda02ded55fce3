/*
 * Keeps the latest placed titles and their sheet, and draws them as one scene-graph node that owns
 * a single texture, with one image quad per title cut from it. show() replaces everything and
 * marks the sheet changed; hide() and setView() only change flags, and ask for a frame only when a
 * title would appear or vanish. updatePaintNode rebuilds the tree only after show(), because its
 * children match m_titles by position. Each frame, it sets the rect only on quads whose drawn
 * state differs from m_drawnBefore.
 */
#include "TitleCanvas.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace {

// The titles' node: owns the sheet's texture that its children share.
class SheetNode : public QSGNode
{
public:
    explicit SheetNode(QSGTexture *texture) : texture(texture) {}
    // The quads only point at this texture, so it is freed here, with the node that holds them.
    ~SheetNode() override { delete texture; }
    QSGTexture *texture;
};

}  // namespace

TitleCanvas::TitleCanvas(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void TitleCanvas::show(MarkerTitles::Output titles, qreal dpr)
{
    m_titles = std::move(titles.titles);
    m_sheet = std::move(titles.sheet);
    m_dpr = dpr;
    // Every title of a new batch starts shown, even one hidden in the batch before.
    m_hidden.assign(m_titles.size(), false);
    m_sheetChanged = true;
    update();
}

void TitleCanvas::hide(const std::function<bool(const MarkerTitles::Title &)> &gone)
{
    bool changed = false;
    for (size_t i = 0; i < m_titles.size(); ++i) {
        if (!m_hidden[i] && gone(m_titles[i])) {
            m_hidden[i] = true;
            changed = true;
        }
    }
    if (changed)
        update();
}

void TitleCanvas::setView(const QRectF &view, bool atRest)
{
    const QRectF old = m_view;
    const bool wasAtRest = m_atRest;
    m_view = view;
    m_atRest = atRest;
    // The filtering of every quad follows m_atRest, so a frame is needed even if no marker crossed
    // the view's edge.
    if (atRest != wasAtRest) {
        update();
        return;
    }
    for (size_t i = 0; i < m_titles.size(); ++i) {
        // Only a marker moving into or out of the view changes what is drawn; otherwise no frame
        // is requested.
        if (!m_hidden[i] && m_titles[i].marker.intersects(old) != m_titles[i].marker.intersects(view)) {
            update();
            return;
        }
    }
}

std::vector<MarkerTitles::Title> TitleCanvas::drawn() const
{
    std::vector<MarkerTitles::Title> out;
    for (size_t i = 0; i < m_titles.size(); ++i) {
        if (isDrawn(i))
            out.push_back(m_titles[i]);
    }
    return out;
}

QSGNode *TitleCanvas::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<SheetNode *>(old);
    if (m_sheetChanged) {
        m_sheetChanged = false;
        // The old tree is dropped whole: its quads index the previous titles by position, and the
        // count may differ.
        delete node;
        node = nullptr;
        m_drawnBefore.clear();
        if (!m_titles.empty() && !m_sheet.isNull()) {
            node = new SheetNode(window()->createTextureFromImage(m_sheet));
            for (const MarkerTitles::Title &title : m_titles) {
                QSGImageNode *quad = window()->createImageNode();
                quad->setTexture(node->texture);
                quad->setSourceRect(QRectF(title.source));
                node->appendChildNode(quad);
            }
            // -1 matches neither 0 nor 1, so the first pass sets every quad's rect.
            m_drawnBefore.assign(m_titles.size(), -1);
        }
        // Once uploaded, the texture holds the pixels, and the image is released.
        m_sheet = QImage();
    }
    if (!node)
        return nullptr;
    // At rest the sheet maps 1:1 onto device pixels, so Nearest keeps glyph edges sharp; while the
    // canvas moves or scales, Linear smooths them.
    const QSGTexture::Filtering filtering = m_atRest ? QSGTexture::Nearest : QSGTexture::Linear;
    size_t i = 0;
    for (QSGNode *child = node->firstChild(); child; child = child->nextSibling(), ++i) {
        auto *quad = static_cast<QSGImageNode *>(child);
        const MarkerTitles::Title &title = m_titles[i];
        const bool drawn = isDrawn(i);
        if (qint8(drawn) != m_drawnBefore[i]) {
            // an empty rect draws nothing: cheaper than taking the node out and back in
            quad->setRect(drawn ? QRectF(title.rect.topLeft(), QSizeF(title.source.size()) / m_dpr) : QRectF(0, 0, 0, 0));
            m_drawnBefore[i] = qint8(drawn);
        }
        quad->setFiltering(filtering);
    }
    return node;
}
