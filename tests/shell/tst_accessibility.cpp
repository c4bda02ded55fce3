// The application as a screen reader and a keyboard user meet it, offscreen: every section, the
// history's filter sheet, the settings window with alerts on and the information sheet. Every
// control has a name and a role that says what it is, its accessibility action does what a
// click does, and the history filter and the refresh interval can be set with the keys alone.
// Runs on a store and settings in a temporary folder, with a catalogue address that refuses.
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Notifications/NotificationSettings.h"
#include "Persistence/ModelContext.h"
#include "Persistence/PersistenceController.h"
#include "Platform/NamedNotifications.h"
#include "ViewModels/HistoricoViewModel.h"
#include "ViewModels/MapViewModel.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "AccessibleTree.h"
#include "AppInOwnHome.h"
#include "QuickItems.h"
#include "TestWait.h"

#include <functional>
#include <memory>
#include <numeric>

// The QML modules are linked in statically, so their plugins must be imported for the engine to
// resolve the application's types.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// Returns null for a null window, so the wait lambdas can call it before the window has opened.
QQuickItem *find(QQuickWindow *window, const char *name)
{
    return window ? QuickItems::find(window->contentItem(), QLatin1String(name)) : nullptr;
}
// The current section's screen is the main view's detailItem. It is null until the main view
// exists.
QObject *screen(QQuickWindow *window)
{
    QObject *mainView = window->findChild<QObject *>(QStringLiteral("mainView"));
    return mainView ? mainView->property("detailItem").value<QObject *>() : nullptr;
}
// The sheet's selection state object: its mode, year and month, which the tests set and read
// directly.
QObject *historySheetState(QQuickWindow *window)
{
    QObject *sheet = window->findChild<QObject *>(QStringLiteral("filterSheet"));
    return sheet ? sheet->property("state").value<QObject *>() : nullptr;
}
// A picker exposes its popup as the menu property. The result is null until the picker is created.
QObject *menuOf(QQuickWindow *window, const char *picker)
{
    QQuickItem *item = find(window, picker);
    return item ? item->property("menu").value<QObject *>() : nullptr;
}
// A null popup counts as not opened, so waits can poll before the popup exists.
bool opened(QObject *popup) { return popup && popup->property("opened").toBool(); }
// Every wait in this file uses the same bound and reports success or a timeout as a bool rather
// than failing itself.
bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, TestWait::bound); }

// What a check of an action's effect sees: the window the control is in.
using Effect = std::function<bool(QQuickWindow *)>;

}  // namespace

// Both types are QTest data columns, so they need metatypes for QFETCH.
Q_DECLARE_METATYPE(QAccessible::Role)
Q_DECLARE_METATYPE(Effect)

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void everyControlAndRowHasAnAccessibleName();
    void everyScreenSaysWhatItsControlsAre_data();
    void everyScreenSaysWhatItsControlsAre();
    void actionsDoWhatAClickDoes_data();
    void actionsDoWhatAClickDoes();
    void historyFilterWithTheKeysAlone();
    void refreshIntervalWithTheKeysAlone();
    void informationSheetScrollsWithTheKeys();
    void loadingStateIsRead();

private:
    // Builds a named state of the application and returns the window to look at.
    QQuickWindow *prepare(const QString &scene);
    QQuickWindow *openMainWindow();
    // Parented to the test object, which deletes it. WindowScenes builds every window through it.
    QQmlApplicationEngine *m_engine = nullptr;
};

void TestAccessibility::initTestCase()
{
    // Accessibility must be active before any window is built, so that interfaces are created for
    // the items the walks inspect.
    QAccessible::setActive(true);
    m_engine = new QQmlApplicationEngine(this);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    WindowScenes::shared()->setEngine(m_engine);

    // Two recent events, and enough older ones for the history to have a second page.
    ModelContext *context = PersistenceController::shared().container()->mainContext();
    // Two events fall in the last days and 60 fall 20 to 79 days back: 62 in all. That is more
    // than the 50 the "load more" check must exceed.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    context->insert(std::make_shared<Earthquake>(QStringLiteral("a11y-1"), now.addSecs(-600), 28.1, -16.5, 12.4, 2.44,
                                                 QStringLiteral("mbLg"), std::nullopt, QStringLiteral("NW TENERIFE")));
    context->insert(std::make_shared<Earthquake>(QStringLiteral("a11y-2"), now.addDays(-3), 27.7, -17.9, 3, 1.5,
                                                 QStringLiteral("mbLg"), std::nullopt, QStringLiteral("SW EL HIERRO")));
    for (int i = 0; i < 60; ++i)
        context->insert(std::make_shared<Earthquake>(QStringLiteral("a11y-old-%1").arg(i), now.addDays(-20 - i), 28.3,
                                                     -16.2, 10, 1.2, QStringLiteral("mbLg"), std::nullopt,
                                                     QStringLiteral("S GRAN CANARIA")));
    // The later scenes read these events from the store, so a failed save stops the whole class
    // here.
    QVERIFY(context->save());
}

