// The main window with the keyboard alone, offscreen: from the window's first focus to an
// event's detail and back, in the latest events and in the history, with the current row that of
// its event while rows move; Escape leaves a detail and closes the settings window, the
// information sheet and the history's filter sheet.
// Runs on a store and settings in a temporary folder, with a catalogue address that refuses.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Persistence/ModelContext.h"
#include "Persistence/PersistenceController.h"
#include "ViewModels/EarthquakeItem.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "AccessibleTree.h"
#include "AppInOwnHome.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

QQuickItem *find(QQuickWindow *window, const QString &name) { return QuickItems::find(window->contentItem(), name); }
QObject *screen(QQuickWindow *window)
{
    QObject *mainView = window->findChild<QObject *>(QStringLiteral("mainView"));
    return mainView ? mainView->property("detailItem").value<QObject *>() : nullptr;
}
bool opened(QObject *popup) { return popup && popup->property("opened").toBool(); }
bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, TestWait::bound); }

// The focused item is a row of `list`: the row it holds the focus on, else null.
QQuickItem *focusedRow(QQuickWindow *window, QQuickItem *list)
{
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (item->parentItem() == list->property("contentItem").value<QQuickItem *>())
            return item->property("earthquake").isValid() ? item : nullptr;  // a row, not the footer
        if (item == list)
            return nullptr;
    }
    return nullptr;
}

QString eventIdOf(QQuickItem *row) { return row ? qvariant_cast<EarthquakeItem>(row->property("earthquake")).eventID() : QString(); }

// The whole row lies within the list's frame.
bool inView(QQuickItem *list, QQuickItem *row)
{
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    return shown.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
}

// Two events newer than any stored, saved from the main context; their identifiers are new
// at each call.
void saveTwoNewerEvents()
{
    static int saved = 0;
    ModelContext *context = PersistenceController::shared().container()->mainContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 2; ++i, ++saved)
        context->insert(std::make_shared<Earthquake>(QStringLiteral("newer-%1").arg(saved), now.addSecs(-i), 28.0, -16.0,
                                                     10, 2.0, QStringLiteral("mbLg"), std::nullopt,
                                                     QStringLiteral("NEWER PLACE %1").arg(saved)));
    QVERIFY(context->save());
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void toTheFourthRowAndBack_data();
    void toTheFourthRowAndBack();
    void escapeCloses_data();
    void escapeCloses();
    void theCurrentRowIsItsEvent_data();
    void theCurrentRowIsItsEvent();
    void aPageLoadedByAClickStaysInView();

private:
    QQuickWindow *openMainWindow();
    QQmlApplicationEngine *m_engine = nullptr;
};

void TestKeyboard::initTestCase()
{
    QAccessible::setActive(true);
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    WindowScenes::shared()->setEngine(m_engine);

    // Sixteen events of the last days, more than a screenful of rows, and older ones for the
    // history's later pages.
    ModelContext *context = PersistenceController::shared().container()->mainContext();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 16; ++i)
        context->insert(std::make_shared<Earthquake>(QStringLiteral("recent-%1").arg(i), now.addSecs(-600 - i * 30000),
                                                     28.1, -16.5, 10, 1.5 + i * 0.1, QStringLiteral("mbLg"),
                                                     std::nullopt, QStringLiteral("PLACE %1").arg(i, 2, 10, QLatin1Char('0'))));
    for (int i = 0; i < 60; ++i)
        context->insert(std::make_shared<Earthquake>(QStringLiteral("old-%1").arg(i), now.addDays(-40 - i), 28.3, -16.2,
                                                     10, 1.2, QStringLiteral("mbLg"), std::nullopt,
                                                     QStringLiteral("OLD PLACE %1").arg(i, 2, 10, QLatin1Char('0'))));
    QVERIFY(context->save());
}

void TestKeyboard::cleanup()
{
    WindowScenes::shared()->closeAll();
    NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
}

