// The map screen as drawn: markers, the ripple's event, taps, the callout, the detail round
// trip, the filter popover's notification and a teardown with work pending.
#include "DataSources/EarthquakeDataSource.h"
#include "GeoMap.h"
#include "Notifications/NotificationSettings.h"
#include "MarkerLayer.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/NamedNotifications.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/MapEarthquakesModel.h"
#include "ViewModels/MapViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "QuickItems.h"
#include "TestWait.h"
#include <ctime>

// Drives the map screen's QML view end to end against a real on-disk store and a data source that
// holds each fetch until the test ends it. Each test builds a Screen, which owns a temporary
// directory with a settings file and an SQLite store, a repository that wraps the held source, a
// QML engine and a window. show() loads the view with the repository and the store's main context
// as initial properties. The accessors then reach the view model, map model, map and marker layer
// through root properties. Tests add and save events, call show(), call source->fail() to end the
// refresh the screen starts on appearing, and wait for the marker batch before tapping. Taps are
// real mouse events at scene points computed from coordinates, so both the camera and the view's
// hit testing decide each outcome.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// Read once, when the program starts. Every event's time is an offset back from it, and the date
// checks rebuild the expected text from the same value, so both sides agree however long the run
// takes.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

// Never answers a fetch by itself: it counts the call and keeps the completion until fail() is
// called. Tests can therefore watch the loading state while the fetch is open and decide when it
// ends.
class HeldSource : public EarthquakeDataSource {
public:
    const Region &region() const override { return Region::canaryIslands(); }
    // A second fetch before fail() replaces the held pair, so only the latest completion can still
    // be answered.
    void fetchEarthquakes(QObject *context, FetchCompletion completion) override
    {
        ++fetches;
        pending = {context, std::move(completion)};
    }
    void fail()
    {
        // std::exchange empties pending first, so a second fail() with no fetch in between finds
        // nothing and does nothing.
        auto [context, completion] = std::exchange(pending, {});
        // The QPointer turns null once the context object is destroyed; the completion then never
        // runs. This keeps a late fail() from reaching a screen that is already gone.
        if (context && completion)
            completion(Error{Error::Domain::Transport, 1, QStringLiteral("offline")});
    }
    // Counts every fetchEarthquakes call. The tests use it to check that appearing refreshes once
    // and that pushing the detail page does not.
    int fetches = 0;
    std::pair<QPointer<QObject>, FetchCompletion> pending;
};

