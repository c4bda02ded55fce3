// The map's view model and its filtered events, headless, over a real store file.
#include "DataSources/EarthquakeDataSource.h"
#include "Notifications/NotificationSettings.h"
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/MapEarthquakesModel.h"
#include "ViewModels/MapViewModel.h"
#include "Map/MapProjection.h"
#include "Models/MagnitudeCategory.h"
#include "TestWait.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed instant handed to the model as its clock, so every date filter and every event age is
// measured from it; add() dates events by milliseconds before it.
const QDateTime kNow(QDate(2026, 12, 9), QTime(10, 0), Qt::UTC);

// A catalogue source that holds each download until the test ends it.
class HeldDataSource : public EarthquakeDataSource {
public:
    const Region &region() const override { return Region::canaryIslands(); }
    // Counts the call and queues the context and completion without completing them, so the
    // repository stays loading until failAll() runs; appearancesRefreshWithoutCooldown relies on
    // that to see a second appearance refused.
    void fetchEarthquakes(QObject *context, FetchCompletion completion) override
    {
        ++fetches;
        pending.append({context, std::move(completion)});
    }
    void failAll()
    {
        // The queue is swapped out before any completion runs, so a completion that starts another
        // fetch appends to the now empty member rather than to the list being walked.
        const auto all = std::exchange(pending, {});
        for (const auto &p : all) {
            // A completion whose context object has been destroyed is dropped, since the QPointer
            // has become null; the others get a transport error with code 1.
            if (p.first)
                p.second(Error{Error::Domain::Transport, 1, QStringLiteral("offline")});
        }
    }
    // Counts calls that reach the source, not appearances: a refresh the repository refuses while
    // loading leaves it unchanged.
    int fetches = 0;
    // Held downloads in arrival order, each with the object it was requested for and the callback
    // that would end it.
    QList<QPair<QPointer<QObject>, FetchCompletion>> pending;
};

