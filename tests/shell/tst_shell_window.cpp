// The main window as a whole, offscreen: what a fresh launch shows, the sections' screens,
// the sidebar toggle, the information sheet, the single settings window, several windows
// reacting to one notification, the menu shortcuts, and the compact tab layout (what a screen
// reader finds is tst_accessibility's).
// Runs on a store and settings in a temporary folder, with a catalogue address that refuses.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Desktop/FirstLaunchPermission.h"
#include "Platform/NamedNotifications.h"
#include "Platform/UserDefaults.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "AppInOwnHome.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return QuickItems::find(window->contentItem(), name);
}

// Gives null for a null window instead of dereferencing it, and also when the window holds no
// object named mainView.
QQuickItem *mainViewOf(QQuickWindow *window)
{
    return window ? window->findChild<QQuickItem *>(QStringLiteral("mainView")) : nullptr;
}

// Reads the main view's detailItem property, which holds the screen shown for the current sidebar
// selection; null when the window has no main view or the property holds no object, which is why
// callers poll it after a selection changes.
QObject *detailScreen(QQuickWindow *window)
{
    QQuickItem *view = mainViewOf(window);
    return view ? view->property("detailItem").value<QObject *>() : nullptr;
}

// Found with findChild whether the sheet is open or not, so tests can read its visible or opened
// property and call its close method in either state.
QObject *infoSheet(QQuickWindow *window)
{
    return window->findChild<QObject *>(QStringLiteral("infoSheet"));
}

// Reads the state from the main view's columnVisibility object rather than from the sidebar item,
// so it flips as soon as a toggle runs, while the sidebar item may still be visible for a while
// (see the polled isVisible check in notificationsReachEveryMainWindow). The main view is not
// null-checked here, so the window must have one.
bool sidebarShown(QQuickWindow *window)
{
    QObject *columns = mainViewOf(window)->property("columnVisibility").value<QObject *>();
    return columns->property("showsSidebar").toBool();
}

}  // namespace

// The engine is shared by every test and handed to WindowScenes once; each test opens the main
// windows it needs, and cleanup closes them and resets the selection, so no test inherits windows
// or a section from the one before.
class TestShellWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void freshLaunchShowsTheLatestEventsWithTheSidebar();
    void sectionsShowTheirScreensAndAnEmptySelectionShowsThePlaceholder();
    void notificationsReachEveryMainWindow();
    void settingsWindowIsSingle();
    void shortcutsRunTheCommands();
    // Supplies one row per command: the section to show first, the key and modifiers to press in
    // one window, and the object name of what must open in both.
    void commandsActInEveryMainWindow_data();
    void commandsActInEveryMainWindow();
    void shortcutsWorkFromTheSettingsWindow();
    void compactLayoutHasThreeTabsOnOneRepository();

private:
    // Returns null without waiting when no window opened; otherwise waits for it to be exposed so
    // that geometry and clicks are meaningful.
    QQuickWindow *openWindow();
    // Parented to the test object, so it lives for the whole run and is deleted with it.
    QQmlApplicationEngine *m_engine = nullptr;
};

// Only the engine is set up here; no window is opened, so the first test still finds the
// permission flag unwritten.
void TestShellWindow::initTestCase()
{
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    WindowScenes::shared()->setEngine(m_engine);
}

// NavigationState is one shared object that outlives every window, so the selection must be put
// back on the latest events or the next test's fresh window would open on the previous test's
// section.
void TestShellWindow::cleanup()
{
    WindowScenes::shared()->closeAll();
    NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
}

QQuickWindow *TestShellWindow::openWindow()
{
    QQuickWindow *window = WindowScenes::shared()->openMainWindow();
    if (window)
        QTest::qWaitForWindowExposed(window, TestWait::bound);
    return window;
}

