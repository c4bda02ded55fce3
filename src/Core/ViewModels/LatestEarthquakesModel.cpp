/*
 * Keeps a sectioned, filtered list of the store's last thirty days for views. setContext
 * subscribes to the container's saves and calls reload, which reads newest-first on the store's
 * thread; prepare folds place names on the global pool, and show swaps the entries into m_all
 * before calling recompute. recompute turns m_all into m_rows and m_sections using the view
 * model's filters and the current clock. Every asynchronous reply checks m_readGeneration, so only
 * the reply of the latest reload reaches show.
 */
#include "LatestEarthquakesModel.h"

#include "Models/TimeWindows.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/FoldedSearch.h"
#include "Platform/PoolRelease.h"
#include "ViewModels/EarthquakeRowRoles.h"
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/EventRowLookup.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace {
constexpr int kSectionCount = 3;
// Ordered from the shortest window to the longest: recompute gives each row the first window whose
// cutoff it reaches.
const char *const kSectionIds[kSectionCount] = {"24h", "7d", "30d"};
}  // namespace

LatestEarthquakesModel::LatestEarthquakesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void LatestEarthquakesModel::setContext(ModelContext *context)
{
    if (m_context == context)
        return;
    // Only the didSave connection is kept, so the old container stops calling storeSaved.
    if (m_storeConnection)
        disconnect(m_storeConnection);
    m_context = context;
    if (context) {
        m_storeConnection = connect(context->container(), &ModelContainer::didSave, this,
                                    &LatestEarthquakesModel::storeSaved);
    }
    emit contextChanged();
    // The reload starts a new generation, so replies still on their way from the old context are
    // dropped.
    reload();
}

void LatestEarthquakesModel::setViewModel(EarthquakeListViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    // Drops every connection from the old view model to this, including the three made below.
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &EarthquakeListViewModel::selectedFilterChanged, this, &LatestEarthquakesModel::recompute);
        connect(viewModel, &EarthquakeListViewModel::selectedDateFilterChanged, this,
                &LatestEarthquakesModel::recompute);
        connect(viewModel, &EarthquakeListViewModel::debouncedSearchTextChanged, this,
                &LatestEarthquakesModel::recompute);
    }
    emit viewModelChanged();
    // m_all is unchanged, so only filters and sections are redone, without reading the store.
    recompute();
}

void LatestEarthquakesModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    if (!active)
        return;
    // Clears the flag while reading it: a save seen while hidden needs a full read, otherwise only
    // the clock has moved.
    if (std::exchange(m_savedWhileInactive, false))
        reload();
    else
        recompute();  // the sections of this moment
}

void LatestEarthquakesModel::storeSaved()
{
    if (!m_active) {
        m_savedWhileInactive = true;  // read once the screen shows again, not for a hidden one
        return;
    }
    reload();
}

void LatestEarthquakesModel::reload()
{
    m_savedWhileInactive = false;
    // Each callback captures this value. For example, if read A gets 5 and read B gets 6, A's
    // reply compares 5 with 6 and returns.
    const quint64 generation = ++m_readGeneration;
    if (!m_context) {
        // With no context there is nothing to read, so the list is cleared and counted as an empty
        // store.
        show({}, true);
        return;
    }
    setReading(true);
    // Nothing older than thirty days is ever listed, so the query stops there. Thirty days of
    // a busy store take longer than a frame to read: the store's own thread reads them.
    FetchDescriptor recent;
    // addSecs takes seconds; recompute multiplies the same TimeWindows values by 1000 for
    // milliseconds.
    recent.dateFrom = m_now().addSecs(-TimeWindows::month);
    // Newest first is the order that m_all and recompute's sectioning rely on.
    recent.sortByDate = SortOrder::Reverse;
    m_context->fetchInBackground(recent, this, [this, generation](Expected<EarthquakeList> fetched) {
        if (generation != m_readGeneration)
            return;  // a newer read is on its way
        if (fetched && !fetched->isEmpty())
            return prepare(generation, std::move(*fetched));
        // A failed read lists nothing. Whether anything is stored tells "empty" from "no results".
        if (!m_context)
            return show({}, true);
        FetchDescriptor any;
        // One record is enough to tell that the store holds something.
        any.fetchLimit = 1;
        m_context->fetchInBackground(any, this, [this, generation](Expected<EarthquakeList> one) {
            if (generation == m_readGeneration)
                show({}, !one || one->isEmpty());
        });
    });
}