// The windows and settings are shared singletons that persist between tests, so each test resets
// them to the state that prepare assumes.
void TestAccessibility::cleanup()
{
    WindowScenes::shared()->closeAll();
    NavigationState::shared()->setSidebarSelection(SidebarItem::sismos);
    NotificationSettings::shared()->setIsEnabled(false);
    NotificationSettings::shared()->setRefreshInterval(RefreshInterval::TenMinutes);
}

QQuickWindow *TestAccessibility::openMainWindow()
{
    QQuickWindow *window = WindowScenes::shared()->openMainWindow();
    // The window is activated only when it was exposed in time, but it is returned either way, and
    // callers test it only for null.
    if (window && QTest::qWaitForWindowExposed(window, TestWait::bound))
        window->requestActivate();
    return window;
}

QQuickWindow *TestAccessibility::prepare(const QString &scene)
{
    // Scene names are matched by prefix to pick the section, and then by full name or substring to
    // pick the extra steps.
    const auto startsWith = [&](const char *prefix) { return scene.startsWith(QLatin1String(prefix)); };
    if (startsWith("settings")) {
        // The settings scenes expect the form with alerts and magnitude alerts on. The "By
        // magnitude" toggle row depends on this to find the switch on and turn it off.
        NotificationSettings::shared()->setIsEnabled(true);
        NotificationSettings::shared()->setGlobalMagnitudeEnabled(true);
        WindowScenes::shared()->openWindow(WindowScenes::settingsIdentifier);
        QQuickWindow *settings = WindowScenes::shared()->settingsWindow();
        if (!settings || !QTest::qWaitForWindowExposed(settings, TestWait::bound))
            return nullptr;
        if (scene == QLatin1String("settings, refresh menu")) {
            QMetaObject::invokeMethod(menuOf(settings, "refreshPicker"), "open");
            if (!waitFor([&] { return opened(menuOf(settings, "refreshPicker")); }))
                return nullptr;
        }
        return settings;
    }

    QQuickWindow *window = openMainWindow();
    if (!window)
        return nullptr;
    if (startsWith("sismos")) {
        if (!waitFor([&] { return find(window, "earthquakeList") && find(window, "earthquakeList")->isVisible(); }))
            return nullptr;
        if (scene == QLatin1String("sismos, nothing matches"))
            screen(window)->property("viewModel").value<QObject *>()->setProperty("selectedFilter", QStringLiteral("major"));
    } else if (startsWith("historico") || startsWith("history sheet")) {
        NavigationState::shared()->setSidebarSelection(SidebarItem::historico);
        if (!waitFor([&] { return find(window, "historicoList") && find(window, "historicoList")->isVisible(); }))
            return nullptr;
        auto *viewModel = screen(window)->property("viewModel").value<HistoricoViewModel *>();
        if (scene == QLatin1String("historico, nothing matches")) {
            // Every inserted event is less than 80 days old, so a filter on 1990 matches none of
            // them.
            viewModel->applyFilter(DateFilterMode::yearMonth(1990));
            if (!waitFor([&] { return !viewModel->isLoading(); }))  // its count comes from the store's thread
                return nullptr;
        }
        if (startsWith("history sheet")) {
            NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
            // The sheet opens asynchronously after the notification is posted, so the wait lets it
            // finish before its state is touched.
            if (!waitFor([&] { return opened(window->findChild<QObject *>(QStringLiteral("filterSheet"))); }))
                return nullptr;
            QObject *state = historySheetState(window);
            if (scene.contains(QLatin1String("year"))) {
                state->setProperty("mode", 1);
                state->setProperty("selectedYear", viewModel->availableYears().value(0));
            } else if (scene.contains(QLatin1String("range")) || scene.contains(QLatin1String("calendar"))) {
                state->setProperty("mode", 2);
            }
            if (scene.contains(QLatin1String("year menu"))) {
                if (!waitFor([&] { return menuOf(window, "yearPicker"); }))
                    return nullptr;
                QMetaObject::invokeMethod(menuOf(window, "yearPicker"), "open");
                if (!waitFor([&] { return opened(menuOf(window, "yearPicker")); }))
                    return nullptr;
            } else if (scene.contains(QLatin1String("calendar"))) {
                QQuickItem *picker = nullptr;
                // The picker is found inside the end row and stored by the lambda for use after
                // the wait.
                if (!waitFor([&] { return find(window, "endRow") && (picker = QuickItems::find(find(window, "endRow"), QStringLiteral("datePicker"))); }))
                    return nullptr;
                QMetaObject::invokeMethod(picker, "openCalendar");
                if (!waitFor([&] { return picker->property("calendarOpen").toBool(); }))
                    return nullptr;
            }
        }
    } else if (startsWith("mapa")) {
        NavigationState::shared()->setSidebarSelection(SidebarItem::mapa);
        if (!waitFor([&] { return find(window, "newestAnnotation") && find(window, "newestAnnotation")->isVisible(); }))
            return nullptr;
        if (scene == QLatin1String("mapa, callout")) {
            QObject *map = screen(window);
            auto *viewModel = map->property("viewModel").value<MapViewModel *>();
            // Selects the map model's newest event, as tapping its marker would.
            viewModel->setSelectedEarthquake(qvariant_cast<EarthquakeItem>(
                map->property("mapModel").value<QObject *>()->property("newest")));
            // The callout's presence reaches 1.0 only when it is fully shown, so the walk meets it
            // in its final state.
            if (!waitFor([&] { return find(window, "callout")->property("presence").toDouble() == 1.0; }))
                return nullptr;
        }
    } else if (startsWith("stats")) {
        NavigationState::shared()->setSidebarSelection(SidebarItem::stats);
        if (!waitFor([&] { return find(window, "statsContent") && find(window, "statsContent")->isVisible(); }))
            return nullptr;
    } else if (startsWith("info sheet")) {
        NamedNotifications::defaultCenter()->post(NamedNotifications::openInfo);
        if (!waitFor([&] { return opened(window->findChild<QObject *>(QStringLiteral("infoSheet"))); }))
            return nullptr;
    }
    return window;
}