// Members are built in declaration order: the temporary directory before the defaults and store
// that put files in it, the settings after the defaults they read. Destruction runs in reverse, so
// the model and view model go before the repository and the store they point into.
struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.conf"))};
    NotificationSettings settings{defaults};
    // The store file sits in a directory made for this fixture, so each test starts on its own
    // store; the result of open() is dereferenced and its container moved out.
    std::unique_ptr<ModelContainer> store =
        std::move(*ModelContainer::open({dir.filePath(QStringLiteral("earthquakes.sqlite")), false}));
    // Not owning: the constructor moves the source into the repository, and this pointer stays
    // usable only while the repository lives.
    HeldDataSource *source = nullptr;
    std::unique_ptr<EarthquakeRepository> repository;
    MapViewModel viewModel;
    MapEarthquakesModel model;

    Fixture()
    {
        // The raw pointer is taken before ownership moves into the repository, after which the
        // unique_ptr is empty.
        auto s = std::make_unique<HeldDataSource>();
        source = s.get();
        EarthquakeRepository::Environment env;
        env.defaults = &defaults;
        env.settings = &settings;
        repository = std::make_unique<EarthquakeRepository>(store->mainContext(), std::move(s), env);
        viewModel.setRepository(repository.get());
        // The clock is set before the view model and context are attached, so the date filters are
        // measured from kNow once the model is wired.
        model.setNow([] { return kNow; });
        model.setViewModel(&viewModel);
        model.setContext(store->mainContext());
    }
    // Inserts without saving, so several rows can go into one save; longitude, depth, magnitude
    // type and location are fixed, and latitude 28.0 can be drawn while 90.0 cannot, as
    // unplaceableEventsCountButAreNotDrawn shows.
    void stage(const QString &id, const QDateTime &date, double magnitude = 2.5, double latitude = 28.0)
    {
        store->mainContext()->insert(std::make_shared<Earthquake>(id, date, latitude, -16.0, 10, magnitude,
                                                                  QStringLiteral("mbLg"), std::nullopt,
                                                                  QStringLiteral("NE TENERIFE")));
    }
    void add(const QString &id, qint64 msAgo, double magnitude = 2.5, double latitude = 28.0)
    {
        // A negative age dates the event after kNow: add("future", -3600 * 1000) gives kNow plus
        // one hour, which passes every date filter.
        stage(id, kNow.addMSecs(-msAgo), magnitude, latitude);
        save();
    }
    // Saved, and merged by the snapshot in the background: the markers follow its notice.
    void save()
    {
        // QVERIFY returns from this helper only; the failure is recorded but the calling test
        // carries on.
        QVERIFY(store->mainContext()->save());
        // The markers follow the snapshot's notice, not the save itself, so reading shownIds()
        // before the merge finishes would see the rows as they were.
        QVERIFY(QTest::qWaitFor([this] { return !store->snapshot()->isBusy(); }, TestWait::bound));
    }
    QStringList shownIds() const
    {
        // The model's shown rows are row ids, newest first; this maps them to eventIDs in that
        // same order.
        const std::vector<qint64> rows = model.shownRows();
        // fetchRows takes a QList, so the vector of row ids is copied into one.
        const auto records = store->mainContext()->fetchRows(QList<qint64>(rows.cbegin(), rows.cend()));
        QHash<qint64, QString> byRow;
        // Keyed by row id, so the order of the fetched records does not matter.
        for (const auto &e : *records)
            byRow.insert(e->id().value, e->eventID());
        QStringList out;
        for (qint64 r : rows)
            out << byRow.value(r);
        return out;
    }
    QString newestEventID() const { return model.newest().eventID(); }
    // Another program's statements on the store file.
    bool foreignExec(const QStringList &statements)
    {
        bool ok = true;
        {
            // The connection is opened inside a block so the QSqlDatabase handle is gone before
            // removeDatabase(); Qt warns if a connection is removed while still in use, and the
            // fixed name can then be reused by a later call.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            other.setDatabaseName(store->configuration().filePath);
            ok = other.open();
            for (const QString &sql : statements)
                ok = ok && QSqlQuery(other).exec(sql);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        return ok;
    }
    // The newest shown event and the selected one are held as the store holds them now.
    QString recordUnlikeTheStore() const
    {
        // Reads the item's row again by row id; a missing row, or any count but one, counts as
        // differing, and each field is compared exactly, the values coming from the same store.
        const auto differs = [this](const EarthquakeItem &item) {
            const auto stored = store->mainContext()->fetchRows({item.earthquake()->id().value});
            if (!stored || stored->size() != 1)
                return true;
            const Earthquake &s = *stored->constFirst();
            const Earthquake &h = *item.earthquake();
            return s.eventID() != h.eventID() || s.dateMs() != h.dateMs() || s.magnitude() != h.magnitude()
                || s.latitude() != h.latitude() || s.longitude() != h.longitude() || s.location() != h.location();
        };
        const QStringList shown = shownIds();
        // The list is newest first, so its first eventID must be the model's newest; value(0)
        // gives an empty string when no row is shown.
        if (model.newest().eventID() != shown.value(0))
            return QStringLiteral("newest %1, shown first %2").arg(model.newest().eventID(), shown.value(0));
        // Only valid items are reread; an invalid newest or no selection is not compared.
        if (model.newest().isValid() && differs(model.newest()))
            return QStringLiteral("newest ") + model.newest().eventID();
        const EarthquakeItem selected = viewModel.selectedEarthquake();
        if (selected.isValid() && differs(selected))
            return QStringLiteral("selected ") + selected.eventID();
        return {};
    }
    // Every shown marker is drawn as its stored record says: place, colour and label.
    QString firstMarkerUnlikeItsRecord() const
    {
        // For each shown marker index: key(e) is the row id, looked up the way the tests do
        // through earthquakeFor; its world point, colour and label must equal what the stored
        // record gives now.
        const MarkerData &data = *model.markerSet().data();
        for (quint32 e : *model.markerSet().shown()) {
            const EarthquakeItem item = model.earthquakeFor(QString::number(data.key(e)));
            if (!item.isValid())
                return QStringLiteral("row %1 is not stored").arg(data.key(e));
            const Earthquake &q = *item.earthquake();
            const MarkerData::Style &style = data.styles()[data.styleOf(e)];
            // World points are compared exactly, so the marker data must be made with
            // MapProjection::toWorld; the label has one decimal, so magnitude 3.9 must read "3.9"
            // and 2.5 "2.5".
            if (data.world(e) != MapProjection::toWorld(q.latitude(), q.longitude())
                || style.color != MagnitudeCategory::from(q.magnitude()).color()
                || style.label != QString::number(q.magnitude(), 'f', 1))
                return q.eventID();
        }
        return {};
    }
};

}  // namespace

