// A click on one of the application's notifications brings the main window the user was in
// last to the front, whichever window is active. On a session bus of its own, with the tests'
// notification server.
#include "Desktop/WindowScenes.h"
#include "Notifications/NotificationManager.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QtTest>

#include "AppInOwnHome.h"
#include "FakeNotificationServer.h"
#include "TestWait.h"

// Imports the application's static QML plugins, then checks that invoking a notification's default
// action focuses the main window that was active before the settings window opened. initTestCase
// gives the shared WindowScenes a new engine and makes it follow the shared NotificationManager's
// clicks before any window exists. The test opens two main windows, activates the first, opens
// settings, posts one notification, waits for the fake server to record it, and invokes "default"
// on the id the server returned.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

class TestNotificationClick : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every later step goes over the session bus, so the suite stops here when none is
        // reachable.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        m_engine = new QQmlApplicationEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        WindowScenes::shared()->setEngine(m_engine);
        WindowScenes::shared()->followNotificationClicks(&NotificationManager::shared());
    }
    void cleanupTestCase() { WindowScenes::shared()->closeAll(); }

    void defaultActionRaisesTheLastMainWindow()
    {
        FakeNotificationServer server;
        QVERIFY(server.isRegistered());
        QQuickWindow *one = WindowScenes::shared()->openMainWindow();
        // The second window is opened last but never activated, so the expected window is the one
        // last active, not the one last opened.
        QQuickWindow *two = WindowScenes::shared()->openMainWindow();
        QVERIFY(one && two);
        one->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(one, TestWait::bound));
        WindowScenes::shared()->openWindow(WindowScenes::settingsIdentifier);
        QQuickWindow *settings = WindowScenes::shared()->settingsWindow();
        // Focus now sits on a window that is not a main window, which the click must move away
        // from.
        QVERIFY(QTest::qWaitForWindowActive(settings, TestWait::bound));

        NotificationManager::shared().post({QStringLiteral("es1"), QStringLiteral("Fuerte — NW TENERIFE"),
                                            QStringLiteral("Magnitude 6.3, depth 12 km")});
        // Posting reaches the server asynchronously, so the call list is polled until it holds
        // exactly one call.
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 1, TestWait::bound);
        // The action is sent for the id the server handed back, the one the manager has to match.
        server.invokeAction(server.calls().at(0).returnedId, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), one, TestWait::bound);
        QVERIFY(one->isActive());
        // The window must also end up not minimized, not merely focused.
        QVERIFY(!(one->windowStates() & Qt::WindowMinimized));
    }

private:
    QQmlApplicationEngine *m_engine = nullptr;
};

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestNotificationClick>(argc, argv);
}

#include "tst_notification_click.moc"
