#include "RepositoryFixture.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>

namespace {

// Another connection holding the store's write lock, as a second instance writing would.
class StoreLock {
public:
    explicit StoreLock(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~StoreLock()
    {
        release();
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }
    void release()
    {
        if (std::exchange(locked, false))
            QSqlQuery(QSqlDatabase::database(name(), false)).exec(QStringLiteral("COMMIT"));
    }
    // Inside the lock's transaction: committed by release().
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(name(), false)).exec(sql); }
    bool locked = false;

private:
    static QString name() { return QStringLiteral("lock-holder"); }
};

}  // namespace

// The refresh against the store's writer thread: a locked store, owners that go while a save
// runs, and the alerts of a big page.
class RepositoryWritesTest : public RepositoryFixture {
    Q_OBJECT

private slots:
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Another connection holds the store locked: the refresh waits for it off this thread, whose
    // event loop keeps turning. What follows the save comes on this thread after the commit, in
    // order: the store's save signal, the alerts, the update time, the end of loading.
    void lockedStoreNeverHoldsTheEventLoop()
    {
        QStringList effects;
        struct LoggingSender : NotificationSender {
            QStringList *effects;
            explicit LoggingSender(QStringList *log) : effects(log) {}
            void send(const EarthquakeNotificationEvent &alert) override
            {
                *effects << QStringLiteral("alert ") + alert.earthquake->eventID();
            }
        } sender(&effects);
        auto repo = repository(&sender);
        connect(m_container.get(), &ModelContainer::didSave, this, [&](const QList<qint64> &added) {
            const bool onMain = QThread::currentThread() == thread();
            effects << QStringLiteral("saved %1 on %2").arg(added.size()).arg(onMain ? "main" : "writer");
        }, Qt::DirectConnection);
        connect(repo.get(), &EarthquakeRepository::lastUpdatedChanged, this, [&] { effects << "lastUpdated"; });
        connect(repo.get(), &EarthquakeRepository::isLoadingChanged, this, [&](bool loading) {
            if (!loading)
                effects << "idle";
        });
        serve({row("es1", 10), row("es2", 5)});

        StoreLock lock(m_container->configuration().filePath);
        QVERIFY(lock.locked);
        bool done = false;
        repo->refresh(false, repo.get(), [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/page")) > 0, TestWait::bound);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 40, TestWait::bound);
        QVERIFY(repo->isLoading());
        QVERIFY2(effects.isEmpty(), qPrintable(effects.join(", ")));

        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(done, TestWait::bound);
        QVERIFY2(!repo->lastError(), qPrintable(repo->lastErrorDescription()));
        QCOMPARE(effects, QStringList({"saved 2 on main", "alert es1", "alert es2", "lastUpdated", "idle"}));
        QCOMPARE(storedIDs(*m_context), QStringList({"es1", "es2"}));
    }

    // Another instance stores an event after this refresh's save was handed over and before it
    // could write: the save finds it stored. Nothing announces it as new: no alert, no row id
    // in the save signal; only the event this save added is alerted.
    void eventStoredMeanwhileIsNotNew()
    {
        auto repo = repository();
        QList<QList<qint64>> saves;
        connect(m_container.get(), &ModelContainer::didSave, this, [&](const QList<qint64> &added) { saves << added; });
        serve({row("es1", 10, 4.5), row("es2", 5)});

        StoreLock lock(m_container->configuration().filePath);
        QVERIFY(lock.locked);
        QVERIFY(lock.exec(QStringLiteral("INSERT INTO Earthquake (eventID, date, latitude, longitude, depth, "
                                         "magnitude, magnitudeType, location, fetchedAt) VALUES "
                                         "('es1', %1, 28.1, -16.5, 10, 4.5, 'mbLg', 'NE TENERIFE', 0)")
                              .arg(kNow.addSecs(-600).toMSecsSinceEpoch())));
        bool done = false;
        repo->refresh(false, repo.get(), [&] { done = true; });
        QTRY_COMPARE_WITH_TIMEOUT(m_context->started->load(), 1, TestWait::bound);
        // Time for a save that looked the identifiers up before taking the lock to do so.
        QTest::qWait(200);
        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(done, TestWait::bound);
        QVERIFY2(!repo->lastError(), qPrintable(repo->lastErrorDescription()));
        QCOMPARE(m_sender.identifiers(), QStringList({"es2"}));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().size(), 1);
        QCOMPARE(storedIDs(*m_context), QStringList({"es1", "es2"}));
    }

    // A save with nothing to store has nothing to look up and nothing to lock: it ends at once,
    // saved and empty, while another connection holds the store's write lock.
    void nothingToSaveTakesNoWriteLock()
    {
        QSignalSpy saved(m_container.get(), &ModelContainer::didSave);
        StoreLock lock(m_container->configuration().filePath);
        QVERIFY(lock.locked);
        bool done = false;
        Expected<EarthquakeList> result = EarthquakeList();
        m_context->saveNew([] { return EarthquakeList(); }, this, [&](Expected<EarthquakeList> stored) {
            done = true;
            result = std::move(stored);
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, TestWait::bound);
        QVERIFY(lock.locked);  // held throughout
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
        QVERIFY(result->isEmpty());
        QCOMPARE(saved.count(), 0);
    }

    // A repository that outlives its store fails as a closed store, and sends nothing.
    void repositoryOutlivesItsStore_data()
    {
        QTest::addColumn<bool>("containerGoes");
        QTest::newRow("its context deleted") << false;
        QTest::newRow("the store's main context, with the store") << true;
    }
    void repositoryOutlivesItsStore()
    {
        QFETCH(bool, containerGoes);
        serve({row("es1", 10)});
        std::unique_ptr<EarthquakeRepository> repo;
        if (containerGoes) {
            repo = std::make_unique<EarthquakeRepository>(m_container->mainContext(), nullptr, environment());
            m_context.reset();
            m_container.reset();
        } else {
            repo = repository();
            m_context.reset();
        }
        refreshAndWait(*repo);
        QCOMPARE(repo->lastErrorDescription(), QStringLiteral("the store is closed"));
        QVERIFY(m_sender.alerts.isEmpty());
        QVERIFY(!repo->isLoading());
        // Served again later, it keeps failing the same way.
        refreshAndWait(*repo);
        QCOMPARE(repo->lastErrorDescription(), QStringLiteral("the store is closed"));
    }

    // The store goes while a step of the refresh waits on its writer, whose answer then never
    // comes: the refresh ends as failed on a closed store, and later refreshes run (and fail
    // the same way) rather than finding one still loading.
    void storeGoesWhileItsWriterHoldsAStep_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("the save handed over") << false;
        QTest::newRow("the save done, the recent events' read handed over") << true;
    }
    void storeGoesWhileItsWriterHoldsAStep()
    {
        QFETCH(bool, saved);
        auto repo = repository();
        serve({row("es1", 10, 4.5)});
        const int downloads = m_server.requestCount(QStringLiteral("/page"));
        QSignalSpy didSave(m_container.get(), &ModelContainer::didSave);
        // A task on the writer that holds what is handed over after it until the gate opens.
        auto gate = std::make_shared<QSemaphore>();
        const auto holdTheWriter = [this, gate] {
            m_container->mainContext()->saveNew([gate] { gate->acquire(); return EarthquakeList(); }, nullptr, {});
        };
        auto lock = std::make_unique<StoreLock>(m_container->configuration().filePath);
        QVERIFY(lock->locked);
        if (!saved)
            holdTheWriter();
        repo->refresh(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_context->saves, 1, TestWait::bound);
        if (saved)
            holdTheWriter();  // behind the save, before the read that its answer hands over
        lock.reset();
        if (saved)
            QTRY_COMPARE_WITH_TIMEOUT(didSave.count(), 1, TestWait::bound);
        QVERIFY(repo->isLoading());
        gate->release();
        m_context.reset();
        m_container.reset();  // waits for the writer; its answers are dropped

        QCOMPARE(repo->isLoading(), false);
        QCOMPARE(repo->lastErrorDescription(), QStringLiteral("the store is closed"));
        QVERIFY(m_sender.alerts.isEmpty());
        refreshAndWait(*repo);
        QVERIFY(!repo->isLoading());
        QCOMPARE(repo->lastErrorDescription(), QStringLiteral("the store is closed"));
        QCOMPARE(m_server.requestCount(QStringLiteral("/page")), downloads + 2);
    }

    // A save handed to the store's writer ends whole when its repository, or the store itself,
    // goes meanwhile; nothing of the refresh runs after that.
    void handedOverSaveOutlivesItsOwners_data()
    {
        QTest::addColumn<bool>("storeGoes");
        QTest::newRow("repository destroyed") << false;
        QTest::newRow("store destroyed") << true;
    }
    void handedOverSaveOutlivesItsOwners()
    {
        QFETCH(bool, storeGoes);
        const QString path = m_container->configuration().filePath;
        auto repo = repository();
        serve({row("es1", 10), row("es2", 5)});
        QSignalSpy saved(m_container.get(), &ModelContainer::didSave);
        auto lock = std::make_unique<StoreLock>(path);
        QVERIFY(lock->locked);
        repo->refresh(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_context->saves, 1, TestWait::bound);
        repo.reset();
        lock.reset();
        if (storeGoes) {
            m_context.reset();
            m_container.reset();  // waits for the write
        } else {
            QVERIFY(saved.wait(TestWait::bound));
        }

        auto reopened = ModelContainer::open({path, false});
        QVERIFY(reopened);
        QCOMPARE(storedIDs(*(*reopened)->mainContext()), QStringList({"es1", "es2"}));
        QVERIFY(m_sender.alerts.isEmpty());
        QVERIFY(!m_defaults->dateValue(EarthquakeRepository::lastUpdatedKey));
    }

    // Hundreds of new events: their alerts go out a slice at a time, yet in the order one
    // evaluation gives: every magnitude alert, then every proximity alert, then the swarms.
    void manyNewEventsAlertInTheFiltersOrder()
    {
        m_settings->setGlobalMagnitudeCategory(MagnitudeCategory::Moderate);
        m_settings->setLocationNotificationsEnabled(true);
        m_settings->setLocationRadiusKm(10);
        m_settings->setSwarmNotificationsEnabled(true);
        EarthquakeRepository::Environment env = environment();
        env.userLocation = [] { return std::optional(QGeoCoordinate(28.1, -16.5)); };
        EarthquakeRepository repo(m_context.get(), nullptr, env);

        QList<CatalogueRow> rows;
        QStringList magnitude, proximity;
        for (int i = 0; i < 600; ++i) {
            CatalogueRow r = row(QStringLiteral("es%1").arg(i), 0, i % 3 == 0 ? 4.5 : 1.0);
            r.date = kNow.addSecs(-i);
            r.latitude = i % 2 == 0 ? 28.1 : 27.0;
            r.longitude = i % 2 == 0 ? -16.5 : -18.0;
            rows << r;
            if (i % 3 == 0)
                magnitude << "magnitude " + r.eventID;
            else if (i % 2 == 0)
                proximity << "proximity " + r.eventID;
        }
        serve(rows);
        refreshAndWait(repo);
        QVERIFY(!repo.lastError());

        QStringList sent;
        for (const EarthquakeNotificationEvent &alert : m_sender.alerts) {
            switch (alert.kind) {
            case EarthquakeNotificationEvent::Kind::Magnitude: sent << "magnitude " + alert.earthquake->eventID(); break;
            case EarthquakeNotificationEvent::Kind::Proximity: sent << "proximity " + alert.earthquake->eventID(); break;
            case EarthquakeNotificationEvent::Kind::Swarm:
                sent << QStringLiteral("swarm %1 in %2").arg(alert.count).arg(alert.windowMinutes);
                break;
            }
        }
        QCOMPARE(sent, magnitude + proximity + QStringList({"swarm 600 in 10", "swarm 600 in 60", "swarm 600 in 120"}));
    }
};

QTEST_GUILESS_MAIN(RepositoryWritesTest)
#include "tst_repository_writes.moc"