// Qt Test runs the slots in declaration order, so this is the first main window of the run and the
// first-launch behaviour can still be observed.
void TestShellWindow::freshLaunchShowsTheLatestEventsWithTheSidebar()
{
    // Nothing has asked for notification permission in this installation yet.
    QVERIFY(!UserDefaults::standard().boolValue(FirstLaunchPermission::hasAskedKey));

    QQuickWindow *window = openWindow();
    QVERIFY(window);
    // The default size of a newly opened main window.
    QCOMPARE(window->size(), QSize(1100, 720));
    QVERIFY(sidebarShown(window));

    auto *list = window->findChild<QQuickItem *>(QStringLiteral("sectionList"));
    QVERIFY(list);
    QStringList rows;
    // Each row must be visible and wider than 100, which fails if the sidebar is collapsed or too
    // narrow for its labels.
    for (const char *id : {"sismos", "historico", "mapa", "stats"}) {
        auto *row = findItem(window, QStringLiteral("sidebarRow_") + QLatin1String(id));
        QVERIFY2(row && row->isVisible() && row->width() > 100, id);
        rows << QLatin1String(id);
    }
    auto *sidebar = window->findChild<QQuickItem *>(QStringLiteral("sidebar"));
    // Polled because the sidebar reaches this width only after layout has settled.
    QTRY_COMPARE_WITH_TIMEOUT(sidebar->width(), 190.0, TestWait::bound);  // its ideal width

    QObject *screen = detailScreen(window);
    QVERIFY(screen);
    QCOMPARE(screen->objectName(), QStringLiteral("latestSection"));
    QVERIFY(screen->property("repository").value<QObject *>());
    // The screen shares the repository the main view owns instead of creating one of its own.
    QCOMPARE(screen->property("repository").value<QObject *>(),
             mainViewOf(window)->property("repository").value<QObject *>());
    QVERIFY(!infoSheet(window)->property("visible").toBool());
    // Searches only the item tree under this window's content item, so an item of the same name in
    // another open window is never returned.
    QVERIFY(!WindowScenes::shared()->settingsWindow());  // nothing opens settings at launch

    // The first main view asked, once, and wrote the flag.
    QVERIFY(UserDefaults::standard().boolValue(FirstLaunchPermission::hasAskedKey));

    // The rendered window really draws the sidebar's background and the detail beside it.
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    // grabWindow returns device pixels while item widths are logical, so the sidebar's half width
    // is scaled: a 190-wide sidebar at ratio 2 gives x = 190, at ratio 1 gives x = 95; 80 pixels
    // up from the bottom lies below the section rows.
    const QPoint sidebarPoint(int(sidebar->width() / 2 * image.devicePixelRatio()), image.height() - 80);
    const QPoint detailPoint(image.width() - 40, image.height() - 40);
    // Different colours mean both areas are actually drawn with their own backgrounds; equal
    // colours would mean one covers the other or nothing was painted.
    QVERIFY(image.pixelColor(sidebarPoint) != image.pixelColor(detailPoint));
}

void TestShellWindow::sectionsShowTheirScreensAndAnEmptySelectionShowsThePlaceholder()
{
    QQuickWindow *window = openWindow();
    // QPointer lets the test observe destruction: the view model's pointer turns null once the
    // section is left, while the screen itself is kept.
    QPointer<QQuickItem> first = qobject_cast<QQuickItem *>(detailScreen(window));
    QPointer<QObject> firstModel = first->property("viewModel").value<QObject *>();
    QVERIFY(firstModel);
    QObject *repository = mainViewOf(window)->property("repository").value<QObject *>();

    // A click on the history row.
    auto *row = findItem(window, QStringLiteral("sidebarRow_historico"));
    // mapToScene turns the row centre into window coordinates, which is what QTest::mouseClick
    // expects.
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("historico"));
    QPointer<QObject> history = detailScreen(window);
    QVERIFY(history && history->findChild<QObject *>(QStringLiteral("historicoListPage")));
    // The latest-events screen left with its state: hidden, inactive, its view model gone.
    QVERIFY(!first->isVisible());
    QVERIFY(!first->property("isActive").toBool());
    // Polled because the view model is gone only some time after the switch, not within it.
    QTRY_VERIFY_WITH_TIMEOUT(!firstModel, TestWait::bound);

    NavigationState::shared()->setSidebarSelection(SidebarItem::mapa);
    QObject *map = detailScreen(window);
    QCOMPARE(map->property("repository").value<QObject *>(), repository);
    // Unlike the latest-events screen, which is kept and only hidden, leaving the history destroys
    // its screen.
    QTRY_VERIFY_WITH_TIMEOUT(!history, TestWait::bound);  // the history is built anew on each visit

    NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
    QObject *again = detailScreen(window);
    QCOMPARE(again->objectName(), QStringLiteral("latestSection"));
    QVERIFY(again->property("isActive").toBool());
    QVERIFY(again->property("viewModel").value<QObject *>());  // a view model of its own
    QCOMPARE(mainViewOf(window)->property("repository").value<QObject *>(), repository);  // the window's stays

    // Ctrl+click on the selected row clears the selection.
    row = findItem(window, QStringLiteral("sidebarRow_sismos"));
    // The same click with Ctrl held on the already selected row deselects it instead of
    // reselecting it.
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier,
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    QCOMPARE(NavigationState::shared()->sidebarSelection(), std::nullopt);
    // With no selection, the detail column shows the placeholder screen.
    QCOMPARE(detailScreen(window)->objectName(), QStringLiteral("selectSectionPlaceholder"));
}

