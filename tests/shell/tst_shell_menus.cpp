// A main window's menu bar as drawn, offscreen: every item's text clear of its shortcut in
// Spanish and English, a title highlighted only while its menu is open, and a click on a title
// that opens its menu every time.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Platform/Localization.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "AppInOwnHome.h"
#include "MenuWalk.h"
#include "TestWait.h"

// Imports the application's static QML plugins, then checks the main window's menu bar as laid out
// offscreen. The helpers in the anonymous namespace reach the bar only through QML properties and
// invokable methods: its "menus" list, a container's itemAt, a menu's opened flag, and which
// titles show a visible, non-transparent background. cleanup closes every window and resets the
// sidebar selection and locale after each test, so each test opens a fresh main window through
// openWindow. MenuWalk::settle runs after each change, before geometry or highlights are read.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// The least room between an item's text and its shortcut's.
constexpr qreal minimumGap = 16;

QObject *menuBarOf(QQuickWindow *window)
{
    // Yields null when the window has no menuBar property or it holds no object.
    return window->property("menuBar").value<QObject *>();
}

QList<QObject *> menusOf(QObject *bar)
{
    // The QML list property is copied into a QList so callers can index it and iterate it with
    // range-for.
    QQmlListReference list(bar, "menus");
    QList<QObject *> menus;
    for (qsizetype i = 0; i < list.count(); ++i)
        menus << list.at(i);
    return menus;
}