// The latest-events section and its popover, row by row: a name for every control and row.
void TestAccessibility::everyControlAndRowHasAnAccessibleName()
{
    QQuickWindow *window = prepare(QStringLiteral("sismos"));
    QVERIFY(window);
    // The list's delegates are laid out.
    QTRY_VERIFY_WITH_TIMEOUT(AccessibleTree::walk(window).named.values(QAccessible::ListItem).size() >= 6, TestWait::bound);

    AccessibleTree::Walk w = AccessibleTree::walk(window);
    QVERIFY2(w.unnamed.isEmpty(), qPrintable(w.unnamed.join(QLatin1Char('\n'))));

    // What carries the names: the bar's and the sidebar's buttons, the search field, the
    // sections of the sidebar, the rows as one sentence and the section headers.
    const QStringList buttons = w.named.values(QAccessible::Button);
    for (const char *expected : {"Actualizar terremotos", "Abrir filtros", "Ajustes", "Información",
                                 "Mostrar/Ocultar barra lateral"})
        QVERIFY2(buttons.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(w.named.values(QAccessible::EditableText).contains(QStringLiteral("Buscar por localización")));
    const QStringList items = w.named.values(QAccessible::ListItem);
    for (const char *section : {"Sismos", "Histórico", "Mapa", "Estadísticas"})
        QVERIFY2(items.contains(QString::fromUtf8(section)), section);
    // Keeps the last item whose name starts with the place. Only one event is there, so it is that
    // event's row.
    const QString row = std::accumulate(items.cbegin(), items.cend(), QString(), [](QString found, const QString &item) {
        return item.startsWith(QLatin1String("NW TENERIFE")) ? item : found;
    });
    // The row rounds the magnitude 2.44 to 2.4 and the depth 12.4 to 12 km.
    QVERIFY2(row.startsWith(QStringLiteral("NW TENERIFE, magnitud 2.4, ")) && row.endsWith(QStringLiteral(", profundidad 12 km")),
             qPrintable(row));
    QCOMPARE(w.named.values(QAccessible::Heading).size(), 3);  // the last 24 hours, 7 days, 30 days

    // The popover's choices and the field's clear button, once shown.
    NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
    QObject *popover = window->findChild<QObject *>(QStringLiteral("filterPopover"));
    QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), TestWait::bound);
    // Any text shows the search field's clear button, so that it is included in the walk. The text
    // is cleared again after the popover closes.
    find(window, "searchField")->setProperty("text", QStringLiteral("x"));
    w = AccessibleTree::walk(window);
    QVERIFY2(w.unnamed.isEmpty(), qPrintable(w.unnamed.join(QLatin1Char('\n'))));
    QVERIFY(w.named.values(QAccessible::Button).contains(QStringLiteral("Micro")));
    QVERIFY(w.named.values(QAccessible::Button).contains(QStringLiteral("Borrar búsqueda")));
    QMetaObject::invokeMethod(popover, "close");
    QTRY_VERIFY_WITH_TIMEOUT(!popover->property("visible").toBool(), TestWait::bound);
    find(window, "searchField")->setProperty("text", QString());

    // An event's detail: the back button and the data rows.
    QObject *latest = screen(window);
    QAccessibleInterface *rowNode = AccessibleTree::find(window, QAccessible::ListItem, QStringLiteral("NW TENERIFE"));
    QVERIFY(rowNode);
    // Pressing through the accessibility action, with no click, pushes the event's detail as the
    // second page.
    rowNode->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE_WITH_TIMEOUT(latest->property("depth").toInt(), 2, TestWait::bound);
    // Waits until the detail page is on top, so the walk does not meet a page still in transition.
    QTRY_VERIFY_WITH_TIMEOUT(latest->property("currentItem").value<QObject *>()->property("isOnTop").toBool(), TestWait::bound);
    w = AccessibleTree::walk(window);
    QVERIFY2(w.unnamed.isEmpty(), qPrintable(w.unnamed.join(QLatin1Char('\n'))));
    QVERIFY(w.named.values(QAccessible::Button).contains(QStringLiteral("Atrás")));
}