void TestShellWindow::notificationsReachEveryMainWindow()
{
    QQuickWindow *one = openWindow();
    QQuickWindow *two = openWindow();
    QVERIFY(one && two && one != two);
    // Each main window builds its own repository, so the windows share the selection but not their
    // data objects.
    QVERIFY(mainViewOf(one)->property("repository").value<QObject *>()
            != mainViewOf(two)->property("repository").value<QObject *>());

    // One post through the shared centre reaches both windows; their column state changes before
    // post returns, while the sidebar item's hiding is polled.
    NamedNotifications::defaultCenter()->post(NamedNotifications::toggleSidebar);
    QVERIFY(!sidebarShown(one) && !sidebarShown(two));
    auto *sidebar = one->findChild<QQuickItem *>(QStringLiteral("sidebar"));
    QTRY_VERIFY_WITH_TIMEOUT(!sidebar->isVisible(), TestWait::bound);
    NamedNotifications::defaultCenter()->post(NamedNotifications::toggleSidebar);
    QVERIFY(sidebarShown(one) && sidebarShown(two));

    NamedNotifications::defaultCenter()->post(NamedNotifications::openInfo);
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(one)->property("visible").toBool(), TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(two)->property("visible").toBool(), TestWait::bound);
    // Closing the sheet in one window clears only that window's showInfoSheet; the other window's
    // flag stays true.
    QMetaObject::invokeMethod(infoSheet(one), "close");  // dismissing sets that window's flag back
    QTRY_VERIFY_WITH_TIMEOUT(!mainViewOf(one)->property("showInfoSheet").toBool(), TestWait::bound);
    QVERIFY(mainViewOf(two)->property("showInfoSheet").toBool());

    // Both windows always show the same section.
    NavigationState::shared()->setSidebarSelection(SidebarItem::stats);
    // Same kind of screen in both windows, but two distinct objects: each window builds its own
    // screen for the shared selection.
    QCOMPARE(detailScreen(one)->metaObject()->className(), detailScreen(two)->metaObject()->className());
    QVERIFY(detailScreen(one) != detailScreen(two));

    // A closed window goes away with its root view and its repository.
    QPointer<QObject> repository = mainViewOf(one)->property("repository").value<QObject *>();
    one->close();
    // Polled because the window's objects are destroyed after close returns; mainWindowCount then
    // counts only the window still open.
    QTRY_VERIFY_WITH_TIMEOUT(!repository, TestWait::bound);
    QCOMPARE(WindowScenes::shared()->mainWindowCount(), 1);
}

void TestShellWindow::settingsWindowIsSingle()
{
    QQuickWindow *window = openWindow();
    auto *button = window->findChild<QQuickItem *>(QStringLiteral("settingsButton"));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    // QPointer so the test can see the settings window being destroyed when it closes.
    QPointer<QQuickWindow> settings = WindowScenes::shared()->settingsWindow();
    QVERIFY(settings);
    QCOMPARE(settings->title(), QStringLiteral("Ajustes"));
    QCOMPARE(settings->size(), QSize(520, 480));
    QVERIFY(settings->isVisible());

    // Posting openSettings while the window exists must return the existing window, never build a
    // second one.
    NamedNotifications::defaultCenter()->post(NamedNotifications::openSettings);
    QCOMPARE(WindowScenes::shared()->settingsWindow(), settings.data());  // brought forward, not a second one

    settings->close();
    // Closing destroys the settings window rather than hiding it, so a later openSettings has to
    // build a new one.
    QTRY_VERIFY_WITH_TIMEOUT(!settings, TestWait::bound);
    QVERIFY(window->isVisible());  // closing settings leaves the main window as it was
    NamedNotifications::defaultCenter()->post(NamedNotifications::openSettings);
    QVERIFY(WindowScenes::shared()->settingsWindow());
}

