/*
 * Decides which map titles may be drawn by keeping every blocked rect in a uniform grid over the
 * view's area, so each check looks only at nearby rects. The constructor sizes the grid, forCells
 * visits the cells a rect overlaps, fits reads those cells, block appends to them, and place does
 * both in turn.
 */
#include "TitlePlacement.h"

#include <algorithm>
#include <cmath>

TitlePlacement::TitlePlacement(const QRectF &area) : m_area(area)
{
    if (area.isValid()) {
        // About a marker's size, so that a title reaches a handful of cells that each hold a
        // few rects; coarser over a vast area (annotations far apart), so the grid stays small.
        m_cell = std::max({48.0, area.width() / 512, area.height() / 512});
        // Example: for 1920 by 1080, the cell is 48, giving 40 columns and ceil(22.5) = 23 rows.
        m_columns = int(std::ceil(area.width() / m_cell));
        m_rows = int(std::ceil(area.height() / m_cell));
        m_cells.resize(size_t(m_columns) * size_t(m_rows));
    }
}

template <typename F>
bool TitlePlacement::forCells(const QRectF &rect, F &&f) const
{
    const QRectF r = rect & m_area;
    if (r.isEmpty())
        return true;
    // Clamping keeps a right or bottom edge that lies exactly on the area's edge in the last cell:
    // 1920 / 48 = 40 becomes column 39.
    const int c0 = std::clamp(int((r.left() - m_area.left()) / m_cell), 0, m_columns - 1);
    const int c1 = std::clamp(int((r.right() - m_area.left()) / m_cell), 0, m_columns - 1);
    const int r0 = std::clamp(int((r.top() - m_area.top()) / m_cell), 0, m_rows - 1);
    const int r1 = std::clamp(int((r.bottom() - m_area.top()) / m_cell), 0, m_rows - 1);
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            // Row-major index. Returning false from f stops the walk at once.
            if (!f(size_t(row) * size_t(m_columns) + size_t(column)))
                return false;
        }
    }
    return true;
}

bool TitlePlacement::fits(const QRectF &rect) const
{
    return forCells(rect, [&](size_t cell) {
        // A rect stored in several cells may be tested more than once, which does not change the
        // answer.
        for (const QRectF &other : m_cells[cell]) {
            if (other.intersects(rect))
                return false;
        }
        return true;
    });
}

void TitlePlacement::block(const QRectF &rect)
{
    // An empty rect blocks nothing, so it is not stored.
    if (rect.isEmpty())
        return;
    forCells(rect, [&](size_t cell) {
        m_cells[cell].push_back(rect);
        return true;
    });
}

bool TitlePlacement::place(const QRectF &rect)
{
    if (!fits(rect))
        return false;
    block(rect);
    return true;
}

QRectF TitlePlacement::beneath(const QRectF &marker, const QSizeF &size, double gap)
{
    return QRectF(marker.center().x() - size.width() / 2, marker.bottom() + gap, size.width(), size.height());
}
