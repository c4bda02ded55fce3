/*
 * Tests StatsViewModel and StatsComputation against hand-worked JSON fixtures and against literal
 * re-derivations of the rules over the same events. The helpers build a temporary SQLite-backed
 * store from a fixture's events, dated relative to a chosen now, and switch the process time zone.
 * updated() drives one update to its publication by waiting on the depth figure's change signal,
 * the last one announced. The cases cover the order of the change signals, computation off the
 * main thread, snapshot loading and failed loads, changes made through another database
 * connection, the half-degree cell snapping, and reuse of kept scratch memory. cleanup puts the
 * zone back to UTC after every case because TZ is process-wide.
 */
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "ViewModels/StatsComputation.h"
#include "ViewModels/StatsViewModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "TestWait.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// Reads a fixture number. JSON cannot hold NaN or infinities, so strings stand in for them: "nan"
// gives NaN, and any other string gives infinity, negative when it starts with '-', so a string
// such as "-inf" yields -INFINITY.
double number(const QJsonValue &v)
{
    if (v.isString()) {
        const QString s = v.toString();
        if (s == QLatin1String("nan"))
            return std::nan("");
        return s.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
    }
    return v.toDouble();
}

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A missing file or JSON that is not an object yields an empty object, which goldenFixtures
// rejects with QVERIFY(!json.isEmpty()).
QJsonObject readFixture(const QString &name)
{
    QFile f(QStringLiteral(SISMO_FIXTURES_DIR "/stats/") + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

void setZone(const QByteArray &zone)
{
    // tzset makes the C library reread TZ, so local-time conversions later in this process use the
    // new zone.
    qputenv("TZ", zone);
    ::tzset();
}

// Members are destroyed in reverse order, so the container closes its database before the
// temporary directory removes the file.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<ModelContainer> container;
};

// Writes the fixture's events into a new store file, dated relative to `now`.
std::unique_ptr<Store> storeOf(const QJsonObject &fixture, const QDateTime &now)
{
    auto store = std::make_unique<Store>();
    // On failure the function returns nullptr, which the callers turn into a failed
    // QVERIFY(store).
    auto opened = ModelContainer::open({store->dir.filePath(QStringLiteral("store.sqlite")), false});
    if (!opened)
        return nullptr;
    store->container = std::move(*opened);
    ModelContext *context = store->container->mainContext();
    for (const QJsonValue &value : fixture.value(QStringLiteral("events")).toArray()) {
        const QJsonObject e = value.toObject();
        // Each event's date is now minus its ageMs. The age is read as a double and truncated to
        // whole milliseconds.
        const qint64 date = now.toMSecsSinceEpoch() - qint64(e.value(QStringLiteral("ageMs")).toDouble());
        context->insert(std::make_shared<Earthquake>(
            e.value(QStringLiteral("id")).toString(), QDateTime::fromMSecsSinceEpoch(date, Qt::UTC),
            number(e.value(QStringLiteral("lat"))), number(e.value(QStringLiteral("lon"))),
            number(e.value(QStringLiteral("depth"))), number(e.value(QStringLiteral("mag"))), QStringLiteral("mbLg"),
            std::nullopt, e.value(QStringLiteral("place")).toString(), now));
    }
    // A failed save also yields nullptr, so a test never runs against a partly written store.
    if (!context->save())
        return nullptr;
    return store;
}

QString peakId(const std::optional<PeakEvent> &peak)
{
    // No peak maps to an empty string, which equals a fixture's missing or null peak value read
    // through toString().
    return peak ? peak->earthquake().eventID() : QString();
}

// One update run to its publication: the snapshot loaded first (the change notice
// asks again once it is), then the figures computed off the main thread. The depth analysis
// is the last figure announced.
bool updated(StatsViewModel &vm)
{
    // With no snapshot yet this skips waiting; a snapshot that fails to load ends the run as a
    // failure.
    if (vm.snapshot() && !vm.snapshot()->waitForLoaded())
        return false;
    // The spy is made before update() so that an emission during the call itself is caught.
    QSignalSpy last(&vm, &StatsViewModel::depthStatChanged);
    vm.update();
    // The isEmpty check covers a publication that already happened inside update(). Otherwise it
    // waits up to TestWait::bound while running the event loop.
    return !last.isEmpty() || last.wait(TestWait::bound);
}

}  // namespace

