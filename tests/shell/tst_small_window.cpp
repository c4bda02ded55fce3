// The main window at the small sizes a user can give it, offscreen: every row of the filter
// popovers, every line of the information sheet and its close button, the history's filter
// sheet and the sidebar's buttons lie inside the window, scrolled into view where needed, and
// answer a click.
// Runs on a store and settings in a temporary folder, with a catalogue address that refuses.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Platform/NamedNotifications.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

#include "AppInOwnHome.h"
#include "MenuWalk.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

using MenuWalk::sceneRect;
using MenuWalk::settle;

// Looks the main view up by object name among the window's QObject children. detailScreen calls
// into the result directly, so it is used only on a window that openWindow has returned.
QQuickItem *mainViewOf(QQuickWindow *window)
{
    return window->findChild<QQuickItem *>(QStringLiteral("mainView"));
}

// The detail column's current screen, read from the main view's detailItem property. It is null
// until that property holds an item, which is why the tests poll it inside QTRY_VERIFY before
// touching it.
QQuickItem *detailScreen(QQuickWindow *window)
{
    return mainViewOf(window)->property("detailItem").value<QQuickItem *>();
}

// A null popup counts as closed, so a findChild result can be polled before the popup exists.
bool opened(QObject *popup)
{
    return popup && popup->property("opened").toBool();
}

