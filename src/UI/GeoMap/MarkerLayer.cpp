#include "MarkerLayer.h"

#include "GeoMap.h"

#include <QQuickWindow>
#include <cmath>

namespace {

// How far the canvas reaches beyond the view on each side, as a fraction of the view: room
// for a pan before a rebuild, paid for in pixels drawn at every rebuild.
constexpr double kReach = 0.25;

}  // namespace

MarkerLayer::MarkerLayer(QQuickItem *parent)
    : QQuickItem(parent), m_builder(new MarkerBatchBuilder(this)), m_canvas(new MarkerCanvas(this)),
      m_titles(new TitleCanvas(m_canvas))
{
    connect(m_builder, &MarkerBatchBuilder::built, this, &MarkerLayer::batchBuilt);
    connect(&m_enclosing, &EnclosingMap::mapChanged, this, &MarkerLayer::followMap);
    followMap();
}

MarkerLayer::~MarkerLayer() = default;

void MarkerLayer::setMarkerSet(const MarkerSet &set)
{
    if (set == m_set)
        return;
    assign(set, {}, {});
}

void MarkerLayer::setMarkers(const QList<MapMarker> &markers)
{
    auto data = std::make_shared<MarkerData>();
    auto shown = std::make_shared<std::vector<quint32>>();
    QStringList ids;
    data->reserve(markers.size());
    shown->reserve(markers.size());
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const MapMarker &m = markers[i];
        data->append(i, m.coordinate, data->addStyle({m.color, m.diameter, m.label}));
        data->setTitle(data->size() - 1, data->addTitle(m.title));
        shown->push_back(quint32(i));
        ids.append(m.id);
    }
    assign(MarkerSet(std::move(data), std::move(shown)), markers, ids);
}

// Everything the set is read with is in place before anyone hears of it.
void MarkerLayer::assign(const MarkerSet &set, const QList<MapMarker> &markers, const QStringList &ids)
{
    if (set.data() != m_set.data())
        ++m_dataGeneration;  // both still held here: equal pointers are the same data
    m_set = set;
    m_markers = markers;
    m_markerIds = ids;
    m_builder->invalidate();
    m_setDirty = true;
    m_hitGrid.clear();
    polish();
    emit markersChanged();
}

void MarkerLayer::setExcludedIds(const QStringList &ids)
{
    if (ids == m_excluded)
        return;
    // Only hits change: the annotations shown for these ids cover their markers.
    m_excluded = ids;
    m_excludedSet = QSet<QString>(ids.cbegin(), ids.cend());
    titlesDirty();  // their titles are the annotations' now
    emit excludedIdsChanged();
}

void MarkerLayer::setTitlesEnabled(bool on)
{
    if (on == m_titlesEnabled)
        return;
    m_titlesEnabled = on;
    titlesDirty();
    emit titlesEnabledChanged();
}

void MarkerLayer::setAnnotationCover(const std::vector<MarkerTitles::Obstacle> &cover)
{
    if (cover == m_cover)
        return;
    m_cover = cover;
    titlesDirty();
}

QSet<qint64> MarkerLayer::excludedKeys() const
{
    QSet<qint64> keys;
    for (const QString &id : m_excluded) {
        if (!m_markerIds.isEmpty()) {
            // markers given as values are keyed by their place in the list
            for (qsizetype i = 0; i < m_markerIds.size(); ++i) {
                if (m_markerIds[i] == id)
                    keys.insert(i);
            }
        } else {
            bool ok = false;
            const qint64 key = id.toLongLong(&ok);
            if (ok)
                keys.insert(key);
        }
    }
    return keys;
}

// The titles depend on more than the markers: the next batch places them again.
void MarkerLayer::titlesDirty()
{
    ++m_titlesGeneration;
    hideCoveredTitles();
    // markers without titles (or titles switched off) keep their batch: nothing to place
    if (!m_titlesEnabled || !m_set.data() || m_set.data()->titles().isEmpty())
        return;
    m_titlesStale = true;
    polish();
}