void TestShellWindow::shortcutsRunTheCommands()
{
    QQuickWindow *window = openWindow();
    // Shortcuts reach only the active window, so keys are sent after activation is confirmed.
    window->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActive(), TestWait::bound);

    // Ctrl with a digit picks a section in sidebar order: 1 latest events, 2 history, 3 map, 4
    // statistics.
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("historico"));
    QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("stats"));
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(detailScreen(window)->objectName(), QStringLiteral("latestSection"));

    // Ctrl+Shift+S toggles the sidebar; two presses leave it shown again.
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!sidebarShown(window));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(sidebarShown(window));

    // With the sidebar hidden its toggle sits in the bar of the detail column, before the
    // title, and covers none of the list.
    QQuickItem *toggle = findItem(window, QStringLiteral("showSidebarButton"));
    // The toggle exists in the detail bar but stays hidden while the sidebar is shown.
    QVERIFY(toggle && !toggle->isVisible());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(toggle->isVisible(), TestWait::bound);
    auto *list = findItem(window, QStringLiteral("earthquakeList"));
    auto *page = findItem(window, QStringLiteral("latestListPage"));
    QVERIFY(list && page);
    const QRectF toggleRect = toggle->mapRectToScene(toggle->boundingRect());
    // The toggle's bottom edge must lie at or above the list's top, so it covers no row.
    QVERIFY(toggleRect.bottom() <= list->mapToScene(QPointF(0, 0)).y());
    auto *bar = page->property("bar").value<QQuickItem *>();
    QVERIFY(bar);
    const QRectF barRect = bar->mapRectToScene(bar->boundingRect());
    QVERIFY(barRect.contains(toggleRect));
    // The bar's leadingInset must be at least the toggle's width, so the title starts after the
    // toggle instead of under it.
    QVERIFY(bar->property("leadingInset").toReal() >= toggle->width());
    QTest::mouseClick(window, Qt::LeftButton, {}, toggleRect.center().toPoint());
    QVERIFY(sidebarShown(window));
    // Once the sidebar shows again the inset returns to zero, polled because it reaches zero only
    // after some delay.
    QTRY_COMPARE_WITH_TIMEOUT(bar->property("leadingInset").toReal(), 0.0, TestWait::bound);

    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(mainViewOf(window)->property("showInfoSheet").toBool(), TestWait::bound);
    // Both the flag and the sheet's opened state are polled; Escape must then clear the flag
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(window)->property("opened").toBool(), TestWait::bound);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!mainViewOf(window)->property("showInfoSheet").toBool(), TestWait::bound);
}

void TestShellWindow::commandsActInEveryMainWindow_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("acted");  // what each window shows once the command has run
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The same Ctrl+O opens a popover on the latest list and on the map but a sheet on the
    // history, each looked up by that object name.
    QTest::newRow("information") << "sismos" << int(Qt::Key_I) << ctrl << "infoSheet";
    QTest::newRow("sidebar") << "sismos" << int(Qt::Key_S) << ctrlShift << "hiddenSidebar";
    QTest::newRow("filter on the latest list") << "sismos" << int(Qt::Key_O) << ctrl << "filterPopover";
    QTest::newRow("filter on the map") << "mapa" << int(Qt::Key_O) << ctrl << "filterPopover";
    QTest::newRow("filter on the history") << "historico" << int(Qt::Key_O) << ctrl << "filterSheet";
}

