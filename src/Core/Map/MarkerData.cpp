/*
 * Builds the drawing data behind the map's marker sets: parallel vectors of keys, world positions,
 * style indices and title indices, one slot in each per appended entry. Styles and titles are kept
 * in tables deduplicated through hashes, and entries refer to them by index, so repeated values
 * are stored once. copyStyles must run before appendEntry copies entries from another set, because
 * a copied index means the same style or title only when both sets share those tables.
 */
#include "MarkerData.h"

#include "Map/MapProjection.h"

#include <cmath>
#include <limits>

int MarkerData::addStyle(const Style &style)
{
    // The key joins the color's hex rgba, the diameter and the label; e.g. adding the same color
    // at diameter 28 with label "3.1" twice returns the first call's index.
    const QString key = QString::number(style.color.rgba(), 16) + QLatin1Char('/') + QString::number(style.diameter)
        + QLatin1Char('/') + style.label;
    if (const auto it = m_styleIndex.constFind(key); it != m_styleIndex.cend())
        return *it;
    // Each style is a sprite in the layer's atlas and an entry keeps its index in 16 bits: a
    // catalogue of countless distinct magnitudes must neither grow the atlas without end nor
    // wrap an index onto another style. Past the bound new labels are drawn as a bare disc.
    if (m_styles.size() >= kMaxLabelledStyles && !style.label.isEmpty())
        return addStyle({style.color, style.diameter, QString()});
    // Index 0 stands in from here on, so every index stays below 65535 and fits the 16 bits an
    // entry stores.
    if (m_styles.size() >= kMaxStyles)
        return 0;
    m_styles.append(style);
    m_styleIndex.insert(key, int(m_styles.size() - 1));
    // Only grows, tracking the largest disc among the styles added.
    if (style.diameter > m_maxDiameter)
        m_maxDiameter = style.diameter;
    return int(m_styles.size() - 1);
}

bool MarkerData::isDrawable(double latitude, double longitude)
{
    // NaN and infinities fail isfinite; latitudes beyond the projection's limit and longitudes
    // beyond ±180 are also refused.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= MapProjection::kMaxLatitude
        && std::abs(longitude) <= 180.0;
}

void MarkerData::append(qint64 key, double latitude, double longitude, int style)
{
    m_keys.push_back(key);
    // An undrawable position is stored as NaN, which the per-entry isDrawable detects because NaN
    // never equals itself.
    m_world.push_back(isDrawable(latitude, longitude) ? MapProjection::toWorld(latitude, longitude)
                                                      : QPointF(qQNaN(), qQNaN()));
    // The narrowing cannot change the index, since addStyle returns values below kMaxStyles.
    m_style.push_back(quint16(style));
    // Entries start without a title; setTitle assigns one afterwards.
    m_title.push_back(kNoTitle);
}

void MarkerData::append(qint64 key, const QGeoCoordinate &coordinate, int style)
{
    // An invalid coordinate takes the NaN path and so gives an entry that is never drawn.
    if (coordinate.isValid())
        append(key, coordinate.latitude(), coordinate.longitude(), style);
    else
        append(key, qQNaN(), qQNaN(), style);
}

void MarkerData::appendEntry(const MarkerData &from, size_t entry)
{
    // The indices are copied as they are, so they stay meaningful only after copyStyles from the
    // same source.
    m_keys.push_back(from.m_keys[entry]);
    m_world.push_back(from.m_world[entry]);
    m_style.push_back(from.m_style[entry]);
    m_title.push_back(from.m_title[entry]);
}

void MarkerData::reserve(size_t n)
{
    m_keys.reserve(n);
    m_world.reserve(n);
    m_style.reserve(n);
    m_title.reserve(n);
}

void MarkerData::copyStyles(const MarkerData &from)
{
    m_styles = from.m_styles;
    m_styleIndex = from.m_styleIndex;
    m_maxDiameter = from.m_maxDiameter;
    m_titles = from.m_titles;
    m_titleIndex = from.m_titleIndex;
}

quint32 MarkerData::addTitle(const QString &title)
{
    // An empty text is never stored; a new title gets the current table size as its index, e.g. 0
    // for the first.
    if (title.isEmpty())
        return kNoTitle;
    if (const auto it = m_titleIndex.constFind(title); it != m_titleIndex.cend())
        return *it;
    const auto index = quint32(m_titles.size());
    m_titles.append(title);
    m_titleIndex.insert(title, index);
    return index;
}

const QString &MarkerData::titleText(quint32 title) const
{
    static const QString kNone;
    // Any index outside the table, kNoTitle included, yields the same empty static string.
    return title < quint32(m_titles.size()) ? m_titles[title] : kNone;
}
