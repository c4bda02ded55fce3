/*
 * Starts the application. It names and styles it, opens the store before anything else, then binds
 * the window scenes and the new-window and quit commands to one QML engine. It opens the main
 * window, attaches the first-frame hooks to it and runs the event loop. When the loop ends, the
 * windows are closed while the engine still exists.
 */
#include "Desktop/AppCommands.h"
#include "Desktop/FirstFrameReporter.h"
#include "Persistence/PersistenceController.h"
#include "Platform/NamedNotifications.h"
#include "Desktop/ScenePhaseWatcher.h"
#include "Desktop/SnapshotWarmUp.h"
#include "Desktop/WindowScenes.h"
#include "Notifications/NotificationManager.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

// The application's QML modules are linked in and must be imported by name; the map module is
// imported only when the build has it.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
#ifdef SISMO_HAVE_MAP
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)
#endif

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("sismovantaquelorin"));
    QGuiApplication::setOrganizationName(QStringLiteral("sismovantaquelorin"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sismovantaquelorin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sismovantaquelorin"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/sismovantaquelorin.svg")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // The store first: without it there is nothing to show, and a failure stops here, before
    // any window exists.
    PersistenceController::shared();

    QQmlApplicationEngine engine;
    // Lets the engine find modules kept in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));

    WindowScenes *scenes = WindowScenes::shared();
    scenes->setEngine(&engine);
    // Quitting ends app.exec(), which leads to closeAll() below.
    AppCommands::shared()->setNewWindowHandler([scenes] { scenes->openMainWindow(); });
    AppCommands::shared()->setQuitHandler([] { QCoreApplication::quit(); });
    scenes->followNotificationClicks(&NotificationManager::shared());

    // Lives on the stack until main returns, so it follows scene phases for the whole run.
    ScenePhaseWatcher scenePhase(NamedNotifications::defaultCenter());

    QQuickWindow *window = scenes->openMainWindow();
    // With no main window, the program exits with failure before the event loop starts.
    if (!window)
        return EXIT_FAILURE;
    // Both hooks attach to the window opened above, so they must come after it.
    FirstFrameReporter::installIfRequested(window);
    SnapshotWarmUp::startAfterFirstFrame(window, PersistenceController::shared().container()->snapshot());

    const int status = app.exec();
    scenes->closeAll();  // the windows and their repositories go before the engine
    return status;
}