void TestShellWindow::commandsActInEveryMainWindow()
{
    QFETCH(QString, section);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, acted);

    QQuickWindow *one = openWindow();
    QQuickWindow *two = openWindow();
    QVERIFY(one && two);
    // Set on the shared NavigationState, so both windows switch to the section.
    NavigationState::shared()->setSidebarSelectionRaw(section);
    one->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(one, TestWait::bound));
    // Polled because each window builds its screen only after the selection changes.
    QTRY_VERIFY_WITH_TIMEOUT(detailScreen(one) && detailScreen(two), TestWait::bound);

    // For the info sheet the popup is a child of the main view, for the filters a child of the
    // detail screen; the command counts as done once that child's opened property is true.
    const auto hasActed = [&](QQuickWindow *window) {
        if (acted == QLatin1String("hiddenSidebar"))
            return !sidebarShown(window);
        QObject *owner = acted == QLatin1String("infoSheet") ? mainViewOf(window) : detailScreen(window);
        QObject *popup = owner ? owner->findChild<QObject *>(acted) : nullptr;
        return popup && popup->property("opened").toBool();
    };
    // Neither window may show the result before the key, or the check after it would prove
    // nothing.
    QVERIFY(!hasActed(one) && !hasActed(two));
    // The key goes only to window one; window two acting as well shows the command reaches every
    // main window.
    QTest::keyClick(one, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY_WITH_TIMEOUT(hasActed(one), TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(hasActed(two), TestWait::bound);
}

void TestShellWindow::shortcutsWorkFromTheSettingsWindow()
{
    QQuickWindow *one = openWindow();
    QQuickWindow *two = openWindow();
    two->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(two, TestWait::bound));
    one->requestActivate();
    // Activating two and then one makes one the last active main window.
    QVERIFY(QTest::qWaitForWindowActive(one, TestWait::bound));
    QCOMPARE(WindowScenes::shared()->lastActiveMainWindow(), one);

    WindowScenes::shared()->openWindow(WindowScenes::settingsIdentifier);
    QPointer<QQuickWindow> settings = WindowScenes::shared()->settingsWindow();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowActive(settings, TestWait::bound));
    QCOMPARE(WindowScenes::shared()->lastActiveMainWindow(), one);  // the settings window does not count

    // The settings window is reactivated before each key, since some commands bring a main window
    // forward and would otherwise receive the next key.
    const auto activateSettings = [&] {
        settings->requestActivate();
        return QTest::qWaitForWindowActive(settings, TestWait::bound);
    };
    QSignalSpy posts(NamedNotifications::defaultCenter(), &NamedNotifications::posted);

    // Commands for every window.
    QTest::keyClick(settings, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.takeFirst().at(0).toString(), NamedNotifications::appDidBecomeActive);
    // Ctrl+comma while settings is open keeps the same window.
    QTest::keyClick(settings, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(WindowScenes::shared()->settingsWindow(), settings.data());

    // Commands for the main windows act in every one; the last active comes forward.
    QTest::keyClick(settings, Qt::Key_I, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(one)->property("opened").toBool(), TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(two)->property("opened").toBool(), TestWait::bound);
    // Besides opening the sheet in both windows, the command moves focus to the last active main
    // window.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), one, TestWait::bound);
    for (QQuickWindow *window : {one, two}) {
        QMetaObject::invokeMethod(infoSheet(window), "close");
        QTRY_VERIFY_WITH_TIMEOUT(!mainViewOf(window)->property("showInfoSheet").toBool(), TestWait::bound);
    }

    QVERIFY(activateSettings());
    QTest::keyClick(settings, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!sidebarShown(one));
    QVERIFY(!sidebarShown(two));

    QVERIFY(activateSettings());
    QTest::keyClick(settings, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("mapa"));
    QVERIFY(activateSettings());
    QTest::keyClick(settings, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("sismos"));

    QTRY_VERIFY_WITH_TIMEOUT(detailScreen(one) && detailScreen(two), TestWait::bound);
    QVERIFY(activateSettings());
    // Ctrl+O sets showFilterPopover on the screens of both windows before keyClick returns.
    QTest::keyClick(settings, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(detailScreen(one)->property("showFilterPopover").toBool());
    QVERIFY(detailScreen(two)->property("showFilterPopover").toBool());

    // Once the other main window was used, it is the one that comes forward.
    two->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(two, TestWait::bound));
    QVERIFY(activateSettings());
    QTest::keyClick(settings, Qt::Key_I, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), two, TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(infoSheet(two)->property("opened").toBool(), TestWait::bound);
    // Window one also shows its sheet: the command acts in every main window, only the focus
    // follows the last one used.
    QVERIFY(mainViewOf(one)->property("showInfoSheet").toBool());

    // With that window closed, the remaining one is the last active.
    two->close();
    // Polled because the closed window is counted out only after close returns.
    QTRY_COMPARE_WITH_TIMEOUT(WindowScenes::shared()->mainWindowCount(), 1, TestWait::bound);
    QCOMPARE(WindowScenes::shared()->lastActiveMainWindow(), one);
}