// Every screen: every control named, each pointer control with a role that says what it is and
// an action, and the controls and texts a screen reader needs there, with the right role.
void TestAccessibility::everyScreenSaysWhatItsControlsAre_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QStringList>("expected");  // "role:name" (the name's start), role in hex
    // Stores the role in hex before the colon. A Button, 0x2B, with the name "Ver detalle" becomes
    // "2b:Ver detalle".
    const auto entry = [](QAccessible::Role role, const QString &name) {
        return QString::number(role, 16) + QLatin1Char(':') + name;
    };
    QTest::newRow("sismos") << "sismos" << QStringList{entry(QAccessible::ListItem, "NW TENERIFE")};
    QTest::newRow("sismos, nothing matches")
        << "sismos, nothing matches"
        << QStringList{entry(QAccessible::StaticText, "Sin resultados"),
                       entry(QAccessible::StaticText, "Ningún terremoto coincide")};
    QTest::newRow("historico") << "historico"
                               << QStringList{entry(QAccessible::StaticText, "Data up to "),
                                              entry(QAccessible::Button, "Cargar más"),
                                              entry(QAccessible::Button, "Filtrar histórico")};
    QTest::newRow("historico, nothing matches")
        << "historico, nothing matches"
        << QStringList{entry(QAccessible::StaticText, "Sin resultados"),
                       entry(QAccessible::StaticText, "No hay terremotos para el período")};
    QTest::newRow("history sheet") << "history sheet"
                                   << QStringList{entry(QAccessible::PageTab, "Sin filtro"),
                                                  entry(QAccessible::PageTab, "Año / Mes"),
                                                  entry(QAccessible::Button, "Cancelar"),
                                                  entry(QAccessible::Button, "Aplicar")};
    QTest::newRow("history sheet, year") << "history sheet, year"
                                         << QStringList{entry(QAccessible::ComboBox, "Año"),
                                                        entry(QAccessible::ComboBox, "Mes")};
    QTest::newRow("history sheet, year menu") << "history sheet, year menu"
                                              << QStringList{entry(QAccessible::MenuItem, "Todos")};
    QTest::newRow("history sheet, calendar") << "history sheet, calendar"
                                             << QStringList{entry(QAccessible::EditableText, "Fecha fin"),
                                                            entry(QAccessible::Button, "Mes anterior"),
                                                            entry(QAccessible::Button, "Mes siguiente")};
    QTest::newRow("mapa, callout") << "mapa, callout"
                                   << QStringList{entry(QAccessible::Button, "NW TENERIFE, 2.4"),
                                                  entry(QAccessible::Button, "Ver detalle"),
                                                  entry(QAccessible::Button, "Cerrar")};
    // An empty list still checks that every control in the statistics section is named and has an
    // action.
    QTest::newRow("stats") << "stats" << QStringList{};
    QTest::newRow("settings") << "settings"
                              << QStringList{entry(QAccessible::CheckBox, "Notifications"),
                                             entry(QAccessible::ComboBox, "Minimum threshold"),
                                             entry(QAccessible::ComboBox, "Frecuencia")};
    QTest::newRow("settings, refresh menu") << "settings, refresh menu"
                                            << QStringList{entry(QAccessible::MenuItem, "Manual")};
    QTest::newRow("info sheet") << "info sheet"
                                << QStringList{entry(QAccessible::Button, "Cerrar"),
                                               entry(QAccessible::StaticText, "Micro"),
                                               entry(QAccessible::StaticText, "Datos proporcionados por el Instituto"),
                                               entry(QAccessible::StaticText, "www.ign.es")};
}

