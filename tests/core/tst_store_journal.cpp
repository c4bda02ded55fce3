// The store's own connections between reads: none keeps a read transaction open. Another
// connection can then reset the -wal file, the file stays bounded however long the
// application runs, and a store that keeps a rollback journal saves while it is followed.
#include "SnapshotFixture.h"
#include "ViewModels/StatsViewModel.h"

#include <QFileInfo>

namespace {

// The refresh's way to save: on the store's writer thread, announced after the commit.
bool saveNew(ModelContainer &store, const EarthquakeList &events)
{
    bool done = false;
    bool ok = false;
    store.mainContext()->saveNew([events] { return events; }, &store, [&](Expected<EarthquakeList> stored) {
        done = true;
        ok = bool(stored);
        if (!stored)
            qWarning() << stored.error().description;
    });
    return QTest::qWaitFor([&] { return done; }, TestWait::bound) && ok;
}

qint64 walSize(const ModelContainer &store)
{
    return QFileInfo(store.configuration().filePath + QStringLiteral("-wal")).size();
}

// Another connection's TRUNCATE checkpoint: (busy, frames in the log, frames checkpointed).
QList<int> truncateCheckpoint(const QString &path)
{
    QList<int> answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checkpoint"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next())
            answer = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    }
    QSqlDatabase::removeDatabase(QStringLiteral("checkpoint"));
    return answer;
}

QString peakId(const std::optional<PeakEvent> &peak)
{
    return peak ? peak->earthquake().eventID() : QString();
}

}  // namespace

class TestStoreJournal : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_files = 0;

    std::unique_ptr<ModelContainer> open(bool writeAheadLog = true)
    {
        ModelContainer::Configuration configuration;
        configuration.filePath = m_dir.filePath(QStringLiteral("store%1.sqlite").arg(++m_files));
        configuration.writeAheadLog = writeAheadLog;
        auto opened = ModelContainer::open(configuration);
        return opened ? std::move(*opened) : nullptr;
    }