QQuickWindow *TestKeyboard::openMainWindow()
{
    QQuickWindow *window = WindowScenes::shared()->openMainWindow();
    if (!window || !QTest::qWaitForWindowExposed(window, TestWait::bound))
        return nullptr;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window, TestWait::bound) ? window : nullptr;
}

void TestKeyboard::toTheFourthRowAndBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("openKey");
    QTest::newRow("latest events, Return") << "sismos" << "earthquakeList" << int(Qt::Key_Return);
    QTest::newRow("history, Space") << "historico" << "historicoList" << int(Qt::Key_Space);
}

// Keyboard alone: Tab reaches the list, Down moves to the fourth row, the key opens its detail,
// Escape comes back to the list with the same row current; Up and Down keep the row in view.
void TestKeyboard::toTheFourthRowAndBack()
{
    QFETCH(QString, section);
    QFETCH(QString, list);
    QFETCH(int, openKey);
    QQuickWindow *window = openMainWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->activeFocusItem(), TestWait::bound);  // the window's first focus
    if (section == QLatin1String("historico"))
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), section);
    QQuickItem *view = nullptr;
    QVERIFY(waitFor([&] { return (view = find(window, list)) && view->isVisible() && view->property("count").toInt() >= 12; }));

    QQuickItem *row = nullptr;
    for (int i = 0; i < 20 && !(row = focusedRow(window, view)); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY2(row, qPrintable(QStringLiteral("Tab never reached the rows; the focus is on ")
                             + AccessibleTree::describe(window->activeFocusItem())));
    QCOMPARE(row->property("index").toInt(), 0);

    // Whatever row is current is in view, focused and selected for a screen reader.
    const auto checkCurrent = [&](int index) {
        row = focusedRow(window, view);
        QVERIFY2(row, qPrintable(QStringLiteral("row %1 is not focused; the focus is on ").arg(index)
                                 + AccessibleTree::describe(window->activeFocusItem())));
        QCOMPARE(row->property("index").toInt(), index);
        QCOMPARE(view->property("currentIndex").toInt(), index);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::ListItem);
        QVERIFY(node->text(QAccessible::Name).startsWith(row->property("location").toString()));
        QVERIFY(node->state().focused);
        QVERIFY(node->state().selected);
        const auto inView = [&] {
            const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
            return shown.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inView(), qPrintable(QStringLiteral("row %1 out of view: y %2, contentY %3")
                                                           .arg(index).arg(row->y()).arg(view->property("contentY").toReal())),
                                  TestWait::bound);
    };
#define CHECK_CURRENT(index) \
    do { \
        checkCurrent(index); \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)
    CHECK_CURRENT(0);
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(window, Qt::Key_Down);
        CHECK_CURRENT(i);
    }
    const QString fourth = row->property("location").toString();

    QObject *stack = screen(window);
    QTest::keyClick(window, Qt::Key(openKey));
    QTRY_COMPARE_WITH_TIMEOUT(stack->property("depth").toInt(), 2, TestWait::bound);
    auto *detail = stack->property("currentItem").value<QObject *>();
    QCOMPARE(qvariant_cast<EarthquakeItem>(detail->property("earthquake")).location(), fourth);  // the fourth row's event
    QTRY_VERIFY_WITH_TIMEOUT(detail->property("isOnTop").toBool(), TestWait::bound);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(stack->property("depth").toInt(), 1, TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(focusedRow(window, view), TestWait::bound);
    CHECK_CURRENT(3);
    QCOMPARE(row->property("location").toString(), fourth);

    // Shift+Tab leaves the list; Tab comes back to the same row.
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!focusedRow(window, view));
    QTest::keyClick(window, Qt::Key_Tab);
    CHECK_CURRENT(3);
    // And what Tab reaches after the rows (the history's "Cargar más" lies inside its list)
    // leads back to them with Shift+Tab.
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(!focusedRow(window, view));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    CHECK_CURRENT(3);

    // To the last row and back to the first, each in view on its way.
    const int count = std::min(view->property("count").toInt(), 30);
    for (int i = 4; i < count; ++i) {
        QTest::keyClick(window, Qt::Key_Down);
        CHECK_CURRENT(i);
    }
    for (int i = count - 2; i >= 0; --i) {
        QTest::keyClick(window, Qt::Key_Up);
        CHECK_CURRENT(i);
    }
