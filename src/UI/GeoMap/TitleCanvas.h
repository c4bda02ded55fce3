#pragma once

#include "MarkerTitles.h"

#include <QQuickItem>
#include <functional>
#include <vector>

// The marker layer's titles, above its markers on the canvas they belong to (a child of it, so
// that they move and scale with it): one texture, a quad per title. A title whose marker lies
// outside the view draws nothing, and titles that something newer covers are taken out at once,
// before the next batch places them again.
class TitleCanvas : public QQuickItem
{
public:
    explicit TitleCanvas(QQuickItem *parent = nullptr);

    // The titles shown from the next frame on, the sheet in device pixels at `dpr`.
    void show(MarkerTitles::Output titles, qreal dpr);
    // Takes out the titles for which `gone` holds, until the next show().
    void hide(const std::function<bool(const MarkerTitles::Title &)> &gone);
    // The view, in this canvas's pixels, and whether the canvas is at rest (sampled 1:1).
    void setView(const QRectF &view, bool atRest);

    // The titles drawn now, bottom first.
    std::vector<MarkerTitles::Title> drawn() const;

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    bool isDrawn(size_t i) const { return !m_hidden[i] && m_titles[i].marker.intersects(m_view); }

    std::vector<MarkerTitles::Title> m_titles;
    std::vector<bool> m_hidden;
    std::vector<qint8> m_drawnBefore;  // what the nodes show: 1, 0, or -1 not yet set
    QImage m_sheet;                    // waiting for the next frame
    qreal m_dpr = 1;
    QRectF m_view;
    bool m_atRest = true;
    bool m_sheetChanged = false;
};
