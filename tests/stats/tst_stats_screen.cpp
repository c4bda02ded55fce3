// The statistics screen as drawn: the empty state giving way to the five sections on the first
// save, the peaks of a quiet week, dividers between zones only, catalogue text as plain text,
// and a screen that is gone when the store changes.
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "ViewModels/StatsViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)

namespace {

// A fixed instant. add dates events back from it, and pinnedNow hands the same instant to the
// view, so no figure depends on the clock.
const QDateTime kNow(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);
// Object names of the five sections, each checked for visibility once there is data.
const QStringList kSections = {"activitySection", "peaksSection", "distributionSection", "zonesSection",
                               "depthSection"};

// Members are destroyed in reverse order: root goes first through close, then the window, the
// engine, and last the store the view reads from.
struct Screen {
    std::unique_ptr<ModelContainer> store;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;

    // In memory, or on a file whose snapshot loads on a thread of its own as the application's.
    explicit Screen(const QString &file = {})
        : store(std::move(*ModelContainer::open({file, file.isEmpty()})))
    {
        // Lets the engine resolve StatsView.qml and its imports from the qrc:/ resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    // Deletes the root while the engine and window it uses still exist.
    ~Screen() { close(); }

    void close()
    {
        window.hide();
        // root is set to null after deletion, so the destructor's second close deletes nothing.
        delete root;
        root = nullptr;
    }
    void add(const QString &id, qint64 secondsAgo, const QString &place, double latitude = 28.1,
             double longitude = -16.4, double magnitude = 2.4)
    {
        // The event time is kNow minus secondsAgo, so 600 places it ten minutes before kNow.
        store->mainContext()->insert(std::make_shared<Earthquake>(id, kNow.addSecs(-secondsAgo), latitude, longitude,
                                                                  10, magnitude, QStringLiteral("mbLg"),
                                                                  std::nullopt, place, kNow));
    }
    // True when the main context's save succeeds.
    bool save() { return bool(store->mainContext()->save()); }
    QVariantMap properties() const
    {
        // The view gets the main context and the fixed instant as initial properties.
        return {{QStringLiteral("context"), QVariant::fromValue(store->mainContext())},
                {QStringLiteral("pinnedNow"), kNow}};
    }
    bool show()
    {
        root = QuickItems::show(engine, window, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/StatsView.qml")),
                                properties(), QSize(900, 2400));  // tall enough to hold every section at once
        // Showing succeeds only when the root was created and its figures have settled.
        return root && settled();
    }
    // Reads the view model from root, so root must be set.
    StatsViewModel *viewModel() const { return root->property("viewModel").value<StatsViewModel *>(); }
    // The snapshot loaded and the figures computed (both off the main thread) and published.
    bool settled() const
    {
        StatsViewModel *vm = viewModel();
        EarthquakeSnapshot *snapshot = store->snapshot();
        // The wait ends when the snapshot has loaded and is idle and the view model is no longer
        // computing, or when TestWait::bound runs out.
        return QTest::qWaitFor([&] { return snapshot->isLoaded() && !snapshot->isBusy() && !vm->isComputing(); },
                               TestWait::bound);
    }
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        // Walks the window's content item, so it finds only items parented into the window.
        for (QQuickItem *item : QuickItems::all(window.contentItem()))
            if (item->objectName() == name)
                out.append(item);
        return out;
    }
    // value(0) gives null when no item has that name.
    QQuickItem *find(const QString &name) const { return all(name).value(0); }
    bool shows(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    int visibleCount(const QString &name) const
    {
        int n = 0;
        // Counts only the visible ones among same-named items, such as repeated rows.
        for (QQuickItem *item : all(name))
            n += item->isVisible();
        return n;
    }
};

}  // namespace

class TestStatsScreen : public QObject {
    Q_OBJECT
private slots:
    // Numbers keep their full stop where the user's locale writes a decimal comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void firstSaveReplacesTheEmptyState()
    {
        Screen s;
        QVERIFY(s.show());
        QVERIFY(s.shows("emptyState"));
        QVERIFY(!s.shows("statsContent"));

        s.add("e1", 600, "NE TENERIFE");
        QVERIFY(s.save());
        QTRY_VERIFY_WITH_TIMEOUT(s.shows("statsContent"), TestWait::bound);
        QVERIFY(!s.shows("emptyState"));
        for (const QString &section : kSections)
            QVERIFY2(s.shows(section), qPrintable(section));
        QCOMPARE(s.visibleCount("zoneRow"), 1);
        QCOMPARE(s.find("averageDepth")->property("text").toString(), QStringLiteral("10.0"));
    }