QQuickItem *itemAt(QObject *container, int index)
{
    QQuickItem *item = nullptr;
    // itemAt is called as an invokable method; if the call cannot be made, item stays null and
    // callers treat that as no item.
    QMetaObject::invokeMethod(container, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

bool opened(QObject *menu)
{
    // Popup's opened is true only once the enter transition has finished, so waiting on it means
    // the menu is fully shown; closing is waited on through visible instead, which turns false
    // only after the exit transition.
    return menu->property("opened").toBool();
}

// The titles drawn marked: their background shows.
QStringList highlightedTitles(QObject *bar)
{
    QStringList titles;
    for (int i = 0; i < bar->property("count").toInt(); ++i) {
        QQuickItem *title = itemAt(bar, i);
        auto *background = title ? title->property("background").value<QQuickItem *>() : nullptr;
        // A background can be visible yet fully transparent and draw nothing, so the alpha check
        // is needed; null titles and titles without a background are skipped.
        if (background && background->isVisible() && background->property("color").value<QColor>().alpha() > 0)
            titles << title->property("text").toString();
    }
    return titles;
}

}  // namespace

class TestShellMenus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_engine = new QQmlApplicationEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        // The engine is set once for the whole suite; each test opens its own windows.
        WindowScenes::shared()->setEngine(m_engine);
    }
    void cleanup()
    {
        WindowScenes::shared()->closeAll();
        NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
        // cleanup runs after every test function and every data row, so each starts with no
        // windows, on the "sismos" section, in the C locale.
        Localization::setLocaleForTesting(QLocale::c());
    }

    void itemTextsClearTheirShortcuts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Spanish") << QStringLiteral("es_ES");
        QTest::newRow("English") << QStringLiteral("en_US");
    }
    void itemTextsClearTheirShortcuts()
    {
        QFETCH(QString, locale);
        // The locale is set before openWindow, so the window is built under it.
        Localization::setLocaleForTesting(QLocale(locale));
        QQuickWindow *window = openWindow();
        QVERIFY(window);
        QObject *bar = menuBarOf(window);
        QVERIFY(bar);
        const QList<QObject *> menus = menusOf(bar);
        // Exactly three menus are expected; the later tests take titles and menus by index 1 and
        // 2.
        QCOMPARE(menus.size(), 3);
        int checked = 0;
        for (QObject *menu : menus) {
            QMetaObject::invokeMethod(menu, "open");
            QTRY_VERIFY_WITH_TIMEOUT(opened(menu), TestWait::bound);
            // Positions are read only after the open transition has ended and the window has
            // settled.
            QVERIFY(MenuWalk::settle(window));
            // The menu's background rectangle is the panel that every label and shortcut must stay
            // inside.
            const QRectF panel = MenuWalk::sceneRect(menu->property("background").value<QQuickItem *>());
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem *item = itemAt(menu, i);
                // Null items are skipped as well as items without an action.
                if (!item || !item->property("action").value<QObject *>())
                    continue;  // a separator
                const QList<QQuickItem *> texts = item->property("contentItem").value<QQuickItem *>()->childItems();
                // The delegate's content must hold exactly two children, label first and shortcut
                // second.
                QCOMPARE(texts.size(), 2);
                QQuickItem *label = texts.at(0);
                QQuickItem *shortcut = texts.at(1);
                const QString what = label->property("text").toString();
                // An item without shortcut text has nothing to keep clear of and is not counted.
                if (shortcut->property("text").toString().isEmpty())
                    continue;
                const QRectF labelRect = MenuWalk::sceneRect(label);
                const QRectF shortcutRect = MenuWalk::sceneRect(shortcut);
                // For example, a label ending at x 120 with its shortcut starting at 130 fails,
                // since 120 + 16 = 136 exceeds 130.
                QVERIFY2(labelRect.right() + minimumGap <= shortcutRect.left(),
                         qPrintable(QStringLiteral("\"%1\" ends at %2, its shortcut \"%3\" starts at %4")
                                        .arg(what).arg(labelRect.right()).arg(shortcut->property("text").toString())
                                        .arg(shortcutRect.left())));
                QVERIFY2(panel.contains(labelRect) && panel.contains(shortcutRect),
                         qPrintable(QStringLiteral("\"%1\" or its shortcut leaves the menu's panel").arg(what)));
                ++checked;
            }
            QMetaObject::invokeMethod(menu, "close");
            // Each menu is fully hidden before the next one opens, so only one panel is measured
            // at a time.
            QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), TestWait::bound);
        }
        // Across the three menus at least ten items must have been measured in each locale, so a
        // loop that skipped everything still fails.
        QVERIFY(checked >= 10);  // every item with a shortcut was looked at
    }

    void titleHighlightedOnlyWhileItsMenuIsOpen()
    {
        QQuickWindow *window = openWindow();
        window->requestActivate();
        // Keyboard shortcuts and clicks below need the window to be the active one.
        QVERIFY(QTest::qWaitForWindowActive(window, TestWait::bound));
        QObject *bar = menuBarOf(window);
        QVERIFY(MenuWalk::settle(window));

        // The pointer resting on a title marks nothing; nor do the navigation shortcuts, which
        // run their commands through the menus' actions.
        QQuickItem *navigate = itemAt(bar, 2);
        // Title 2 belongs to the third menu, the one the rest of this test opens.
        QTest::mouseMove(window, MenuWalk::sceneRect(navigate).center().toPoint());
        QVERIFY(MenuWalk::settle(window));
        QCOMPARE(highlightedTitles(bar), QStringList());
        for (const Qt::Key key : {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_1}) {
            QTest::keyClick(window, key, Qt::ControlModifier);
            QVERIFY(MenuWalk::settle(window));
            QCOMPARE(highlightedTitles(bar), QStringList());
        }
        // Ctrl+1 is pressed last, so the selection is expected back on "sismos", where cleanup
        // left it.
        QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("sismos"));

        // A click on a title opens its menu and marks the title; closing it clears the mark.
        QObject *menu = menusOf(bar).at(2);
        QTest::mouseClick(window, Qt::LeftButton, {}, MenuWalk::sceneRect(navigate).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(opened(menu), TestWait::bound);
        // Exactly one title is marked, and it is the clicked title.
        QCOMPARE(highlightedTitles(bar), QStringList{navigate->property("text").toString()});
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), TestWait::bound);
        QVERIFY(MenuWalk::settle(window));
        QCOMPARE(highlightedTitles(bar), QStringList());

        // A command chosen from the open menu leaves no title marked either.
        QTest::mouseClick(window, Qt::LeftButton, {}, MenuWalk::sceneRect(navigate).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(opened(menu), TestWait::bound);
        // Item 1 of this menu is expected to select the "historico" section when clicked.
        QQuickItem *history = itemAt(menu, 1);
        QVERIFY(history);
        QTest::mouseClick(window, Qt::LeftButton, {}, MenuWalk::sceneRect(history).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), TestWait::bound);
        QCOMPARE(NavigationState::shared()->sidebarSelectionRaw(), QStringLiteral("historico"));
        QVERIFY(MenuWalk::settle(window));
        QCOMPARE(highlightedTitles(bar), QStringList());
    }

    void clickOnATitleOpensItsMenuEveryTime()
    {
        QQuickWindow *window = openWindow();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, TestWait::bound));
        QObject *bar = menuBarOf(window);
        QVERIFY(MenuWalk::settle(window));

        // Escape closes the menu while the pointer stays on its title; the next click opens it.
        // The titles follow the pointer as on a desktop with hover effects (offscreen has none).
        for (int i = 0; i < bar->property("count").toInt(); ++i)
            itemAt(bar, i)->setProperty("hoverEnabled", true);
        QQuickItem *title = itemAt(bar, 1);
        QObject *menu = menusOf(bar).at(1);
        const QPoint onTitle = MenuWalk::sceneRect(title).center().toPoint();
        QTest::mouseMove(window, onTitle);
        // The clicks start only once the title reports the pointer resting on it, the state in
        // which the repeated opening is checked.
        QTRY_VERIFY_WITH_TIMEOUT(title->property("hovered").toBool(), TestWait::bound);
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
            // The failure message names which of the six clicks left the menu closed.
            QTRY_VERIFY2_WITH_TIMEOUT(opened(menu), qPrintable(QStringLiteral("click %1 left the menu closed").arg(attempt)),
                                      TestWait::bound);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), TestWait::bound);
            QVERIFY(MenuWalk::settle(window));
        }

        // A click on the title of the open menu still closes it.
        QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
        QTRY_VERIFY_WITH_TIMEOUT(opened(menu), TestWait::bound);
        QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
        // A second click on the title of the open menu closes it, and a third opens it again.
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), TestWait::bound);
        QVERIFY(MenuWalk::settle(window));
        QTest::mouseClick(window, Qt::LeftButton, {}, onTitle);
        QTRY_VERIFY_WITH_TIMEOUT(opened(menu), TestWait::bound);
    }

private:
    QQuickWindow *openWindow()
    {
        QQuickWindow *window = WindowScenes::shared()->openMainWindow();
        // The result of the exposure wait is not used here; callers only test the returned window
        // for null.
        if (window)
            QTest::qWaitForWindowExposed(window, TestWait::bound);
        return window;
    }

    QQmlApplicationEngine *m_engine = nullptr;
};

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestShellMenus>(argc, argv);
}

#include "tst_shell_menus.moc"
