#include "MapEarthquakesModel.h"

#include "Models/MagnitudeCategory.h"
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/PoolRelease.h"
#include "ViewModels/MapViewModel.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

// The per-event marker data of a snapshot, kept by it: it lives as long as the snapshot and
// outlives the screens, so entering the map again finds it ready.
struct MapMarkerCache {
    // The rows the entries were made from, held so that its identity names them: another
    // writer's rewrite or deletion publishes new rows, which the entries then follow.
    EarthquakeSnapshot::DataPtr source;
    std::shared_ptr<const MarkerData> data;
    std::vector<quint8> category;      // MagnitudeCategory per entry
    QHash<quint64, int> styleByLabel;  // category and label bytes -> style
    QHash<quint64, int> styleByValue;  // magnitude bits -> style: catalogues repeat a few values
};

MapMarkerCache *MapEarthquakesModel::cache() const
{
    EarthquakeSnapshot *s = snapshot();
    return s ? &s->derived<MapMarkerCache>() : nullptr;
}

MapEarthquakesModel::MapEarthquakesModel(QObject *parent) : QObject(parent)
{
    m_tick.setInterval(60000);
    connect(&m_tick, &QTimer::timeout, this, &MapEarthquakesModel::recompute);
    connect(&m_follower, &SnapshotFollower::rowsChanged, this, &MapEarthquakesModel::recompute);
}

void MapEarthquakesModel::setContext(ModelContext *context)
{
    if (!m_follower.setContext(context))
        return;
    m_data.reset();
    emit contextChanged();
    recompute();
}

void MapEarthquakesModel::setActive(bool active)
{
    if (!m_follower.setActive(active))
        return;
    emit activeChanged();
    if (active)
        recompute();  // what changed while hidden, and the date filter's cutoff of this moment
    else
        m_tick.stop();
}

void MapEarthquakesModel::setViewModel(MapViewModel *viewModel)
{
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &MapViewModel::selectedFilterChanged, this, &MapEarthquakesModel::recompute);
        connect(viewModel, &MapViewModel::selectedDateFilterChanged, this, &MapEarthquakesModel::recompute);
        connect(viewModel, &MapViewModel::selectedEarthquakeChanged, this, &MapEarthquakesModel::updateSelected);
    }
    emit viewModelChanged();
    recompute();
}

int MapEarthquakesModel::styleFor(double magnitude, MarkerData &data, MapMarkerCache *c)
{
    const quint64 bits = std::bit_cast<quint64>(magnitude);
    if (const auto it = c->styleByValue.constFind(bits); it != c->styleByValue.cend())
        return *it;
    const int style = styleForText(magnitude, data, c);
    c->styleByValue.insert(bits, style);
    return style;
}

int MapEarthquakesModel::styleForText(double magnitude, MarkerData &data, MapMarkerCache *c)
{
    QHash<quint64, int> &styleByLabel = c->styleByLabel;
    const MagnitudeCategory category = MagnitudeCategory::from(magnitude);
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 1);
    const size_t length = ec == std::errc() ? size_t(end - buf) : 0;
    // the colour follows the unrounded value, the label its rounding: both are the key
    if (length > 0 && length <= 7) {
        quint64 key = 0;
        std::memcpy(&key, buf, length);  // up to 7 bytes of text, one key per text on any byte order
        key |= quint64(category.value()) << 56;
        if (const auto it = styleByLabel.constFind(key); it != styleByLabel.cend())
            return *it;
        const int style =
            data.addStyle({category.color(), MarkerData::kDiameter, QString::fromLatin1(buf, qsizetype(length))});
        styleByLabel.insert(key, style);
        return style;
    }
    return data.addStyle({category.color(), MarkerData::kDiameter,
                          length ? QString::fromLatin1(buf, qsizetype(length)) : QString()});
}

bool MapEarthquakesModel::inSync(const EarthquakeSnapshot::DataPtr &data, const MapMarkerCache &c)
{
    return c.data && c.source == data;
}

namespace {

// Whether an entry made from one row draws another alike: equal bits, so NaN is itself, and
// the same place name (a merge shares the old texts, so most compare by their address).
bool sameMarker(const EarthquakeSnapshot::Row &a, const QString &placeA, const EarthquakeSnapshot::Row &b,
                const QString &placeB)
{
    return a.rowId == b.rowId && std::bit_cast<quint64>(a.latitude) == std::bit_cast<quint64>(b.latitude)
        && std::bit_cast<quint64>(a.longitude) == std::bit_cast<quint64>(b.longitude)
        && std::bit_cast<quint64>(a.magnitude) == std::bit_cast<quint64>(b.magnitude)
        && ((placeA.constData() == placeB.constData() && placeA.size() == placeB.size()) || placeA == placeB);
}

const QString &placeOf(const EarthquakeSnapshot::Data &data, const EarthquakeSnapshot::Row &row)
{
    static const QString kNone;
    return row.place < data.places.size() ? data.places[row.place] : kNone;
}

// Whether two records of one event hold the same values (Earthquake's equality is its row).
bool sameRecord(const EarthquakeItem &a, const EarthquakeItem &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const Earthquake &x = *a.earthquake();
    const Earthquake &y = *b.earthquake();
    const auto same = [](double u, double v) { return std::bit_cast<quint64>(u) == std::bit_cast<quint64>(v); };
    return x.id() == y.id() && x.eventID() == y.eventID() && x.dateMs() == y.dateMs()
        && same(x.latitude(), y.latitude()) && same(x.longitude(), y.longitude()) && same(x.depth(), y.depth())
        && same(x.magnitude(), y.magnitude()) && x.magnitudeType() == y.magnitudeType()
        && x.maxIntensity() == y.maxIntensity() && x.location() == y.location();
}

}  // namespace

