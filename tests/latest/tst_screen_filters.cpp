/*
 * Checks, once for each of the two screen view models, that the magnitude and date filters start
 * at "all", accept only their raw string values, announce each accepted assignment, and flip
 * filtersAreDefault only when both filters become or stop being the defaults. The data function
 * gives each row a factory, so one test body runs against both screens. A second test sets a
 * filter on one instance of each screen and checks that the other instance keeps its defaults.
 * Standard paths are put in test mode before any view model is built.
 */
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/MapViewModel.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <memory>

// The magnitude and date filters of the latest-events and map screens, read and set by the
// names their QML uses: each screen keeps a pair of its own with the same behaviour.
class TestScreenFilters : public QObject {
    Q_OBJECT

    using Make = std::function<std::unique_ptr<QObject>()>;

    // Looks a property up by name on the object's meta-object so that its notify signal can be
    // handed to QSignalSpy. An unknown name yields an invalid QMetaProperty, and the spy's isValid
    // check below then fails.
    static QMetaProperty property(const QObject *object, const char *name)
    {
        return object->metaObject()->property(object->metaObject()->indexOfProperty(name));
    }

private slots:
    // Runs before any screen is built, so any paths a view model asks QStandardPaths for point at
    // its test locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void filtersByTheirRawValues_data()
    {
        QTest::addColumn<Make>("make");
        // Each row stores a factory rather than an object, so every run starts from a fresh screen
        // at its defaults.
        QTest::newRow("latest events") << Make([] { return std::make_unique<EarthquakeListViewModel>(); });
        QTest::newRow("map") << Make([] { return std::make_unique<MapViewModel>(); });
    }
    void filtersByTheirRawValues()
    {
        QFETCH(Make, make);
        const std::unique_ptr<QObject> screen = make();
        QObject *vm = screen.get();
        QCOMPARE(vm->property("selectedFilter").toString(), QStringLiteral("all"));
        QCOMPARE(vm->property("selectedDateFilter").toString(), QStringLiteral("all"));
        QVERIFY(vm->property("filtersAreDefault").toBool());
        QCOMPARE(vm->property("magnitudeChoices").toList().size(), 6);
        QCOMPARE(vm->property("dateChoices").toList().size(), 5);

        QSignalSpy magnitude(vm, property(vm, "selectedFilter").notifySignal());
        QSignalSpy date(vm, property(vm, "selectedDateFilter").notifySignal());
        QSignalSpy isDefault(vm, property(vm, "filtersAreDefault").notifySignal());
        QVERIFY(magnitude.isValid() && date.isValid() && isDefault.isValid());

        // Every assignment is announced; the defaults only when they stop or start holding.
        vm->setProperty("selectedFilter", QStringLiteral("low"));
        // Assigning the same value again is still announced, which takes the magnitude spy to two,
        // while filtersAreDefault fires only once, on the first move away from all.
        vm->setProperty("selectedFilter", QStringLiteral("low"));
        vm->setProperty("selectedDateFilter", QStringLiteral("lastHour"));
        QCOMPARE(magnitude.size(), 2);
        QCOMPARE(date.size(), 1);
        QCOMPARE(isDefault.size(), 1);
        QVERIFY(!vm->property("filtersAreDefault").toBool());

        // A value that is not a raw value is no assignment.
        vm->setProperty("selectedFilter", QStringLiteral("Low"));
        // "Low" differs from a raw value only by case, and a null QString matches no raw value at
        // all: both are dropped silently, leaving low and lastHour in place.
        vm->setProperty("selectedDateFilter", QString());
        QCOMPARE(vm->property("selectedFilter").toString(), QStringLiteral("low"));
        QCOMPARE(vm->property("selectedDateFilter").toString(), QStringLiteral("lastHour"));
        QCOMPARE(magnitude.size(), 2);
        QCOMPARE(date.size(), 1);

        // Back to one default: still not the defaults.
        vm->setProperty("selectedFilter", QStringLiteral("all"));
        // The magnitude is back at all but the date is still lastHour, so no new filtersAreDefault
        // signal is emitted.
        QCOMPARE(isDefault.size(), 1);
        // Called through the meta-object, as QML would call it. Reset announces both filters, so
        // magnitude reaches 4 (low, low, all, reset) and date reaches 2, with one more change of
        // the defaults.
        QVERIFY(QMetaObject::invokeMethod(vm, "resetFilters"));
        QCOMPARE(vm->property("selectedFilter").toString(), QStringLiteral("all"));
        QCOMPARE(vm->property("selectedDateFilter").toString(), QStringLiteral("all"));
        QVERIFY(vm->property("filtersAreDefault").toBool());
        QCOMPARE(isDefault.size(), 2);
        QCOMPARE(magnitude.size(), 4);
        QCOMPARE(date.size(), 2);
    }

    // The two screens' filters are not shared.
    void eachScreenKeepsItsOwn()
    {
        EarthquakeListViewModel latest;
        MapViewModel map;
        // Uses the raw-string setters directly and compares the typed getters against enum-built
        // values.
        latest.setSelectedFilterRaw(QStringLiteral("strong"));
        map.setSelectedDateFilterRaw(QStringLiteral("last7d"));
        QCOMPARE(latest.selectedFilter(), MagnitudeFilter(MagnitudeFilter::Strong));
        QCOMPARE(latest.selectedDateFilter(), DateFilter(DateFilter::All));
        QCOMPARE(map.selectedFilter(), MagnitudeFilter(MagnitudeFilter::All));
        QCOMPARE(map.selectedDateFilter(), DateFilter(DateFilter::Last7d));
    }
};

QTEST_GUILESS_MAIN(TestScreenFilters)
#include "tst_screen_filters.moc"
