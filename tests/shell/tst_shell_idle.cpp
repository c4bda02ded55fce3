// A main window that shows something still draws no frames: a running animation makes the
// render loop draw the whole window every frame, whether or not the animated item can be seen.
// The map screen is kept between visits, so what it animates must stop while it is hidden, and
// also when it has no newest event to ripple around. The map's own ripple, shown, still runs.
// Runs offscreen on a store and settings in a temporary folder (empty at first), with a
// catalogue address that refuses.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Persistence/PersistenceController.h"

#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "AppInOwnHome.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

class TestShellIdle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { WindowScenes::shared()->closeAll(); }

    // In this order: the store is empty until the map has been seen without a newest event.
    void mapWithoutNewestEventIsStill();
    void mapWithNewestEventRipplesUntilLeft();
    void mapPannedAwayFromItsNewestEventIsStill();
    void sectionAfterMapVisitIsStill_data();
    void sectionAfterMapVisitIsStill();
    void closedDetailIsStill();
    void hiddenCooldownIsStill();
    void firstHistoryPageLateIsStill_data();
    void firstHistoryPageLateIsStill();

private:
    // Twenty recent events, stored once.
    void storeEvents();
    QQuickItem *visit(const QString &section);
    // Whether the window, once what moves after a change has come to rest, goes a whole second
    // without drawing a frame.
    bool fallsStill();
    // Whether the window keeps drawing: many frames, well past any transition.
    bool keepsDrawing();
    QQuickItem *find(const char *name) const { return QuickItems::find(m_window->contentItem(), QLatin1String(name)); }

    QQmlApplicationEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;
    bool m_stored = false;
    bool m_storedOlder = false;
};

void TestShellIdle::initTestCase()
{
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    WindowScenes::shared()->setEngine(m_engine);
    m_window = WindowScenes::shared()->openMainWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window, TestWait::bound));
    // The map is built ahead, hidden, once the window has drawn.
    auto *slot = m_window->findChild<QObject *>(QStringLiteral("mapSlot"));
    QVERIFY(slot);
    QTRY_VERIFY_WITH_TIMEOUT(slot->property("item").value<QObject *>(), TestWait::bound);
}

QQuickItem *TestShellIdle::visit(const QString &section)
{
    NavigationState::shared()->setSidebarSelection(SidebarItem::fromRawValue(section));
    auto *mainView = m_window->findChild<QQuickItem *>(QStringLiteral("mainView"));
    auto *screen = mainView->property("detailItem").value<QQuickItem *>();
    return screen && screen->isVisible() ? screen : nullptr;
}

bool TestShellIdle::fallsStill()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < TestWait::bound) {
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        QTest::qWait(1000);
        if (frames.isEmpty())
            return true;
    }
    return false;
}

bool TestShellIdle::keepsDrawing()
{
    QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
    return QTest::qWaitFor([&frames] { return frames.count() >= 15; }, TestWait::bound);
}

void TestShellIdle::mapWithoutNewestEventIsStill()
{
    QQuickItem *map = visit(QStringLiteral("mapa"));
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(PersistenceController::shared().container()->snapshot()->data(), TestWait::bound);
    QVERIFY(!find("newestAnnotation")->isVisible());
    QVERIFY(fallsStill());
}

void TestShellIdle::storeEvents()
{
    if (m_stored)
        return;
    ModelContext *context = PersistenceController::shared().container()->mainContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 20; ++i) {
        context->insert(std::make_shared<Earthquake>(QStringLiteral("idle-%1").arg(i), now.addSecs(-1800 - 3600 * i),
                                                     28.1 + i * 0.01, -16.5, 10, 1.5 + i / 10.0, QStringLiteral("mbLg"),
                                                     std::nullopt, QStringLiteral("TENERIFE %1").arg(i)));
    }
    QVERIFY(context->save());
    m_stored = true;
}

void TestShellIdle::mapWithNewestEventRipplesUntilLeft()
{
    storeEvents();
    QQuickItem *map = visit(QStringLiteral("mapa"));
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(find("newestAnnotation")->isVisible(), TestWait::bound);
    QVERIFY(keepsDrawing());
    QVERIFY(visit(QStringLiteral("historico")));
    QVERIFY(fallsStill());
}

void TestShellIdle::mapPannedAwayFromItsNewestEventIsStill()
{
    storeEvents();
    QQuickItem *screen = visit(QStringLiteral("mapa"));
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(find("newestAnnotation")->isVisible(), TestWait::bound);
    auto *map = screen->property("map").value<QQuickItem *>();
    const QVariant islands = map->property("center");
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(40.4, -3.7)));
    QVERIFY(fallsStill());
    map->setProperty("center", islands);
    QVERIFY(keepsDrawing());
}

void TestShellIdle::sectionAfterMapVisitIsStill_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("latest events") << QStringLiteral("sismos");
    QTest::newRow("history") << QStringLiteral("historico");
    QTest::newRow("statistics") << QStringLiteral("stats");
}

