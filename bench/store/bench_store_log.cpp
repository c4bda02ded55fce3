// The store's -wal file while the application runs: saves the refresh's way, each followed by
// the snapshot, which looks for other writers after every job. Prints the answer of another
// connection's TRUNCATE checkpoint after the saves and the largest -wal size reached.
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Spins the event loop in slices of up to 5 ms, so work delivered through it can complete, and
// gives up after 60 seconds with false, letting callers fail the run instead of hanging.
bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Blocks until the main context's completion callback has run; true only when it ran within the
// timeout and its Expected held a value.
bool saveNew(ModelContainer &store, EarthquakeList events)
{
    bool done = false;
    bool ok = false;
    store.mainContext()->saveNew([events] { return events; }, &store, [&](Expected<EarthquakeList> stored) {
        done = true;
        ok = bool(stored);
    });
    return waitFor([&] { return done; }) && ok;
}

// Row identifiers combine round and row, e.g. round 3, row 7 gives "es3-7", so no round repeats an
// earlier one's; times step back one second per row and place names cycle through 30.
EarthquakeList page(int round, int rows)
{
    EarthquakeList list;
    const QDateTime base = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < rows; ++i) {
        list << std::make_shared<Earthquake>(QStringLiteral("es%1-%2").arg(round).arg(i), base.addSecs(-i), 28.1,
                                             -16.5, 10.0, 2.0, QStringLiteral("mbLg"), std::nullopt,
                                             QStringLiteral("PLACE %1").arg(i % 30), base);
    }
    return list;
}

// QFileInfo reports 0 when the -wal file does not exist.
qint64 walBytes(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.sqlite"));
    auto opened = ModelContainer::open({path, false});
    if (!opened)
        return 1;
    ModelContainer &store = **opened;
    EarthquakeSnapshot *snapshot = store.snapshot();
    if (!snapshot->waitForLoaded())
        return 1;

    // 300 saves of 200 rows each write 60,000 events in all.
    const int saves = 300;
    const int rows = 200;
    qint64 largest = 0;
    for (int round = 0; round < saves; ++round) {
        // Waiting for the snapshot to go idle after each save keeps the next save from overlapping
        // its work, and means the WAL size is sampled only after both have finished.
        if (!saveNew(store, page(round, rows)) || !waitFor([snapshot] { return !snapshot->isBusy(); }))
            return 1;
        // Keeps the peak size seen across all rounds, not the size after the last round.
        largest = std::max(largest, walBytes(path));
    }
    std::printf("bench store_wal_largest %dx%d_rows wal_bytes=%lld\n", saves, rows, largest);

    // Another program's checkpoint, as sqlite3's shell would run it: no waiting on a lock.
    sqlite3 *other = nullptr;
    // A separate connection with no busy timeout, so a lock held by the store makes the checkpoint
    // report busy instead of waiting.
    sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    // The -1 values stay in the printed line when prepare or step fails.
    int busy = -1, log = -1, checkpointed = -1;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(other, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        busy = sqlite3_column_int(st, 0);
        log = sqlite3_column_int(st, 1);
        checkpointed = sqlite3_column_int(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(other);
    // The final WAL size shows whether the truncate actually emptied the file.
    std::printf("bench store_wal_checkpoint_truncate after_%d_saves busy=%d log=%d checkpointed=%d wal_bytes=%lld\n",
                saves, busy, log, checkpointed, walBytes(path));
    return 0;
}
