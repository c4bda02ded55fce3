/*
 * Stages inserted earthquakes and reads or writes them through the container's database, turning a
 * vanished container into a closed-store error. Synchronous reads get the database from database()
 * and pass it, or its error, on, and save() writes the staged list on the calling thread.
 * Background calls hand work to the container's writer, then run their completion back here,
 * wrapped by guarded() so that it is skipped once its receiver is destroyed. While m_holdsCounts
 * is set, counted pages wait in m_heldCounts and are released in order when the hold is cleared.
 */
#include "ModelContext.h"

#include "Persistence/EarthquakeTable.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/StoreError.h"
#include "Persistence/StoreWriter.h"

namespace {

// `done` as a call that does nothing once a given receiver is gone.
template <typename Completion>
Completion guarded(QObject *receiver, Completion done)
{
    // QPointer alone cannot tell a null receiver from a destroyed one, so `bound` records whether
    // one was given; with none, the completion always runs.
    const bool bound = receiver != nullptr;
    return [bound, guard = QPointer<QObject>(receiver), done = std::move(done)](auto result) {
        // An empty std::function is skipped too, so callers may pass no completion.
        if (done && (!bound || guard))
            done(std::move(result));
    };
}

using EarthquakeTable::NewRows;

// On the writer's connection: the lookup of the stored identifiers and the inserts, in one
// write transaction.
Expected<NewRows> storeNew(QSqlDatabase &db, const EarthquakeList &candidates)
{
    // A writer connection that failed to open yields its last error instead of a query attempt.
    if (!db.isOpen())
        return storeError(db.lastError());
    return EarthquakeTable::insertNew(db, candidates);
}

}  // namespace

ModelContext::ModelContext(ModelContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

ModelContainer *ModelContext::container() const
{
    return m_container.data();
}

Expected<QSqlDatabase> ModelContext::database() const
{
    if (!m_container)
        return closedStoreError();
    return m_container->database();
}

void ModelContext::insert(const EarthquakePtr &earthquake)
{
    if (earthquake)
        m_inserted.append(earthquake);
}

Expected<EarthquakeList> ModelContext::fetch(const FetchDescriptor &descriptor) const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::fetch(*db, descriptor) : db.error();
}

Expected<qint64> ModelContext::fetchCount(const FetchDescriptor &descriptor) const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::count(*db, descriptor) : db.error();
}

Expected<QSet<QString>> ModelContext::fetchStoredEventIDs(const QStringList &eventIDs) const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::storedEventIDs(*db, eventIDs) : db.error();
}

Expected<QSet<QString>> ModelContext::fetchAllEventIDs() const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::allEventIDs(*db) : db.error();
}

Expected<QList<qint64>> ModelContext::fetchDates(const FetchDescriptor &descriptor) const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::dates(*db, descriptor) : db.error();
}

Expected<EarthquakeList> ModelContext::fetchRows(const QList<qint64> &rowIds) const
{
    const Expected<QSqlDatabase> db = database();
    return db ? EarthquakeTable::rows(*db, rowIds) : db.error();
}

Expected<void> ModelContext::save()
{
    if (m_inserted.isEmpty())
        return {};
    // Staged rows are taken out before anything can fail, so every return below leaves the context
    // with nothing staged.
    const EarthquakeList staged = std::exchange(m_inserted, {});
    Expected<QSqlDatabase> db = database();
    if (!db)
        return db.error();
    const Expected<QList<qint64>> added = EarthquakeTable::insert(*db, staged);
    if (!added)
        return added.error();
    emit didSave();
    // database() succeeded above, so the container was present; the new row ids go to it after
    // this context's didSave.
    m_container->noteSaved(*added);
    return {};
}

void ModelContext::rollback()
{
    m_inserted.clear();
}

template <typename Completion>
void ModelContext::failLater(QObject *receiver, Completion done)
{
    // Queued, so `done` runs on a later event-loop turn and never inside the caller's own call, as
    // on the writer path.
    QMetaObject::invokeMethod(
        this, [finish = guarded(receiver, std::move(done))] { finish(closedStoreError()); }, Qt::QueuedConnection);
}

void ModelContext::saveNew(std::function<EarthquakeList()> candidates, QObject *receiver, FetchCompletion done)
{
    if (!m_container)
        return failLater(receiver, std::move(done));
    // The writer is the container's: while its completion can run, the container is alive.
    ModelContainer *container = m_container;
    // The first lambda runs on the writer thread, making the candidates there; the second runs
    // back on this thread with its result.
    m_container->writer()->run<Expected<NewRows>>(
        [candidates = std::move(candidates)](QSqlDatabase &db) { return storeNew(db, candidates()); },
        [container, self = QPointer<ModelContext>(this), finish = guarded(receiver, std::move(done))](
            Expected<NewRows> saved) {
            if (!saved)
                return finish(saved.error());
            // An empty stored list still finishes with success, but emits nothing and tells the
            // container nothing.
            if (!saved->stored.isEmpty()) {
                if (self)
                    emit self->didSave();
                container->noteSaved(saved->addedRowIds);
            }
            finish(std::move(saved->stored));
        });
}

void ModelContext::fetchInBackground(const FetchDescriptor &descriptor, QObject *receiver, FetchCompletion done)
{
    if (!m_container)
        return failLater(receiver, std::move(done));
    m_container->writer()->run<Expected<EarthquakeList>>(
        [descriptor](QSqlDatabase &db) {
            return db.isOpen() ? EarthquakeTable::fetch(db, descriptor) : Expected<EarthquakeList>(storeError(db.lastError()));
        },
        guarded(receiver, std::move(done)));
}

void ModelContext::handOverCount(CountedPage result, const CountedPageCompletion &finish)
{
    // The result is copied into a closure that setHoldsBackgroundCounts(false) later runs.
    if (m_holdsCounts)
        return m_heldCounts.append([finish, result] { finish(result); });
    finish(std::move(result));
}

void ModelContext::fetchCountedPageInBackground(const FetchDescriptor &page, QObject *receiver,
                                                CountedPageCompletion done)
{
    // Adapts `done` to the Error-taking form failLater expects, putting the error in both members
    // of the page.
    if (!m_container)
        return failLater(receiver, std::function<void(Error)>([done = std::move(done)](Error closed) {
                             done(CountedPage{closed, closed});
                         }));
    m_container->writer()->run<CountedPage>(
        [page](QSqlDatabase &db) {
            if (!db.isOpen()) {
                const Error failed = storeError(db.lastError());
                return CountedPage{failed, failed};
            }
            return EarthquakeTable::countedPage(db, page);
        },
        [self = QPointer<ModelContext>(this), finish = guarded(receiver, std::move(done))](CountedPage read) {
            // With the context gone no hold can apply, so the result goes straight to `finish`.
            if (self)
                return self->handOverCount(std::move(read), finish);
            finish(std::move(read));
        });
}

void ModelContext::setHoldsBackgroundCounts(bool hold)
{
    m_holdsCounts = hold;
    if (!hold) {
        // The list is swapped out first, so a completion that turns the hold on again queues into
        // a fresh list, not the one being run.
        for (const auto &handOver : std::exchange(m_heldCounts, {}))
            handOver();
    }
}