#undef CHECK_CURRENT
}

void TestKeyboard::escapeCloses_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("button");  // reached by Tab, pressed with Space
    QTest::addColumn<QString>("sheet");   // what it opens in the main window, if not a window
    QTest::newRow("settings window") << "sismos" << "Ajustes" << "";
    QTest::newRow("information sheet") << "sismos" << "Información" << "infoSheet";
    QTest::newRow("history's filter sheet") << "historico" << "Filtrar histórico" << "filterSheet";
}

// What a button opens from the keyboard, Escape closes, and the main window is left as it was.
void TestKeyboard::escapeCloses()
{
    QFETCH(QString, section);
    QFETCH(QString, button);
    QFETCH(QString, sheet);
    QQuickWindow *window = openMainWindow();
    QVERIFY(window);
    if (section == QLatin1String("historico")) {
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return find(window, QStringLiteral("historicoList")) && find(window, QStringLiteral("historicoList"))->isVisible(); }));
    }
    QVERIFY(AccessibleTree::tabTo(window, QAccessible::Button, button));
    QTest::keyClick(window, Qt::Key_Space);

    if (sheet.isEmpty()) {
        QPointer<QQuickWindow> settings = WindowScenes::shared()->settingsWindow();
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowActive(settings, TestWait::bound));
        QTest::keyClick(settings, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!settings || !settings->isVisible(), TestWait::bound);
        QVERIFY(window->isVisible());
        return;
    }
    QObject *popup = window->findChild<QObject *>(sheet);
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(opened(popup), TestWait::bound);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), TestWait::bound);
    QCOMPARE(screen(window)->property("depth").toInt(), 1);
}

void TestKeyboard::theCurrentRowIsItsEvent_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");        // moved to with Down from the first row
    QTest::addColumn<bool>("open");      // its detail opened by the keys and closed with Escape
    QTest::addColumn<bool>("saveNewer"); // two newer events saved meanwhile
    QTest::newRow("history, 26th row opened and closed") << "historico" << "historicoList" << 25 << true << false;
    QTest::newRow("history, newer events saved during a detail") << "historico" << "historicoList" << 25 << true << true;
    QTest::newRow("latest events, newer events saved during a detail") << "sismos" << "earthquakeList" << 5 << true << true;
    // The history reads no save while it shows; the latest list reads each one.
    QTest::newRow("latest events, newer events saved on a focused row") << "sismos" << "earthquakeList" << 5 << false << true;
}