private slots:
    // Saves on both of the store's connections, the snapshot's load and merges, its looks for
    // another writer's changes, and a change of another writer brought in: afterwards another
    // connection checkpoints the whole log and empties the file.
    void checkpointAfterSavesAndLooks()
    {
        auto store = open();
        QVERIFY(store);
        QCOMPARE(store->journalMode(), QStringLiteral("wal"));
        QVERIFY(save(*store, generated(500, 7)));
        EarthquakeSnapshot *snapshot = store->snapshot();
        QVERIFY(snapshot->waitForLoaded());
        QVERIFY(saveNew(*store, {quake("own", kBaseMs + 1)}));
        QVERIFY(settled(snapshot));
        ForeignWriter writer(store->configuration().filePath);
        QCOMPARE(writer.insert(0, 20, kBaseMs + 2).size(), 20);
        snapshot->checkForChanges();
        QVERIFY(settled(snapshot));
        snapshot->checkForChanges();
        VERIFY_EQUALS_FETCH(*store);
        QVERIFY(walSize(*store) > 0);

        const QList<int> answer = truncateCheckpoint(store->configuration().filePath);
        QCOMPARE(answer, QList<int>({0, 0, 0}));
        QCOMPARE(walSize(*store), qint64(0));
    }

    // A long run of refreshes, each followed by the snapshot: the log is checkpointed and
    // reused rather than growing with every save.
    void walStaysBoundedOverManySaves()
    {
        auto store = open();
        QVERIFY(store);
        EarthquakeSnapshot *snapshot = store->snapshot();
        QVERIFY(snapshot->waitForLoaded());
        qint64 largest = 0;
        for (int round = 0; round < 300; ++round) {
            EarthquakeList page;
            for (int i = 0; i < 200; ++i) {
                page << quake(QStringLiteral("es%1-%2").arg(round).arg(i), kBaseMs + round * 1000 + i, 2.0,
                              QStringLiteral("PLACE %1").arg(i % 30));
            }
            QVERIFY(saveNew(*store, page));
            QVERIFY(settled(snapshot));
            largest = qMax(largest, walSize(*store));
        }
        QCOMPARE(snapshot->rows().size(), size_t(300 * 200));
        QVERIFY2(largest < 5 * 1024 * 1024, qPrintable(QStringLiteral("-wal reached %1 bytes").arg(largest)));
    }

    // Where the store keeps a rollback journal, a reader left open would make every commit
    // wait and fail. Another program's insert and an own save both go through while the
    // statistics follow the store, and both reach them.
    void rollbackJournalSavesWhileFollowed()
    {
        auto store = open(false);
        QVERIFY(store);
        QCOMPARE(store->journalMode(), QStringLiteral("delete"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(save(*store, {quake("first", now - 600000, 2.0, "ARICO")}));
        StatsViewModel vm;
        vm.setContext(store->mainContext());
        QVERIFY(vm.snapshot()->waitForLoaded());
        vm.update();
        QTRY_COMPARE_WITH_TIMEOUT(peakId(vm.peakLast24h()), QStringLiteral("first"), TestWait::bound);
        vm.snapshot()->checkForChanges();  // a look at the store, as on activation or the poll
        QVERIFY(settled(vm.snapshot()));

        ForeignWriter writer(store->configuration().filePath);
        QVERIFY(writer.exec(QStringLiteral("INSERT INTO Earthquake (eventID, date, latitude, longitude, depth, "
                                           "magnitude, magnitudeType, location, fetchedAt) VALUES ('foreign', %1, "
                                           "28.2, -16.1, 9, 3.5, 'mb', 'ARICO', 0)")
                                .arg(now - 300000)));
        vm.snapshot()->checkForChanges();
        QTRY_COMPARE_WITH_TIMEOUT(peakId(vm.peakLast24h()), QStringLiteral("foreign"), TestWait::bound);

        QVERIFY(saveNew(*store, {quake("own", now - 60000, 4.5, "ARICO")}));
        QTRY_COMPARE_WITH_TIMEOUT(peakId(vm.peakLast24h()), QStringLiteral("own"), TestWait::bound);
        QVERIFY(settled(vm.snapshot()));
        VERIFY_EQUALS_FETCH(*store);
    }

    // With a rollback journal a save's commit shuts out new readers until the readers it waits
    // for are gone: a snapshot reload that reads on further connections while its own holds a
    // read would wait on the save, and the save on it, until the save failed as locked. Each
    // round races another program's rewrite, brought in by a reload, with an own save of a
    // different size, so that the commit lands at a different moment of the reload.
    void rollbackJournalSavesWhileTheSnapshotReloads()
    {
        auto store = open(false);
        QVERIFY(store);
        QCOMPARE(store->journalMode(), QStringLiteral("delete"));
        QVERIFY(save(*store, generated(3000, 11)));
        EarthquakeSnapshot *snapshot = store->snapshot();
        snapshot->setReaderThreads(4, 10);
        QVERIFY(snapshot->waitForLoaded());
        ForeignWriter writer(store->configuration().filePath);
        int stored = 3000;
        for (int round = 0; round < 30; ++round) {
            QVERIFY(writer.exec(
                QStringLiteral("UPDATE Earthquake SET magnitude = magnitude + 0.1 WHERE rowid = %1").arg(round + 1)));
            EarthquakeList page;
            for (int i = 0; i < 1 + round * 23 % 400; ++i)
                page << quake(QStringLiteral("own%1-%2").arg(round).arg(i), kBaseMs + round * 1000 + i, 2.0,
                              QStringLiteral("PLACE %1").arg(i % 30));
            bool done = false;
            QString error;
            store->mainContext()->saveNew([page] { return page; }, store.get(), [&](Expected<EarthquakeList> stored) {
                done = true;
                if (!stored)
                    error = stored.error().description;
            });
            snapshot->checkForChanges();
            QVERIFY(QTest::qWaitFor([&] { return done; }, TestWait::bound));
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
            stored += int(page.size());
            QVERIFY(settled(snapshot));
        }
        QCOMPARE(snapshot->rows().size(), size_t(stored));
    }
};

QTEST_GUILESS_MAIN(TestStoreJournal)
#include "tst_store_journal.moc"
