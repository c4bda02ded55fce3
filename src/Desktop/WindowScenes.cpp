/*
 * Builds the application's windows from QML components in the engine set on the singleton. Main
 * windows go into a list of guarded pointers and the settings window into a single guarded slot. A
 * built window schedules its own deletion when hidden, and windowsChanged announces each opening
 * and closing. A focus-change connection remembers the last main window that took focus;
 * lastActiveMainWindow() and bringMainWindowForward() rely on it for commands and notification
 * clicks.
 */
#include "WindowScenes.h"

#include "Notifications/NotificationManager.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

WindowScenes *WindowScenes::shared()
{
    static WindowScenes *scenes = new WindowScenes;  // lives as long as the process
    return scenes;
}

WindowScenes::WindowScenes()
{
    // Focus moving to the settings window, to another window or to none leaves m_lastActiveMain as
    // it was.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        for (QQuickWindow *w : mainWindows())
            if (w == focus)
                m_lastActiveMain = w;
    });
}

WindowScenes *WindowScenes::create(QQmlEngine *, QJSEngine *)
{
    WindowScenes *scenes = shared();
    QJSEngine::setObjectOwnership(scenes, QJSEngine::CppOwnership);
    return scenes;
}

QQuickWindow *WindowScenes::build(const QUrl &url)
{
    // Without setEngine nothing is built and every caller gets null.
    if (!m_engine)
        return nullptr;
    QQmlComponent component(m_engine, url);
    QObject *object = component.create();
    auto *window = qobject_cast<QQuickWindow *>(object);
    // A component that fails, or whose root is not a QQuickWindow, logs its errors, and any object
    // it did create is deleted.
    if (!window) {
        qWarning().noquote() << component.errorString();
        delete object;
        return nullptr;
    }
    // A closed (hidden) window goes away with its root view, and so with its repository.
    connect(window, &QWindow::visibleChanged, window, [this, window](bool visible) {
        if (visible)
            return;
        // deleteLater rather than delete, because this runs inside the window's own signal. The
        // guarded pointers become null afterwards, and mainWindows() skips them.
        window->deleteLater();
        // Queued, so the signal is emitted from the event loop and not inside the window's
        // visibility change.
        QMetaObject::invokeMethod(this, &WindowScenes::windowsChanged, Qt::QueuedConnection);
    });
    return window;
}

QQuickWindow *WindowScenes::openMainWindow()
{
    QQuickWindow *window = build(mainWindowUrl);
    if (!window)
        return nullptr;
    m_mainWindows.append(window);
    // The root view builds what can wait (the sections not shown) once there is something on
    // screen. frameSwapped comes from the render thread: the note is queued to this one.
    if (QObject *view = window->property("mainView").value<QObject *>()) {
        // SingleShotConnection drops the connection after its first delivery, so firstFrameShown
        // is set once per window.
        connect(window, &QQuickWindow::frameSwapped, view, [view] { view->setProperty("firstFrameShown", true); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    window->show();
    window->requestActivate();
    emit windowsChanged();
    return window;
}

void WindowScenes::openWindow(const QString &identifier)
{
    // Any identifier other than the settings one is ignored.
    if (identifier != settingsIdentifier)
        return;
    // m_settings becomes null once a closed settings window is deleted, so the next request builds
    // a fresh one.
    if (!m_settings) {
        m_settings = build(settingsWindowUrl);
        if (!m_settings)
            return;
        emit windowsChanged();
    }
    m_settings->show();
    m_settings->raise();
    m_settings->requestActivate();
}

void WindowScenes::bringMainWindowForward()
{
    QQuickWindow *window = lastActiveMainWindow();
    if (!window)
        return;
    // Clears only the minimized state, so a maximized or full-screen window keeps that state.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void WindowScenes::followNotificationClicks(NotificationManager *notifications)
{
    // UniqueConnection makes repeated calls with the same manager connect only once.
    connect(notifications, &NotificationManager::activated, this, &WindowScenes::bringMainWindowForward,
            Qt::UniqueConnection);
}

QList<QQuickWindow *> WindowScenes::mainWindows() const
{
    QList<QQuickWindow *> windows;
    for (const QPointer<QQuickWindow> &w : m_mainWindows)
        if (w)
            windows.append(w);
    return windows;
}

QQuickWindow *WindowScenes::lastActiveMainWindow() const
{
    if (m_lastActiveMain && m_lastActiveMain->isVisible())
        return m_lastActiveMain;
    const QList<QQuickWindow *> windows = mainWindows();
    // Walking backwards returns the most recently opened visible window first.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

void WindowScenes::closeAll()
{
    for (QQuickWindow *w : mainWindows())
        delete w;
    m_mainWindows.clear();
    // Deleting through a null guarded pointer does nothing when no settings window is open.
    delete m_settings.data();
    emit windowsChanged();
}