class TestStatsViewModel : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so a zone set by one row cannot leak into the next.
    void cleanup() { setZone("UTC"); }

    // Hand-worked figures for small stores. The periods are spans of seconds, so neither the
    // time zone nor a change of daylight saving time moves them.
    void goldenFixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        // Six fixtures × two zones × three nows gives 36 rows. The "fixture" now is an invalid
        // QDateTime, which goldenFixtures replaces with the fixture's own now.
        const QStringList fixtures = {"empty", "only-low", "none-in-7-days", "full", "signed-zero", "infinite"};
        // Canary time moves from 01:00 WET to 02:00 WEST at 01:00 UTC on 29 March 2026.
        const QList<std::pair<const char *, QDateTime>> nows = {
            {"fixture", QDateTime()},
            {"before DST", QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59, 999), Qt::UTC)},
            {"after DST", QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC)},
        };
        for (const QString &fixture : fixtures) {
            for (const QByteArray zone : {QByteArray("UTC"), QByteArray("Atlantic/Canary")}) {
                for (const auto &[label, now] : nows) {
                    QTest::addRow("%s %s %s", qPrintable(fixture), zone.constData(), label) << fixture << zone << now;
                }
            }
        }
    }

    void goldenFixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        const QJsonObject json = readFixture(fixture);
        QVERIFY(!json.isEmpty());
        // The fixture's now is an ISO string with milliseconds.
        if (!now.isValid())
            now = QDateTime::fromString(json.value(QStringLiteral("now")).toString(), Qt::ISODateWithMs);
        // The zone is set before the store is written and the figures computed, so both run under
        // it.
        setZone(zone);

        auto store = storeOf(json, now);
        QVERIFY(store);
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        // Pinning the clock keeps every event's age exactly as the fixture gives it, however long
        // the test runs.
        vm.setNow([now] { return now; });
        QVERIFY(updated(vm));

        const QJsonObject expected = json.value(QStringLiteral("expected")).toObject();
        // counts holds the hour, 24-hour, 7-day and 30-day figures in that order.
        const QJsonArray counts = expected.value(QStringLiteral("counts")).toArray();
        QCOMPARE(vm.countLastHour(), counts.at(0).toInt());
        QCOMPARE(vm.countLast24h(), counts.at(1).toInt());
        QCOMPARE(vm.countLast7d(), counts.at(2).toInt());
        QCOMPARE(vm.countLast30d(), counts.at(3).toInt());
        QCOMPARE(peakId(vm.peakLast24h()), expected.value(QStringLiteral("peakLast24h")).toString());
        QCOMPARE(peakId(vm.peakLast7d()), expected.value(QStringLiteral("peakLast7d")).toString());
        QCOMPARE(vm.hasEvents(), !json.value(QStringLiteral("events")).toArray().isEmpty());

        const QJsonArray magnitudes = expected.value(QStringLiteral("magnitudeStats")).toArray();
        QCOMPARE(vm.magnitudeStats().size(), magnitudes.size());
        for (qsizetype i = 0; i < magnitudes.size(); ++i) {
            const MagnitudeStat &stat = vm.magnitudeStats().at(i);
            // The stats come in MagnitudeCategory::allCases() order, and each fixture entry is a
            // pair [count, fraction].
            QCOMPARE(stat.category(), MagnitudeCategory::allCases()[size_t(i)]);
            QCOMPARE(stat.count(), magnitudes.at(i).toArray().at(0).toInt());
            QCOMPARE(stat.fraction(), magnitudes.at(i).toArray().at(1).toDouble());
        }

        const QJsonArray clusters = expected.value(QStringLiteral("topClusters")).toArray();
        QCOMPARE(vm.topClusters().size(), clusters.size());
        for (qsizetype i = 0; i < clusters.size(); ++i) {
            const ClusterStat &got = vm.topClusters().at(i);
            const QJsonObject want = clusters.at(i).toObject();
            QCOMPARE(got.id(), want.value(QStringLiteral("id")).toString());
            QCOMPARE(got.displayName(), want.value(QStringLiteral("displayName")).toString());
            QCOMPARE(got.count(), want.value(QStringLiteral("count")).toInt());
            // same() lets an expected NaN average match. On failure the message prints 17
            // significant digits so the exact double shows.
            QVERIFY2(same(got.averageMagnitude(), number(want.value(QStringLiteral("averageMagnitude")))),
                     qPrintable(QString::number(got.averageMagnitude(), 'g', 17)));
            QVERIFY(same(got.latKey(), number(want.value(QStringLiteral("latKey")))));
            QVERIFY(same(got.lonKey(), number(want.value(QStringLiteral("lonKey")))));
        }

        const QJsonValue depth = expected.value(QStringLiteral("depthStat"));
        // A null depthStat in the fixture means the view model must publish no depth figure at
        // all.
        QCOMPARE(vm.depthStat().has_value(), !depth.isNull());
        if (vm.depthStat()) {
            const QJsonObject want = depth.toObject();
            QVERIFY2(same(vm.depthStat()->averageDepth(), number(want.value(QStringLiteral("averageDepth")))),
                     qPrintable(QString::number(vm.depthStat()->averageDepth(), 'g', 17)));
            QCOMPARE(vm.depthStat()->shallowCount(), want.value(QStringLiteral("shallowCount")).toInt());
            QCOMPARE(vm.depthStat()->intermediateCount(), want.value(QStringLiteral("intermediateCount")).toInt());
            QCOMPARE(vm.depthStat()->deepCount(), want.value(QStringLiteral("deepCount")).toInt());
            QCOMPARE(vm.depthStat()->total(), want.value(QStringLiteral("total")).toInt());
        }
    }

    // Each of the nine figures announces itself once per update, in the order of the steps,
    // also when nothing changed.
    void everyUpdateAnnouncesEachFigureOnceInOrder()
    {
        auto store = storeOf(readFixture(QStringLiteral("full")), QDateTime::currentDateTimeUtc());
        QVERIFY(store);
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        QStringList heard;
        // The listing order is the expected order of announcement.
        const QList<std::pair<const char *, void (StatsViewModel::*)()>> signals_ = {
            {"countLastHour", &StatsViewModel::countLastHourChanged},
            {"countLast24h", &StatsViewModel::countLast24hChanged},
            {"countLast7d", &StatsViewModel::countLast7dChanged},
            {"countLast30d", &StatsViewModel::countLast30dChanged},
            {"peakLast24h", &StatsViewModel::peakLast24hChanged},
            {"peakLast7d", &StatsViewModel::peakLast7dChanged},
            {"magnitudeStats", &StatsViewModel::magnitudeStatsChanged},
            {"topClusters", &StatsViewModel::topClustersChanged},
            {"depthStat", &StatsViewModel::depthStatChanged},
        };
        QStringList order;
        for (const auto &[name, signal] : signals_) {
            order << QString::fromLatin1(name);
            // The lambda is tied to this as context and fills heard by reference; heard lives for
            // the whole test.
            connect(&vm, signal, this, [&heard, name] { heard << QString::fromLatin1(name); });
        }
        QVERIFY(updated(vm));
        QCOMPARE(heard, order);
        heard.clear();
        // The store has not changed, yet all nine signals must be heard again in the same order.
        QVERIFY(updated(vm));
        QCOMPARE(heard, order);
    }

    // The figures are computed on the pool while the main thread goes on; only the result is
    // published, every figure once and in order. An update asked for meanwhile supersedes it.
    void computedOffTheMainThread()
    {
        auto store = storeOf(readFixture(QStringLiteral("full")), QDateTime::currentDateTimeUtc());
        QVERIFY(store);
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        // Loading first makes the next update() compute instead of starting a load.
        QVERIFY(vm.snapshot()->waitForLoaded());
        QSignalSpy first(&vm, &StatsViewModel::countLastHourChanged);
        QSignalSpy last(&vm, &StatsViewModel::depthStatChanged);
        vm.update();
        // Still computing right after update() returns shows the work was handed to the thread
        // pool.
        QVERIFY(vm.isComputing());
        // A second request while the first is running, which per the comment above supersedes it.
        vm.update();
        // The main thread waits without running its event loop: the computation goes on.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(TestWait::bound));
        // The pool has finished but nothing is announced yet: publication waits for the main
        // thread's event loop, which has not run.
        QVERIFY(first.isEmpty());
        QVERIFY(last.wait(TestWait::bound));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isComputing(), TestWait::bound);
        // Exactly one countLastHour and one depthStat announcement means the superseded run
        // published nothing.
        QCOMPARE(first.count(), 1);
        QCOMPARE(last.count(), 1);
        QVERIFY(vm.hasEvents());
    }

    // Before the snapshot is loaded an update starts the load and publishes nothing, so the
    // screen keeps its empty state; the snapshot's notice brings the figures, with nothing but
    // the view model listening.
    void waitsForTheSnapshotWithoutBlocking()
    {
        auto store = storeOf(readFixture(QStringLiteral("full")), QDateTime::currentDateTimeUtc());
        QVERIFY(store);
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        QSignalSpy last(&vm, &StatsViewModel::depthStatChanged);
        vm.update();
        // The load is still busy in the background, so update() returned without blocking on it.
        QVERIFY(!vm.snapshot()->isLoaded());
        QVERIFY(vm.snapshot()->isBusy());
        QVERIFY(last.isEmpty());
        QVERIFY(!vm.hasEvents());
        // wait() runs the event loop: the load finishes, and its notice makes the view model
        // compute and publish.
        QVERIFY(last.wait(TestWait::bound));
        QVERIFY(vm.hasEvents());
    }

    // A snapshot that cannot be read is read as an empty store, as every failed read is: the
    // screen gets its empty state rather than nothing at all, and its figures on a later visit.
    void aFailedLoadReadsAsNoEvents()
    {
        auto store = storeOf(readFixture(QStringLiteral("full")), QDateTime::currentDateTimeUtc());
        QVERIFY(store);
        const auto exec = [&](const char *sql) { return QSqlQuery(store->container->database()).exec(QString::fromUtf8(sql)); };
        // Renaming the table makes the snapshot's read fail while the file stays valid.
        QVERIFY(exec("ALTER TABLE Earthquake RENAME TO Hidden"));
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        vm.update();
        QVERIFY(QTest::qWaitFor([&] { return !vm.snapshot()->isBusy(); }, TestWait::bound));
        // The snapshot reports not loaded, yet the view model counts itself loaded with no events,
        // the empty state.
        QVERIFY(!vm.snapshot()->isLoaded());
        QVERIFY(vm.isLoaded());
        QVERIFY(!vm.hasEvents());

        // With the table back, only a new visit should bring the figures.
        QVERIFY(exec("ALTER TABLE Hidden RENAME TO Earthquake"));
        // Going inactive and then active again triggers an update. The spy is made in between so
        // that only the reactivation's publication counts.
        vm.setActive(false);
        QSignalSpy last(&vm, &StatsViewModel::depthStatChanged);
        vm.setActive(true);
        QVERIFY(last.wait(TestWait::bound));
        QVERIFY(vm.hasEvents());
    }

    // Another program deletes the strongest event, or rewrites it in place: the peaks follow
    // the store, never "none" while events remain.
    void peaksFollowAnotherProgram_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("peak");
        // Deleting and weakening the strongest event must both promote "second", the next
        // strongest.
        QTest::newRow("deleted") << "DELETE FROM Earthquake WHERE eventID = 'strong'" << "second";
        QTest::newRow("weakened") << "UPDATE Earthquake SET magnitude = 1.0 WHERE eventID = 'strong'" << "second";
    }

    void peaksFollowAnotherProgram()
    {
        QFETCH(QString, statement);
        QFETCH(QString, peak);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonArray events;
        const auto event = [&](const char *id, double ageMs, double magnitude) {
            events.append(QJsonObject{{"id", id}, {"ageMs", ageMs}, {"lat", 28.1}, {"lon", -16.4},
                                      {"depth", 10}, {"mag", magnitude}, {"place", "ARICO"}});
        };
        // Ages of 10, 20 and 30 minutes put all three events inside the last hour, and so inside
        // both peak windows.
        event("strong", 600000, 4.5);
        event("second", 1200000, 3.0);
        event("third", 1800000, 2.0);
        auto store = storeOf(QJsonObject{{"events", events}}, now);
        QVERIFY(store);
        StatsViewModel vm;
        vm.setContext(store->container->mainContext());
        QVERIFY(updated(vm));
        QCOMPARE(peakId(vm.peakLast24h()), QStringLiteral("strong"));

        {
            // A separate named connection to the same file stands for another program writing to
            // the store.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(store->container->configuration().filePath);
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(statement));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        vm.update();  // the screen appears again
        // Polls because the recomputation that follows update() completes asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(peakId(vm.peakLast24h()), peak, TestWait::bound);
        QCOMPARE(peakId(vm.peakLast7d()), peak);
    }

    void snapsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("cell");
        // Snapping is to half degrees: 28.25 / 0.5 = 56.5 rounds away from zero to 57, which is
        // 28.5, while 28.2499 gives 56.4998, then 56, then 28.0.
        QTest::newRow("28.25") << 28.25 << 28.5;
        QTest::newRow("28.2499") << 28.2499 << 28.0;
        QTest::newRow("28.24") << 28.24 << 28.0;
        QTest::newRow("28.75 (odd half step)") << 28.75 << 29.0;
        // Negative values mirror the positive ones: -16.25 / 0.5 = -32.5 rounds to -33, which is
        // -16.5.
        QTest::newRow("-16.25") << -16.25 << -16.5;
        QTest::newRow("-16.75") << -16.75 << -17.0;
        QTest::newRow("-16.74") << -16.74 << -16.5;
    }

    void snapsHalvesAwayFromZero()
    {
        QFETCH(double, degrees);
        QFETCH(double, cell);
        QCOMPARE(StatsComputation::snap(degrees), cell);
    }

    // The cell key equals std::round's to the bit, signed zeros included.
    void snapEqualsStdRound()
    {
        // Values at the rounding edges: the double just below 0.25, exact quarters, both signed
        // zeros, large values with fractional quarters, a huge value and both infinities.
        QList<double> values = {0.24999999999999997, -0.24999999999999997, 0.25, -0.25, -0.1, -0.0, 0.0,
                                1e15 + 0.25, -1e15 - 0.25, 2251799813685247.75, 1e300, -INFINITY, INFINITY};
        // A fixed seed makes the 100000 random values the same on every run.
        QRandomGenerator rng(5);
        // rng.bounded(-3, 17) gives exponents from -3 to 16, so the values range from thousandths
        // to about 5e15 of either sign.
        for (int i = 0; i < 100000; ++i)
            values << (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-3, 17));
        for (double v : values) {
            // The reference key is std::round(v / 0.5) * 0.5. For -0.1 that is round(-0.2) = -0.0,
            // then -0.0 * 0.5 = -0.0.
            const double want = std::round(v / 0.5) * 0.5;
            const double got = StatsComputation::snap(v);
            // memcmp compares the bit patterns, so a 0.0 where -0.0 is expected fails, which ==
            // would miss.
            QVERIFY2(std::memcmp(&want, &got, sizeof want) == 0,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(v, 0, 'g', 17).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
        }
    }

    // A single event's cell, at the edges of the half-degree steps and of the grid of keys kept
    // in a table: the key is the snapped coordinate, signed zero included.
    void cellOfOneEvent_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("id");
        QTest::newRow("halves away from zero") << 28.25 << -16.25 << "28.5,-16.5";
        QTest::newRow("just below a half") << 28.2499 << -16.2499 << "28.0,-16.0";
        // -0.2 / 0.5 = -0.4 rounds to -0.0, so the id keeps the sign as "-0.0", while 0.2 gives
        // "0.0".
        QTest::newRow("negative zero") << -0.2 << 0.2 << "-0.0,0.0";
        // 90.2 / 0.5 = 180.4 rounds to 180, which is 90.0, and likewise 180.2 gives 180.0.
        QTest::newRow("last step of the grid") << 90.2 << 180.2 << "90.0,180.0";
        QTest::newRow("past the grid") << 90.25 << -180.25 << "90.5,-180.5";
        QTest::newRow("far away") << 1000.3 << -5000.7 << "1000.5,-5000.5";
        // A NaN latitude stays NaN through the snap and prints as "nan" in the id.
        QTest::newRow("not a number") << std::nan("") << 1.0 << "nan,1.0";
    }

    void cellOfOneEvent()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, id);
        // Fields in the order used below: a number, the date in ms, latitude, longitude, depth,
        // magnitude and an index into the place names.
        const std::vector<EarthquakeSnapshot::Row> rows = {{1, 0, latitude, longitude, 10, 2, 0}};
        // With one row there is exactly one cell, so the single cluster's id is that cell's key.
        const auto figures = StatsComputation::compute(rows, {QStringLiteral("A")}, 0);
        QCOMPARE(figures.topClusters.size(), 1);
        QCOMPARE(figures.topClusters.at(0).id(), id);
    }

    // The memory a view model keeps from one computation to the next, used over lists longer
    // and shorter than the last, gives what a computation with memory of its own gives.
    void keptMemoryGivesTheSameFigures()
    {
        const qint64 now = QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const std::vector<QString> places = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        // Rows are ten minutes apart going back from now. 3000 rows span 500 hours, about 21 days,
        // and 5000 rows about 35 days, past the 30-day window.
        const auto rows = [now](int count, quint32 seed) {
            QRandomGenerator rng(seed);
            std::vector<EarthquakeSnapshot::Row> list;
            for (int i = 0; i < count; ++i)
                list.push_back({i + 1, now - qint64(i) * 600000, 27.5 + rng.bounded(2.0), -18.5 + rng.bounded(5.0),
                                rng.bounded(100.0), rng.bounded(60) / 10.0, quint32(rng.bounded(3))});
            return list;
        };
        // Flattens the figures to strings so that the two computations are compared field by
        // field, with doubles at full precision.
        const auto described = [](const StatsComputation::Figures &f) {
            QStringList text = {QString::number(f.countLastHour), QString::number(f.countLast24h),
                                QString::number(f.countLast7d), QString::number(f.countLast30d),
                                QString::number(f.peakLast24h.value_or(0)), QString::number(f.peakLast7d.value_or(0)),
                                QString::number(f.depthStat->averageDepth(), 'g', 17)};
            for (const MagnitudeStat &m : f.magnitudeStats)
                text << QString::number(m.count());
            for (const ClusterStat &c : f.topClusters)
                text << c.id() + c.displayName() + QString::number(c.count())
                            + QString::number(c.averageMagnitude(), 'g', 17);
            return text;
        };
        // One Scratch is reused over lists of 3000, 200, 5000 and 5000 rows: growing, shrinking,
        // then the same size again.
        StatsComputation::Scratch kept;
        for (const int count : {3000, 200, 5000, 5000}) {
            // The seed equals the count, so the two 5000-row passes get the same list.
            const auto list = rows(count, quint32(count));
            QCOMPARE(described(StatsComputation::compute(list, places, now, &kept)),
                     described(StatsComputation::compute(list, places, now)));
        }
    }

    // A literal reading of the rules over a fetch of every event, against the view model, on
    // stores with many shared dates, cells and names, some of them far outside the islands.
    void equalsTheRulesOverAFetch()
    {
        QTemporaryDir dir;
        auto opened = ModelContainer::open({dir.filePath(QStringLiteral("s.sqlite")), false});
        QVERIFY(opened);
        auto &store = *opened;
        QRandomGenerator rng(99);
        const QDateTime now(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < 5000; ++i) {
            // The age is a whole number of hours from 0 to 59, times 24 in about one draw in four,
            // minus an hour. Many events share a date, and those drawn at 0 end up an hour after
            // now.
            const qint64 age = qint64(rng.bounded(60)) * 3600000 * (rng.bounded(4) == 0 ? 24 : 1) - 3600000;
            // About one event in twenty lies far outside the islands, up to ±1000 degrees latitude
            // and ±2000 longitude.
            const bool far = rng.bounded(20) == 0;
            // The index suffix keeps ids unique even when the random part repeats.
            store->mainContext()->insert(std::make_shared<Earthquake>(
                QStringLiteral("id%1").arg(rng.bounded(100000)) + QString::number(i),
                now.addMSecs(-age), far ? rng.bounded(2000.0) - 1000 : 27.5 + rng.bounded(2.0),
                far ? rng.bounded(4000.0) - 2000 : -18.5 + rng.bounded(5.0), rng.bounded(100.0),
                std::round(rng.bounded(80.0)) / 10.0, QStringLiteral("mb"), std::nullopt,
                QStringLiteral("P%1").arg(rng.bounded(6)), now));
        }
        QVERIFY(store->mainContext()->save());

        StatsViewModel vm;
        vm.setContext(store->mainContext());
        vm.setNow([now] { return now; });
        QVERIFY(updated(vm));

        FetchDescriptor all;
        all.sortByDate = SortOrder::Reverse;
        // Every event, in the fetch's reverse date order; the rules below are applied over this
        // list.
        const EarthquakeList events = *store->mainContext()->fetch(all);
        const qint64 n = now.toMSecsSinceEpoch();
        const auto countSince = [&](qint64 ms) {
            // The window has no upper bound, so events dated after now count in every period.
            return int(std::count_if(events.begin(), events.end(), [&](const auto &e) { return e->dateMs() >= n - ms; }));
        };
        QCOMPARE(vm.countLastHour(), countSince(3600000));
        QCOMPARE(vm.countLast24h(), countSince(86400000));
        QCOMPARE(vm.countLast7d(), countSince(604800000));
        QCOMPARE(vm.countLast30d(), countSince(2592000000));
        const auto peakSince = [&](qint64 ms) {
            EarthquakePtr peak;
            for (const auto &e : events)
                if (e->dateMs() >= n - ms && (!peak || e->magnitude() > peak->magnitude()))
                    peak = e;
            return peak ? peak->eventID() : QString();
        };
        QCOMPARE(peakId(vm.peakLast24h()), peakSince(86400000));
        QCOMPARE(peakId(vm.peakLast7d()), peakSince(604800000));

        struct Cell {
            int count = 0;
            double sum = 0;
            std::map<QString, int> names;
        };
        // Keys are the snapped coordinates, ordered by latitude and then longitude. -0.0 and 0.0
        // compare equal, so they share a cell here.
        std::map<std::pair<double, double>, Cell> cells;
        double depthSum = 0;
        for (const auto &e : events) {
            Cell &c = cells[{std::round(e->latitude() / 0.5) * 0.5, std::round(e->longitude() / 0.5) * 0.5}];
            ++c.count;
            c.sum += e->magnitude();
            ++c.names[e->location()];
            depthSum += e->depth();
        }
        std::vector<std::pair<std::pair<double, double>, Cell>> ranked(cells.begin(), cells.end());
        // The stable sort keeps the map's coordinate order among cells with equal counts, so ties
        // go to the lower latitude, then the lower longitude.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second.count > b.second.count; });
        QCOMPARE(vm.topClusters().size(), 5);
        for (int i = 0; i < 5; ++i) {
            const auto &[key, cell] = ranked[size_t(i)];
            const ClusterStat &got = vm.topClusters().at(i);
            QCOMPARE(got.latKey(), key.first);
            QCOMPARE(got.lonKey(), key.second);
            QCOMPARE(got.count(), cell.count);
            QCOMPARE(got.averageMagnitude(), cell.sum / cell.count);
            // max_element returns the first of equal maxima, and the map orders the names, so ties
            // go to the smallest name.
            const auto best = std::max_element(cell.names.begin(), cell.names.end(),
                                               [](const auto &a, const auto &b) { return a.second < b.second; });
            QCOMPARE(got.displayName(), best->first);
        }
        // The average depth is taken over every event, including the future and the far ones.
        QCOMPARE(vm.depthStat()->averageDepth(), depthSum / double(events.size()));
    }
};

QTEST_GUILESS_MAIN(TestStatsViewModel)
#include "tst_stats_viewmodel.moc"