// The row the keys made current stays that of its event, and in view, whatever moves the rows:
// the history's reload on the return from a detail, newer events stored above it.
void TestKeyboard::theCurrentRowIsItsEvent()
{
    QFETCH(QString, section);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(bool, open);
    QFETCH(bool, saveNewer);
    QQuickWindow *window = openMainWindow();
    QVERIFY(window);
    QCOMPARE(window->size(), QSize(1100, 720));
    QTRY_VERIFY_WITH_TIMEOUT(window->activeFocusItem(), TestWait::bound);
    if (section == QLatin1String("historico"))
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), section);
    QQuickItem *view = nullptr;
    QVERIFY(waitFor([&] { return (view = find(window, list)) && view->isVisible() && view->property("count").toInt() > row; }));

    QQuickItem *current = nullptr;
    for (int i = 0; i < 20 && !(current = focusedRow(window, view)); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(current);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(window, Qt::Key_Down);
    current = focusedRow(window, view);
    QVERIFY(current);
    QCOMPARE(current->property("index").toInt(), row);
    QTRY_VERIFY_WITH_TIMEOUT(inView(view, current), TestWait::bound);
    const QString kept = eventIdOf(current);
    const int countBefore = view->property("count").toInt();

    QObject *stack = screen(window);
    if (open) {
        QTest::keyClick(window, section == QLatin1String("historico") ? Qt::Key_Space : Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(stack->property("depth").toInt(), 2, TestWait::bound);
        auto *detail = stack->property("currentItem").value<QObject *>();
        QCOMPARE(qvariant_cast<EarthquakeItem>(detail->property("earthquake")).eventID(), kept);
        QTRY_VERIFY_WITH_TIMEOUT(detail->property("isOnTop").toBool(), TestWait::bound);
    }
    if (saveNewer) {
        saveTwoNewerEvents();
        if (QTest::currentTestFailed())
            return;
        if (section == QLatin1String("sismos"))  // read at once, under the detail too
            QTRY_COMPARE_WITH_TIMEOUT(view->property("count").toInt(), countBefore + 2, TestWait::bound);
    }
    if (open) {
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(stack->property("depth").toInt(), 1, TestWait::bound);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), TestWait::bound);  // the list page is back
        // The history reads its first page again as the list shows.
        if (QObject *viewModel = stack->property("viewModel").value<QObject *>())
            QTRY_VERIFY_WITH_TIMEOUT(!viewModel->property("isLoading").toBool(), TestWait::bound);
    }

    const int expected = row + (saveNewer ? 2 : 0);
    QTRY_VERIFY2_WITH_TIMEOUT((current = focusedRow(window, view)) && eventIdOf(current) == kept,
                              qPrintable(QStringLiteral("the focus is on %1, not on %2")
                                             .arg(AccessibleTree::describe(window->activeFocusItem()), kept)),
                              TestWait::bound);
    QCOMPARE(current->property("index").toInt(), expected);
    QCOMPARE(view->property("currentIndex").toInt(), expected);
    QTRY_VERIFY2_WITH_TIMEOUT(inView(view, current),
                              qPrintable(QStringLiteral("row %1 out of view: y %2, contentY %3")
                                             .arg(expected).arg(current->y()).arg(view->property("contentY").toReal())),
                              TestWait::bound);
    // And the keys go on from there.
    QTest::keyClick(window, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT((current = focusedRow(window, view)) && current->property("index").toInt() == expected + 1,
                             TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(inView(view, current), TestWait::bound);
}

// A page appended after the current row moves nothing of it: the list stays where the pointer
// scrolled it and clicked "Cargar más", over the page that came, not back at the current row.
void TestKeyboard::aPageLoadedByAClickStaysInView()
{
    QQuickWindow *window = openMainWindow();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->activeFocusItem(), TestWait::bound);
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QQuickItem *view = nullptr;
    QVERIFY(waitFor([&] { return (view = find(window, QStringLiteral("historicoList"))) && view->isVisible()
                                 && view->property("count").toInt() > 2; }));
    QQuickItem *current = nullptr;
    for (int i = 0; i < 20 && !(current = focusedRow(window, view)); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(current);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    const QString kept = eventIdOf(focusedRow(window, view));
    QVERIFY(!kept.isEmpty());

    // To the end with the pointer (the keys' focus stays on the list), and a click on the button.
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    QQuickItem *button = nullptr;
    QVERIFY(waitFor([&] { return (button = find(window, QStringLiteral("loadMoreButton"))) && button->isVisible()
                                 && button->isEnabled() && inView(view, button); }));
    const int countBefore = view->property("count").toInt();
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(view->property("count").toInt() > countBefore, TestWait::bound);

    // A few turns for what the change would have moved.
    QTest::qWait(100);
    QQuickItem *firstOfPage = nullptr;
    QVERIFY(QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstOfPage), Q_ARG(int, countBefore)));
    QVERIFY2(firstOfPage && inView(view, firstOfPage),
             qPrintable(QStringLiteral("the new page is out of view: contentY %1").arg(view->property("contentY").toReal())));
    QCOMPARE(eventIdOf(focusedRow(window, view)), kept);
}

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestKeyboard>(argc, argv);
}

#include "tst_keyboard.moc"
