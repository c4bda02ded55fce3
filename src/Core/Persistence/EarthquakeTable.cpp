#include "EarthquakeTable.h"

#include "Persistence/EarthquakeColumns.h"
#include "Persistence/JsonList.h"
#include "Persistence/StoreError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <utility>

// Fills records from the rows of EarthquakeColumns::selectAll(); a friend of Earthquake so the
// store sets the identity.
class EarthquakeRowReader {
public:
    static EarthquakePtr read(const QSqlQuery &q)
    {
        using namespace EarthquakeColumns;
        const auto value = [&q](Column column) { return q.value(1 + int(column)); };  // after the row id
        EarthquakePtr e(new Earthquake(Earthquake::StoredTag{}, q.value(0).toLongLong()));
        e->m_eventID = StoredValue::text(value(EventID));
        e->m_dateMs = StoredValue::integer(value(Date));
        e->m_latitude = StoredValue::real(value(Latitude));
        e->m_longitude = StoredValue::real(value(Longitude));
        e->m_depth = StoredValue::real(value(Depth));
        e->m_magnitude = StoredValue::real(value(Magnitude));
        e->m_magnitudeType = StoredValue::text(value(MagnitudeType));
        e->m_maxIntensity = StoredValue::optionalText(value(MaxIntensity));
        e->m_location = StoredValue::nonNullText(value(Location));
        e->m_fetchedAtMs = StoredValue::integer(value(FetchedAt));
        return e;
    }
    static void setId(Earthquake &e, qint64 id) { e.m_id = PersistentIdentifier{id}; }
};

namespace {

// The WHERE, ORDER BY and LIMIT parts of a descriptor, with their bound values in order.
struct SqlParts {
    QString where;
    QString order;
    QString limit;
    QVariantList values;
};

SqlParts sqlFor(const FetchDescriptor &d, bool withOrderAndLimit)
{
    SqlParts parts;
    QStringList conditions;
    // A cursor bounds the date on its side of the order: (date, eventID) < (c, id) implies
    // date <= c. A date bound that the cursor already implies is left out, or SQLite walks the
    // bound's range from its end instead of the index from the cursor.
    const bool cursor = d.after && d.sortByDate != SortOrder::None;
    const bool fromImplied = cursor && d.sortByDate == SortOrder::Forward && d.dateFrom
                             && d.after->dateMs >= d.dateFrom->toMSecsSinceEpoch();
    const bool toImplied = cursor && d.sortByDate == SortOrder::Reverse && d.dateTo
                           && (d.dateToInclusive ? d.after->dateMs <= d.dateTo->toMSecsSinceEpoch()
                                                 : d.after->dateMs < d.dateTo->toMSecsSinceEpoch());
    if (d.dateFrom && !fromImplied) {
        conditions << QStringLiteral("date >= ?");
        parts.values << d.dateFrom->toMSecsSinceEpoch();
    }
    if (d.dateTo && !toImplied) {
        conditions << (d.dateToInclusive ? QStringLiteral("date <= ?") : QStringLiteral("date < ?"));
        parts.values << d.dateTo->toMSecsSinceEpoch();
    }
    if (cursor) {
        // Row-value comparison walks the (date, eventID) index from the cursor on.
        conditions << (d.sortByDate == SortOrder::Reverse ? QStringLiteral("(date, eventID) < (?, ?)")
                                                          : QStringLiteral("(date, eventID) > (?, ?)"));
        parts.values << d.after->dateMs << d.after->eventID;
    }
    if (!conditions.isEmpty())
        parts.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!withOrderAndLimit)
        return parts;
    if (d.sortByDate == SortOrder::Reverse)
        parts.order = QStringLiteral(" ORDER BY date DESC, eventID DESC");
    else if (d.sortByDate == SortOrder::Forward)
        parts.order = QStringLiteral(" ORDER BY date ASC, eventID ASC");
    if (d.fetchLimit || d.fetchOffset > 0) {
        parts.limit = QStringLiteral(" LIMIT %1 OFFSET %2")
                          .arg(d.fetchLimit ? qMax(0, *d.fetchLimit) : -1)
                          .arg(qMax(0, d.fetchOffset));
    }
    return parts;
}

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values.at(i));
    return q.exec();
}

// One write transaction of inserts, taken with the write lock at once (BEGIN IMMEDIATE) and
// rolled back unless committed. On failure the events it gave a stored identity get their
// temporary ones back: they are in no store.
class Insertion {
public:
    Insertion(QSqlDatabase &db, const EarthquakeList &events) : m_db(db), m_insert(db), m_events(events)
    {
        m_temporaryIds.reserve(events.size());
        for (const EarthquakePtr &e : events)
            m_temporaryIds.append(e->id().value);
    }
    ~Insertion() { rollback(); }
    Insertion(const Insertion &) = delete;
    Insertion &operator=(const Insertion &) = delete;

