/*
 * Tests LatestEarthquakesModel, the list of recent events grouped into 24h, 7d and 30d sections,
 * against a real ModelContainer. Each Fixture pins the clock to kNow, wires the model to an
 * EarthquakeListViewModel for filters and search, and points it at the store's main context. Every
 * save then sets off an asynchronous read that ends in storeRead, which the tests wait on before
 * checking rows. MainThreadReads counts reads made on the application's thread to show where
 * reading happens. The last tests compare the model with HistoricoListModel, which shares its row
 * roles and row lookup.
 */
#include "Notifications/NotificationSettings.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/EarthquakeItem.h"
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/EarthquakeRowRoles.h"
#include "ViewModels/HistoricoListModel.h"
#include "ViewModels/LatestEarthquakesModel.h"
#include "TestWait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

// A fixed clock, so ages and the dates in section titles come out the same on every run.
const QDateTime kNow(QDate(2026, 12, 9), QTime(10, 0), Qt::UTC);
constexpr qint64 kDay = 86400;

// Members are built in declaration order, which the code depends on: dir before defaults (its file
// lives there), defaults before settings, and viewModel before model. Being destroyed in reverse,
// viewModel outlives the model that holds a pointer to it.
struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.conf"))};
    NotificationSettings settings{defaults};
    std::unique_ptr<ModelContainer> store = std::move(*ModelContainer::open({QString(), true}));
    EarthquakeListViewModel viewModel{nullptr, &settings};
    LatestEarthquakesModel model;

    Fixture()
    {
        // The clock and locale are set before the context, so the first read already sorts and
        // titles by kNow in English.
        model.setNow([] { return kNow; });
        model.setLocale(QLocale(QStringLiteral("en_US")));
        model.setViewModel(&viewModel);
        // The spy exists before setContext starts the read, so a read that finishes quickly is not
        // missed.
        QSignalSpy read(&model, &LatestEarthquakesModel::storeRead);
        model.setContext(store->mainContext());
        read.wait(TestWait::bound);  // the tests check that it was read
    }
    // Stores an event and waits for the read that the save starts.
    void add(const QString &id, qint64 secondsAgo, double magnitude = 2.5, const QString &location = QStringLiteral("NE TENERIFE"))
    {
        // As in the constructor, the spy is made before save so it catches the read the save
        // starts. A negative secondsAgo stores an event in the future.
        QSignalSpy read(&model, &LatestEarthquakesModel::storeRead);
        store->mainContext()->insert(std::make_shared<Earthquake>(id, kNow.addSecs(-secondsAgo), 28.0, -16.0, 10, magnitude,
                                                                  QStringLiteral("mbLg"), std::nullopt, location));
        QVERIFY(store->mainContext()->save());
        QVERIFY(read.wait(TestWait::bound));
    }
    // Event IDs of one section in row order, or an empty list when no section has that id.
    QStringList idsIn(const QString &section) const
    {
        for (const auto &s : model.sections()) {
            if (s.id == section) {
                QStringList ids;
                for (const auto &e : s.items)
                    ids << e->eventID();
                return ids;
            }
        }
        return {};
    }
    // A zero interval still goes through the debounce, so the method polls until the debounced
    // text has caught up before the caller reads the list.
    void search(const QString &text)
    {
        viewModel.setDebounceInterval(0);
        viewModel.setSearchText(text);
        QTRY_COMPARE_WITH_TIMEOUT(viewModel.debouncedSearchText(), text, TestWait::bound);
    }
};

// The store's own context, counting the reads asked of it on the main thread.
class MainThreadReads : public ModelContext {
public:
    using ModelContext::ModelContext;
    int count = 0;
    // Both read entry points are overridden and counted, then passed on unchanged to the base
    // context.
    Expected<EarthquakeList> fetch(const FetchDescriptor &descriptor) const override
    {
        note();
        return ModelContext::fetch(descriptor);
    }
    Expected<qint64> fetchCount(const FetchDescriptor &descriptor) const override
    {
        note();
        return ModelContext::fetchCount(descriptor);
    }

private:
    // The reads are const, so the counter is reached through const_cast. Calls on any other thread
    // are ignored.
    void note() const
    {
        if (QThread::currentThread() == qApp->thread())
            ++const_cast<MainThreadReads *>(this)->count;
    }
};

}  // namespace