// Formats a rect as "x,y wxh"; a rect at (10, 20) sized 300 by 40 reads "10,20 300x40". It is used
// only in failure messages.
QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Turns the mouse wheel over `scroller` until `item` shows whole in it (or the wheel moves it
// no further); then whether it shows whole in the scroller and in the window, else why not.
QString bringIntoView(QQuickWindow *window, QQuickItem *scroller, QQuickItem *item, const QString &what)
{
    // The window's own rect. Items must lie inside it as well as inside the scroller, because a
    // scroller can reach past the window's bottom edge.
    const QRectF windowRect(0, 0, window->width(), window->height());
    // Wheels at the centre of the on-screen part of the scroller. For a scroller at 0,50 sized
    // 300x600 in a 1100x320 window, the overlap is 0,50 300x270 and the wheel point is 150,185,
    // where the scroller's own centre would lie outside the window.
    const QPointF wheelAt = sceneRect(scroller).intersected(windowRect).center();
    // A turn flicks the content over the next frames; ten turns that move nothing end the try.
    for (int turn = 0, still = 0; turn < 200 && still < 10 && !sceneRect(scroller).contains(sceneRect(item)); ++turn) {
        // An item whose top is below the scroller's top is further down, so the wheel turns down
        // with a negative delta and contentY grows. Otherwise it turns up.
        const bool down = sceneRect(item).top() > sceneRect(scroller).top();
        // contentY before the turn, so the loop can count turns that move nothing.
        const qreal before = scroller->property("contentY").toReal();
        // One notch of 120 on the vertical angle delta. The pixel delta is left empty, as from a
        // plain mouse wheel.
        QWheelEvent wheel(wheelAt, window->mapToGlobal(wheelAt), QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Turns a tenth of a second apart, as a hand turns it: Flickable reads its speed off them.
        static quint64 timestamp = 0;
        // The counter is static, so stamps keep rising across every row and test instead of
        // starting again for each item.
        wheel.setTimestamp(timestamp += 100);
        // Sent to the window rather than the scroller, so delivery picks the item under wheelAt as
        // it would for a real wheel.
        QGuiApplication::sendEvent(window, &wheel);
        // Lets the flick run its frames before contentY is read again.
        settle(window);
        // Any movement resets the idle count. Ten idle turns in a row, or 200 turns in all, end
        // the loop, so an unreachable item yields a message instead of a hang.
        still = scroller->property("contentY").toReal() == before ? still + 1 : 0;
    }
    const QRectF shown = sceneRect(item);
    // Checked again after the loop, because the loop may have stopped on a limit rather than on
    // success. The item must be whole both in the scroller and in the window.
    if (!sceneRect(scroller).contains(shown) || !windowRect.contains(shown))
        return QStringLiteral("%1 lies at %2, shown at %3 in a %4x%5 window")
            .arg(what, describe(shown), describe(sceneRect(scroller).intersected(windowRect)))
            .arg(window->width()).arg(window->height());
    // An empty string means the item is in view; callers test it with isEmpty.
    return {};
}

// Whether `item` lies whole inside the window, else where it lies.
QString insideWindow(QQuickWindow *window, QQuickItem *item, const QString &what)
{
    const QRectF at = sceneRect(item);
    // A hidden item fails even when its rect fits, since it cannot take the click.
    if (!item->isVisible() || !QRectF(0, 0, window->width(), window->height()).contains(at))
        return QStringLiteral("%1 lies at %2, outside the %3x%4 window")
            .arg(what, describe(at)).arg(window->width()).arg(window->height());
    return {};
}

void click(QQuickWindow *window, QQuickItem *item)
{
    // Clicks at the item's centre, rounded to a whole point in window coordinates. Callers check
    // first that the item lies in the window, or the press would land outside it.
    QTest::mouseClick(window, Qt::LeftButton, {}, sceneRect(item).center().toPoint());
}

void addSizes()
{
    QTest::addColumn<QSize>("size");
    // Three sizes: full width at heights 400 and 320, and a narrow 480 by 400. Rows are named like
    // "1100x320".
    for (const QSize size : {QSize(1100, 400), QSize(1100, 320), QSize(480, 400)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << size;
}

}  // namespace

class TestSmallWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Parented to the test object. The engine is handed to WindowScenes, so openMainWindow
        // builds every window from it.
        m_engine = new QQmlApplicationEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        WindowScenes::shared()->setEngine(m_engine);
    }
    void cleanup()
    {
        // Closes every window the test opened and puts the sidebar back on sismos. Tests that
        // select another section or open a settings window therefore leave nothing behind for the
        // next row.
        WindowScenes::shared()->closeAll();
        NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
    }

    void everyFilterChoiceCanBePressed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("section");
        for (const QSize size : {QSize(1100, 400), QSize(1100, 320), QSize(480, 400)}) {
            // Six rows, each size crossed with each section, named like "mapa 480x400".
            for (const char *section : {"sismos", "mapa"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(QLatin1String(section))
                                             .arg(size.width()).arg(size.height())))
                    << size << QString::fromLatin1(section);
        }
    }
    void everyFilterChoiceCanBePressed()
    {
        QFETCH(QSize, size);
        QFETCH(QString, section);
        // The raw setter takes the section name straight from the data row. It is set before
        // openWindow so the window opens on that section.
        NavigationState::shared()->setSidebarSelectionRaw(section);
        QQuickWindow *window = openWindow(size);
        QVERIFY(window);
        // Waits for a detail screen that exists and is active before reading its view model.
        QTRY_VERIFY_WITH_TIMEOUT(detailScreen(window) && detailScreen(window)->property("isActive").toBool(),
                                 TestWait::bound);
        QQuickItem *screen = detailScreen(window);
        QObject *viewModel = screen->property("viewModel").value<QObject *>();
        QVERIFY(viewModel);
        QVERIFY(settle(window));

        QQuickItem *button = QuickItems::find(screen, QStringLiteral("filterButton"));
        QVERIFY(button);
        // The button must lie in the window before it is clicked, because click presses at its
        // centre.
        QString fault = insideWindow(window, button, QStringLiteral("the filter button"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        click(window, button);
        auto *popover = screen->findChild<QObject *>(QStringLiteral("filterPopover"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(popover), TestWait::bound);
        QVERIFY(settle(window));
        // The popover's background item is the panel that is drawn, so its rect is what must fit.
        auto *panel = popover->property("background").value<QQuickItem *>();
        fault = insideWindow(window, panel, QStringLiteral("the popover"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The popover's contentItem is the scroller that holds the rows and the reset button.
        auto *scroller = popover->property("contentItem").value<QQuickItem *>();
        QList<QQuickItem *> rows;
        for (QQuickItem *item : QuickItems::all(scroller)) {
            const QString name = item->objectName();
            // Rows are told apart by name prefix; every other item in the scroller is skipped.
            if (name.startsWith(QLatin1String("magnitude-")) || name.startsWith(QLatin1String("date-")))
                rows << item;
        }
        // Sorted top to bottom, so rows are visited in display order and the wheel mostly turns
        // one way.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return sceneRect(a).top() < sceneRect(b).top(); });
        // Eleven choice rows in all, summed from the two groups.
        QCOMPARE(rows.size(), 6 + 5);

        QStringList faults;
        for (QQuickItem *row : rows) {
            const QString name = row->objectName();
            const bool magnitude = name.startsWith(QLatin1String("magnitude-"));
            // The choice is everything after the first dash, taken as field 1 onward:
            // "magnitude-all" gives "all".
            const QString choice = name.section(QLatin1Char('-'), 1);
            fault = bringIntoView(window, scroller, row, name);
            // A row that cannot be brought into view is recorded and skipped, so every failing row
            // is reported together.
            if (!fault.isEmpty()) {
                faults << fault;
                continue;
            }
            click(window, row);
            const char *filter = magnitude ? "selectedFilter" : "selectedDateFilter";
            // A working click sets the matching view-model property to the row's choice.
            if (viewModel->property(filter).toString() != choice)
                faults << QStringLiteral("a click on %1 left the filter at %2")
                              .arg(name, viewModel->property(filter).toString());
            // The popover must stay open after a choice, or the next row could not be clicked.
            if (!opened(popover))
                faults << QStringLiteral("a click on %1 closed the popover").arg(name);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // The last choices clicked left both filters set: the reset puts both back.
        QVERIFY(viewModel->property("selectedFilter").toString() != QLatin1String("all"));
        // The reset button sits in the same scroller and may also need scrolling into view.
        QQuickItem *reset = QuickItems::find(scroller, QStringLiteral("resetFilters"));
        fault = bringIntoView(window, scroller, reset, QStringLiteral("\"Reset Filters\""));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        click(window, reset);
        QCOMPARE(viewModel->property("selectedFilter").toString(), QStringLiteral("all"));
        QCOMPARE(viewModel->property("selectedDateFilter").toString(), QStringLiteral("all"));
    }

    void infoSheetReadsToTheEndAndCloses_data() { addSizes(); }
    void infoSheetReadsToTheEndAndCloses()
    {
        QFETCH(QSize, size);
        QQuickWindow *window = openWindow(size);
        QVERIFY(window);
        // Opens the sheet by notification, so this test does not rest on the sidebar's info
        // button; that button is covered by sidebarButtonsCanBePressed.
        NamedNotifications::defaultCenter()->post(NamedNotifications::openInfo);
        auto *sheet = mainViewOf(window)->findChild<QObject *>(QStringLiteral("infoSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(sheet), TestWait::bound);
        QVERIFY(settle(window));
        // The sheet's drawn background must fit in the window as a whole.
        QString fault = insideWindow(window, sheet->property("background").value<QQuickItem *>(),
                                     QStringLiteral("the sheet"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Every text, from the introduction down to the provider's address.
        QQuickItem *scroller = QuickItems::find(window->contentItem(), QStringLiteral("infoScroller"));
        // Searched from the window's content item, not from the sheet.
        QVERIFY(scroller);
        QList<QQuickItem *> texts;
        // Only visible Text items with some text count, since an empty one has nothing to read.
        for (QQuickItem *item : QuickItems::all(scroller))
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty() && item->isVisible())
                texts << item;
        std::sort(texts.begin(), texts.end(),
                  [](QQuickItem *a, QQuickItem *b) { return sceneRect(a).top() < sceneRect(b).top(); });
        // Sorted by top, the list must end with the address and the provider line just above it,
        // which shows the collection reached the bottom of the sheet.
        QVERIFY(texts.size() > 10);
        QCOMPARE(texts.last()->objectName(), QStringLiteral("infoAddress"));
        QCOMPARE(texts.at(texts.size() - 2)->property("text").toString(),
                 QStringLiteral("Datos proporcionados por el Instituto Geográfico Nacional (IGN) de España."));
        QStringList faults;
        for (QQuickItem *text : texts) {
            // Each fault names the text in quotes, so the message shows which line could not be
            // shown.
            fault = bringIntoView(window, scroller, text, QLatin1Char('"') + text->property("text").toString() + QLatin1Char('"'));
            if (!fault.isEmpty())
                faults << fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        QQuickItem *close = QuickItems::find(window->contentItem(), QStringLiteral("infoCloseButton"));
        QVERIFY(close);
        fault = insideWindow(window, close, QStringLiteral("the close button"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Closing is observed through the main view's showInfoSheet flag, not through the sheet
        // itself.
        click(window, close);
        QTRY_VERIFY_WITH_TIMEOUT(!mainViewOf(window)->property("showInfoSheet").toBool(), TestWait::bound);
    }

    void historyFilterSheetFits_data() { addSizes(); }
    void historyFilterSheetFits()
    {
        QFETCH(QSize, size);
        // The history section is selected before opening, so the window comes up on it.
        NavigationState::shared()->setSidebarSelection(SidebarItem::historico);
        QQuickWindow *window = openWindow(size);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(detailScreen(window) && detailScreen(window)->property("isActive").toBool(),
                                 TestWait::bound);
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        auto *sheet = detailScreen(window)->findChild<QObject *>(QStringLiteral("filterSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(opened(sheet), TestWait::bound);
        QVERIFY(settle(window));
        auto *content = sheet->property("contentItem").value<QQuickItem *>();
        for (const char *name : {"applyButton", "cancelButton"}) {
            // Both sheet buttons must lie in the window at every size.
            QQuickItem *button = QuickItems::find(content, QString::fromLatin1(name));
            QVERIFY(button);
            const QString fault = insideWindow(window, button, QString::fromLatin1(name));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        const QString fault = insideWindow(window, sheet->property("background").value<QQuickItem *>(),
                                           QStringLiteral("the sheet"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Cancel must close the sheet; the wait is on its visible property turning false.
        click(window, QuickItems::find(content, QStringLiteral("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->property("visible").toBool(), TestWait::bound);
    }

    void sidebarButtonsCanBePressed_data() { addSizes(); }
    void sidebarButtonsCanBePressed()
    {
        QFETCH(QSize, size);
        QQuickWindow *window = openWindow(size);
        QVERIFY(window);
        QQuickItem *sidebar = QuickItems::find(window->contentItem(), QStringLiteral("sidebar"));
        QVERIFY(sidebar);
        for (const char *name : {"settingsButton", "infoButton"}) {
            QQuickItem *button = QuickItems::find(sidebar, QString::fromLatin1(name));
            QVERIFY(button);
            // Each button must lie inside the sidebar's rect as well as inside the window.
            QVERIFY2(sceneRect(sidebar).contains(sceneRect(button)),
                     qPrintable(QStringLiteral("%1 lies at %2, the sidebar at %3")
                                    .arg(QLatin1String(name), describe(sceneRect(button)), describe(sceneRect(sidebar)))));
            const QString fault = insideWindow(window, button, QString::fromLatin1(name));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        click(window, QuickItems::find(sidebar, QStringLiteral("settingsButton")));
        // QPointer clears itself when the settings window is destroyed, so the wait below confirms
        // that closing it destroys it.
        QPointer<QQuickWindow> settings = WindowScenes::shared()->settingsWindow();
        QVERIFY(settings);
        settings->close();
        QTRY_VERIFY_WITH_TIMEOUT(!settings, TestWait::bound);
        // The main window is made active again, so the next click reaches it and not a closing
        // settings window.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, TestWait::bound));
        click(window, QuickItems::find(sidebar, QStringLiteral("infoButton")));
        // The info button must raise the info sheet through the main view's flag.
        QTRY_VERIFY_WITH_TIMEOUT(mainViewOf(window)->property("showInfoSheet").toBool(), TestWait::bound);
    }

private:
    QQuickWindow *openWindow(const QSize &size)
    {
        // Null when no window opens; every test checks the result with QVERIFY.
        QQuickWindow *window = WindowScenes::shared()->openMainWindow();
        if (!window)
            return nullptr;
        // Exposure is awaited but not checked; activation below is the condition that fails the
        // open.
        QTest::qWaitForWindowExposed(window, TestWait::bound);
        window->resize(size);
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, TestWait::bound))
            return nullptr;
        // Waits until the root item has taken the new size, so the layout reflects it.
        if (!QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, TestWait::bound))
            return nullptr;
        // The sidebar slides to its width for this window: between 160 and 190, leaving the
        // detail column 320.
        QQuickItem *sidebar = QuickItems::find(window->contentItem(), QStringLiteral("sidebar"));
        // Sizes 1100 give min(190, 780) = 190, so the detail column is 910. Size 480 gives
        // min(190, 160) = 160, then max(160, 160) = 160, leaving 320.
        const qreal sidebarWidth = std::max(160.0, std::min(190.0, size.width() - 320.0));
        // Null when the sidebar is missing or never reaches that width.
        if (!sidebar || !QTest::qWaitFor([&] { return sidebar->width() == sidebarWidth; }, TestWait::bound))
            return nullptr;
        settle(window);
        return window;
    }

    QQmlApplicationEngine *m_engine = nullptr;
};

int main(int argc, char *argv[])
{
    // Runs the test object through runAppTestInOwnHome instead of QTEST_MAIN.
    return runAppTestInOwnHome<TestSmallWindow>(argc, argv);
}

#include "tst_small_window.moc"