void TestAccessibility::everyScreenSaysWhatItsControlsAre()
{
    QFETCH(QString, scene);
    QFETCH(QStringList, expected);
    QQuickWindow *window = prepare(scene);
    QVERIFY(window);
    const AccessibleTree::Walk w = AccessibleTree::walk(window);
    QVERIFY2(w.unnamed.isEmpty(), qPrintable(w.unnamed.join(QLatin1Char('\n'))));
    QVERIFY2(w.mute.isEmpty(), qPrintable(w.mute.join(QLatin1Char('\n'))));
    for (const QString &entry : expected) {
        // Parses the role back from hex, the inverse of the encoding in the data function.
        const auto role = QAccessible::Role(entry.section(QLatin1Char(':'), 0, 0).toInt(nullptr, 16));
        // Takes everything after the first colon, so a name that itself contains colons stays
        // whole.
        const QString name = entry.section(QLatin1Char(':'), 1);
        QVERIFY2(AccessibleTree::find(window, role, name), qPrintable(QStringLiteral("no %1 in %2").arg(entry, scene)));
    }
}

// The accessibility action of each kind of control does what a click does. The effect is checked, not the call.
void TestAccessibility::actionsDoWhatAClickDoes_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Effect>("effect");
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Each row names the scene to prepare, the node to find by role and name start, the action to
    // run and a check of the effect in the window.
    const auto row = [](const char *label, const char *scene, QAccessible::Role role, const QString &name,
                        const QString &action, Effect effect) {
        QTest::newRow(label) << QString::fromLatin1(scene) << role << name << action << effect;
    };
    const auto historyMode = [](QQuickWindow *w) { return historySheetState(w)->property("mode").toInt(); };
    const auto historyViewModel = [](QQuickWindow *w) {
        return screen(w)->property("viewModel").value<HistoricoViewModel *>();
    };

    row("sidebar row", "sismos", QAccessible::ListItem, QStringLiteral("Histórico"), press,
        [](QQuickWindow *) { return NavigationState::shared()->sidebarSelectionRaw() == QLatin1String("historico"); });
    row("settings button", "sismos", QAccessible::Button, QStringLiteral("Ajustes"), press,
        [](QQuickWindow *) { return WindowScenes::shared()->settingsWindow() != nullptr; });
    row("information button", "sismos", QAccessible::Button, QStringLiteral("Información"), press,
        [](QQuickWindow *w) { return opened(w->findChild<QObject *>(QStringLiteral("infoSheet"))); });
    row("event row", "sismos", QAccessible::ListItem, QStringLiteral("NW TENERIFE"), press,
        [](QQuickWindow *w) { return screen(w)->property("depth").toInt() == 2; });
    row("filter button", "sismos", QAccessible::Button, QStringLiteral("Abrir filtros"), press,
        [](QQuickWindow *w) { return opened(w->findChild<QObject *>(QStringLiteral("filterPopover"))); });
    row("load more", "historico", QAccessible::Button, QStringLiteral("Cargar más"), press,
        [=](QQuickWindow *w) { return historyViewModel(w)->loadedCount() > 50; });
    row("history filter button", "historico", QAccessible::Button, QStringLiteral("Filtrar histórico"), press,
        [](QQuickWindow *w) { return opened(w->findChild<QObject *>(QStringLiteral("filterSheet"))); });
    row("segment, pressed", "history sheet", QAccessible::PageTab, QStringLiteral("Año / Mes"), press,
        [=](QQuickWindow *w) {
            QAccessibleInterface *tab = AccessibleTree::find(w, QAccessible::PageTab, QStringLiteral("Año / Mes"));
            // The tab must also report itself as selected, so a screen reader hears the change as
            // well as the mode being set.
            return historyMode(w) == 1 && tab->state().selected;
        });
    row("segment, toggled", "history sheet", QAccessible::PageTab, QStringLiteral("Rango personalizado"), toggle,
        [=](QQuickWindow *w) { return historyMode(w) == 2; });
    row("cancel", "history sheet", QAccessible::Button, QStringLiteral("Cancelar"), press,
        [](QQuickWindow *w) { return !w->findChild<QObject *>(QStringLiteral("filterSheet"))->property("visible").toBool(); });
    row("picker", "history sheet, year", QAccessible::ComboBox, QStringLiteral("Mes"), press,
        [](QQuickWindow *w) { return opened(menuOf(w, "monthPicker")); });
    row("menu item", "history sheet, year menu", QAccessible::MenuItem, QStringLiteral("Todos"), press,
        [](QQuickWindow *w) {
            return historySheetState(w)->property("selectedYear").isNull() && !opened(menuOf(w, "yearPicker"));
        });
    row("calendar button", "history sheet, range", QAccessible::Button, QStringLiteral("Fecha fin"), press,
        [](QQuickWindow *w) { return find(w, "endRow") && QuickItems::find(find(w, "endRow"), QStringLiteral("datePicker"))->property("calendarOpen").toBool(); });
    row("calendar's next month", "history sheet, calendar", QAccessible::Button, QStringLiteral("Mes siguiente"), press,
        [](QQuickWindow *w) {
            QQuickItem *grid = find(w, "monthGrid");
            // The expected value is the current month's 1-based number mod 12. In December, 12 %
            // 12 gives 0.
            return grid && grid->property("month").toInt() == (QDate::currentDate().month()) % 12;
        });
    row("marker", "mapa", QAccessible::Button, QStringLiteral("NW TENERIFE, 2.4"), press,
        [](QQuickWindow *w) { return screen(w)->property("viewModel").value<MapViewModel *>()->selectedEarthquake().isValid(); });
    row("callout detail", "mapa, callout", QAccessible::Button, QStringLiteral("Ver detalle"), press,
        [](QQuickWindow *w) { return screen(w)->property("depth").toInt() == 2; });
    row("callout close", "mapa, callout", QAccessible::Button, QStringLiteral("Cerrar"), press,
        [](QQuickWindow *w) { return !screen(w)->property("viewModel").value<MapViewModel *>()->selectedEarthquake().isValid(); });
    // prepare turned magnitude alerts on, so a working toggle leaves them off.
    row("switch", "settings", QAccessible::CheckBox, QStringLiteral("By magnitude"), toggle,
        [](QQuickWindow *) { return !NotificationSettings::shared()->globalMagnitudeEnabled(); });
    row("settings picker", "settings", QAccessible::ComboBox, QStringLiteral("Frecuencia"), press,
        [](QQuickWindow *w) { return opened(menuOf(w, "refreshPicker")); });
    // The cleanup leaves the interval at ten minutes, so choosing Manual is a visible change.
    row("settings menu item", "settings, refresh menu", QAccessible::MenuItem, QStringLiteral("Manual"), press,
        [](QQuickWindow *) { return NotificationSettings::shared()->refreshInterval().value() == RefreshInterval::Disabled; });
    row("information sheet's close button", "info sheet", QAccessible::Button, QStringLiteral("Cerrar"), press,
        [](QQuickWindow *w) { return !w->findChild<QObject *>(QStringLiteral("infoSheet"))->property("visible").toBool(); });
}