// Brings the per-event data in line with the snapshot's rows. Both keep the store's order, so
// the old entries are walked alongside the new rows: an entry whose row is next and unchanged is
// copied; any other row (new, rewritten by another writer, or given a deleted row's id) is
// computed afresh, and entries of rows that are gone are passed over.
void MapEarthquakesModel::syncInto(const EarthquakeSnapshot::DataPtr &source, MapMarkerCache &c)
{
    if (inSync(source, c))
        return;
    const std::vector<EarthquakeSnapshot::Row> &rows = source->rows;
    auto data = std::make_shared<MarkerData>();
    std::vector<quint8> category;
    data->reserve(rows.size());
    category.reserve(rows.size());
    const MarkerData *old = c.data.get();
    static const std::vector<EarthquakeSnapshot::Row> kNone;
    const std::vector<EarthquakeSnapshot::Row> &oldRows = old && c.source ? c.source->rows : kNone;
    if (old)
        data->copyStyles(*old);
    // each place's title, looked up once per sync
    std::vector<quint32> titleOfPlace(source->places.size(), MarkerData::kNoTitle);
    std::vector<bool> titled(source->places.size(), false);
    size_t j = 0;
    for (const EarthquakeSnapshot::Row &row : rows) {
        // old rows newer than this one are gone (or moved): a deletion holds up no later entry
        while (j < oldRows.size() && oldRows[j].dateMs > row.dateMs)
            ++j;
        if (j < oldRows.size() && oldRows[j].rowId == row.rowId) {
            if (sameMarker(oldRows[j], placeOf(*c.source, oldRows[j]), row, placeOf(*source, row))) {
                data->appendEntry(*old, j);
                category.push_back(c.category[j]);
                ++j;
                continue;
            }
            ++j;  // rewritten in place: made afresh below
        }
        data->append(row.rowId, row.latitude, row.longitude, styleFor(row.magnitude, *data, &c));
        if (row.place < titleOfPlace.size()) {
            if (!titled[row.place]) {
                titleOfPlace[row.place] = data->addTitle(source->places[row.place]);
                titled[row.place] = true;
            }
            data->setTitle(data->size() - 1, titleOfPlace[row.place]);
        }
        category.push_back(quint8(MagnitudeCategory::from(row.magnitude).value()));
    }
    c.source = source;
    c.data = std::move(data);
    c.category = std::move(category);
}

void MapEarthquakesModel::syncData()
{
    syncInto(m_data, *cache());
}

void MapEarthquakesModel::prepareInBackground(const EarthquakeSnapshot::DataPtr &data)
{
    MapMarkerCache *c = cache();
    if (m_preparing || inSync(data, *c))
        return;
    m_preparing = true;
    // The worker extends a copy; it is taken only if no one synced the shared one meanwhile.
    auto work = std::make_shared<MapMarkerCache>(*c);
    std::shared_ptr<const MarkerData> base = c->data;
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this,
            [this, watcher, work, base, prepared = QPointer<EarthquakeSnapshot>(snapshot())]() mutable {
                watcher->deleteLater();
                m_preparing = false;
                // The entries replaced, or those made in vain, are freed on the pool: a million
                // of them take milliseconds to free.
                if (prepared && prepared == snapshot() && cache()->data == base)
                    std::swap(*cache(), *work);
                PoolRelease::release(std::move(base));  // first: the cache may hold it too
                PoolRelease::release(std::move(work));
                if (!prepared || prepared != snapshot())
                    return;
                if (!isActive())
                    recompute();  // the snapshot may have moved on meanwhile
            });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [data, work] { syncInto(data, *work); }));
}

