// The history's month headings as drawn: after each way its list changes ("Cargar más", a
// search and its clearing, a year chosen in the filter), every heading stands above exactly
// the rows of its month, from the top of the list to its end.
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "ViewModels/HistoricoRows.h"
#include "ViewModels/HistoricoViewModel.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "DrawnSections.h"
#include "QuickItems.h"
#include "TestWait.h"

// The three QML plugins are imported statically, so the engine can resolve HistoricoView.qml and
// its modules from the qrc path added below.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

class TestHistoryHeadings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Localization::setTableForTesting({}); }

    // The data gives six rows, one for each list change in each of two locales, so month titles
    // are checked as both Spanish and English formatting write them.
    void headingsFollowTheirRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"es_ES", "en_US"}) {
            for (const char *change : {"load more", "search", "year filter"})
                QTest::addRow("%s, %s", change, locale) << QString::fromLatin1(change) << QString::fromLatin1(locale);
        }
    }
    void headingsFollowTheirRows()
    {
        QFETCH(QString, change);
        QFETCH(QString, locale);
        // An event every five days, back from 8 December 2026 over three years and a half:
        // about six a month, two months a page.
        QTemporaryDir dir;
        // The store is a fresh SQLite file inside the temporary directory, so every run starts
        // from the same 250 events and nothing else.
        auto store = std::move(*ModelContainer::open({dir.filePath(QStringLiteral("s.sqlite")), false}));
        const QDateTime newest(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        // With 250 events five days apart, the oldest lies 1245 days before the newest. Every
        // third event (i = 0, 3, 6 …) is named NW TENERIFE and the rest ATLANTICO-CANARIAS, so
        // among the first 200 rows, 67 are multiples of three and 133 match "atlantico".
        for (int i = 0; i < 250; ++i) {
            store->mainContext()->insert(std::make_shared<Earthquake>(
                QStringLiteral("ev%1").arg(i, 4, 10, QLatin1Char('0')), newest.addDays(-5 * i), 28, -16, 10, 2.0,
                QStringLiteral("mbLg"), std::nullopt,
                i % 3 ? QStringLiteral("ATLANTICO-CANARIAS") : QStringLiteral("NW TENERIFE")));
        }
        QVERIFY(store->mainContext()->save());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        auto *vm = new HistoricoViewModel(&engine);
        // A zero debounce lets a change to the search text reach the view model without waiting
        // out a delay before the wait bounds begin.
        vm->setDebounceInterval(0);
        vm->setLocale(QLocale(locale));
        // Expected titles below are built in this same zone and locale, so a date is placed in the
        // same month that the view places it in.
        vm->setTimeZone(QTimeZone("Atlantic/Canary"));
        QQuickWindow window;
        // Shown as a main window shows it, in a section's slot.
        QQuickItem *root = QuickItems::showInSlot(
            engine, window, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/HistoricoView.qml")),
            {{QStringLiteral("context"), QVariant::fromValue(store->mainContext())},
             {QStringLiteral("viewModel"), QVariant::fromValue(vm)}},
            QSize(900, 640));
        QVERIFY(root);
        // showInSlot gives back the item placed in a slot, and this pointer takes ownership of
        // that slot. Because it is declared after the window, it is destroyed before the window
        // is.
        const std::unique_ptr<QQuickItem> slot(root->parentItem());
        auto *list = QuickItems::find(root, QStringLiteral("historicoList"));
        QVERIFY(list);

        // The whole list, a screenful at a time from its top: each row under its month.
        const auto check = [&](int rowCount) {
            // The row count is awaited first, because pages arrive from the store asynchronously
            // and headings can only be judged once every row exists.
            QTRY_COMPARE_WITH_TIMEOUT(vm->listModel()->count(), rowCount, TestWait::bound);
            int seen = 0;
            // The list is stepped eight rows at a time from its top, so every row is drawn at
            // least once and checked against the heading above it.
            for (int top = 0; top < rowCount; top += 8) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, top), Q_ARG(int, 1 /* Beginning */));
                QCoreApplication::processEvents();
                const DrawnSections::Drawn drawn = DrawnSections::read(list);
                // The expected title for each drawn row comes from its own date, moved into the
                // view model's zone and formatted for the row's locale.
                const QStringList faults = DrawnSections::faults(drawn, [&](QQuickItem *row) {
                    return MonthTitles::format(row->property("date").toDateTime().toTimeZone(vm->timeZone()).date(),
                                               QLocale(locale));
                });
                QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("from row %1:\n").arg(top)
                                                      + faults.join(QLatin1Char('\n'))));
                // seen keeps the largest number of rows drawn in any one position, so the check
                // after the loop can detect a list that never drew a row.
                seen = std::max(seen, DrawnSections::rowCount(drawn));
            }
            QVERIFY(rowCount == 0 || seen > 0);
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            QCoreApplication::processEvents();
            // Back at the top, no heading read there may be empty.
            QVERIFY(!DrawnSections::read(list).headings.contains(QString()));  // the first row has its heading
        };
// QVERIFY inside the lambda only leaves the lambda, so the macro checks whether the test has
// failed and leaves the test function itself. This stops a later step from running on a list that
// has already failed.
#define CHECK_LIST(rowCount) \
    do { \
        check(rowCount); \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)
        // The first page holds 50 rows, and each "Cargar más" click adds another 50.
        CHECK_LIST(50);

        QObject *loadMore = root->findChild<QObject *>(QStringLiteral("loadMoreButton"));
        QVERIFY(loadMore);
        if (change == QLatin1String("load more")) {
            for (int pages = 2; pages <= 4; ++pages) {
                QMetaObject::invokeMethod(loadMore, "clicked");
                CHECK_LIST(50 * pages);
            }
        } else if (change == QLatin1String("search")) {
            // Loading three more pages gives 200 rows before the search. Those rows are the base
            // that the 133 matches come from and that clearing the search returns to.
            for (int i = 0; i < 3; ++i)
                QMetaObject::invokeMethod(loadMore, "clicked");
            CHECK_LIST(200);
            QObject *field = root->findChild<QObject *>(QStringLiteral("searchField"));
            field->setProperty("text", QStringLiteral("atlantico"));
            CHECK_LIST(133);
            field->setProperty("text", QString());
            CHECK_LIST(200);
        } else {
            // With events every five days, the test expects 73 of them in 2025: the first page
            // shows 50, and one click shows the remaining 23. Switching to 2024 then starts again
            // from a single page of 50.
            vm->applyFilter(DateFilterMode::yearMonth(2025));
            CHECK_LIST(50);
            QMetaObject::invokeMethod(loadMore, "clicked");
            CHECK_LIST(73);
            vm->applyFilter(DateFilterMode::yearMonth(2024));
            CHECK_LIST(50);
        }
#undef CHECK_LIST
    }
};

QTEST_MAIN(TestHistoryHeadings)
#include "tst_history_headings.moc"