    // Events stored and the screen made before their figures are in: the empty state never
    // shows, and the figures show once computed, never zeros before them. Whether the screen
    // starts the snapshot's load, the load is under way when the screen is made, or only the
    // computation is left.
    void storedEventsNeverShowTheEmptyState_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("the screen starts the load") << QString();
        QTest::newRow("the load under way") << QStringLiteral("loading");
        QTest::newRow("loaded, figures to compute") << QStringLiteral("loaded");
    }

    void storedEventsNeverShowTheEmptyState()
    {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("store.sqlite"));
        // The events lie 600 seconds apart from 60-second steps: the oldest is 600 + 299 × 60 =
        // 18540 seconds back, about five hours. All of them fall inside the last 30 days, so the
        // count should equal 300.
        const int stored = 300;
        {
            // The writer's scope closes its store before a second one opens the same file.
            Screen writer(file);
            for (int i = 0; i < stored; ++i)
                writer.add(QStringLiteral("e%1").arg(i), 600 + i * 60, QStringLiteral("NE TENERIFE"));
            QVERIFY(writer.save());
        }
        Screen s(file);
        EarthquakeSnapshot *snapshot = s.store->snapshot();
        // An empty row leaves loading to the screen. "loading" starts it early, and "loaded" waits
        // for it to finish.
        if (before == u"loading")
            snapshot->startLoading();
        else if (before == u"loaded")
            QVERIFY(snapshot->waitForLoaded());

        QQmlComponent component(&s.engine, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/StatsView.qml")));
        // Built by hand rather than through show, so visibility can be watched from creation
        // onward, before the window is shown.
        s.root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(s.properties()));
        QVERIFY2(s.root, qPrintable(component.errorString()));
        // In every row except "loaded", the snapshot is still loading when the view is created.
        QVERIFY(before == u"loaded" || !snapshot->isLoaded());
        QQuickItem *empty = QuickItems::find(s.root, QStringLiteral("emptyState"));
        QQuickItem *content = QuickItems::find(s.root, QStringLiteral("statsContent"));
        QVERIFY(empty && content);
        bool emptyShown = empty->isVisible();
        // Latches any moment at which the empty state was visible.
        QObject::connect(empty, &QQuickItem::visibleChanged, empty, [&] { emptyShown |= empty->isVisible(); });
        // Holds -1 until the content first shows, then the 30-day count read at that moment, which
        // catches zeros shown ahead of the figures.
        int countWhenShown = content->isVisible() ? s.viewModel()->countLast30d() : -1;
        QObject::connect(content, &QQuickItem::visibleChanged, content, [&] {
            if (content->isVisible() && countWhenShown < 0)
                countWhenShown = s.viewModel()->countLast30d();
        });

