// The history screen as drawn: which content shows, the load-more row, the search field, the
// filter sheet and the named notifications, over pushed details and section changes.
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/NamedNotifications.h"
#include "ViewModels/HistoricoViewModel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "MenuWalk.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// Warnings gathered during one test; cleanup fails that test if any are left, and init empties the
// list again before the next test.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info output are ignored, as are messages about XDG_RUNTIME_DIR. Any other warning,
    // critical or fatal message is recorded.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        g_warnings << message;
}

// Screen holds one screen under test. Members are destroyed in reverse order, so the window goes
// before the engine, and the store goes before the temporary directory that holds its file.
struct Screen {
    QTemporaryDir dir;
    std::unique_ptr<ModelContainer> store;
    HistoricoViewModel *vm = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;

    explicit Screen(int events)
    {
        store = std::move(*ModelContainer::open({dir.filePath(QStringLiteral("s.sqlite")), false}));
        const QDateTime newest(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        // Events are one day (86400 s) apart. Odd i gives LA PALMA and even i gives TENERIFE, so
        // on a first page of 50 rows, "palma" matches 25.
        for (int i = 0; i < events; ++i) {
            store->mainContext()->insert(std::make_shared<Earthquake>(
                QStringLiteral("ev%1").arg(i, 4, 10, QLatin1Char('0')), newest.addSecs(-qint64(i) * 86400), 28, -16,
                10, 2.0, QStringLiteral("mbLg"), std::nullopt, i % 2 ? QStringLiteral("LA PALMA") : QStringLiteral("TENERIFE")));
        }
        store->mainContext()->save();
        // The view model is created before show() and handed to the QML as its viewModel property.
        // The zero debounce lets a search change start its reload without waiting.
        vm = new HistoricoViewModel(&engine);
        vm->setDebounceInterval(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    // The window is hidden before root is deleted, so nothing of the screen is still being drawn
    // while it is torn down.
    ~Screen()
    {
        window.hide();
        destroy();
    }
    // destroy() can be called more than once: after the first call root is null, and later calls
    // return at once.
    void destroy()
    {
        if (!root)
            return;
        // root is detached from the window's scene before it is deleted, as a section change does.
        root->setParentItem(nullptr);
        delete root;  // as the main window does when another section is chosen
        root = nullptr;
        // Deletions that were posted with deleteLater, such as those of the filter sheet, happen
        // here. This lets a test check, straight after destroy(), that those objects are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // show() returns false when QuickItems::show returns no root item.
    bool show(QSize size = QSize(900, 640))
    {
        root = QuickItems::show(engine, window, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/HistoricoView.qml")),
                                {{QStringLiteral("context"), QVariant::fromValue(store->mainContext())},
                                 {QStringLiteral("viewModel"), QVariant::fromValue(vm)}},
                                size);
        return root;
    }
    // Opens the sheet with its state in `mode` and the newest year chosen.
    QObject *openSheet(int mode)
    {
        root->setProperty("showFilterSheet", true);
        // openSheet() returns null if the sheet has not opened within the wait bound, so callers
        // can QVERIFY its result.
        if (!QTest::qWaitFor([this] { return sheetOpen(); }, TestWait::bound))
            return nullptr;
        auto *state = qvariant_cast<QObject *>(sheet()->property("state"));
        state->setProperty("mode", mode);
        // availableYears().value(0) picks the first year in the list; if the list is empty, it
        // falls back to 0.
        state->setProperty("selectedYear", vm->availableYears().value(0));
        return state;
    }
    QQuickItem *item(const char *name) const { return QuickItems::find(window.contentItem(), QLatin1String(name)); }
    QObject *find(const char *name) const { return root->findChild<QObject *>(QString::fromLatin1(name)); }
    bool shown(const char *name) const
    {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        return item && item->isVisible();
    }
    QString state() const { return root->property("screenState").toString(); }
    // Waits for the page load under way: its count comes from the store's thread.
    bool loaded() const { return QTest::qWaitFor([this] { return !vm->isLoading(); }, TestWait::bound); }
    QObject *sheet() const { return find("filterSheet"); }
    bool sheetOpen() const { return sheet() && sheet()->property("opened").toBool(); }
    void openFirstRow()
    {
        auto *list = qobject_cast<QQuickItem *>(find("historicoList"));
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            // The list's row delegates are recognised by having an opened(QVariant) signal, which
            // the other children of contentItem lack, and the first row is the one with index 0.
            if (child->metaObject()->indexOfSignal("opened(QVariant)") >= 0 && child->property("index").toInt() == 0) {
                QMetaObject::invokeMethod(child, "clicked");
                return;
            }
        }
        // QFAIL returns only from this helper, so the caller goes on with whatever depth follows.
        QFAIL("no first row");
    }
    int depth() const { return root->property("depth").toInt(); }
};

}  // namespace

class TestHistoryScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Localization::setTableForTesting({});
        // Installing the handler once routes every later Qt message through collectWarnings.
        qInstallMessageHandler(collectWarnings);
    }
    void init() { g_warnings.clear(); }
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n')))); }