// Until then, the titles shown that now overlap what lies above them, or that belong to a
// marker shown by an annotation, go at once.
void MarkerLayer::hideCoveredTitles()
{
    const QSet<qint64> excluded = excludedKeys();
    const QPointF origin = m_canvasOrigin;
    const double scale = m_builtScale;
    const bool enabled = m_titlesEnabled;
    m_titles->hide([&](const MarkerTitles::Title &t) {
        if (!enabled || excluded.contains(t.key))
            return true;
        for (const MarkerTitles::Obstacle &o : m_cover) {
            if (o.rect.translated((o.world - origin) * scale).intersects(t.rect))
                return true;
        }
        return false;
    });
}

QList<MarkerLayer::ShownTitle> MarkerLayer::shownTitles() const
{
    QList<ShownTitle> out;
    for (const MarkerTitles::Title &t : m_titles->drawn()) {
        const QString id = m_markerIds.isEmpty() ? QString::number(t.key) : m_markerIds.value(qsizetype(t.key));
        out.append({id, t.text, t.shownText, m_titles->mapRectToItem(this, t.rect), m_titles->mapRectToItem(this, t.marker)});
    }
    return out;
}

void MarkerLayer::setShadowRadius(double r)
{
    if (r == m_look.shadowRadius || !(r >= 0))
        return;
    m_look.shadowRadius = r;
    styleDirty();
}

void MarkerLayer::setLabelScale(double s)
{
    if (s == m_look.labelScale || !(s > 0))
        return;
    m_look.labelScale = s;
    styleDirty();
}

void MarkerLayer::setLabelFamily(const QString &family)
{
    if (family == m_look.labelFamily)
        return;
    m_look.labelFamily = family;
    styleDirty();
}

void MarkerLayer::styleDirty()
{
    m_atlas = SpriteAtlas();  // every sprite changes
    m_builder->invalidate();
    m_setDirty = true;
    polish();
    emit styleChanged();
}

QSizeF MarkerLayer::canvasSize() const
{
    return QSizeF(std::round((1 + 2 * kReach) * width()), std::round((1 + 2 * kReach) * height()));
}

QString MarkerLayer::idOf(quint32 entry) const
{
    if (!m_markerIds.isEmpty())
        return m_markerIds.value(qsizetype(entry));
    return QString::number(m_set.data()->key(entry));
}

void MarkerLayer::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        if (change == ItemSceneChange) {
            disconnect(m_frameConnection);
            if (value.window)
                m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, m_builder,
                                            &MarkerBatchBuilder::collect);
        }
        polish();
    }
}

void MarkerLayer::followMap()
{
    disconnect(m_cameraConnection);
    disconnect(m_titleLookConnection);
    if (GeoMap *map = m_enclosing.map()) {
        m_cameraConnection = connect(map, &GeoMap::visibleRegionChanged, this, &MarkerLayer::follow);
        m_titleLookConnection = connect(map, &GeoMap::titleLookChanged, this, &MarkerLayer::titlesDirty);
    }
    titlesDirty();
    follow();
}

void MarkerLayer::follow()
{
    GeoMap *map = this->map();
    if (!map || !parentItem())
        return;
    setPosition(parentItem()->mapFromItem(map, QPointF(0, 0)));
    setSize(map->size());
    placeCanvas();
}

void MarkerLayer::placeCanvas()
{
    GeoMap *map = this->map();
    if (!map || m_atlas.isNull())
        return;
    const double s = map->scale();
    const QPointF tl = map->topLeftWorld();
    const double w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    const QPointF shift = (tl - m_canvasView) * s;
    const bool stale = m_setDirty || m_titlesStale || m_builtScale != s || std::abs(shift.x()) > kReach * 0.8 * w
        || std::abs(shift.y()) > kReach * 0.8 * h || m_canvas->size() != canvasSize();
    const bool spritesReady = m_spritesGeneration == m_dataGeneration;  // else the coming polish draws them
    if (stale && !isBuilding() && spritesReady)
        startBuild(s, tl);
    if (m_builtScale > 0) {
        // the canvas on screen, scaled to the camera until its successor arrives
        const double f = s / m_builtScale;
        const QPointF offset = (m_canvasOrigin - tl) * s;
        m_canvas->place(f == 1.0 ? QPointF(std::round(offset.x()), std::round(offset.y())) : offset, f);
        // the view on the canvas: titles of markers out of it are not drawn
        m_titles->setView(QRectF(-offset / f, QSizeF(w, h) / f), f == 1.0);
    }
}