    bool begin()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return noteError(q.lastError());
        m_open = true;
        m_insert.setForwardOnly(true);
        if (!m_insert.prepare(EarthquakeColumns::insert() + QStringLiteral(" ON CONFLICT(eventID) DO NOTHING")))
            return noteError(m_insert.lastError());
        return true;
    }

    // Whether the row was added (it then has its stored identity); none on failure.
    std::optional<bool> add(Earthquake &e)
    {
        using namespace EarthquakeColumns;
        m_insert.bindValue(EventID, e.eventID());
        m_insert.bindValue(Date, e.dateMs());
        m_insert.bindValue(Latitude, e.latitude());
        m_insert.bindValue(Longitude, e.longitude());
        m_insert.bindValue(Depth, e.depth());
        m_insert.bindValue(Magnitude, e.magnitude());
        m_insert.bindValue(MagnitudeType, e.magnitudeType());
        m_insert.bindValue(MaxIntensity,
                           e.maxIntensity() ? QVariant(*e.maxIntensity()) : QVariant(QMetaType(QMetaType::QString)));
        m_insert.bindValue(Location, e.location().isNull() ? QString(QLatin1String("")) : e.location());
        m_insert.bindValue(FetchedAt, e.fetchedAtMs());
        if (!m_insert.exec()) {
            noteError(m_insert.lastError());
            return std::nullopt;
        }
        if (m_insert.numRowsAffected() != 1)
            return false;
        EarthquakeRowReader::setId(e, m_insert.lastInsertId().toLongLong());
        return true;
    }

    bool commit()
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT")))
            return noteError(q.lastError());
        m_open = false;
        return true;
    }

    Error fail(const QSqlError &e) { return fail(storeError(e)); }
    Error fail(const Error &e)
    {
        rollback();
        for (qsizetype i = 0; i < m_events.size(); ++i)
            EarthquakeRowReader::setId(*m_events.at(i), m_temporaryIds.at(i));
        return e;
    }
    // With the error noted by the step that failed.
    Error fail() { return fail(m_error); }

private:
    bool noteError(const QSqlError &e)
    {
        m_error = storeError(e);
        return false;
    }
    void rollback()
    {
        if (std::exchange(m_open, false))
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }

    QSqlDatabase &m_db;
    QSqlQuery m_insert;
    const EarthquakeList &m_events;
    QList<qint64> m_temporaryIds;
    Error m_error = storeError(QString());
    bool m_open = false;
};

}  // namespace

namespace EarthquakeTable {

Expected<EarthquakeList> fetch(const QSqlDatabase &db, const FetchDescriptor &descriptor)
{
    QSqlQuery q(db);
    const SqlParts parts = sqlFor(descriptor, true);
    const QString sql = EarthquakeColumns::selectAll() + parts.where + parts.order + parts.limit;
    if (!run(q, sql, parts.values))
        return storeError(q.lastError());
    EarthquakeList result;
    if (descriptor.fetchLimit)
        result.reserve(qMax(0, *descriptor.fetchLimit));
    while (q.next())
        result.append(EarthquakeRowReader::read(q));
    if (q.lastError().isValid())
        return storeError(q.lastError());
    return result;
}

Expected<qint64> count(const QSqlDatabase &db, const FetchDescriptor &descriptor)
{
    QSqlQuery q(db);
    const SqlParts parts = sqlFor(descriptor, false);
    QString sql = QStringLiteral("SELECT count(*) FROM Earthquake") + parts.where;
    if (descriptor.fetchLimit || descriptor.fetchOffset > 0) {
        const SqlParts limited = sqlFor(descriptor, true);
        sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Earthquake") + limited.where + limited.limit
              + QStringLiteral(")");
    }
    if (!run(q, sql, parts.values) || !q.next())
        return storeError(q.lastError());
    return q.value(0).toLongLong();
}

CountedPage countedPage(QSqlDatabase &db, const FetchDescriptor &page)
{
    FetchDescriptor all = page;
    all.sortByDate = SortOrder::None;
    all.fetchLimit.reset();
    all.fetchOffset = 0;
    all.after.reset();
    // Both statements are finished before the commit, which ends the read at once: a read left
    // open would keep the -wal file from being reset, or hold off other commits.
    const bool inTransaction = db.transaction();
    CountedPage result{count(db, all), fetch(db, page)};
    if (inTransaction && !db.commit())
        db.rollback();
    return result;
}

Expected<QSet<QString>> storedEventIDs(const QSqlDatabase &db, const QStringList &eventIDs)
{
    QSet<QString> found;
    if (eventIDs.isEmpty())
        return found;
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT eventID FROM Earthquake WHERE eventID IN (SELECT value FROM json_each(?))"),
             {QString::fromUtf8(JsonList::of(eventIDs))}))
        return storeError(q.lastError());
    while (q.next())
        found.insert(q.value(0).toString());
    if (q.lastError().isValid())
        return storeError(q.lastError());
    return found;
}