class TestLatestList : public QObject {
    Q_OBJECT
private slots:
    // Installs an empty translation table once, before the test functions run.
    void initTestCase() { Localization::setTableForTesting({}); }

    void sectionsAtTheirBoundaries()
    {
        Fixture f;
        // The tester checks the model's signals and indexes for consistency through every insert
        // below.
        QAbstractItemModelTester tester(&f.model);
        // Bounds are inclusive: an age of exactly one, seven or thirty days stays in the newer
        // section, and a future event counts as within 24h. past30d, one second over, is dropped,
        // leaving 6 rows.
        f.add(QStringLiteral("future"), -600);
        f.add(QStringLiteral("at24h"), kDay);
        f.add(QStringLiteral("past24h"), kDay + 1);
        f.add(QStringLiteral("at7d"), 7 * kDay);
        f.add(QStringLiteral("past7d"), 7 * kDay + 1);
        f.add(QStringLiteral("at30d"), 30 * kDay);
        f.add(QStringLiteral("past30d"), 30 * kDay + 1);
        QCOMPARE(f.model.sectionIds(), QStringList({QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d")}));
        QCOMPARE(f.idsIn(QStringLiteral("24h")), QStringList({QStringLiteral("future"), QStringLiteral("at24h")}));
        QCOMPARE(f.idsIn(QStringLiteral("7d")), QStringList({QStringLiteral("past24h"), QStringLiteral("at7d")}));
        QCOMPARE(f.idsIn(QStringLiteral("30d")), QStringList({QStringLiteral("past7d"), QStringLiteral("at30d")}));
        QCOMPARE(f.model.rowCount(), 6);
        // Rows run newest first, so index 0, 2 and 4 are the first rows of 24h, 7d and 30d. The
        // 30d title spans kNow minus 30 days to kNow minus 7 days: 9 Nov to 2 Dec.
        QCOMPARE(f.model.data(f.model.index(0), EarthquakeRowRoles::SectionTitleRole).toString(),
                 QStringLiteral("Last 24h \u2013 9 Dec 2026"));
        QCOMPARE(f.model.data(f.model.index(2), EarthquakeRowRoles::SectionTitleRole).toString(),
                 QStringLiteral("Last 7 days \u2013 2 Dec 2026 \u2013 9 Dec 2026"));
        QCOMPARE(f.model.data(f.model.index(4), EarthquakeRowRoles::SectionTitleRole).toString(),
                 QStringLiteral("Last 30 days \u2013 9 Nov 2026 \u2013 2 Dec 2026"));
        // An unknown section id comes back as its own title.
        QCOMPARE(LatestEarthquakesModel::sectionTitle(QStringLiteral("other"), kNow, QLocale()), QStringLiteral("other"));
    }

    void emptyStoreAgainstNoResults()
    {
        Fixture f;
        QVERIFY(f.model.isLoaded());
        QVERIFY(f.model.storeIsEmpty());
        // Forty days old lies outside every section, so the store is not empty yet no row is
        // listed. This is the case a screen shows as no results rather than an empty store.
        f.add(QStringLiteral("old"), 40 * kDay);
        QVERIFY(!f.model.storeIsEmpty());  // stored events, none of them listed
        QCOMPARE(f.model.rowCount(), 0);
        QVERIFY(f.model.sectionIds().isEmpty());
    }

    void filters_data()
    {
        QTest::addColumn<QString>("magnitude");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << "all" << "all" << "" << QStringList{"a", "b", "c", "d"};
        // Magnitude 4.0 falls in moderate, so that bucket includes its lower bound.
        QTest::newRow("moderate, 4.0 belongs") << "moderate" << "all" << "" << QStringList{"b"};
        // b is exactly 3600 s old and is still inside the last hour.
        QTest::newRow("last hour keeps the event at the cutoff") << "all" << "lastHour" << "" << QStringList{"a", "b"};
        QTest::newRow("search ignores case and accents") << "all" << "all" << "guimar" << QStringList{"c"};
        QTest::newRow("search is trimmed of spaces and tabs") << "all" << "all" << " \tgomera\t " << QStringList{"d"};
        QTest::newRow("blank search filters nothing") << "all" << "all" << " \t " << QStringList{"a", "b", "c", "d"};
        // Only a passes all three: low takes 2.5 but also 1.2, last24h drops c and d, and tenerife
        // drops b.
        QTest::newRow("filters combine") << "low" << "last24h" << "tenerife" << QStringList{"a"};
        QTest::newRow("nothing matches") << "major" << "all" << "" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, magnitude);
        QFETCH(QString, date);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        Fixture f;
        f.add(QStringLiteral("a"), 60, 2.5, QStringLiteral("NE TENERIFE"));
        f.add(QStringLiteral("b"), 3600, 4.0, QStringLiteral("SW EL HIERRO"));
        f.add(QStringLiteral("c"), 2 * kDay, 1.2, QStringLiteral("GÜÍMAR.ITF"));
        f.add(QStringLiteral("d"), 10 * kDay, 3.0, QStringLiteral("N LA GOMERA"));
        f.viewModel.setSelectedFilterRaw(magnitude);
        f.viewModel.setSelectedDateFilterRaw(date);
        f.search(search);
        QStringList ids;
        for (const auto &e : f.model.filteredEarthquakes())
            ids << e->eventID();
        QCOMPARE(ids, expected);
    }

    void followsEverySave()
    {
        Fixture f;
        // countChanged fires once per save that changes the rows, so two saves give two signals.
        QSignalSpy count(&f.model, &LatestEarthquakesModel::countChanged);
        f.add(QStringLiteral("a"), 60);
        QCOMPARE(f.model.rowCount(), 1);
        // A second context on the same container. Its save must still trigger the model's read.
        ModelContext other(f.store.get());  // a save from another context reaches the list too
        other.insert(std::make_shared<Earthquake>(QStringLiteral("b"), kNow, 28, -16, 5, 2, QStringLiteral("Mw"),
                                                  std::nullopt, QStringLiteral("X")));
        QSignalSpy read(&f.model, &LatestEarthquakesModel::storeRead);
        QVERIFY(other.save());
        QVERIFY(read.wait(TestWait::bound));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(count.count(), 2);
    }

    void aSaveThatSwapsRowsOneForOneResetsTheRows()
    {
        // One event leaves the last hour as the clock moves on while a save brings another:
        // the row count stays, yet the rows are other records.
        Fixture f;
        // The clock is captured by reference, so moving now later changes what the model sees on
        // its next read.
        QDateTime now = kNow;
        f.model.setNow([&] { return now; });
        f.viewModel.setSelectedDateFilterRaw(QStringLiteral("lastHour"));
        f.add(QStringLiteral("leaving"), 3590);
        f.add(QStringLiteral("staying"), 60);
        QCOMPARE(f.model.rowCount(), 2);
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        // Twenty seconds on, leaving is 3610 s old and falls out of the hour. arriving is 10 s
        // after kNow, so 10 s old by the moved clock. The count stays 2 while the set changes, and
        // the model must reset rather than leave the old rows in place.
        now = kNow.addSecs(20);
        f.add(QStringLiteral("arriving"), -10);
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(f.model.data(f.model.index(0), EarthquakeRowRoles::EarthquakeRole).value<EarthquakeItem>().eventID(),
                 QStringLiteral("arriving"));
        QCOMPARE(f.model.data(f.model.index(1), EarthquakeRowRoles::EarthquakeRole).value<EarthquakeItem>().eventID(),
                 QStringLiteral("staying"));
    }

    // Thirty days of a busy store take longer than a frame to read: the window's thread never
    // reads them, at the first read or after a save.
    void readsTheStoreOffTheMainThread()
    {
        QTemporaryDir dir;
        // A file-backed store, opened from a path in the temporary directory.
        auto store = std::move(*ModelContainer::open({dir.filePath(QStringLiteral("store.sqlite")), false}));
        const auto add = [&](const QString &id) {
            store->mainContext()->insert(std::make_shared<Earthquake>(id, kNow.addSecs(-600), 28, -16, 5, 2,
                                                                      QStringLiteral("mbLg"), std::nullopt, id));
            return bool(store->mainContext()->save());
        };
        QVERIFY(add(QStringLiteral("a")));
        // Saves go through the main context, but the model reads only through this counting
        // context, so count is the number of reads it ran on the main thread.
        MainThreadReads context(store.get());
        LatestEarthquakesModel model;
        model.setNow([] { return kNow; });
        model.setContext(&context);
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, TestWait::bound);
        QVERIFY(add(QStringLiteral("b")));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, TestWait::bound);
        // Zero, for both the first read and the one after the second save.
        QCOMPARE(context.count, 0);
    }

