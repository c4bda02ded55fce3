#pragma once

#include <QRectF>
#include <vector>

// Where map titles may go, decided topmost marker first: a title goes in when it is clear of
// every title placed before it and of every marker above its own; otherwise it is left out, so
// that every title shown stays readable whatever the number of markers. Pixels of one view.
//
//   TitlePlacement placement(area);
//   for (each marker, topmost first) {
//       if (placement.fits(titleRect)) placement.block(titleRect);   // shown
//       placement.block(markerRect);                                   // covers lower titles
//   }
class TitlePlacement {
public:
    // Rects outside `area` are neither kept nor looked at: a title there fits.
    explicit TitlePlacement(const QRectF &area);

    // Whether a rect is clear of everything blocked so far.
    bool fits(const QRectF &rect) const;
    // Keeps titles placed later out of a rect.
    void block(const QRectF &rect);
    // fits() and, when it does, block(); whether it did.
    bool place(const QRectF &rect);

    // Where a title of `size` goes beneath a marker's frame: centred, `gap` below it.
    static QRectF beneath(const QRectF &marker, const QSizeF &size, double gap);

private:
    template <typename F>
    bool forCells(const QRectF &rect, F &&f) const;

    QRectF m_area;
    double m_cell = 48;
    int m_columns = 0, m_rows = 0;
    std::vector<std::vector<QRectF>> m_cells;  // rects reaching each cell of a coarse grid
};