void MapEarthquakesModel::recompute()
{
    EarthquakeSnapshot *const snapshot = this->snapshot();
    if (!isActive()) {
        // Ready for the appearance, off this thread: the events, then their per-event data.
        if (snapshot) {
            if (EarthquakeSnapshot::DataPtr data = snapshot->data())
                prepareInBackground(data);
            else
                snapshot->startLoading();
        }
        return;  // activation recomputes
    }
    auto shown = std::make_shared<std::vector<quint32>>();
    qint64 newestRow = -1;
    const bool dated = m_viewModel && m_viewModel->selectedDateFilter() != DateFilter::All;
    std::shared_ptr<const MarkerData> data;
    if (snapshot) {
        // Appearing: another writer may have changed the store meanwhile.
        snapshot->checkForChanges();
        m_data = snapshot->data();
        if (!m_data)
            snapshot->startLoading();  // an empty map until the snapshot's change notice
    }
    if (m_data) {
        syncData();
        const std::vector<EarthquakeSnapshot::Row> &rows = m_data->rows;
        const std::vector<quint8> &categories = cache()->category;
        data = cache()->data;
        std::optional<MagnitudeCategory> category;
        std::optional<QDateTime> cutoff;
        if (m_viewModel) {
            category = m_viewModel->selectedFilter().category();
            cutoff = m_viewModel->selectedDateFilter().cutoffDate(m_now());
        }
        const int wanted = category ? int(category->value()) : -1;
        const qint64 cutoffMs = cutoff ? cutoff->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        // oldest first: the layer draws later entries above earlier ones, newer above older
        shown->reserve(rows.size());
        for (size_t i = rows.size(); i-- > 0;) {
            if (wanted >= 0 && categories[i] != wanted)
                continue;
            if (rows[i].dateMs < cutoffMs)
                continue;
            shown->push_back(quint32(i));
        }
        if (!shown->empty())
            newestRow = rows[shown->back()].rowId;
    }
    // The same events shown again keep the set the layer holds, so that an appearance, a
    // filter chosen again or the minute's tick builds no new batch of markers.
    if (data != m_set.data() || !m_set.shown() || *shown != *m_set.shown())
        m_set = MarkerSet(std::move(data), std::move(shown));
    if (dated && !m_tick.isActive())
        m_tick.start();
    else if (!dated)
        m_tick.stop();
    emit markersChanged();
    // New rows may carry old row ids (another writer's rewrite, or SQLite giving a deleted
    // row's id to the next insert): the records are read again whenever the rows changed.
    const bool rowsChanged = m_data != m_recordsFrom;
    m_recordsFrom = m_data;
    if (newestRow != m_newestRow || rowsChanged) {
        EarthquakeItem newest = earthquakeFor(newestRow < 0 ? QString() : QString::number(newestRow));
        if (newestRow != m_newestRow || !sameRecord(newest, m_newest)) {
            m_newestRow = newestRow;
            m_newest = std::move(newest);
            emit newestChanged();
        }
    }
    if (rowsChanged)
        rereadSelected();  // follows through updateSelected() when it changes
    updateSelected();
}

// The selected record as the store holds it now: rewritten, it is taken again; gone, or its
// row given to another event, it is no longer selected. A read that fails keeps it.
void MapEarthquakesModel::rereadSelected()
{
    if (!m_viewModel || !m_data || !m_viewModel->selectedEarthquake().isValid())
        return;
    const EarthquakeItem selected = m_viewModel->selectedEarthquake();
    const qint64 rowId = selected.earthquake()->id().value;
    const auto &rows = m_data->rows;
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [rowId](const auto &r) { return r.rowId == rowId; });
    if (row == rows.cend()) {
        m_viewModel->clearSelection();
        return;
    }
    auto record = snapshot()->record(*row);
    if (!record)
        return;
    const EarthquakeItem now(std::make_shared<Earthquake>(std::move(*record)));
    if (now.eventID() != selected.eventID())
        m_viewModel->clearSelection();
    else if (!sameRecord(now, selected))
        m_viewModel->setSelectedEarthquake(now);
}

void MapEarthquakesModel::updateSelected()
{
    QString id;
    if (m_viewModel && m_viewModel->selectedEarthquake().isValid() && m_set.data()) {
        const qint64 row = m_viewModel->selectedEarthquake().earthquake()->id().value;
        // shown when it passes the filters: look among the shown entries
        const MarkerData &data = *m_set.data();
        for (quint32 e : *m_set.shown()) {
            if (data.key(e) == row) {
                id = QString::number(row);
                break;
            }
        }
    }
    if (id != m_selectedId) {
        m_selectedId = id;
        emit selectedIdChanged();
    }
}

std::vector<qint64> MapEarthquakesModel::shownRows() const
{
    std::vector<qint64> out;
    if (!m_set.shown())
        return out;
    out.reserve(m_set.shown()->size());
    for (auto it = m_set.shown()->crbegin(); it != m_set.shown()->crend(); ++it)
        out.push_back(m_set.data()->key(*it));
    return out;
}

EarthquakeItem MapEarthquakesModel::earthquakeFor(const QString &id) const
{
    bool ok = false;
    const qint64 rowId = id.toLongLong(&ok);
    EarthquakeSnapshot *const snapshot = this->snapshot();
    if (!ok || !snapshot || !m_data)
        return {};
    for (const EarthquakeSnapshot::Row &row : m_data->rows) {
        if (row.rowId == rowId) {
            if (auto record = snapshot->record(row))
                return EarthquakeItem(std::make_shared<Earthquake>(std::move(*record)));
            return {};
        }
    }
    return {};
}