void TestShellWindow::compactLayoutHasThreeTabsOnOneRepository()
{
    // On a store of its own, which every tab's screen reads.
    auto opened = ModelContainer::open({QString(), true});
    // Only success is checked; the result holds the container, which is moved into store.
    QVERIFY(opened);
    // Declared before the component's object, so the object is destroyed first and never outlives
    // the context it was given.
    std::unique_ptr<ModelContainer> store = std::move(*opened);
    // Created straight from the shared engine instead of through WindowScenes, with the store's
    // main context as its initial property.
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/MainTabView.qml")));
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("context"), QVariant::fromValue(store->mainContext())}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    QQuickWindow window;
    // A plain window of 420 by 700 hosts the view for this test.
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(420, 700));
    window.resize(420, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::bound));

    const QVariantList tabs = view->property("tabs").toList();
    // Exactly three tabs, each entry a map with at least a title and an icon.
    QCOMPARE(tabs.size(), 3);
    QCOMPARE(tabs.at(2).toMap().value("title").toString(), QStringLiteral("Estadísticas"));
    QCOMPARE(tabs.at(0).toMap().value("icon").toString(), QStringLiteral("list.bullet.rectangle"));

    auto *sismos = view->findChild<QObject *>(QStringLiteral("tab_sismos"));
    auto *mapa = view->findChild<QObject *>(QStringLiteral("tab_mapa"));
    QTRY_VERIFY_WITH_TIMEOUT(sismos->property("item").value<QObject *>(), TestWait::bound);
    // Tabs build their screens lazily: the first tab's screen exists at start, the map's only
    // after it is chosen.
    QVERIFY(!mapa->property("item").value<QObject *>());  // built when first chosen
    // A tab keeps its screen's state while another is shown.
    QObject *latestModel = sismos->property("item").value<QObject *>()->property("viewModel").value<QObject *>();
    // A changed filter on the first tab, checked again after the switch.
    latestModel->setProperty("selectedFilter", QStringLiteral("low"));

    auto *mapButton = QuickItems::find(view, QStringLiteral("tabButton_mapa"));
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      mapButton->mapToScene(QPointF(mapButton->width() / 2, mapButton->height() / 2)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(mapa->property("item").value<QObject *>(), TestWait::bound);
    QObject *repository = view->property("repository").value<QObject *>();
    QVERIFY(repository);
    // Both tabs' screens use the view's single repository.
    QCOMPARE(sismos->property("item").value<QObject *>()->property("repository").value<QObject *>(), repository);
    QCOMPARE(mapa->property("item").value<QObject *>()->property("repository").value<QObject *>(), repository);
    QVERIFY(sismos->property("item").value<QObject *>());  // the first tab is kept
    view->setProperty("currentIndex", 0);
    QObject *latest = sismos->property("item").value<QObject *>();
    QVERIFY(latest->property("isActive").toBool());
    QCOMPARE(latest->property("viewModel").value<QObject *>(), latestModel);
    // Unlike the sidebar sections, a tab coming back keeps its view model and its changed filter.
    QCOMPARE(latestModel->property("selectedFilter").toString(), QStringLiteral("low"));

    view->setProperty("currentIndex", 2);
    auto *stats = view->findChild<QObject *>(QStringLiteral("tab_estadisticas"));
    QTRY_VERIFY_WITH_TIMEOUT(stats->property("item").value<QObject *>(), TestWait::bound);
    // Every tab's screen, built lazily or not, reads the store passed in as the view's context.
    for (QObject *tab : {sismos, mapa, stats}) {
        QCOMPARE(tab->property("item").value<QObject *>()->property("context").value<QObject *>(),
                 static_cast<QObject *>(store->mainContext()));
    }
}

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestShellWindow>(argc, argv);
}

#include "tst_shell_window.moc"