void TestAccessibility::actionsDoWhatAClickDoes()
{
    QFETCH(QString, scene);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(Effect, effect);
    QQuickWindow *window = prepare(scene);
    QVERIFY(window);
    QAccessibleInterface *node = AccessibleTree::find(window, role, name);
    QVERIFY2(node, qPrintable(name));
    QAccessibleActionInterface *actions = node->actionInterface();
    // The action must be listed by the node before it is run. Running an unlisted action would
    // prove nothing.
    QVERIFY(actions && actions->actionNames().contains(action));
    actions->doAction(action);
    // The effect is polled, because most actions open popups or push pages asynchronously.
    QVERIFY2(waitFor([&] { return effect(window); }), qPrintable(name));
}

// From the history's filter button to a month applied, with Tab, Space, Return and the arrows.
void TestAccessibility::historyFilterWithTheKeysAlone()
{
    QQuickWindow *window = prepare(QStringLiteral("historico"));
    QVERIFY(window);
    auto *viewModel = screen(window)->property("viewModel").value<HistoricoViewModel *>();
    // The newest available year, which the Down key in the year menu selects. It must be positive
    // for the data to have loaded.
    const int year = viewModel->availableYears().value(0);
    QVERIFY(year > 0);

    QVERIFY(AccessibleTree::tabTo(window, QAccessible::Button, QStringLiteral("Filtrar histórico")));
    QTest::keyClick(window, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(opened(window->findChild<QObject *>(QStringLiteral("filterSheet"))), TestWait::bound);
    QVERIFY(AccessibleTree::tabTo(window, QAccessible::PageTab, QStringLiteral("Año / Mes")));
    QTest::keyClick(window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(historySheetState(window)->property("mode").toInt(), 1, TestWait::bound);

    QVERIFY(AccessibleTree::tabTo(window, QAccessible::ComboBox, QStringLiteral("Año")));
    QTest::keyClick(window, Qt::Key_Return);  // opens the menu, applies nothing
    QTRY_VERIFY_WITH_TIMEOUT(opened(menuOf(window, "yearPicker")), TestWait::bound);
    QVERIFY(opened(window->findChild<QObject *>(QStringLiteral("filterSheet"))));
    QTest::keyClick(window, Qt::Key_Down);  // from "Todos" to the newest year
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!opened(menuOf(window, "yearPicker")), TestWait::bound);
    QCOMPARE(historySheetState(window)->property("selectedYear").toInt(), year);

    QVERIFY(AccessibleTree::tabTo(window, QAccessible::ComboBox, QStringLiteral("Mes")));
    QTest::keyClick(window, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(opened(menuOf(window, "monthPicker")), TestWait::bound);
    QTest::keyClick(window, Qt::Key_Escape);  // closes the menu, not the sheet
    QTRY_VERIFY_WITH_TIMEOUT(!opened(menuOf(window, "monthPicker")), TestWait::bound);
    QVERIFY(opened(window->findChild<QObject *>(QStringLiteral("filterSheet"))));
    // After Escape, focus returns to the month picker, so Return reopens the same menu.
    QVERIFY(AccessibleTree::focused(window, QAccessible::ComboBox, QStringLiteral("Mes")));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(opened(menuOf(window, "monthPicker")), TestWait::bound);
    for (int i = 0; i < 3; ++i)  // past "Todo el año" to the third month
        QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(historySheetState(window)->property("selectedMonth").toInt(), 3, TestWait::bound);

    QVERIFY(AccessibleTree::tabTo(window, QAccessible::Button, QStringLiteral("Aplicar")));
    QTest::keyClick(window, Qt::Key_Space);
    // Applying closes the sheet and sets the year and month, 3, on the history's view model.
    QTRY_COMPARE_WITH_TIMEOUT(viewModel->filterMode(), DateFilterMode::yearMonth(year, 3), TestWait::bound);
    QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QObject *>(QStringLiteral("filterSheet"))->property("visible").toBool(),
                             TestWait::bound);
}

// The settings window at its size, alerts on: Tab walks down the form, which keeps the focused
// control in view, to the refresh interval, which the arrows and Return change.
void TestAccessibility::refreshIntervalWithTheKeysAlone()
{
    QQuickWindow *window = prepare(QStringLiteral("settings"));
    QVERIFY(window);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, TestWait::bound));
    // The fixed size keeps the form taller than the window, so tabbing must scroll to keep
    // controls in view.
    QCOMPARE(window->size(), QSize(520, 480));
    // Starting at five minutes, one Down moves to ten in the menu order Manual, 5, 10.
    NotificationSettings::shared()->setRefreshInterval(RefreshInterval::FiveMinutes);

    QStringList outOfView;
    // Run at every Tab step. It records the focused item whose scene rectangle is not wholly
    // inside the window.
    const auto inView = [&] {
        QQuickItem *item = window->activeFocusItem();
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!QRectF(0, 0, window->width(), window->height()).contains(area))
            outOfView << AccessibleTree::describe(item);
    };
    QVERIFY(AccessibleTree::tabTo(window, QAccessible::ComboBox, QStringLiteral("Frecuencia"), inView));
    QVERIFY2(outOfView.isEmpty(), qPrintable(outOfView.join(QLatin1Char('\n'))));

    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(opened(menuOf(window, "refreshPicker")), TestWait::bound);
    QVERIFY(AccessibleTree::focused(window, QAccessible::MenuItem, QString()));  // the current choice
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!opened(menuOf(window, "refreshPicker")), TestWait::bound);
    // The Down moves from the current five-minute choice to the ten-minute one.
    QCOMPARE(NotificationSettings::shared()->refreshInterval().value(), RefreshInterval::TenMinutes);
    QVERIFY(AccessibleTree::focused(window, QAccessible::ComboBox, QStringLiteral("Frecuencia")));
}