// Declaration order matters: dir must exist before defaults and store take paths inside it.
// Members are destroyed in reverse order, so the window goes before the engine and the store goes
// before the directory is removed.
struct Screen {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("d.conf"))};
    std::unique_ptr<ModelContainer> store =
        std::move(*ModelContainer::open({dir.filePath(QStringLiteral("e.sqlite")), false}));
    // Not owning: the repository owns the source, so this pointer stays valid for exactly as long
    // as repository does.
    HeldSource *source = nullptr;
    std::unique_ptr<EarthquakeRepository> repository;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;

    // The raw pointer is taken before ownership moves into the repository, because the unique_ptr
    // is empty after the move.
    Screen()
    {
        auto s = std::make_unique<HeldSource>();
        source = s.get();
        EarthquakeRepository::Environment env;
        // Points at the Screen's own member, so the repository reads and writes the same settings
        // file that other objects built from s.defaults use.
        env.defaults = &defaults;
        repository = std::make_unique<EarthquakeRepository>(store->mainContext(), std::move(s), env);
        // Makes the modules compiled into resources visible to this engine, which loading
        // MapView.qml from qrc relies on.
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    // Takes the root out of the window before the members are destroyed, so the item never
    // outlives the window or the engine that made it.
    ~Screen() { destroyRoot(); }
    // Hides the window and detaches the root before deleting it. The pointer is reset to null,
    // which lets the destructor call this again safely and lets show() build a fresh root on the
    // same window.
    void destroyRoot()
    {
        window.hide();
        if (root) {
            root->setParentItem(nullptr);
            delete root;
            root = nullptr;
        }
    }
    // Inserts into the main context only; nothing reaches the store or the screen until save()
    // runs. Depth and magnitude type are the same for every event, so the tests differ only in id,
    // magnitude, place, age and location text.
    void addEvent(const QString &id, double magnitude, double latitude, double longitude, qint64 secondsAgo,
                  const QString &location = QStringLiteral("NE TENERIFE"))
    {
        store->mainContext()->insert(std::make_shared<Earthquake>(id, kNow.addSecs(-secondsAgo), latitude, longitude,
                                                                  10.6, magnitude, QStringLiteral("mbLg"),
                                                                  std::nullopt, location));
    }
    // QVERIFY returns from save() alone when it fails, so the caller goes on after the failure has
    // been recorded.
    void save() { QVERIFY(store->mainContext()->save()); }
    // Tiles are turned off so the map draws without network access. The 1000 by 700 size puts the
    // view's centre at scene point (500, 350). A null root makes the callers' QVERIFY fail.
    bool show()
    {
        root = QuickItems::show(engine, window, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/MapView.qml")),
                                {{QStringLiteral("repository"), QVariant::fromValue(repository.get())},
                                 {QStringLiteral("context"), QVariant::fromValue(store->mainContext())},
                                 {QStringLiteral("tilesEnabled"), false}},
                                QSize(1000, 700));
        return root;
    }
    // Looks up items by object name under the window's content item, which also holds the callout
    // and buttons the view creates.
    QQuickItem *find(const char *name) const { return QuickItems::find(window.contentItem(), QLatin1String(name)); }
    MapViewModel *viewModel() const { return root->property("viewModel").value<MapViewModel *>(); }
    MapEarthquakesModel *model() const { return root->property("mapModel").value<MapEarthquakesModel *>(); }
    GeoMap *map() const { return root->property("map").value<GeoMap *>(); }
    MarkerLayer *layer() const { return root->property("markerLayer").value<MarkerLayer *>(); }
    QString selectedID() const { return viewModel()->selectedEarthquake().eventID(); }
    bool calloutShown() const { return find("callout")->isVisible(); }
    // Slid all the way in: its buttons are where a click finds them.
    bool calloutIn() const { return find("callout")->property("presence").toDouble() == 1.0; }
    // Goes from a geographic coordinate to map-item coordinates and then to scene coordinates, and
    // clicks the window there. The hit therefore depends on the current camera and on whatever
    // item lies on top at that point.
    void tapAt(double latitude, double longitude)
    {
        const QPointF p = map()->mapToScene(map()->fromCoordinate(QGeoCoordinate(latitude, longitude)));
        QTest::mouseClick(&window, Qt::LeftButton, {}, p.toPoint());
    }
    void click(QQuickItem *item)
    {
        // Clicks the item's centre in scene coordinates, through the window, so any item stacked
        // above it would take the click first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    // The marker layer builds its markers in batches; taps and titles are only checked once the
    // current batch has been applied.
    bool batchDone() const { return layer()->isBatchCurrent(); }
    QPointF sceneOf(double latitude, double longitude) const
    {
        return map()->mapToScene(map()->fromCoordinate(QGeoCoordinate(latitude, longitude)));
    }
    QGeoCoordinate coordinateAt(const QPointF &scene) const { return map()->toCoordinate(map()->mapFromScene(scene)); }
    // The titles drawn on the map, sorted.
    QStringList titles() const
    {
        QStringList out;
        for (const GeoMap::ShownTitle &t : map()->shownTitles())
            out.append(t.text);
        out.sort();
        return out;
    }
    // Holds when each title's top is at or below its marker's bottom, its centre is within 1 px of
    // the marker's centre horizontally, and no two titles intersect. Every pair is checked once,
    // so n titles take n(n-1)/2 tests.
    bool titlesBeneathTheirMarkers() const
    {
        const auto titles = map()->shownTitles();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const GeoMap::ShownTitle &t = titles[i];
            if (t.rect.top() < t.marker.bottom() || std::abs(t.rect.center().x() - t.marker.center().x()) > 1)
                return false;
            for (qsizetype j = i + 1; j < titles.size(); ++j) {
                if (t.rect.intersects(titles[j].rect))
                    return false;
            }
        }
        return true;
    }
    // Selects the event with this identifier, as a tap on its marker would.
    void select(const QString &eventID)
    {
        // Goes through the rows the map model shows, so an event hidden by a filter is never
        // selected. An id with no match leaves the selection as it was.
        for (qint64 row : model()->shownRows()) {
            // earthquakeFor takes the row as a string key, hence the conversion of each shown row.
            const EarthquakeItem item = model()->earthquakeFor(QString::number(row));
            if (item.eventID() == eventID)
                viewModel()->setSelectedEarthquake(item);
        }
    }
    // Shows the screen with event "a" selected and its callout in place.
    bool showWithCallout()
    {
        // Placed at 28.3, -16.0, the point leavingCalloutOpensNothing taps to clear the selection
        // again.
        addEvent(QStringLiteral("a"), 3.0, 28.3, -16.0, 600);
        save();
        if (!show())
            return false;
        // Ends the refresh that showing started. With a single event stored, newest() is "a".
        source->fail();
        viewModel()->setSelectedEarthquake(model()->newest());
        // Returns true only once the card has fully slid in, so the buttons sit at their final
        // positions for any later click.
        return QTest::qWaitFor([this] { return calloutIn(); }, TestWait::bound);
    }
};

}  // namespace

class TestMapScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Gives an empty translation table, which the plain English checks below rely on.
        Localization::setTableForTesting({});
        // The callout's time is UTC whatever the machine's zone.
        qputenv("TZ", "Pacific/Auckland");
        // tzset makes the C time functions pick up the new TZ value.
        tzset();
    }

    void emptyStoreShowsTheIslands()
    {
        Screen s;
        QVERIFY(s.show());
        // The fetch stays open here, which is why the loading indicator is still showing on the
        // next line.
        QCOMPARE(s.source->fetches, 1);  // one refresh on appearing
        QVERIFY(s.find("loadingIndicator")->isVisible());
        s.source->fail();
        QVERIFY(!s.find("loadingIndicator")->isVisible());
        QCOMPARE(s.layer()->count(), 0);
        QVERIFY(!s.find("newestAnnotation")->isVisible());
        QVERIFY(!s.calloutShown());
        // The plain symbol means no filter is active; the ".fill" variant appears once one is set.
        QCOMPARE(s.find("filterButton")->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease.circle"));
        const QGeoCoordinate centre = s.map()->center();
        // Expects the camera to start within 0.01 degrees of 28.3, -15.8.
        QVERIFY(std::abs(centre.latitude() - 28.3) < 0.01 && std::abs(centre.longitude() + 15.8) < 0.01);
        // loading started elsewhere shows too
        s.repository->refresh(true);
        // Shows that the indicator follows the repository's loading state and not only the
        // screen's own refresh.
        QVERIFY(s.find("loadingIndicator")->isVisible());
        // Ends that second fetch so no completion is left held when the Screen is destroyed.
        s.source->fail();
    }

    void filtersDecideMarkersAndRipple()
    {
        Screen s;
        s.addEvent(QStringLiteral("strong"), 6.2, 28.3, -16.0, 60);
        s.addEvent(QStringLiteral("moderate"), 4.5, 28.0, -15.5, 3600);
        s.addEvent(QStringLiteral("low"), 2.5, 27.8, -17.0, 7200);
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_COMPARE_WITH_TIMEOUT(s.layer()->count(), 3, TestWait::bound);  // the snapshot loads in the background
        QCOMPARE(s.model()->newest().eventID(), QStringLiteral("strong"));
        // Of 6.2, 4.5 and 2.5, only 4.5 passes, so one marker remains and the newest shown event
        // becomes "moderate".
        s.viewModel()->setSelectedFilterRaw(QStringLiteral("moderate"));
        QCOMPARE(s.layer()->count(), 1);  // 6.2 is strong: no marker
        QCOMPARE(s.model()->newest().eventID(), QStringLiteral("moderate"));
        QCOMPARE(s.find("filterButton")->property("symbol").toString(),
                 QStringLiteral("line.3.horizontal.decrease.circle.fill"));
        s.viewModel()->resetFilters();
        QCOMPARE(s.find("filterButton")->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease.circle"));
        // a save while the map is shown brings its marker in, and the ripple with it
        s.addEvent(QStringLiteral("newest"), 1.2, 27.7, -18.0, 0);
        s.save();
        // merged by the snapshot in the background
        QTRY_COMPARE_WITH_TIMEOUT(s.layer()->count(), 4, TestWait::bound);
        QCOMPARE(s.model()->newest().eventID(), QStringLiteral("newest"));
    }

    void tapsSelectToggleAndMove()
    {
        Screen s;
        s.addEvent(QStringLiteral("newest"), 2.0, 28.6, -17.8, 60);
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600);
        s.addEvent(QStringLiteral("b"), 4.0, 27.8, -15.4, 900);
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        // Clicks the centre of "a"'s marker; the other two markers are far enough away on screen
        // not to overlap it.
        s.tapAt(28.0, -16.0);
        QCOMPARE(s.selectedID(), QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutShown(), TestWait::bound);
        QVERIFY(s.find("selectedAnnotation")->isVisible());
        s.tapAt(27.8, -15.4);  // another marker: one step
        QCOMPARE(s.selectedID(), QStringLiteral("b"));
        QVERIFY(s.calloutShown());
        s.tapAt(27.8, -15.4);  // the selected one: cleared, the callout leaves
        QCOMPARE(s.selectedID(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s.calloutShown(), TestWait::bound);
        s.tapAt(28.6, -17.8);  // the newest, an annotation of its own
        QCOMPARE(s.selectedID(), QStringLiteral("newest"));
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutShown(), TestWait::bound);
        // Open sea has no marker, and the selection stays as it was instead of being cleared.
        s.tapAt(29.5, -14.0);  // open sea: nothing
        QCOMPARE(s.selectedID(), QStringLiteral("newest"));
        // the close button clears the selection
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutIn(), TestWait::bound);
        s.click(s.find("closeButton"));
        QCOMPARE(s.selectedID(), QString());
    }

    void calloutStaysWhenAFilterHidesItsEvent()
    {
        Screen s;
        s.addEvent(QStringLiteral("strong"), 6.2, 28.0, -16.0, 600);
        s.addEvent(QStringLiteral("small"), 1.0, 28.5, -17.0, 60);
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        s.tapAt(28.0, -16.0);
        QCOMPARE(s.selectedID(), QStringLiteral("strong"));
        // "micro" hides the 6.2 event, so its selected marker goes away while the callout keeps
        // showing the same event.
        s.viewModel()->setSelectedFilterRaw(QStringLiteral("micro"));
        QVERIFY(!s.find("selectedAnnotation")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutShown(), TestWait::bound);
        QCOMPARE(s.find("callout")->property("earthquake").value<EarthquakeItem>().eventID(), QStringLiteral("strong"));
        // UTC, not the machine's zone (Auckland is 12 or 13 hours ahead)
        const QString date = s.find("date")->property("text").toString();
        const QString utcTime = kNow.addSecs(-600).toString(QStringLiteral("mm"));
        QVERIFY2(date.endsWith(QStringLiteral(" UTC")), qPrintable(date));
        // Accepts the UTC hour written either way: 12-hour with 0 shown as 12, or two-digit
        // 24-hour. For an event at 13:05 UTC it accepts "1" or "13". The line after then requires
        // ":05" from the same UTC time.
        QVERIFY2(date.contains(QString::number(kNow.addSecs(-600).time().hour() % 12 == 0 ? 12 : kNow.addSecs(-600).time().hour() % 12))
                     || date.contains(kNow.addSecs(-600).toString(QStringLiteral("HH"))),
                 qPrintable(date));
        QVERIFY(date.contains(QLatin1Char(':') + utcTime));
    }

    void detailRoundTripKeepsCalloutAndCamera()
    {
        Screen s;
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600);
        s.addEvent(QStringLiteral("newest"), 2.0, 28.6, -17.8, 60);
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        s.tapAt(28.0, -16.0);
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutIn(), TestWait::bound);
        // The camera is moved after selecting, so the check after the round trip shows that the
        // map keeps the user's pan and not a camera chosen for the selection.
        s.map()->pan(40, 25);
        const QGeoCoordinate camera = s.map()->center();
        const double zoom = s.map()->zoomLevel();
        s.click(s.find("detailButton"));
        // depth 2 means the detail page sits on top of the map page in the root's stack.
        QTRY_COMPARE_WITH_TIMEOUT(s.root->property("depth").toInt(), 2, TestWait::bound);
        // Still one fetch: pushing the detail page does not refresh, and the check after returning
        // shows the callout was kept as well.
        QCOMPARE(s.source->fetches, 1);
        auto *detail = s.root->property("currentItem").value<QQuickItem *>();
        QCOMPARE(detail->property("earthquake").value<EarthquakeItem>().eventID(), QStringLiteral("a"));
        // Goes back through the detail page's own invokable method, not through a button click.
        QMetaObject::invokeMethod(detail, "goBack");
        QTRY_COMPARE_WITH_TIMEOUT(s.root->property("depth").toInt(), 1, TestWait::bound);
        QCOMPARE(s.selectedID(), QStringLiteral("a"));
        QVERIFY(s.calloutShown());
        QCOMPARE(s.map()->center(), camera);
        QCOMPARE(s.map()->zoomLevel(), zoom);
    }

    void openFilterOnlyWhileShown()
    {
        Screen s;
        QVERIFY(s.show());
        s.source->fail();
        // Hiding the root stands for the screen being off view; the notification below must then
        // leave the popover flag false.
        s.root->setVisible(false);  // another section is shown
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QVERIFY(!s.root->property("showFilterPopover").toBool());
        s.root->setVisible(true);
        // Showing the root again counts as appearing, so a second fetch is held even though the
        // first one has ended.
        QCOMPARE(s.source->fetches, 2);  // appearing again refreshes again
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QVERIFY(s.root->property("showFilterPopover").toBool());
        QObject *popover = s.root->findChild<QObject *>(QStringLiteral("filterPopover"));
        // The flag flips at once, while the popover's opened state follows later, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), TestWait::bound);
    }

    void eachEntryStartsAfresh()
    {
        // the shell builds the screen anew each time its section is chosen
        Screen s;
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600);
        s.addEvent(QStringLiteral("b"), 4.5, 28.5, -17.0, 60);
        s.save();
        // A list view model built on the same repository and settings, with a filter of its own.
        // The last check shows that the map's new entry does not reset it.
        NotificationSettings settings(s.defaults);
        EarthquakeListViewModel list(s.repository.get(), &settings);
        list.setSelectedFilterRaw(QStringLiteral("low"));
        QVERIFY(s.show());
        s.source->fail();
        const QGeoCoordinate start = s.map()->center();
        s.viewModel()->setSelectedFilterRaw(QStringLiteral("moderate"));
        s.viewModel()->setSelectedDateFilterRaw(QStringLiteral("lastHour"));
        s.viewModel()->setSelectedEarthquake(s.model()->newest());
        // Selection, filters and camera are all changed before the root is destroyed. The checks
        // after the second show() prove that none of them carried over.
        s.map()->pan(100, 50);
        s.destroyRoot();
        QVERIFY(s.show());
        s.source->fail();
        QCOMPARE(s.viewModel()->selectedFilterRaw(), QStringLiteral("all"));
        QCOMPARE(s.viewModel()->selectedDateFilterRaw(), QStringLiteral("all"));
        QVERIFY(!s.viewModel()->selectedEarthquake().isValid());
        QVERIFY(!s.calloutShown());
        QCOMPARE(s.map()->center(), start);
        // Both events are back because the new view model starts with the filters at "all".
        QCOMPARE(s.layer()->count(), 2);
        QCOMPARE(list.selectedFilterRaw(), QStringLiteral("low"));  // the list's filters are its own
    }

    // The card covers the map: what lands on its blank body never reaches the map below.
    void calloutTakesItsInput_data()
    {
        // Each row runs the same setup with one gesture: a click, a drag or a wheel turn.
        QTest::addColumn<QString>("gesture");
        QTest::newRow("click") << "click";
        QTest::newRow("drag") << "drag";
        QTest::newRow("wheel") << "wheel";
    }
    void calloutTakesItsInput()
    {
        QFETCH(QString, gesture);
        Screen s;
        QVERIFY(s.showWithCallout());
        QQuickItem *card = s.find("calloutCard");
        // Five pixels below the card's top, in its middle, is blank padding, so no button takes
        // the input.
        const QPointF blank = card->mapToScene(QPointF(card->width() / 2, 5));  // the top padding
        // A marker hidden under that spot.
        const QGeoCoordinate under = s.coordinateAt(blank);
        s.addEvent(QStringLiteral("hidden"), 2.0, under.latitude(), under.longitude(), 3600);
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 2, TestWait::bound);
        // Proves that a marker lies beneath the point; without the card the gesture would reach it
        // and change the selection or the camera.
        QCOMPARE(s.layer()->markerAt(s.layer()->mapFromScene(blank)).isEmpty(), false);
        const QGeoCoordinate centre = s.map()->center();
        const double zoom = s.map()->zoomLevel();

        if (gesture == QLatin1String("click")) {
            QTest::mouseClick(&s.window, Qt::LeftButton, {}, blank.toPoint());
        } else if (gesture == QLatin1String("drag")) {
            QTest::mousePress(&s.window, Qt::LeftButton, {}, blank.toPoint());
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(&s.window, (blank - QPointF(30 * step, 0)).toPoint());
            QTest::mouseRelease(&s.window, Qt::LeftButton, {}, (blank - QPointF(300, 0)).toPoint());
        } else {
            // An angle delta of 360 is three standard 120-unit wheel notches upward, sent at the
            // blank point.
            QWheelEvent wheel(blank, s.window.mapToGlobal(blank), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&s.window, &wheel);
        }
        // Selection, centre and zoom all unchanged means the gesture never reached the map or the
        // marker below.
        QCOMPARE(s.selectedID(), QStringLiteral("a"));
        QCOMPARE(s.map()->center(), centre);
        QCOMPARE(s.map()->zoomLevel(), zoom);
    }

    // Once the selection is cleared the card leaves, and its buttons do nothing on the way out.
    void leavingCalloutOpensNothing_data()
    {
        // Clears the selection either through the close button or by tapping the selected marker
        // again.
        QTest::addColumn<bool>("byMarker");
        QTest::newRow("close button") << false;
        QTest::newRow("tap on the selected marker") << true;
    }
    void leavingCalloutOpensNothing()
    {
        QFETCH(bool, byMarker);
        Screen s;
        QVERIFY(s.showWithCallout());
        QQuickItem *detail = s.find("detailButton");
        // The button's centre is taken while the card is fully in, because the card moves once it
        // starts leaving.
        const QPoint detailCentre = detail->mapToScene(QPointF(detail->width() / 2, detail->height() / 2)).toPoint();
        if (byMarker)
            s.tapAt(28.3, -16.0);
        else
            s.click(s.find("closeButton"));
        QCOMPARE(s.selectedID(), QString());
        // The selection is already empty, but the card is still visible while it slides out.
        QVERIFY(s.calloutShown());  // still on its way out
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, detailCentre);
        s.click(s.find("closeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.calloutShown(), TestWait::bound);
        // Depth staying at 1 shows that the click on the detail button did not push the detail
        // page.
        QCOMPARE(s.root->property("depth").toInt(), 1);
        QCOMPARE(s.selectedID(), QString());
    }

    // The selected marker is drawn larger than the others; all of what is drawn takes the tap,
    // and a tap beside the disc reaches the marker there.
    void selectedMarkerTakesTapsOnItsDisc_data()
    {
        // offset is measured from the selected marker's centre in scene pixels. selected is the id
        // expected after the tap, where empty means the tap cleared the selection.
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QString>("selected");
        QTest::newRow("centre") << QPointF(0, 0) << QString();
        QTest::newRow("15 px") << QPointF(15, 0) << QString();
        QTest::newRow("20 px") << QPointF(0, -20) << QString();
        // At 12 and -15 px the tap lies about 19.2 px from the centre, within the 20 px the
        // previous row already counts as the disc.
        QTest::newRow("diagonal, on the disc") << QPointF(12, -15) << QString();
        // At 19 and 19 px the tap is about 26.9 px from the centre, off the disc, but only about
        // 12.7 px from "beside", which sits at 28 and 28 px.
        QTest::newRow("beside the disc, on another marker") << QPointF(19, 19) << QStringLiteral("beside");
    }
    void selectedMarkerTakesTapsOnItsDisc()
    {
        QFETCH(QPointF, offset);
        QFETCH(QString, selected);
        Screen s;
        s.addEvent(QStringLiteral("newest"), 2.0, 28.6, -17.8, 60);
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600);
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        const QPointF centre = s.sceneOf(28.0, -16.0);
        // Places the third event 28 px right of and 28 px below "a" at the current camera. The
        // offset is in pixels and is converted back to a coordinate.
        const QGeoCoordinate beside = s.coordinateAt(centre + QPointF(28, 28));
        s.addEvent(QStringLiteral("beside"), 1.0, beside.latitude(), beside.longitude(), 900);
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 3, TestWait::bound);
        s.tapAt(28.0, -16.0);
        QCOMPARE(s.selectedID(), QStringLiteral("a"));
        QQuickItem *marker = s.find("selectedMarker");
        // Waits for the selected marker's scale to reach 1.2, so the tap lands on the full-size
        // disc and not on one still growing.
        QTRY_COMPARE_WITH_TIMEOUT(marker->scale(), 1.2, TestWait::bound);  // the selection's spring is over

        QTest::mouseClick(&s.window, Qt::LeftButton, {}, (centre + offset).toPoint());
        // A hit on the disc is a tap on the selected marker, which clears the selection. The row
        // beside the disc instead selects "beside".
        QCOMPARE(s.selectedID(), selected);
    }

    // Every marker carries its place's name beneath it; where two would overlap, the one drawn
    // on top keeps its own: the selected event, then the newest, then newer over older.
    void titlesNameTheMarkers()
    {
        Screen s;
        s.addEvent(QStringLiteral("newest"), 2.0, 28.6, -17.8, 60, QStringLiteral("NW LA PALMA"));
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600, QStringLiteral("S TENERIFE"));
        s.addEvent(QStringLiteral("b"), 4.5, 27.5, -14.5, 900, QStringLiteral("SE GRAN CANARIA"));
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 3, TestWait::bound);
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), (QStringList{"NW LA PALMA", "S TENERIFE", "SE GRAN CANARIA"}), TestWait::bound);
        QVERIFY(s.titlesBeneathTheirMarkers());

        // a newer event at a's place: its title, not a's
        s.addEvent(QStringLiteral("twin"), 1.5, 28.0, -16.0, 300, QStringLiteral("TWIN OF S TENERIFE"));
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 4, TestWait::bound);
        // "twin" is 300 s old against "a"'s 600 s, so at the same place the newer title wins.
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), (QStringList{"NW LA PALMA", "SE GRAN CANARIA", "TWIN OF S TENERIFE"}), TestWait::bound);

        // the older one selected: its title shows and the newer's gives way
        s.select(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), (QStringList{"NW LA PALMA", "S TENERIFE", "SE GRAN CANARIA"}), TestWait::bound);
        QVERIFY(s.titlesBeneathTheirMarkers());
        s.viewModel()->clearSelection();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone(), TestWait::bound);
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), (QStringList{"NW LA PALMA", "SE GRAN CANARIA", "TWIN OF S TENERIFE"}), TestWait::bound);

        // a filter hides an event: its title goes
        s.viewModel()->setSelectedFilterRaw(QStringLiteral("moderate"));
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 1, TestWait::bound);
        // Only "b" at 4.5 passes "moderate", so one marker and one title are left.
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), QStringList{"SE GRAN CANARIA"}, TestWait::bound);
        s.viewModel()->resetFilters();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 4, TestWait::bound);

        // a refresh brings a newer event beside b: it keeps its title, b's gives way
        const QGeoCoordinate beside = s.coordinateAt(s.sceneOf(27.5, -14.5) + QPointF(20, 0));
        s.addEvent(QStringLiteral("latest"), 2.2, beside.latitude(), beside.longitude(), 0, QStringLiteral("E GRAN CANARIA"));
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 5, TestWait::bound);
        // "latest" is 0 s old, so it keeps its title and "b"'s is dropped. With no selection, the
        // twin still wins over "a".
        QTRY_COMPARE_WITH_TIMEOUT(s.titles(), (QStringList{"E GRAN CANARIA", "NW LA PALMA", "TWIN OF S TENERIFE"}),
                                  TestWait::bound);
        QVERIFY(s.titlesBeneathTheirMarkers());
    }

    // On the event's detail the shown event keeps its title, also among nearby events at its place.
    void detailMapTitles()
    {
        Screen s;
        s.addEvent(QStringLiteral("a"), 3.0, 28.0, -16.0, 600, QStringLiteral("S TENERIFE"));
        s.addEvent(QStringLiteral("same"), 2.0, 28.0, -16.0, 60, QStringLiteral("SAME PLACE, NEWER"));
        s.addEvent(QStringLiteral("close"), 2.0, 28.0005, -16.0005, 120, QStringLiteral("CLOSE BY"));
        s.addEvent(QStringLiteral("away"), 2.0, 28.08, -15.9, 900, QStringLiteral("A LITTLE AWAY"));
        s.save();
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(s.batchDone() && s.layer()->count() == 4, TestWait::bound);
        s.select(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(s.calloutIn(), TestWait::bound);
        s.click(s.find("detailButton"));
        QTRY_COMPARE_WITH_TIMEOUT(s.root->property("depth").toInt(), 2, TestWait::bound);
        auto *detail = s.root->property("currentItem").value<QQuickItem *>();
        // The detail page has its own GeoMap, found by object name under the detail item, not
        // under the window.
        auto *map = qobject_cast<GeoMap *>(QuickItems::find(detail, QStringLiteral("detailMap")));
        QVERIFY(map);
        const auto texts = [map] {
            QStringList out;
            for (const GeoMap::ShownTitle &t : map->shownTitles())
                out.append(t.text);
            out.sort();
            return out;
        };
        // "same" and "close" share or almost share the shown event's place, and the shown event
        // keeps its title among them. "away" is far enough to keep its own.
        QTRY_COMPARE_WITH_TIMEOUT(texts(), (QStringList{"A LITTLE AWAY", "S TENERIFE"}), TestWait::bound);
        // the user zooms out: the nearby events draw together, the shown one's title stays
        map->zoomAround(-3, QPointF(map->width() / 2, map->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList{"S TENERIFE"}, TestWait::bound);
        // Checks the surviving title against its marker with the same rule as
        // titlesBeneathTheirMarkers, minus the overlap test.
        for (const GeoMap::ShownTitle &t : map->shownTitles())
            QVERIFY(t.rect.top() >= t.marker.bottom() && std::abs(t.rect.center().x() - t.marker.center().x()) <= 1);
    }

    void destroyedWithWorkPending()
    {
        Screen s;
        // Magnitudes go from 0.0 to 4.9 in steps of 0.1. Latitudes run 27.5 to 29.49 in 200 steps,
        // and longitudes -18 to -14.04 in 100 columns. Ages run to 19999 minutes, about 13.9 days,
        // so all of them fall within the last 30 days.
        for (int i = 0; i < 20000; ++i)
            s.addEvent(QStringLiteral("e%1").arg(i), (i % 50) / 10.0, 27.5 + (i % 200) * 0.01, -18 + (i / 200) * 0.04,
                       i * 60);
        s.save();
        // The appearance fetch is left open on purpose, so a completion is still held when the
        // root goes.
        QVERIFY(s.show());
        s.viewModel()->setSelectedDateFilterRaw(QStringLiteral("last30d"));  // the minute tick runs
        s.tapAt(27.5, -18.0);
        s.map()->zoomAround(1.0, QPointF(500, 350));  // a rebuild on its way
        // Destroys the root while the selection, the date filter's tick and the zoom rebuild are
        // all still under way.
        s.destroyRoot();
        QTest::qWait(300);  // ring timers, the tick and the worker's batch find nothing to reach
        // Runs the held completion only if its context object still exists; the QPointer check in
        // fail() decides.
        s.source->fail();
        // Reaching this line without a crash is the whole check.
        QVERIFY(true);
    }
};

// Creates the application object that the window and QML need, then runs every private slot in
// order.
QTEST_MAIN(TestMapScreen)
#include "tst_map_screen.moc"