void TestShellIdle::sectionAfterMapVisitIsStill()
{
    QFETCH(QString, section);
    storeEvents();
    QVERIFY(visit(QStringLiteral("mapa")));
    QTRY_VERIFY_WITH_TIMEOUT(find("newestAnnotation")->isVisible(), TestWait::bound);
    QVERIFY(keepsDrawing());
    QVERIFY(visit(section));
    QVERIFY(fallsStill());
}

void TestShellIdle::closedDetailIsStill()
{
    // The detail's map ripples around its event while it is open; once closed, nothing moves.
    storeEvents();
    QQuickItem *screen = visit(QStringLiteral("sismos"));
    QVERIFY(screen);
    auto *list = find("earthquakeList");
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->property("count").toInt() > 0, TestWait::bound);
    QQuickItem *row = nullptr;
    for (QQuickItem *item : QuickItems::all(list)) {
        if (item->isVisible() && item->metaObject()->indexOfSignal("opened(QVariant)") >= 0) {
            row = item;
            break;
        }
    }
    QVERIFY(row);
    QMetaObject::invokeMethod(row, "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(screen->property("depth").toInt(), 2, TestWait::bound);
    QVERIFY(keepsDrawing());
    QQmlExpression back(qmlContext(screen), screen, QStringLiteral("pop()"));  // a QML-only method
    back.evaluate();
    QVERIFY(!back.hasError());
    QTRY_COMPARE_WITH_TIMEOUT(screen->property("depth").toInt(), 1, TestWait::bound);
    QVERIFY(fallsStill());
}

void TestShellIdle::hiddenCooldownIsStill()
{
    // A user's refresh counts a minute down on the latest list's refresh button; from another
    // section that count is not seen.
    QQuickItem *screen = visit(QStringLiteral("sismos"));
    QVERIFY(screen);
    QObject *repository = screen->property("repository").value<QObject *>();
    QObject *viewModel = screen->property("viewModel").value<QObject *>();
    QVERIFY(repository && viewModel);
    QMetaObject::invokeMethod(viewModel, "manualRefresh");
    QTRY_VERIFY_WITH_TIMEOUT(repository->property("cooldownRemainingSeconds").toInt() > 0, TestWait::bound);
    QVERIFY(visit(QStringLiteral("historico")));
    QVERIFY(fallsStill());
    QVERIFY2(repository->property("cooldownRemainingSeconds").toInt() > 0, "still only once the countdown ended");
    // Back on the list, the bar shows the time elapsed at once, not by gliding there.
    QVERIFY(visit(QStringLiteral("sismos")));
    QQuickItem *fill = find("cooldownFill");
    QVERIFY(fill);
    QTRY_VERIFY_WITH_TIMEOUT(fill->isVisible(), TestWait::bound);
    const qreal elapsed = fill->parentItem()->width() * (1 - repository->property("cooldownRemainingSeconds").toInt() / 60.0);
    QVERIFY2(qAbs(fill->width() - elapsed) <= fill->parentItem()->width() / 60,
             qPrintable(QStringLiteral("the bar is %1 wide, the time elapsed %2").arg(fill->width()).arg(elapsed)));
}

void TestShellIdle::firstHistoryPageLateIsStill_data()
{
    QTest::addColumn<int>("heldMs");
    QTest::newRow("page before the spinner shows") << 100;
    QTest::newRow("page after the spinner has shown") << 1500;
}

void TestShellIdle::firstHistoryPageLateIsStill()
{
    // On a busy machine the history's count and first page come late: the screen first shows
    // that it is loading. Once they are in, a still list draws nothing, with more pages to load.
    QFETCH(int, heldMs);
    storeEvents();
    ModelContext *context = PersistenceController::shared().container()->mainContext();
    if (!m_storedOlder) {
        const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < 60; ++i) {
            context->insert(std::make_shared<Earthquake>(QStringLiteral("idle-old-%1").arg(i), oldest.addSecs(-3600 * i),
                                                         28.3, -16.2, 10, 2.0, QStringLiteral("mbLg"), std::nullopt,
                                                         QStringLiteral("LA PALMA %1").arg(i)));
        }
        QVERIFY(context->save());
        m_storedOlder = true;
    }
    QVERIFY(visit(QStringLiteral("sismos")));
    QVERIFY(fallsStill());
    context->setHoldsBackgroundCounts(true);
    QQuickItem *screen = visit(QStringLiteral("historico"));
    QVERIFY(screen);
    QCOMPARE(screen->property("screenState").toString(), QStringLiteral("loading"));
    QTest::qWait(heldMs);
    context->setHoldsBackgroundCounts(false);
    QTRY_COMPARE_WITH_TIMEOUT(screen->property("screenState").toString(), QStringLiteral("list"), TestWait::bound);
    QVERIFY(find("loadMoreButton")->isVisible());
    QVERIFY(fallsStill());
}

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestShellIdle>(argc, argv);
}

#include "tst_shell_idle.moc"