        // Parented into the window and sized only after both watchers are connected.
        s.root->setParentItem(s.window.contentItem());
        s.root->setSize(QSizeF(900, 2400));
        s.window.resize(900, 2400);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window, TestWait::bound));
        QTRY_VERIFY_WITH_TIMEOUT(content->isVisible(), TestWait::bound);
        QVERIFY(!emptyShown);
        // The first shown count must already be the full 300.
        QCOMPARE(countWhenShown, stored);
    }

    void quietWeekShowsNoPeaks()
    {
        Screen s;
        // The two events are 8 and 20 days old, so no peak is shown and both placeholders are.
        s.add("old1", 8 * 86400, "SW EL HIERRO");
        s.add("old2", 20 * 86400, "SW EL HIERRO", 27.7, -18.0, 3.3);
        QVERIFY(s.save());
        QVERIFY(s.show());
        QCOMPARE(s.visibleCount("peakNone"), 2);
        QCOMPARE(s.visibleCount("peakEvent"), 0);
        QStringList counts;
        for (QQuickItem *text : s.all("countText"))
            counts << text->property("text").toString();
        // The count texts in the order they are found in the window.
        QCOMPARE(counts, QStringList({"0", "0", "0", "2"}));
    }

    void dividersOnlyBetweenZones_data()
    {
        QTest::addColumn<int>("zones");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("seven, five shown") << 7;
    }

    void dividersOnlyBetweenZones()
    {
        QFETCH(int, zones);
        Screen s;
        for (int z = 0; z < zones; ++z) {
            // Zone z gets z + 1 events, so the last zone is the largest: with three zones, the
            // counts are 1, 2 and 3.
            for (int i = 0; i <= z; ++i)
                s.add(QStringLiteral("z%1-%2").arg(z).arg(i), 600 + i, QStringLiteral("ZONA %1").arg(z), 20.0 + z, -16);
        }
        QVERIFY(s.save());
        QVERIFY(s.show());
        // At most five rows show; seven zones give five.
        const int shown = qMin(zones, 5);
        QCOMPARE(s.visibleCount("zoneRow"), shown);
        // One divider between each pair of rows and none after the last.
        QCOMPARE(s.visibleCount("zoneDivider"), shown - 1);
        // The largest zone first.
        QCOMPARE(s.find("zoneRow")->property("rank").toInt(), 1);
        // The first zone name is the largest zone, the one numbered zones - 1.
        QCOMPARE(s.all("zoneName").constFirst()->property("text").toString(), QStringLiteral("ZONA %1").arg(zones - 1));
    }

    void catalogueTextIsPlainText()
    {
        Screen s;
        // Markup and an entity, which must come back character for character.
        const QString place = QStringLiteral("<b>W</b> LA GOMERA &amp; <i>MAR</i>");
        s.add("m1", 600, place, 28.1, -17.3, 3.25);
        QVERIFY(s.save());
        QVERIFY(s.show());
        for (const char *name : {"zoneName", "peakPlace"}) {
            QQuickItem *text = s.find(QString::fromLatin1(name));
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), place);
            QCOMPARE(text->property("textFormat").toInt(), 0);  // Text.PlainText
        }
        QQuickItem *row = s.find("zoneRow");
        // A magnitude of 3.25 shows as "3.2" with a full stop, despite the Spanish locale set in
        // initTestCase.
        QCOMPARE(row->property("averageText").toString(), QStringLiteral("\u00d8 3.2"));
        QCOMPARE(row->property("centreText").toString(), QStringLiteral("28.0\u00b0 N  17.5\u00b0 O"));
    }

    // Once the screen is gone, a save reaches nothing of it.
    void saveAfterTheScreenIsGone()
    {
        Screen s;
        s.add("a", 600, "ARICO");
        QVERIFY(s.save());
        QVERIFY(s.show());
        // The snapshot belongs to the store, so it stays usable after the screen is closed.
        EarthquakeSnapshot *snapshot = s.store->snapshot();
        QPointer<QObject> viewModel = s.root->property("viewModel").value<QObject *>();
        QVERIFY(viewModel);
        s.close();
        // Runs pending deferred deletions so the view model can be gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!viewModel);
        s.add("b", 60, "ARICO");
        QVERIFY(s.save());
        // The save still reaches the snapshot, which ends up with both rows.
        QTRY_COMPARE_WITH_TIMEOUT(snapshot->rows().size(), size_t(2), TestWait::bound);
    }
};

QTEST_MAIN(TestStatsScreen)
#include "tst_stats_screen.moc"