class TestMapViewModel : public QObject {
    Q_OBJECT
private slots:
    // Installs an empty localization table once, before any test function runs.
    void initTestCase() { Localization::setTableForTesting({}); }

    // A new fixture has no magnitude or date filter ("all" for both raw values), no selection and
    // an empty map with no newest event.
    void freshState()
    {
        Fixture f;
        QCOMPARE(f.viewModel.selectedFilterRaw(), QStringLiteral("all"));
        QCOMPARE(f.viewModel.selectedDateFilterRaw(), QStringLiteral("all"));
        QVERIFY(!f.viewModel.selectedEarthquake().isValid());
        QVERIFY(f.viewModel.filtersAreDefault());
        QCOMPARE(f.model.count(), 0);
        QCOMPARE(f.model.newestId(), QString());
    }

    // Each setter announces even when the value does not change: two equal assignments give two
    // signals.
    void everyAssignmentIsAnnounced()
    {
        Fixture f;
        QSignalSpy magnitude(&f.viewModel, &MapViewModel::selectedFilterChanged);
        QSignalSpy date(&f.viewModel, &MapViewModel::selectedDateFilterChanged);
        QSignalSpy selection(&f.viewModel, &MapViewModel::selectedEarthquakeChanged);
        QSignalSpy markers(&f.model, &MapEarthquakesModel::markersChanged);
        f.viewModel.setSelectedFilterRaw(QStringLiteral("all"));
        f.viewModel.setSelectedFilterRaw(QStringLiteral("all"));
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("lastHour"));
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("lastHour"));
        f.viewModel.clearSelection();
        f.viewModel.clearSelection();
        QCOMPARE(magnitude.size(), 2);
        QCOMPARE(date.size(), 2);
        QCOMPARE(selection.size(), 2);
        // Four = two magnitude plus two date assignments; clearing the selection does not
        // recompute the markers.
        QCOMPARE(markers.size(), 4);  // the map recomputes on every filter assignment
        // Raw values are matched as written: "strong" is a valid filter elsewhere, while "Strong"
        // changes nothing and emits nothing.
        f.viewModel.setSelectedFilterRaw(QStringLiteral("Strong"));  // not a raw value: ignored
        QCOMPARE(magnitude.size(), 2);
    }

    // A recompute that shows the same events hands the layer the set it holds, which it
    // takes as no change: appearances, repeated choices and the minute's tick rebuild nothing.
    void sameShownEventsKeepTheSet()
    {
        Fixture f;
        f.add(QStringLiteral("small"), 60000, 2.5);
        f.add(QStringLiteral("strong"), 120000, 4.5);
        // A copy of the set kept to compare with the ones later recomputes hand out.
        const MarkerSet all = f.model.markerSet();
        QCOMPARE(all.count(), 2);
        f.model.recompute();
        f.viewModel.setSelectedFilterRaw(QStringLiteral("all"));
        // Both events are at most two minutes old, within the last 24 hours; a date filter other
        // than "all" starts the model's minute tick.
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("last24h"));  // hides neither
        QVERIFY(f.model.isTicking());
        f.model.recompute();  // what the tick does
        // Same shown events, equal set, even after a recompute, two filter assignments and a tick.
        QVERIFY(f.model.markerSet() == all);

        // The 4.5 event is moderate, so "low" shows only the 2.5 one: a different set with one
        // marker.
        f.viewModel.setSelectedFilterRaw(QStringLiteral("low"));
        const MarkerSet low = f.model.markerSet();
        QCOMPARE(low.count(), 1);
        QVERIFY(!(low == all));
        f.viewModel.setSelectedFilterRaw(QStringLiteral("all"));
        QCOMPARE(f.model.markerSet().count(), 2);
        // a save that adds an event is a new set
        const MarkerSet before = f.model.markerSet();
        f.add(QStringLiteral("newer"), 30000, 2.0);
        QCOMPARE(f.model.markerSet().count(), 3);
        QVERIFY(!(f.model.markerSet() == before));
    }

    void appearancesRefreshWithoutCooldown()
    {
        Fixture f;
        // The appearance starts a fetch, which the held source keeps open.
        f.viewModel.onAppear();
        QVERIFY(f.repository->isLoading());
        f.viewModel.onAppear();  // refused by the repository while the first runs
        QCOMPARE(f.source->fetches, 1);
        f.source->failAll();
        QVERIFY(!f.repository->isLoading());
        QVERIFY(!f.repository->isCoolingDown());

        // a cooldown started elsewhere does not hold the map's refresh back
        f.repository->refresh(true);
        f.source->failAll();
        QVERIFY(f.repository->isCoolingDown());
        f.viewModel.onAppear();
        // Three fetches: the first appearance, the refresh, and this appearance, which the
        // cooldown did not stop.
        QCOMPARE(f.source->fetches, 3);
        f.source->failAll();
    }

    // Category edges: 1.99 is micro, 2.0 and 3.99 are low, 4.0 moderate, 6.0 strong and 7.0 major;
    // each expected list is newest first.
    void magnitudeCategories_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << "all" << QStringList{"m7.0", "m6.0", "m4.0", "m3.99", "m2.0", "m1.99"};
        QTest::newRow("micro") << "micro" << QStringList{"m1.99"};
        QTest::newRow("low") << "low" << QStringList{"m3.99", "m2.0"};
        QTest::newRow("moderate") << "moderate" << QStringList{"m4.0"};
        QTest::newRow("strong") << "strong" << QStringList{"m6.0"};
        QTest::newRow("major") << "major" << QStringList{"m7.0"};
    }
    void magnitudeCategories()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        Fixture f;
        const double magnitudes[] = {1.99, 2.0, 3.99, 4.0, 6.0, 7.0};
        const char *ids[] = {"m1.99", "m2.0", "m3.99", "m4.0", "m6.0", "m7.0"};
        // i = 0 gives 6000 ms ago and i = 5 gives 1000 ms ago, so m7.0 is the newest and leads the
        // list.
        for (int i = 0; i < 6; ++i)
            f.add(QString::fromLatin1(ids[i]), (6 - i) * 1000, magnitudes[i]);
        f.viewModel.setSelectedFilterRaw(filter);
        QCOMPARE(f.shownIds(), expected);
    }

    // The cutoff is inclusive: an event exactly one hour old passes "lastHour", one a millisecond
    // older does not.
    void dateCutoff_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("last hour") << "lastHour" << QStringList{"future", "atCutoff"};
        QTest::newRow("last 24h") << "last24h" << QStringList{"future", "atCutoff", "beforeCutoff"};
        QTest::newRow("all") << "all" << QStringList{"future", "atCutoff", "beforeCutoff", "old"};
    }
    void dateCutoff()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        Fixture f;
        // 40LL keeps the product in 64 bits: 40 × 86400 × 1000 = 3456000000, beyond the range of
        // int.
        f.add(QStringLiteral("old"), 40LL * 86400 * 1000);
        f.add(QStringLiteral("beforeCutoff"), 3600 * 1000 + 1);
        f.add(QStringLiteral("atCutoff"), 3600 * 1000);
        f.add(QStringLiteral("future"), -3600 * 1000);  // dated ahead of the clock: passes every filter
        f.viewModel.setSelectedDateFilterRaw(filter);
        QCOMPARE(f.shownIds(), expected);
        QCOMPARE(f.newestEventID(), QStringLiteral("future"));
    }

    void newestWithTiesAndFilters()
    {
        Fixture f;
        // equal newest dates: the larger eventID is first, on every recompute and save
        f.add(QStringLiteral("B"), 0, 1.0);
        f.add(QStringLiteral("A"), 0, 3.0);
        f.add(QStringLiteral("C-older"), 5000, 3.0);
        QCOMPARE(f.newestEventID(), QStringLiteral("B"));
        f.model.recompute();
        QCOMPARE(f.newestEventID(), QStringLiteral("B"));
        // the ripple goes to the newest event that passes the filters
        QSignalSpy newest(&f.model, &MapEarthquakesModel::newestChanged);
        // B (1.0) is micro and C-older is older than A, so under "low" the newest is A (3.0),
        // announced once.
        f.viewModel.setSelectedFilterRaw(QStringLiteral("low"));
        QCOMPARE(f.newestEventID(), QStringLiteral("A"));
        QCOMPARE(newest.size(), 1);
        // Assigning the same filter again recomputes, but the newest is unchanged and
        // newestChanged is not emitted.
        f.viewModel.setSelectedFilterRaw(QStringLiteral("low"));
        QCOMPARE(newest.size(), 1);  // the same newest is not announced again
        // No event is 7.0 or over: the newest id becomes empty and the newest item invalid.
        f.viewModel.setSelectedFilterRaw(QStringLiteral("major"));
        QCOMPARE(f.model.newestId(), QString());
        QVERIFY(!f.model.newest().isValid());
    }

    void sameAsTheStoreQueryAfterSaves()
    {
        Fixture f;
        // Filters the store's own newest-first fetch in the test with the same category and
        // cutoff, and requires the model's shown rows to be that list in that order; an absent
        // category or cutoff filters nothing.
        auto check = [&](const QString &magnitude, const QString &date) {
            f.viewModel.setSelectedFilterRaw(magnitude);
            f.viewModel.setSelectedDateFilterRaw(date);
            FetchDescriptor all;
            all.sortByDate = SortOrder::Reverse;
            const auto fetched = f.store->mainContext()->fetch(all);
            QVERIFY(fetched);
            const auto category = MagnitudeFilter::fromRawValue(magnitude)->category();
            const auto cutoff = DateFilter::fromRawValue(date)->cutoffDate(kNow);
            std::vector<qint64> expected;
            for (const auto &e : *fetched) {
                if (category && e->magnitudeCategory() != *category)
                    continue;
                if (cutoff && e->date() < *cutoff)
                    continue;
                expected.push_back(e->id().value);
            }
            QCOMPARE(f.model.shownRows(), expected);
        };
        // Forty rows half an hour apart, ids padded to two digits; (i % 8) × 0.9 gives magnitudes
        // from 0 to 6.3, so several categories each hold rows.
        for (int i = 0; i < 40; ++i)
            f.stage(QStringLiteral("base%1").arg(i, 2, 10, QLatin1Char('0')), kNow.addSecs(-i * 1800), i % 8 * 0.9);
        f.save();
        check(QStringLiteral("all"), QStringLiteral("all"));
        // newer, older and equal-date rows in one save
        f.stage(QStringLiteral("newer"), kNow.addSecs(60), 2.5);
        f.stage(QStringLiteral("older"), kNow.addDays(-20), 4.5);
        // The twins share dates with base05 and base04, so the order of equal dates saved in one
        // batch is checked against the store's.
        f.stage(QStringLiteral("base05-twin"), kNow.addSecs(-5 * 1800), 2.2);
        f.stage(QStringLiteral("base04-twin"), kNow.addSecs(-4 * 1800), 0.5);
        f.save();
        const QStringList magnitudes{"all", "micro", "low", "moderate"};
        const QStringList dates{"all", "lastHour", "last24h", "last30d"};
        for (const QString &m : magnitudes)
            for (const QString &d : dates)
                check(m, d);
        // a second save while a filter is set updates the shown rows too
        f.viewModel.setSelectedFilterRaw(QStringLiteral("low"));
        // Dated two minutes after kNow, magnitude 3.0, so it is the newest and passes "low".
        f.add(QStringLiteral("latest-low"), -120 * 1000, 3.0);
        QCOMPARE(f.newestEventID(), QStringLiteral("latest-low"));
        check(QStringLiteral("low"), QStringLiteral("all"));
    }

    // The map's per-event data is kept by the snapshot by its type, never looked up among the
    // snapshot's children: other children do not stand in for it.
    void markerDataBesideOtherChildren()
    {
        Fixture f;
        // Parented to the snapshot, which deletes it with itself.
        auto *other = new QObject(f.store->snapshot());
        other->setObjectName(QStringLiteral("not the map's data"));
        f.add(QStringLiteral("older"), 1000, 2.5);
        f.add(QStringLiteral("newer"), 0, 4.5);
        QCOMPARE(f.shownIds(), QStringList({"newer", "older"}));
        // Two entries of per-event data, one per stored event, with the unrelated child present.
        QCOMPARE(f.model.markerSet().data()->size(), size_t(2));
    }

    // Until the snapshot has loaded the map is empty and nothing waits for it; its notice
    // brings the markers.
    void emptyUntilTheSnapshotLoads()
    {
        QTemporaryDir dir;
        // A store without the fixture, so no model is attached when the row is saved.
        auto opened = ModelContainer::open({dir.filePath(QStringLiteral("e.sqlite")), false});
        QVERIFY(opened);
        auto store = std::move(*opened);
        store->mainContext()->insert(std::make_shared<Earthquake>(QStringLiteral("e1"), kNow, 28.0, -16.0, 10, 2.5,
                                                                  QStringLiteral("mb"), std::nullopt,
                                                                  QStringLiteral("ARICO")));
        QVERIFY(store->mainContext()->save());
        // Declared after the store, so the model is destroyed first.
        MapEarthquakesModel model;
        model.setContext(store->mainContext());
        // The snapshot has not loaded yet: the model is empty at once instead of blocking on it.
        QVERIFY(!store->snapshot()->isLoaded());
        QCOMPARE(model.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(model.count(), 1, TestWait::bound);
        QCOMPARE(model.newest().eventID(), QStringLiteral("e1"));
    }

    void hiddenModelPreparesOnThePool()
    {
        // Hidden, the model builds no markers; each change's per-event data is made on the
        // thread pool, and the appearance shows the events.
        Fixture f;
        // Loaded first, so the change notice awaited below comes from the save, not from the
        // initial load.
        f.store->snapshot()->waitForLoaded();
        f.model.setActive(false);
        QSignalSpy markers(&f.model, &MapEarthquakesModel::markersChanged);
        bool handedOff = false;
        // Qt calls connected slots in connection order; the model's own handler was connected when
        // the fixture attached the context, so this lambda sees the state it left behind.
        connect(f.store->snapshot(), &EarthquakeSnapshot::changed, &f.model,
                [&] { handedOff = f.model.isPreparing(); });  // after the model's own handler
        // Created before the save so the notice cannot be missed.
        QSignalSpy merged(f.store->snapshot(), &EarthquakeSnapshot::changed);
        f.stage(QStringLiteral("older"), kNow.addSecs(-60));
        f.stage(QStringLiteral("newer"), kNow, 4.5);
        QVERIFY(f.store->mainContext()->save());
        QVERIFY(merged.wait(TestWait::bound));
        QVERIFY(handedOff);
        QTRY_VERIFY_WITH_TIMEOUT(!f.model.isPreparing(), TestWait::bound);
        QCOMPARE(markers.count(), 0);
        QCOMPARE(f.model.count(), 0);

        f.model.setActive(true);
        // Active again, the model shows both events at once, without waiting for another notice.
        QCOMPARE(f.model.count(), 2);
        QCOMPARE(f.newestEventID(), QStringLiteral("newer"));
    }

    // Another program rewrites or deletes stored rows (the count, the newest and the oldest row
    // may stay as they were): the markers, their colours and the magnitude filter follow the
    // store, as the callout read from it does; so do the newest event's annotation and the
    // selection, which is dropped when its event is gone.
    void anotherProgramsChangesReachTheMarkers_data()
    {
        // Three rows are stored: oldest (2.5) and newest (2.5) with middle (3.9) between them; the
        // statements then change them behind the store.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("selected");       // before the change
        QTest::addColumn<QString>("stillSelected");  // after it
        const QString lowered = QStringLiteral("UPDATE Earthquake SET magnitude = 1.5 WHERE eventID = 'middle'");
        QTest::newRow("lowered below its category")
            << QStringList{lowered} << "micro" << QStringList{"middle"} << QString() << QString();
        QTest::newRow("lowered, left its category")
            << QStringList{lowered} << "low" << QStringList{"newest", "oldest"} << QString() << QString();
        QTest::newRow("raised above its category")
            << QStringList{"UPDATE Earthquake SET magnitude = 4.2 WHERE eventID = 'middle'"} << "moderate"
            << QStringList{"middle"} << QString() << QString();
        QTest::newRow("moved") << QStringList{"UPDATE Earthquake SET latitude = 28.6 WHERE eventID = 'middle'"}
                               << "all" << QStringList{"newest", "middle", "oldest"} << QString() << QString();
        // Moving middle's date back by 2000000 puts it before oldest, so it is listed last, and
        // 0.5 makes it micro.
        QTest::newRow("dated before the oldest")
            << QStringList{"UPDATE Earthquake SET date = date - 2000000, magnitude = 0.5 WHERE eventID = 'middle'"}
            << "all" << QStringList{"newest", "oldest", "middle"} << QString() << QString();
        QTest::newRow("deleted") << QStringList{"DELETE FROM Earthquake WHERE eventID = 'middle'"} << "all"
                                 << QStringList{"newest", "oldest"} << QString() << QString();
        // The inserted row takes oldest's date plus 500000 and magnitude 4.8, so it is the one
        // moderate event.
        QTest::newRow("deleted, another stored in its place")
            << QStringList{"DELETE FROM Earthquake WHERE eventID = 'middle'",
                           "INSERT INTO Earthquake (eventID, date, latitude, longitude, depth, magnitude, magnitudeType, "
                           "location, fetchedAt) SELECT 'other', date + 500000, 27.9, -15.5, 5, 4.8, 'mb', 'ARICO', 0 "
                           "FROM Earthquake WHERE eventID = 'oldest'"}
            << "moderate" << QStringList{"other"}  // between the two others, which keep their places
            << QString() << QString();
        // the newest row's id is the largest: SQLite gives it to the next row stored
        QTest::newRow("newest deleted, its row id given again")
            << QStringList{"DELETE FROM Earthquake WHERE eventID = 'newest'",
                           "INSERT INTO Earthquake (eventID, date, latitude, longitude, depth, magnitude, magnitudeType, "
                           "location, fetchedAt) SELECT 'again', date, 27.9, -15.5, 5, 6.1, 'mb', 'ARICO', 0 "
                           "FROM Earthquake WHERE eventID = 'middle'"}
            << "strong" << QStringList{"again"} << QString() << QString();
        // stored after the deletion, and newer than any other
        const QString againNewest = QStringLiteral(
            "INSERT INTO Earthquake (eventID, date, latitude, longitude, depth, magnitude, magnitudeType, "
            "location, fetchedAt) SELECT 'again', date + 1, 27.9, -15.5, 5, 6.1, 'mb', 'ARICO', 0 "
            "FROM Earthquake WHERE eventID = 'middle'");
        QTest::newRow("newest lowered")
            << QStringList{"UPDATE Earthquake SET magnitude = 1.5 WHERE eventID = 'newest'"} << "all"
            << QStringList{"newest", "middle", "oldest"} << QString() << QString();
        // Same reused row id as above, but dated one unit after middle: with newest gone, again is
        // the newest event.
        QTest::newRow("newest deleted, its row id given again, no filter")
            << QStringList{"DELETE FROM Earthquake WHERE eventID = 'newest'", againNewest} << "all"
            << QStringList{"again", "middle", "oldest"} << QString() << QString();
        // The selected event keeps its eventID while its magnitude and location change; the
        // selection stays, and must hold the new values.
        QTest::newRow("selected rewritten")
            << QStringList{"UPDATE Earthquake SET magnitude = 1.5, location = 'ARICO' WHERE eventID = 'middle'"}
            << "all" << QStringList{"newest", "middle", "oldest"} << "middle" << "middle";
        QTest::newRow("selected, hidden by a filter, rewritten")
            << QStringList{"UPDATE Earthquake SET magnitude = 4.4 WHERE eventID = 'middle'"} << "micro"
            << QStringList{} << "middle" << "middle";
        // The selected row is gone, so the selection is dropped.
        QTest::newRow("selected deleted") << QStringList{"DELETE FROM Earthquake WHERE eventID = 'middle'"} << "all"
                                          << QStringList{"newest", "oldest"} << "middle" << QString();
        // The selected row id now belongs to a different event; the selection is dropped rather
        // than moved to it.
        QTest::newRow("selected deleted, its row id given again")
            << QStringList{"DELETE FROM Earthquake WHERE eventID = 'newest'", againNewest} << "all"
            << QStringList{"again", "middle", "oldest"} << "newest" << QString();
    }

    void anotherProgramsChangesReachTheMarkers()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QFETCH(QString, selected);
        QFETCH(QString, stillSelected);
        Fixture f;
        // Staged together and saved once, so all three arrive in one merge.
        f.stage(QStringLiteral("oldest"), kNow.addSecs(-3000), 2.5);
        f.stage(QStringLiteral("middle"), kNow.addSecs(-2000), 3.9);
        f.stage(QStringLiteral("newest"), kNow.addSecs(-1000), 2.5);
        f.save();
        QCOMPARE(f.model.count(), 3);
        QCOMPARE(f.firstMarkerUnlikeItsRecord(), QString());

        // Selects by scanning the shown rows for the wanted eventID, the way a tap on a marker
        // would hand over an item.
        if (!selected.isEmpty()) {
            const std::vector<qint64> rows = f.model.shownRows();
            for (qint64 row : rows) {
                const EarthquakeItem item = f.model.earthquakeFor(QString::number(row));
                if (item.eventID() == selected)
                    f.viewModel.setSelectedEarthquake(item);
            }
            QCOMPARE(f.viewModel.selectedEarthquake().eventID(), selected);
        }
        QCOMPARE(f.recordUnlikeTheStore(), QString());

        QVERIFY(f.foreignExec(statements));
        // The spy is made after the foreign writes and before the recompute, so the notice it
        // waits for is the one bringing those writes in.
        QSignalSpy changed(f.store->snapshot(), &EarthquakeSnapshot::changed);
        f.model.recompute();  // the screen appears again: the snapshot looks, and brings the change in
        QVERIFY(changed.wait(TestWait::bound));
        QCOMPARE(f.firstMarkerUnlikeItsRecord(), QString());
        QCOMPARE(f.recordUnlikeTheStore(), QString());
        // The filter is set only after the change has merged, so what is shown is checked against
        // the rewritten rows.
        f.viewModel.setSelectedFilterRaw(filter);
        QCOMPARE(f.shownIds(), expected);
        QCOMPARE(f.firstMarkerUnlikeItsRecord(), QString());
        QCOMPARE(f.recordUnlikeTheStore(), QString());
        QCOMPARE(f.viewModel.selectedEarthquake().eventID(), stillSelected);
    }

    void unplaceableEventsCountButAreNotDrawn()
    {
        Fixture f;
        // An event at latitude 28.0 and a newer one at latitude 90.0.
        f.add(QStringLiteral("placed"), 5000);
        f.add(QStringLiteral("pole"), 0, 2.5, 90.0);
        QCOMPARE(f.model.count(), 2);
        QCOMPARE(f.newestEventID(), QStringLiteral("pole"));  // newest all the same
        const MarkerData &data = *f.model.markerSet().data();
        int drawable = 0;
        for (size_t i = 0; i < data.size(); ++i)
            drawable += data.isDrawable(i) ? 1 : 0;
        // Both events are counted and the one at 90.0 is the newest, but only one entry of the
        // marker data can be drawn.
        QCOMPARE(drawable, 1);
    }

    void dateFilterFollowsTheClock()
    {
        Fixture f;
        QDateTime now = kNow;
        // The clock is read through the captured variable, so changing now moves the model's time.
        f.model.setNow([&] { return now; });
        f.add(QStringLiteral("recent"), 10 * 60 * 1000);
        // With the date filter at "all" the model does not tick.
        QVERIFY(!f.model.isTicking());
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("lastHour"));
        QCOMPARE(f.shownIds(), QStringList{"recent"});
        QVERIFY(f.model.isTicking());
        // an hour later the event has expired without anything else happening
        f.model.setTickInterval(20);
        now = kNow.addSecs(3600);
        // One hour on, the event is 70 minutes old and drops out of "lastHour" on the next tick,
        // with no save or assignment.
        QTRY_COMPARE_WITH_TIMEOUT(f.model.count(), 0, TestWait::bound);
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("all"));
        QVERIFY(!f.model.isTicking());
    }

    void selectionHoldsTheRecordThroughFilters()
    {
        Fixture f;
        f.add(QStringLiteral("strong"), 1000, 6.2);
        f.add(QStringLiteral("small"), 0, 1.0);
        // Rows are newest first, so the last one is the older event, strong (6.2).
        const EarthquakeItem strong = f.model.earthquakeFor(QString::number(f.model.shownRows().back()));
        QCOMPARE(strong.eventID(), QStringLiteral("strong"));
        f.viewModel.setSelectedEarthquake(strong);
        // While the selected event is shown, selectedId() is its row id as a string.
        QCOMPARE(f.model.selectedId(), QString::number(strong.earthquake()->id().value));
        // a filter that hides it leaves the selection (and the callout) but no marker
        f.viewModel.setSelectedFilterRaw(QStringLiteral("moderate"));
        // Hidden by the filter: no selected marker id, though the view model keeps the selected
        // item.
        QCOMPARE(f.model.selectedId(), QString());
        QCOMPARE(f.viewModel.selectedEarthquake().eventID(), QStringLiteral("strong"));
        // a save reorders the rows: the selection is the record, not a position
        f.add(QStringLiteral("newest"), -5000, 6.5);
        f.viewModel.setSelectedFilterRaw(QStringLiteral("strong"));
        QCOMPARE(f.model.selectedId(), QString::number(strong.earthquake()->id().value));
        // A key that is not a row id gives an invalid item.
        QCOMPARE(f.model.earthquakeFor(QStringLiteral("nonsense")).isValid(), false);
    }
};

// Builds the application object and runs each private slot in order; the .moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMapViewModel)
#include "tst_map_viewmodel.moc"