// The information sheet is read by scrolling it with the keys.
void TestAccessibility::informationSheetScrollsWithTheKeys()
{
    QQuickWindow *window = prepare(QStringLiteral("info sheet"));
    QVERIFY(window);
    QQuickItem *scroller = find(window, "infoScroller");
    QVERIFY(scroller);
    const auto y = [&] { return scroller->property("contentY").toReal(); };
    const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
    // The sheet must scroll more than 100 points, so the steps below give distinct positions.
    QVERIFY(bottom > 100);
    QTest::keyClick(window, Qt::Key_Down);
    // One Down scrolls the sheet by 40 from the top.
    QCOMPARE(y(), 40.0);
    QTest::keyClick(window, Qt::Key_PageDown);
    QVERIFY(y() > 40.0);
    QTest::keyClick(window, Qt::Key_End);
    // End lands exactly on the bottom, the content height minus the visible height.
    QCOMPARE(y(), bottom);
    QTest::keyClick(window, Qt::Key_PageUp);
    QVERIFY(y() < bottom);
    QTest::keyClick(window, Qt::Key_Up);
    // Home returns to the top from any point, after Up has been pressed once.
    QTest::keyClick(window, Qt::Key_Home);
    QCOMPARE(y(), 0.0);
}

// A loading state's title is read out, as an empty state's texts are.
void TestAccessibility::loadingStateIsRead()
{
    QQmlComponent component(m_engine);
    // A bare window holding only a loading view, so the walk finds the label with nothing else
    // present.
    component.setData("import QtQuick\nimport Sismovantaquelorin\n"
                      "Window { width: 300; height: 200; visible: true\n"
                      "    ProgressView { anchors.fill: parent; label: \"Cargando terremotos\u2026\" } }",
                      QUrl());
    // The component creates the window with no parent, so the unique_ptr owns and deletes it when
    // the test ends.
    const std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    // The component's error string explains a failed creation, for example a type that the imports
    // do not resolve.
    QVERIFY2(window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWait::bound));
    QVERIFY(AccessibleTree::find(window, QAccessible::StaticText, QStringLiteral("Cargando terremotos\u2026")));
}

int main(int argc, char *argv[])
{
    return runAppTestInOwnHome<TestAccessibility>(argc, argv);
}

#include "tst_accessibility.moc"
