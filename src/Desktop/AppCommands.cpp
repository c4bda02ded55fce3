/*
 * Holds the application's menu commands as one table, built once in the constructor. Each entry
 * pairs an identifier, a menu group, a localized title and a shortcut with a closure that does the
 * work. The closures come from small factories: some only post a named notification, some first
 * bring the last active main window forward, some set the sidebar selection, and two call handlers
 * installed later on the singleton. menus() regroups the table in the order of menuTitles() for
 * QML, and trigger() finds an entry by identifier and runs its closure.
 */
#include "AppCommands.h"

#include "NavigationState.h"
#include "WindowScenes.h"
#include "Platform/Localization.h"
#include "Platform/NamedNotifications.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantMap>

namespace {

// The name is captured by value, so the closure outlives the caller's string; nothing is posted
// until the command actually runs.
std::function<void()> post(const QString &name)
{
    return [name] { NamedNotifications::defaultCenter()->post(name); };
}

// Commands for the main windows reach every one of them; when the shortcut came from another
// window of the application, the last active main window comes forward so the change is seen.
void showMainWindow()
{
    // Only the last active main window is checked. When focus is already on it nothing moves, and
    // with no visible main window nothing comes forward, yet the notification or selection that
    // follows still happens.
    QQuickWindow *window = WindowScenes::shared()->lastActiveMainWindow();
    if (window && QGuiApplication::focusWindow() != window)
        WindowScenes::shared()->bringMainWindowForward();
}

std::function<void()> postToMainWindows(const QString &name)
{
    return [name] {
        showMainWindow();
        NamedNotifications::defaultCenter()->post(name);
    };
}

std::function<void()> navigate(SidebarItem::Case item)
{
    return [item] {
        showMainWindow();
        NavigationState::shared()->setSidebarSelection(item);
    };
}

// One menu of the bar: `id` is matched against AppCommand::menu, and `key` with `defaultTitle`
// give its localized title.
struct MenuTitle {
    const char *id;
    const char *key;
    QString defaultTitle;
};

const QList<MenuTitle> &menuTitles()
{
    // The list order is the menu-bar order that menus() follows. A command whose menu matches none
    // of these ids is shown in no menu, though trigger() still runs it.
    static const QList<MenuTitle> titles = {
        {"app", "menu.file", QStringLiteral("Archivo")},
        {"view", "menu.view", QStringLiteral("Ver")},
        {"navigate", "menu.navMenu", QStringLiteral("Navegar")},
    };
    return titles;
}

}  // namespace

QString AppCommand::title() const
{
    return Localization::text(titleKey, defaultTitle);
}

AppCommands *AppCommands::shared()
{
    // Never deleted, so the pointers held by QML and the `this` captured in the command closures
    // stay valid until exit.
    static AppCommands *commands = new AppCommands;  // lives as long as the process
    return commands;
}

AppCommands *AppCommands::create(QQmlEngine *, QJSEngine *)
{
    AppCommands *commands = shared();
    // CppOwnership keeps the QML engine from destroying the shared instance when it collects its
    // JavaScript wrapper.
    QJSEngine::setObjectOwnership(commands, QJSEngine::CppOwnership);
    return commands;
}

AppCommands::AppCommands()
{
    const QString app = QStringLiteral("app");
    const QString view = QStringLiteral("view");
    const QString nav = QStringLiteral("navigate");
    const auto key = [](const char *k) { return QString::fromLatin1(k); };
    // The table order is the item order within each menu. The newWindow and quit closures read
    // m_newWindow and m_quit only when run, so handlers installed after construction are the ones
    // called, and an unset handler leaves the command doing nothing.
    m_commands = {
        {QStringLiteral("newWindow"), app, key("menu.newWindow"), QStringLiteral("Nueva ventana"),
         QKeySequence(QStringLiteral("Ctrl+N")), false, [this] { if (m_newWindow) m_newWindow(); }},
        {QStringLiteral("refresh"), app, key("menu.refresh"), QStringLiteral("Actualizar terremotos"),
         QKeySequence(QStringLiteral("Ctrl+R")), true, post(NamedNotifications::appDidBecomeActive)},
        {QStringLiteral("settings"), app, key("menu.nav.ajustes"), QStringLiteral("Ajustes"),
         QKeySequence(QStringLiteral("Ctrl+,")), true, post(NamedNotifications::openSettings)},
        {QStringLiteral("quit"), app, key("menu.quit"), QStringLiteral("Salir"),
         QKeySequence(QStringLiteral("Ctrl+Q")), true, [this] { if (m_quit) m_quit(); }},

        {QStringLiteral("toggleSidebar"), view, key("menu.toggleSidebar"),
         QStringLiteral("Mostrar/Ocultar barra lateral"), QKeySequence(QStringLiteral("Ctrl+Shift+S")), false,
         postToMainWindows(NamedNotifications::toggleSidebar)},

        {QStringLiteral("nav.sismos"), nav, key("menu.nav.sismos"), QStringLiteral("Sismos"),
         QKeySequence(QStringLiteral("Ctrl+1")), false, navigate(SidebarItem::sismos)},
        {QStringLiteral("nav.historico"), nav, key("menu.nav.historico"), QStringLiteral("Histórico"),
         QKeySequence(QStringLiteral("Ctrl+2")), false, navigate(SidebarItem::historico)},
        {QStringLiteral("nav.mapa"), nav, key("menu.nav.mapa"), QStringLiteral("Mapa"),
         QKeySequence(QStringLiteral("Ctrl+3")), false, navigate(SidebarItem::mapa)},
        {QStringLiteral("nav.stats"), nav, key("menu.nav.stats"), QStringLiteral("Estadísticas"),
         QKeySequence(QStringLiteral("Ctrl+4")), false, navigate(SidebarItem::stats)},
        {QStringLiteral("info"), nav, key("menu.nav.info"), QStringLiteral("Información"),
         QKeySequence(QStringLiteral("Ctrl+I")), true, postToMainWindows(NamedNotifications::openInfo)},
        {QStringLiteral("openFilter"), nav, key("menu.openFilter"), QStringLiteral("Abrir filtros"),
         QKeySequence(QStringLiteral("Ctrl+O")), true, postToMainWindows(NamedNotifications::openFilter)},
    };
}

// Linear search over the table; with a duplicate id the first entry wins. The pointer is into
// m_commands, which only the constructor writes.
const AppCommand *AppCommands::command(const QString &id) const
{
    for (const AppCommand &c : m_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

QVariantList AppCommands::menus() const
{
    QVariantList result;
    for (const MenuTitle &menu : menuTitles()) {
        QVariantList items;
        for (const AppCommand &c : m_commands) {
            // Commands of other menus are skipped, so each menu lists its own commands in table
            // order.
            if (c.menu != QLatin1String(menu.id))
                continue;
            items.append(QVariantMap{{QStringLiteral("id"), c.id},
                                     {QStringLiteral("title"), c.title()},
                                     {QStringLiteral("shortcut"), c.shortcut.toString(QKeySequence::PortableText)},
                                     {QStringLiteral("separatorBefore"), c.separatorBefore && !items.isEmpty()}});
        }
        result.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(menu.id)},
                                  {QStringLiteral("title"), Localization::text(QString::fromLatin1(menu.key),
                                                                               menu.defaultTitle)},
                                  {QStringLiteral("items"), items}});
    }
    return result;
}

bool AppCommands::trigger(const QString &id)
{
    // An unknown id returns false without running anything; a known one runs its action before
    // true is returned.
    const AppCommand *c = command(id);
    if (!c)
        return false;
    c->action();
    return true;
}