void MarkerLayer::startBuild(double scale, const QPointF &view)
{
    MarkerBatch::Input in;
    in.set = m_set;
    in.spriteOfStyle = m_spriteOfStyle;
    in.sprites = m_atlas.sprites();
    in.atlas = m_atlas.image();
    in.dpr = m_atlas.dpr();
    in.shadowRadius = m_look.shadowRadius;
    in.scale = scale;
    const double w = width(), h = height();
    in.origin = view - QPointF(std::round(kReach * w), std::round(kReach * h)) / scale;
    in.canvas = canvasSize();
    GeoMap *map = this->map();
    if (m_titlesEnabled && map) {
        in.titles.sprites = map->titleSprites();
        in.titles.above = m_cover;
        in.titles.excludedKeys = excludedKeys();
    }
    in.titles.generation = m_titlesGeneration;
    m_buildingTitles = m_titlesGeneration;
    m_titlesStale = false;
    m_builder->start(std::move(in), view);
}

void MarkerLayer::batchBuilt(const MarkerBatchBuilder::Done &done, bool current)
{
    if (current) {
        m_setDirty = false;
        m_builtScale = done.scale;
        m_canvasOrigin = done.origin;
        m_canvasView = done.view;
        m_drawn = done.batch->drawn;
        // for the view it was built for: a resize since asks for another
        m_canvas->show(std::move(done.batch->tiles), m_atlas.dpr(), done.canvas);
        m_titles->show(std::move(done.batch->titles), m_atlas.dpr());
    }  // else built for markers or a style that are gone: dropped
    if (m_buildingTitles != m_titlesGeneration) {
        hideCoveredTitles();
        if (m_titlesEnabled && m_set.data() && !m_set.data()->titles().isEmpty())
            m_titlesStale = true;  // what the titles depend on changed meanwhile: another batch comes
    }
    placeCanvas();
    if (current && !isBuilding())
        emit batchReady();
}

void MarkerLayer::updatePolish()
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (m_atlas.isNull() || dpr != m_atlas.dpr()) {
        if (dpr != m_atlas.dpr() && !m_atlas.isNull()) {
            m_builder->invalidate();
            m_setDirty = true;
        }
        m_atlas.reset(dpr);
        m_spritesGeneration = 0;
    }
    const MarkerData *data = m_set.data().get();
    if (m_spritesGeneration != m_dataGeneration || (data && m_spriteOfStyle.size() != size_t(data->styles().size()))) {
        m_spritesGeneration = m_dataGeneration;
        m_spriteOfStyle.clear();
        if (data) {
            for (const MarkerData::Style &style : data->styles())
                m_spriteOfStyle.push_back(m_atlas.spriteFor(style, m_look));
        }
    }
    placeCanvas();
}

QString MarkerLayer::markerAt(const QPointF &point) const
{
    GeoMap *map = this->map();
    if (!map || m_set.isEmpty())
        return {};
    const double s = map->scale();
    const QPointF at = map->topLeftWorld() * s + mapToItem(map, point);
    const int k = m_hitGrid.topmostAt(m_set, s, at, [this](quint32 entry) {
        return m_excludedSet.isEmpty() || !m_excludedSet.contains(idOf(entry));
    });
    return k < 0 ? QString() : idOf((*m_set.shown())[k]);
}

bool MarkerLayer::tapAt(const QPointF &point)
{
    const QString id = markerAt(point);
    if (id.isNull())
        return false;
    emit markerTapped(id);
    return true;
}