Expected<QSet<QString>> allEventIDs(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT eventID FROM Earthquake"), {}))
        return storeError(q.lastError());
    QSet<QString> ids;
    while (q.next())
        ids.insert(q.value(0).toString());
    if (q.lastError().isValid())
        return storeError(q.lastError());
    return ids;
}

Expected<QList<qint64>> dates(const QSqlDatabase &db, const FetchDescriptor &descriptor)
{
    QSqlQuery q(db);
    const SqlParts parts = sqlFor(descriptor, true);
    if (!run(q, QStringLiteral("SELECT date FROM Earthquake") + parts.where + parts.order + parts.limit, parts.values))
        return storeError(q.lastError());
    QList<qint64> dates;
    while (q.next())
        dates.append(q.value(0).toLongLong());
    if (q.lastError().isValid())
        return storeError(q.lastError());
    return dates;
}

Expected<EarthquakeList> rows(const QSqlDatabase &db, const QList<qint64> &rowIds)
{
    EarthquakeList result;
    if (rowIds.isEmpty())
        return result;
    QSqlQuery q(db);
    if (!run(q,
             EarthquakeColumns::selectAll()
                 + QStringLiteral(" WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid"),
             {QString::fromUtf8(JsonList::of(rowIds))}))
        return storeError(q.lastError());
    while (q.next())
        result.append(EarthquakeRowReader::read(q));
    if (q.lastError().isValid())
        return storeError(q.lastError());
    return result;
}

Expected<QList<qint64>> insert(QSqlDatabase &db, const EarthquakeList &events)
{
    Insertion insertion(db, events);
    if (!insertion.begin())
        return insertion.fail();
    QSqlQuery existing(db);
    QList<qint64> added;
    for (const EarthquakePtr &e : events) {
        const std::optional<bool> stored = insertion.add(*e);
        if (!stored)
            return insertion.fail();
        if (*stored) {
            added.append(e->id().value);
            continue;
        }
        // Same eventID already stored: the stored row stands and this object becomes it.
        if (!run(existing, QStringLiteral("SELECT rowid FROM Earthquake WHERE eventID = ?"), {e->eventID()})
            || !existing.next())
            return insertion.fail(existing.lastError());
        EarthquakeRowReader::setId(*e, existing.value(0).toLongLong());
        existing.finish();
    }
    if (!insertion.commit())
        return insertion.fail();
    return added;
}

Expected<NewRows> insertNew(QSqlDatabase &db, const EarthquakeList &candidates)
{
    // Nothing to look up and nothing new: no write lock to wait for on a store another holds.
    if (candidates.isEmpty())
        return NewRows();
    Insertion insertion(db, candidates);
    // The write lock first: no other connection's commit can fall between the lookup and the
    // inserts, so a row looked up as new is new when it is stored.
    if (!insertion.begin())
        return insertion.fail();
    QStringList ids;
    ids.reserve(candidates.size());
    for (const EarthquakePtr &e : candidates)
        ids.append(e->eventID());
    const Expected<QSet<QString>> known = storedEventIDs(db, ids);
    // Without the stored identifiers every row would look new and be alerted again.
    if (!known)
        return insertion.fail(known.error());
    QSet<QString> taken;
    NewRows rows;
    for (const EarthquakePtr &e : candidates) {
        // A stored event keeps its values; of twins only the first counts.
        if (known->contains(e->eventID()) || taken.contains(e->eventID()))
            continue;
        taken.insert(e->eventID());
        const std::optional<bool> stored = insertion.add(*e);
        if (!stored)
            return insertion.fail();
        // A row that was there after all is nobody's news from this save.
        if (*stored) {
            rows.stored.append(e);
            rows.addedRowIds.append(e->id().value);
        }
    }
    if (!insertion.commit())
        return insertion.fail();
    return rows;
}

}  // namespace EarthquakeTable