    // Until its first read has arrived the list knows nothing, not even that the store is empty;
    // it says it is loaded only once the rows are in place, so a screen never shows an empty
    // state that then fills.
    void loadedOnceTheRowsAreIn()
    {
        Fixture f;
        f.add(QStringLiteral("a"), 60);
        // A second model without a view model, so its first read is still pending when checked
        // below.
        LatestEarthquakesModel model;
        model.setNow([] { return kNow; });
        int rowsWhenLoaded = -1;
        // Records the row count at the moment the loaded flag changes. 1 proves the rows were in
        // place before loaded became true.
        connect(&model, &LatestEarthquakesModel::loadedChanged, this, [&] { rowsWhenLoaded = model.rowCount(); });
        QSignalSpy read(&model, &LatestEarthquakesModel::storeRead);
        model.setContext(f.store->mainContext());
        QVERIFY(!model.isLoaded());
        QVERIFY(model.isReading());
        QVERIFY(read.wait(TestWait::bound));
        QVERIFY(model.isLoaded());
        QVERIFY(!model.isReading());
        QVERIFY(!model.storeIsEmpty());
        QCOMPARE(rowsWhenLoaded, 1);
    }

    // Of reads asked for one after the other, only the newest is shown: an older one that
    // arrives later never replaces it.
    void anOlderReadIsDropped()
    {
        Fixture f;
        f.add(QStringLiteral("a"), 60);
        QSignalSpy read(&f.model, &LatestEarthquakesModel::storeRead);
        // Two reloads in a row. Only the newer result may be applied, so exactly one storeRead is
        // expected.
        f.model.reload();
        f.model.reload();
        QVERIFY(read.wait(TestWait::bound));
        // Whatever else the two reads set off has ended too: the store answers in order, then
        // the pool finishes.
        bool fenced = false;
        // A later read on the same context. Because the store answers in order, once this callback
        // has run both earlier reads have answered.
        f.store->mainContext()->fetchInBackground({}, &f.model, [&](Expected<EarthquakeList>) { fenced = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fenced, TestWait::bound);
        QThreadPool::globalInstance()->waitForDone();
        // Delivers any result still queued for the main thread, so a late storeRead from the older
        // read would be counted here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(read.count(), 1);
        QCOMPARE(f.model.rowCount(), 1);
    }

    // The history's list and this one share a row delegate: an event answers every role alike
    // in both, under the same names.
    void bothListsAnswerTheRowRoles_data()
    {
        QTest::addColumn<QByteArray>("name");
        // One data row per role name, so each role passes or fails on its own.
        for (const QByteArray &name : EarthquakeRowRoles::names())
            QTest::newRow(name.constData()) << name;
    }
    void bothListsAnswerTheRowRoles()
    {
        QFETCH(QByteArray, name);
        Fixture f;
        f.add(QStringLiteral("shared"), 60, 3.3, QStringLiteral("SW GRAN CANARIA"));
        const QString title = f.model.sections().first().title;
        HistoricoListModel history;
        // The history row gets the same event and section title, so the two models should agree
        // role by role.
        history.resetRows({{f.model.filteredEarthquakes().first(), title, QString()}});
        // key returns -1 when a model lacks the name, which the two checks below catch.
        const int latestRole = f.model.roleNames().key(name, -1);
        const int historyRole = history.roleNames().key(name, -1);
        QVERIFY(latestRole >= 0);
        QCOMPARE(historyRole, latestRole);
        const QVariant latest = f.model.data(f.model.index(0), latestRole);
        const QVariant inHistory = history.data(history.index(0), historyRole);
        // Item values are compared by eventID alone.
        if (name == "earthquake")
            QCOMPARE(inHistory.value<EarthquakeItem>().eventID(), latest.value<EarthquakeItem>().eventID());
        else if (name != "sectionId")  // a month's title, a period's key
            QCOMPARE(inHistory, latest);
    }

    // Both lists find the row of a kept event, or of the one now in its place, in the store's
    // order: newest first, equal dates by eventID, the greater first.
    void bothListsFindAnEventsRow_data()
    {
        QTest::addColumn<QString>("eventID");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<int>("row");
        // Listed: a (60 s ago), c and b (120 s), d (300 s).
        QTest::newRow("listed") << "d" << qint64(300) << 3;
        QTest::newRow("listed, among equal dates") << "b" << qint64(120) << 2;
        // An absent event gets the row it would take: x at 200 s lies between b and d, so row 3.
        // bb sorts after c and before b, so row 2. One older than all rows gets the last row, 3,
        // not 4.
        QTest::newRow("gone, between two rows") << "x" << qint64(200) << 3;
        QTest::newRow("gone, among equal dates") << "bb" << qint64(120) << 2;
        QTest::newRow("gone, newer than every row") << "z" << qint64(10) << 0;
        QTest::newRow("gone, older than every row") << "y" << qint64(900) << 3;
    }
    void bothListsFindAnEventsRow()
    {
        QFETCH(QString, eventID);
        QFETCH(qint64, secondsAgo);
        QFETCH(int, row);
        Fixture f;
        HistoricoListModel history;
        const QDateTime date = kNow.addSecs(-secondsAgo);
        // Both models return -1 while they have no rows.
        QCOMPARE(f.model.rowOfEvent(eventID, date), -1);
        QCOMPARE(history.rowOfEvent(eventID, date), -1);
        // Added out of order, so the expected rows come from the store's sort order, not from the
        // order of insertion.
        f.add(QStringLiteral("b"), 120);
        f.add(QStringLiteral("d"), 300);
        f.add(QStringLiteral("c"), 120);
        f.add(QStringLiteral("a"), 60);
        QList<HistoricoRow> rows;
        for (const EarthquakePtr &e : f.model.filteredEarthquakes())
            rows.append({e, QString(), QString()});
        history.resetRows(rows);
        QCOMPARE(f.model.rowOfEvent(eventID, date), row);
        QCOMPARE(history.rowOfEvent(eventID, date), row);
    }

    void catalogueTextStaysAsData()
    {
        Fixture f;
        // The location holds markup and an entity. The role must return it byte for byte, neither
        // stripped nor escaped.
        f.add(QStringLiteral("m"), 60, 2.0, QStringLiteral("<b>BOLD</b> &amp; <i>x</i>"));
        QCOMPARE(f.model.data(f.model.index(0), EarthquakeRowRoles::LocationRole).toString(),
                 QStringLiteral("<b>BOLD</b> &amp; <i>x</i>"));
    }
};

// A core application without a GUI, so qApp in MainThreadReads refers to a QCoreApplication.
QTEST_GUILESS_MAIN(TestLatestList)
#include "tst_latest_list.moc"