    void contentStates_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("holdLoads");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("shownItem");
        QTest::addColumn<bool>("loadMore");
        // In the "loading" row, loads are held, so the first page never arrives and the loading
        // state stays.
        QTest::newRow("loading") << 10 << true << "loading" << QByteArray("loadingState") << false;
        QTest::newRow("empty") << 0 << false << "empty" << QByteArray("emptyState") << false;
        // A page holds 50 rows. 50 events fill exactly one page, so the load-more row is hidden;
        // 51 events leave one more event, so the row is shown.
        QTest::newRow("one page") << 50 << false << "list" << QByteArray("historicoList") << false;
        QTest::newRow("more pages") << 51 << false << "list" << QByteArray("historicoList") << true;
    }
    void contentStates()
    {
        QFETCH(int, events);
        QFETCH(bool, holdLoads);
        QFETCH(QString, state);
        QFETCH(QByteArray, shownItem);
        QFETCH(bool, loadMore);
        Screen s(events);
        s.vm->setHoldsLoads(holdLoads);
        QVERIFY(s.show());
        // The first page is asked for on appearance, straight away: until it is in, the screen
        // shows it is loading, so "no results" never flashes first.
        QVERIFY(s.state() == state || s.state() == QLatin1String("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), state, TestWait::bound);
        QVERIFY(s.shown(shownItem.constData()));
        QCOMPARE(s.shown("loadMoreButton"), loadMore);
        if (loadMore) {
            QMetaObject::invokeMethod(s.find("loadMoreButton"), "clicked");
            // One click loads the single remaining event, so 51 are loaded and the row disappears
            // once nothing is left to load.
            QCOMPARE(s.vm->loadedCount(), 51);
            QVERIFY(!s.shown("loadMoreButton"));
        }
    }

    // The loading state's spinner steps only while it can be seen: not during the moment before it
    // shows, nor once the page is in.
    void loadingSpinnerStepsOnlyWhileShown()
    {
        Screen s(120);
        // Holding back background counts keeps the page from arriving, which makes the loading
        // state last long enough to watch the spinner.
        s.store->mainContext()->setHoldsBackgroundCounts(true);  // a busy store: the page comes late
        QVERIFY(s.show());
        QCOMPARE(s.state(), QStringLiteral("loading"));
        QObject *loading = s.find("loadingState");
        auto *spinner = loading->findChild<QQuickItem *>(QStringLiteral("spinner"));
        QObject *tick = loading->findChild<QObject *>(QStringLiteral("spinnerTick"));
        QVERIFY(spinner && tick);
        // The spinner and its tick both start hidden and stopped, then both come on after a wait.
        QVERIFY(!spinner->isVisible());
        QVERIFY(!tick->property("running").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(spinner->isVisible(), TestWait::bound);
        QVERIFY(tick->property("running").toBool());
        s.store->mainContext()->setHoldsBackgroundCounts(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("list"), TestWait::bound);
        // Once the list is in, the tick has stopped, even though the loading item may still exist.
        QVERIFY(!tick->property("running").toBool());
        // Nor in the load-more row's spinner while that row shows its label.
        for (QObject *other : s.root->findChildren<QObject *>(QStringLiteral("spinnerTick")))
            QVERIFY(!other->property("running").toBool());
    }

    void qmlBuildsFilters()
    {
        Screen s(3);
        QVERIFY(s.show());
        auto run = [&](const char *code) {
            // The expression is evaluated in root's own QML context, so viewModel resolves there
            // exactly as the screen's QML code would see it.
            QQmlExpression e(s.engine.contextForObject(s.root), s.root, QString::fromLatin1(code));
            e.evaluate();
            QVERIFY2(!e.hasError(), qPrintable(e.error().toString()));
        };
        run("viewModel.applyFilter(viewModel.yearMonthFilter(2025))");
        QCOMPARE(s.vm->filterMode(), DateFilterMode::yearMonth(2025));
        run("viewModel.applyFilter(viewModel.yearMonthFilter(2025, 4))");
        QCOMPARE(s.vm->filterMode(), DateFilterMode::yearMonth(2025, 4));
        run("viewModel.applyFilter(viewModel.noFilter())");
        QVERIFY(s.vm->filterMode().isNone());
        // The view model as QML sees it through root's property also reports no filter after the
        // last call.
        QVERIFY(s.root->property("viewModel").value<HistoricoViewModel *>()->filterMode().isNone());
    }

    void loadMoreRowWhileLoading()
    {
        Screen s(120);
        QVERIFY(s.show());
        QVERIFY(s.loaded());
        // With loads held, the page started by loadMore() stays under way, so the load-more row
        // can be observed mid-load.
        s.vm->setHoldsLoads(true);
        s.vm->loadMore();
        QVERIFY(s.shown("loadMoreButton"));
        // While a page is loading, the row is disabled and shows its progress indicator instead of
        // its label, so a second press cannot start another load.
        QVERIFY(!s.find("loadMoreButton")->property("enabled").toBool());
        QVERIFY(s.shown("loadMoreProgress"));
        QVERIFY(!s.shown("loadMoreLabel"));
    }

    void searchAndItsClosing()
    {
        Screen s(60);
        QVERIFY(s.show());
        QObject *field = s.find("searchField");
        field->setProperty("text", QStringLiteral("palma"));
        // The text is passed on to the view model at once, and the filtered count follows
        // asynchronously.
        QCOMPARE(s.vm->searchText(), QStringLiteral("palma"));
        QTRY_COMPARE_WITH_TIMEOUT(s.vm->listModel()->count(), 25, TestWait::bound);
        field->setProperty("text", QStringLiteral("zzzz"));
        // "zzzz" matches none of the 50 loaded rows.
        QTRY_COMPARE_WITH_TIMEOUT(s.vm->listModel()->count(), 0, TestWait::bound);
        QCOMPARE(s.state(), QStringLiteral("list"));  // loaded events exist: an empty list, not the empty state
        // Closing the search clears it, and the whole loaded list returns.
        s.root->setProperty("isSearchPresented", true);
        // Setting true and then false passes through the closing transition, the one that clears
        // the search.
        s.root->setProperty("isSearchPresented", false);
        QCOMPARE(s.vm->searchText(), QString());
        QCOMPARE(field->property("text").toString(), QString());
        // All 50 loaded rows return once the search text is empty.
        QTRY_COMPARE_WITH_TIMEOUT(s.vm->listModel()->count(), 50, TestWait::bound);
    }

    void notificationsActOnlyOnTheListPage()
    {
        Screen s(60);
        QVERIFY(s.show());
        QVERIFY(s.root->property("isActive").toBool());
        // posting focusSearch while the list page is active opens the search by the time post()
        // returns.
        NamedNotifications::defaultCenter()->post(NamedNotifications::focusSearch);
        QVERIFY(s.root->property("isSearchPresented").toBool());
        s.root->setProperty("isSearchPresented", false);

        // Over a pushed detail: nothing happens, then or later.
        QVERIFY(s.loaded());
        // With 60 events, loadMore() adds the last 10, which makes the reload on return visible as
        // a drop back to 50.
        s.vm->loadMore();
        QCOMPARE(s.vm->loadedCount(), 60);
        s.openFirstRow();
        QCOMPARE(s.depth(), 2);
        // A pushed detail makes depth 2 and clears isActive, and the two posts that follow must
        // change neither property.
        QVERIFY(!s.root->property("isActive").toBool());
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        NamedNotifications::defaultCenter()->post(NamedNotifications::focusSearch);
        QVERIFY(!s.root->property("showFilterSheet").toBool());
        QVERIFY(!s.root->property("isSearchPresented").toBool());

        // A pop is an appearance: page 1 again.
        QMetaObject::invokeMethod(s.root->property("currentItem").value<QObject *>(), "goBack");
        // Returning from the detail makes the list page active again, and that appearance reloads
        // page 1 only: 50 rows, not the 60 loaded before.
        QTRY_VERIFY_WITH_TIMEOUT(s.root->property("isActive").toBool(), TestWait::bound);
        QVERIFY(s.loaded());
        QCOMPARE(s.vm->loadedCount(), 50);
        QVERIFY(!s.sheetOpen());
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
    }

    void sheetAppliesAndCancels()
    {
        // 400 daily events reach back from December 2026 into 2025, so filtering by the year 2025
        // gives a non-empty result.
        Screen s(400);
        QVERIFY(s.show());
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        QObject *state = qvariant_cast<QObject *>(s.sheet()->property("state"));
        QVERIFY(state);
        // State mode 1 with a selected year is applied as a year filter, as the checks after
        // applyButton show.
        state->setProperty("mode", 1);
        state->setProperty("selectedYear", 2025);
        // Cancel throws away the edited state: the filter stays none, and showFilterSheet goes
        // back to false.
        QMetaObject::invokeMethod(s.find("cancelButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheetOpen(), TestWait::bound);
        QVERIFY(s.vm->filterMode().isNone());
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);

        // Reopened: a fresh state on the filter in force; applied, the list reloads and the sheet closes.
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        state = qvariant_cast<QObject *>(s.sheet()->property("state"));
        // The reopened sheet starts in mode 0, so the earlier cancelled edit did not carry over.
        QCOMPARE(state->property("mode").toInt(), 0);
        state->setProperty("mode", 1);
        state->setProperty("selectedYear", 2025);
        QMetaObject::invokeMethod(s.find("applyButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheetOpen(), TestWait::bound);
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);
        QCOMPARE(s.vm->filterMode(), DateFilterMode::yearMonth(2025));
        QCOMPARE(s.find("filterButton")->property("symbol").toString(),
                 QStringLiteral("line.3.horizontal.decrease.circle.fill"));

        // The clear button shows for the filter in force and applies no filter.
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        // The clear button appears only while a filter is in force, so the test waits for it to be
        // created before clicking it.
        QTRY_VERIFY_WITH_TIMEOUT(s.find("clearButton"), TestWait::bound);
        QMetaObject::invokeMethod(s.find("clearButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);
        QVERIFY(s.vm->filterMode().isNone());
        // A year filter is set again here, so the Escape and Return checks below have a filter
        // that they can keep or replace.
        s.vm->applyFilter(DateFilterMode::yearMonth(2025));

        // Escape cancels; Return applies.
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        state = qvariant_cast<QObject *>(s.sheet()->property("state"));
        // The new state is seeded from the filter in force, 2025.
        QCOMPARE(state->property("selectedYear").toInt(), 2025);
        state->setProperty("mode", 0);
        QTest::keyClick(&s.window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);
        // Escape leaves the filter untouched even though mode was set to 0.
        QCOMPARE(s.vm->filterMode(), DateFilterMode::yearMonth(2025));
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        state = qvariant_cast<QObject *>(s.sheet()->property("state"));
        state->setProperty("mode", 0);
        // Return applies the edited state, and mode 0 becomes no filter.
        QTest::keyClick(&s.window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);
        QVERIFY(s.vm->filterMode().isNone());
    }

    // Apply and Clear close the sheet once the load they started has shown its first page: until
    // then the sheet stays open and answers, over the rows shown before; Cancel closes at once.
    void sheetStaysUntilTheFirstPageIsIn_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("apply") << QByteArray("applyButton") << true;
        QTest::newRow("clear") << QByteArray("clearButton") << false;
    }
    void sheetStaysUntilTheFirstPageIsIn()
    {
        QFETCH(QByteArray, button);
        QFETCH(bool, filtered);
        Screen s(400);
        QVERIFY(s.show());
        QVERIFY(s.loaded());
        // In the "clear" row, a filter is applied first, so the clear button exists and clearing
        // it starts a load.
        if (!filtered) {
            s.vm->applyFilter(DateFilterMode::yearMonth(2025));
            QVERIFY(s.loaded());
        }
        // The newest row shown before the press; while the new load waits, the list must keep
        // showing it.
        const QDateTime before = s.vm->listModel()->rows().first().earthquake->date();
        QObject *state = s.openSheet(1);
        QVERIFY(state);
        state->setProperty("selectedYear", 2025);
        QTRY_VERIFY_WITH_TIMEOUT(s.find(button.constData()), TestWait::bound);

        // A busy store: the count, and the first page with it, come late.
        s.store->mainContext()->setHoldsBackgroundCounts(true);
        // The click starts a load at once, but with counts held back that load cannot finish.
        QMetaObject::invokeMethod(s.find(button.constData()), "clicked");
        QVERIFY(s.vm->isLoading());
        // The connection is made after the click, so it records only resets that happen while the
        // sheet is waiting.
        QList<int> shownCounts;  // the list's rows at each reset while the sheet is open
        connect(s.vm->listModel(), &QAbstractItemModel::modelReset, this,
                [&] { shownCounts << s.vm->listModel()->rowCount(); });
        // After 300 ms of a held load, the sheet is still open, the old rows are unchanged, and
        // the model has not been reset.
        QTest::qWait(300);
        QVERIFY(s.sheetOpen());
        QCOMPARE(s.state(), QStringLiteral("list"));
        QVERIFY(s.shown("historicoList"));
        QCOMPARE(s.vm->listModel()->rows().first().earthquake->date(), before);
        QVERIFY(shownCounts.isEmpty());
        // It still answers: a second press starts a second load, which closes it in turn.
        QMetaObject::invokeMethod(s.find("applyButton"), "clicked");
        // The second press, always apply with mode 1 and year 2025, keeps the sheet open as well.
        QVERIFY(s.sheetOpen());

        s.store->mainContext()->setHoldsBackgroundCounts(false);
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheetOpen(), TestWait::bound);
        QVERIFY(!s.vm->isLoading());
        // Releasing the counts lets the load finish in one reset with rows, never passing through
        // an empty model.
        QVERIFY(!shownCounts.contains(0));  // never an empty list in between
        // In both rows the filter in force ends as 2025, because the later apply press decides it
        // even after an earlier clear.
        QCOMPARE(s.vm->filterMode(), DateFilterMode::yearMonth(2025));  // the second press's
        QCOMPARE(s.vm->listModel()->rows().first().earthquake->date().date().year(), 2025);
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterSheet").toBool(), TestWait::bound);

        // Cancel closes at once, even while a load is under way.
        QVERIFY(s.openSheet(0));
        s.store->mainContext()->setHoldsBackgroundCounts(true);
        // loadInitial() starts a held load, and Cancel must close the sheet regardless while
        // isLoading stays true.
        s.vm->loadInitial();
        QMetaObject::invokeMethod(s.find("cancelButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheetOpen(), TestWait::bound);
        QVERIFY(s.vm->isLoading());
        s.store->mainContext()->setHoldsBackgroundCounts(false);
        QVERIFY(s.loaded());
    }

    // The sheet's menus, at the main window's default size and on a short, narrow window:
    // every choice can be reached and clicked.
    void menusStayInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("picker");
        // Two sizes are each crossed with two pickers, giving four rows; 640x400 is the short,
        // narrow window.
        for (const QSize size : {QSize(1100, 720), QSize(640, 400)}) {
            for (const char *picker : {"yearPicker", "monthPicker"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), picker) << size << QString::fromLatin1(picker);
        }
    }
    void menusStayInsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, picker);
        Screen s(400);
        QVERIFY(s.show(size));
        QVERIFY(s.openSheet(1));
        QQuickItem *item = QuickItems::find(s.window.contentItem(), picker);
        QTRY_VERIFY_WITH_TIMEOUT(item && item->isVisible(), TestWait::bound);
        // MenuWalk::walk returns a list of fault messages, and an empty list means every choice
        // was reached and clicked.
        const QStringList faults = MenuWalk::walk(&s.window, item);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Each calendar opens inside the window and off the sheet's buttons, and a click picks a day.
    void calendarsLeaveTheButtonsFree_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("row");
        for (const QSize size : {QSize(1100, 720), QSize(640, 400)}) {
            for (const char *row : {"startRow", "endRow"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), row) << size << QString::fromLatin1(row);
        }
    }
    void calendarsLeaveTheButtonsFree()
    {
        QFETCH(QSize, size);
        QFETCH(QString, row);
        Screen s(10);
        QVERIFY(s.show(size));
        QObject *state = s.openSheet(2);
        QVERIFY(state);
        QQuickItem *rowItem = nullptr;
        // startRow and endRow are created only when the state is in mode 2, which is why the test
        // waits for them.
        QTRY_VERIFY_WITH_TIMEOUT((rowItem = QuickItems::find(s.window.contentItem(), row)), TestWait::bound);
        QQuickItem *picker = QuickItems::find(rowItem, QStringLiteral("datePicker"));
        QQuickItem *button = QuickItems::find(picker, QStringLiteral("calendarButton"));
        // Focus given with the Tab reason makes the form scroll the button into view, and settle()
        // then waits for that scroll to finish.
        button->forceActiveFocus(Qt::TabFocusReason);  // the form scrolls it into view
        QVERIFY(MenuWalk::settle(&s.window));
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, MenuWalk::sceneRect(button).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(picker->property("calendarOpen").toBool(), TestWait::bound);

        auto *calendar = picker->findChild<QObject *>(QStringLiteral("calendarPopup"));
        // The panel measured is the parent of the popup's contentItem.
        QQuickItem *panel = calendar->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(MenuWalk::settle(&s.window));
        const QRectF shown = MenuWalk::sceneRect(panel);
        // The panel's scene rectangle must fit within the window's own rectangle, and on failure
        // its position and size are printed.
        QVERIFY2(QRectF(0, 0, size.width(), size.height()).contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                     .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        for (const char *name : {"cancelButton", "applyButton"})
            QVERIFY2(!shown.intersects(MenuWalk::sceneRect(s.item(name))), name);

        // A click on a day the other bound allows picks it.
        QQuickItem *grid = QuickItems::find(panel, QStringLiteral("monthGrid"));
        QQuickItem *day = nullptr;
        // The first cell chosen is one in the shown month that can be selected and is not already
        // chosen, so clicking it makes a real change.
        for (QQuickItem *cell : QuickItems::all(grid))
            if (!day && cell->property("inMonth").toBool() && cell->property("selectable").toBool()
                && !cell->property("chosen").toBool())
                day = cell;
        QVERIFY(day);
        const int key = day->property("key").toInt();
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, MenuWalk::sceneRect(day).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!picker->property("calendarOpen").toBool(), TestWait::bound);
        // Picking a day closes the calendar and stores the cell's key as the picker's dayKey.
        QCOMPARE(picker->property("dayKey").toInt(), key);
    }

    // The month section's header is a text of its own; the picker keeps the short title.
    void monthHeaderAndTitle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("title");
        QTest::newRow("es") << "es_ES" << "Mes (opcional)" << "Mes";
        QTest::newRow("en") << "en_US" << "Month (optional)" << "Month";
    }
    void monthHeaderAndTitle()
    {
        QFETCH(QString, locale);
        QFETCH(QString, header);
        QFETCH(QString, title);
        // The table holds both keys in both languages, so the header and the title can be told
        // apart in either locale.
        Localization::setTableForTesting({
            {QStringLiteral("en"), {{QStringLiteral("filter.month"), QStringLiteral("Month")},
                                    {QStringLiteral("filter.month.header"), QStringLiteral("Month (optional)")}}},
            {QStringLiteral("es"), {{QStringLiteral("filter.month"), QStringLiteral("Mes")},
                                    {QStringLiteral("filter.month.header"), QStringLiteral("Mes (opcional)")}}},
        });
        Localization::setLocaleForTesting(QLocale(locale));
        Screen s(10);
        QVERIFY(s.show());
        QVERIFY(s.openSheet(1));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = s.item("monthPicker")), TestWait::bound);
        const QString shownTitle = picker->property("title").toString();
        const QString shownHeader = s.item("monthSection")->property("header").toString();
        // The table and locale are reset before comparing, because a failing QCOMPARE returns at
        // once and would otherwise leave them set for later tests.
        Localization::setTableForTesting({});
        Localization::setLocaleForTesting(QLocale::c());
        QCOMPARE(shownHeader, header);
        QCOMPARE(shownTitle, title);
    }

    void typedDaysOutsideTheOtherBoundAreRefused()
    {
        Screen s(10);
        QVERIFY(s.show());
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        QObject *state = qvariant_cast<QObject *>(s.sheet()->property("state"));
        state->setProperty("mode", 2);
        QTRY_VERIFY_WITH_TIMEOUT(s.find("startRow"), TestWait::bound);
        QObject *start = s.find("startRow")->findChild<QObject *>(QStringLiteral("datePicker"));
        QObject *field = start->findChild<QObject *>(QStringLiteral("dateField"));
        // Keys compare as numbers, written like 20260101 below; adding 10000 to such a key moves
        // its year on by one, which puts it after the end.
        const int end = state->property("rangeEndKey").toInt();
        // textOf asks the picker to format a key the way the field writes it, so typed text
        // matches what the picker would show.
        auto textOf = [&](int key) {
            QVariant text;
            QMetaObject::invokeMethod(start, "text", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, key));
            return text.toString();
        };
        const QString held = field->property("text").toString();
        const int heldKey = state->property("rangeStartKey").toInt();
        // A day after the end: refused, the field shows the held day again.
        field->setProperty("text", textOf(end + 10000));  // a year later
        // The typed day lies after the range's end, so the start key stays where it was and the
        // field shows the held text again.
        QMetaObject::invokeMethod(start, "commitTyped");
        QCOMPARE(state->property("rangeStartKey").toInt(), heldKey);
        QCOMPARE(field->property("text").toString(), held);
        // Text that is no day at all: refused the same way.
        field->setProperty("text", QStringLiteral("31 de nada"));
        QMetaObject::invokeMethod(start, "commitTyped");
        QCOMPARE(state->property("rangeStartKey").toInt(), heldKey);
        QCOMPARE(field->property("text").toString(), held);
        // A day before the end is taken.
        field->setProperty("text", textOf(20260101));
        // 20260101 is expected to fall before the end, so it is taken, and the field shows it in
        // the picker's own format.
        QMetaObject::invokeMethod(start, "commitTyped");
        QCOMPARE(state->property("rangeStartKey").toInt(), 20260101);
        QCOMPARE(field->property("text").toString(), textOf(20260101));
    }

    void sectionChangeWithTheSheetOpen()
    {
        Screen s(60);
        QVERIFY(s.show());
        s.root->setProperty("showFilterSheet", true);
        QTRY_VERIFY_WITH_TIMEOUT(s.sheetOpen(), TestWait::bound);
        QPointer<QObject> sheet = s.sheet();
        // destroy() flushes deferred deletes, so a QPointer to the open sheet is null as soon as
        // it returns.
        s.destroy();
        QVERIFY(!sheet);
        // Nothing of the screen is left in the window's overlay, and later posts reach nothing.
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        NamedNotifications::defaultCenter()->post(NamedNotifications::focusSearch);
        QTest::qWait(50);
        // Every item under the content item is searched, the overlay's popups included, for a
        // visible filter sheet.
        const auto popups = s.window.contentItem()->findChildren<QQuickItem *>();
        for (QQuickItem *item : popups)
            QVERIFY2(!item->isVisible() || item->objectName() != QLatin1String("filterSheet"), "a sheet is left");
        // Only the overlay may remain as a child of the window's content item, so no part of the
        // screen is left behind.
        QCOMPARE(s.window.contentItem()->childItems().size(), 1);  // the overlay only
    }
};

QTEST_MAIN(TestHistoryScreen)
#include "tst_history_screen.moc"