void LatestEarthquakesModel::prepare(quint64 generation, EarthquakeList fetched)
{
    // The places are folded for the search on the pool; a store holds a few thousand distinct
    // places, so each is folded once.
    auto *watcher = new QFutureWatcher<QList<Entry>>(this);
    // The watcher belongs to this thread, so finished and show run here. deleteLater frees the
    // watcher after its result has been read.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_readGeneration)
            show(watcher->result(), false);
    });
    // The list is moved into the task, so only the pool thread uses it. Entries keep the fetched
    // order.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [fetched = std::move(fetched)] {
        QHash<QString, QString> folded;
        QList<Entry> all;
        all.reserve(fetched.size());
        for (const EarthquakePtr &e : fetched) {
            // The cache is keyed by the raw place text: 500 events at one place cost one fold.
            auto place = folded.constFind(e->location());
            if (place == folded.cend())
                place = folded.insert(e->location(), FoldedSearch::fold(e->location()));
            all.append({e, *place});
        }
        return all;
    }));
}

void LatestEarthquakesModel::show(QList<Entry> all, bool storeIsEmpty)
{
    // The rows shown so far live until the new ones are in place (the views compare records by
    // address), and are then freed on the pool: thousands of records take a while to free.
    QList<Entry> shown = std::exchange(m_all, std::move(all));
    if (storeIsEmpty != m_storeIsEmpty) {
        m_storeIsEmpty = storeIsEmpty;
        emit storeIsEmptyChanged();
    }
    // The old entries are still alive while recompute builds the rows and keys for the new ones.
    recompute();
    if (!shown.isEmpty())
        PoolRelease::destroy(std::move(shown));
    // loadedChanged fires only on the first show.
    if (!std::exchange(m_loaded, true))
        emit loadedChanged();
    setReading(false);
    // Emitted after the rows are shown and reading is cleared.
    emit storeRead();
}

void LatestEarthquakesModel::setReading(bool reading)
{
    // Emits only when the value actually flips.
    if (std::exchange(m_reading, reading) != reading)
        emit readingChanged();
}

void LatestEarthquakesModel::recompute()
{
    const QDateTime now = m_now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Cutoffs in milliseconds, to match dateMs: one day, one week and one month back from now.
    const qint64 cutoffs[kSectionCount] = {nowMs - TimeWindows::day * 1000, nowMs - TimeWindows::week * 1000,
                                           nowMs - TimeWindows::month * 1000};

    std::optional<MagnitudeCategory> category;
    std::optional<qint64> dateCutoff;
    QString needle;
    if (m_viewModel) {
        category = m_viewModel->selectedFilter().category();
        // With no cutoff the date is not filtered.
        if (const auto cutoff = m_viewModel->selectedDateFilter().cutoffDate(now))
            dateCutoff = cutoff->toMSecsSinceEpoch();
        // The needle is folded the same way as foldedLocation; if trimming leaves it empty, the
        // text filter is off.
        needle = FoldedSearch::fold(FoldedSearch::trimSpacesAndTabs(m_viewModel->debouncedSearchText()));
    }

    QList<Row> rows;
    rows.reserve(m_all.size());
    int sectionCounts[kSectionCount] = {0, 0, 0};
    for (int i = 0; i < m_all.size(); ++i) {
        const Entry &entry = m_all.at(i);
        const Earthquake &e = *entry.earthquake;
        if (category && e.magnitudeCategory() != *category)
            continue;
        const qint64 date = e.dateMs();
        if (dateCutoff && date < *dateCutoff)
            continue;
        if (!needle.isEmpty() && !entry.foldedLocation.contains(needle))
            continue;
        // An event three days old misses the one-day cutoff but reaches the one-week one, so it
        // goes to section 1 ("7d").
        int section = -1;
        for (int s = 0; s < kSectionCount; ++s) {
            if (date >= cutoffs[s]) {
                section = s;
                break;
            }
        }
        if (section < 0)
            continue;  // older than thirty days
        // For now section is the fixed index 0 to 2; it is remapped below.
        rows.append({i, section});
        ++sectionCounts[section];
    }
    // Rows come newest first, so each section's rows are contiguous and in section order.
    QList<Section> sections;
    // Maps fixed indexes to positions among non-empty sections. With no 24h rows, this becomes
    // {-1, 0, 1}.
    QList<int> sectionIndex(kSectionCount, -1);
    for (int s = 0; s < kSectionCount; ++s) {
        if (sectionCounts[s] == 0)
            continue;
        sectionIndex[s] = int(sections.size());
        const QString id = QString::fromLatin1(kSectionIds[s]);
        // Items stay empty; sections() fills them from m_rows.
        sections.append({id, sectionTitle(id, now, m_locale), {}});
    }
    for (Row &r : rows)
        r.section = sectionIndex[r.section];

    // Compared by record, not by position: after a reload the positions index another list.
    QList<RowKey> keys;
    keys.reserve(rows.size());
    for (const Row &r : rows)
        keys.append({m_all.at(r.entry).earthquake.get(), r.section});
    // If the same records fall in the same sections, only the titles can differ, because their
    // dates come from now.
    const bool sameRows = keys == m_rowKeys;
    m_rowKeys = std::move(keys);
    if (sameRows) {
        m_rows = std::move(rows);
        m_sections = std::move(sections);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {EarthquakeRowRoles::SectionTitleRole});
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        m_sections = std::move(sections);
        endResetModel();
        // Emitted on every reset, even when the count is unchanged.
        emit countChanged();
    }
    // Emitted on every call, since titles may have changed.
    emit sectionsChanged();
}

QStringList LatestEarthquakesModel::sectionIds() const
{
    QStringList ids;
    for (const Section &s : m_sections)
        ids << s.id;
    return ids;
}

QList<LatestEarthquakesModel::Section> LatestEarthquakesModel::sections() const
{
    QList<Section> out = m_sections;
    for (const Row &r : m_rows)
        out[r.section].items.append(m_all.at(r.entry).earthquake);
    return out;
}

EarthquakeList LatestEarthquakesModel::filteredEarthquakes() const
{
    EarthquakeList out;
    out.reserve(m_rows.size());
    for (const Row &r : m_rows)
        out.append(m_all.at(r.entry).earthquake);
    return out;
}

int LatestEarthquakesModel::rowOfEvent(const QString &eventID, const QDateTime &date) const
{
    // Passes the row count and a function that maps a row to its record through m_rows and m_all.
    return rowInPlaceOf(eventID, date, int(m_rows.size()),
                        [this](int row) -> const Earthquake & { return *m_all.at(m_rows.at(row).entry).earthquake; });
}

QString LatestEarthquakesModel::sectionTitle(const QString &id, const QDateTime &now, const QLocale &locale)
{
    // Dates are shown in local time, using the given locale.
    auto day = [&](const QDateTime &t) { return locale.toString(t.toLocalTime(), QStringLiteral("d MMM yyyy")); };
    if (id == QLatin1String("24h"))
        return Localization::format(L("list.section.24h", QStringLiteral("Last 24h \u2013 %@")), {day(now)});
    if (id == QLatin1String("7d")) {
        return Localization::format(L("list.section.7d", QStringLiteral("Last 7 days \u2013 %@ \u2013 %@")),
                                    {day(now.addSecs(-TimeWindows::week)), day(now)});
    }
    if (id == QLatin1String("30d")) {
        return Localization::format(L("list.section.30d", QStringLiteral("Last 30 days \u2013 %@ \u2013 %@")),
                                    {day(now.addSecs(-TimeWindows::month)), day(now.addSecs(-TimeWindows::week))});
    }
    // An unknown id is returned as its own title.
    return id;
}

int LatestEarthquakesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LatestEarthquakesModel::data(const QModelIndex &index, int role) const
{
    // isValid rules out negative rows; rows past the end give an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const Section &section = m_sections.at(row.section);
    return EarthquakeRowRoles::data(m_all.at(row.entry).earthquake, section.id, section.title, role);
}

QHash<int, QByteArray> LatestEarthquakesModel::roleNames() const
{
    return EarthquakeRowRoles::names();
}
