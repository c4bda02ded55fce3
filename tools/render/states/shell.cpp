// The main window: each section, the empty selection, the sidebar hidden and the information
// sheet, at the default window size and at a small one. Runs on the in-memory sample store
// with a refused catalogue address and test-mode settings, so nothing of the user's is touched.
#include "RenderRegistry.h"

#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)

namespace {

// An in-memory store with a month of events, mostly small, a few felt.
ModelContainer *sampleStore(QQmlEngine &engine)
{
    ModelContainer *store = ModelContainer::open({QString(), true})->release();
    store->setParent(&engine);
    const QStringList places = {
        QStringLiteral("SW EL HIERRO"), QStringLiteral("NW LA PALMA"), QStringLiteral("ATLÁNTICO-CANARIAS"),
        QStringLiteral("NE TENERIFE"), QStringLiteral("S GRAN CANARIA"), QStringLiteral("E LANZAROTE"),
        QStringLiteral("FUENCALIENTE DE LA PALMA.IPA"), QStringLiteral("GÜÍMAR.ITF"), QStringLiteral("N FUERTEVENTURA"),
    };
    const double magnitudes[] = {1.4, 2.1, 3.6, 1.8, 0.9, 2.7, 1.2, 4.3, 1.6, 2.2, 1.1, 3.0};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 48; ++i) {
        const qint64 secondsAgo = i < 9 ? 900 + i * 8400 : i < 24 ? 86400 + (i - 9) * 36000 : 7 * 86400 + (i - 24) * 78000;
        const double magnitude = magnitudes[i % 12];
        store->mainContext()->insert(std::make_shared<Earthquake>(
            QStringLiteral("es2026shell%1").arg(i), now.addSecs(-secondsAgo), 27.6 + (i * 37 % 140) / 100.0,
            -18.1 + (i * 53 % 460) / 100.0, 4.0 + (i * 29 % 260) / 10.0, magnitude, QStringLiteral("mbLg"),
            magnitude >= 2.5 ? std::optional<QString>(QStringLiteral("II-III")) : std::nullopt,
            places.at(i % places.size()), now));
    }
    store->mainContext()->save();
    return store;
}

void isolate(QQmlEngine &engine, QVariantMap &properties)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("SISMOVANTAQUELORIN_CATALOGUE_URL", "http://127.0.0.1:9/get10dias");
    properties.insert(QStringLiteral("context"), QVariant::fromValue(sampleStore(engine)->mainContext()));
}

// Light and dark; the scene also sets the appearance itself, before its first frame.
bool addWindow(const QString &name, QSize size, QVariantMap properties, int settleMs = 400,
               std::function<void(QObject *)> ready = {})
{
    const QUrl scene(QStringLiteral("qrc:/render/scenes/MainWindowScene.qml"));
    bool ok = true;
    for (const bool dark : {false, true}) {
        QVariantMap p = properties;
        p.insert(QStringLiteral("dark"), dark);
        ok = ok && RenderRegistry::add({name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")), scene, size,
                                        dark, p, isolate, ready, settleMs});
    }
    return ok;
}

void pressKey(QQuickWindow *window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// The keyboard's way to a far row and back, once the list is shown: the list takes the focus
// (as Tab gives it), Down to the 26th row, Space opens its detail, which is then closed.
std::function<void(QObject *)> farRowOpenedAndClosed(const QString &list)
{
    return [list](QObject *root) {
        QTimer::singleShot(400, root, [root, list] {
            auto *scene = qobject_cast<QQuickItem *>(root);
            auto *view = root->findChild<QQuickItem *>(list);
            if (!scene || !scene->window() || !view) {
                qWarning("shell render: no %s shown", qPrintable(list));
                return;
            }
            view->forceActiveFocus(Qt::TabFocusReason);
            for (int i = 0; i < 25; ++i)
                pressKey(scene->window(), Qt::Key_Down);
            pressKey(scene->window(), Qt::Key_Space);
            QTimer::singleShot(600, root, [root] { QMetaObject::invokeMethod(root, "closeDetail"); });
        });
    };
}

bool registerAll()
{
    const QSize large(1100, 720);
    const QSize small(760, 520);
    bool ok = true;
    for (const char *section : {"sismos", "historico", "mapa", "stats"}) {
        const QString s = QString::fromLatin1(section);
        ok = ok && addWindow(QStringLiteral("shell-main-") + s, large, {{QStringLiteral("section"), s}});
    }
    ok = ok && addWindow(QStringLiteral("shell-main-none"), large, {{QStringLiteral("section"), QString()}});
    ok = ok && addWindow(QStringLiteral("shell-main-sidebar-hidden"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")},
                          {QStringLiteral("sidebarHidden"), true}});
    ok = ok && addWindow(QStringLiteral("shell-main-info"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")}, {QStringLiteral("infoSheet"), true}});
    // Over the list: behind the map the software renderer had not drawn the menu's fade-in yet.
    ok = ok && addWindow(QStringLiteral("shell-menu-navegar"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")}, {QStringLiteral("openMenu"), 2}});
    ok = ok && addWindow(QStringLiteral("shell-menu-archivo"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")}, {QStringLiteral("openMenu"), 0}});
    ok = ok && addWindow(QStringLiteral("shell-menu-ver"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")}, {QStringLiteral("openMenu"), 1}});
    // The filter popover opened at the default size, the window then made small.
    ok = ok && addWindow(QStringLiteral("shell-filter-popover-resized"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")},
                          {QStringLiteral("filterPopover"), true},
                          {QStringLiteral("shrinkTo"), QSizeF(700, 500)}},
                         1500);
    // Back from the 26th row's detail: that row current, focused and in view.
    ok = ok && addWindow(QStringLiteral("shell-keyboard-return-sismos"), large,
                         {{QStringLiteral("section"), QStringLiteral("sismos")}}, 6000,
                         farRowOpenedAndClosed(QStringLiteral("earthquakeList")));
    ok = ok && addWindow(QStringLiteral("shell-keyboard-return-historico"), large,
                         {{QStringLiteral("section"), QStringLiteral("historico")}}, 6000,
                         farRowOpenedAndClosed(QStringLiteral("historicoList")));
    ok = ok && addWindow(QStringLiteral("shell-small-sismos"), small, {{QStringLiteral("section"), QStringLiteral("sismos")}});
    ok = ok && addWindow(QStringLiteral("shell-small-mapa"), small, {{QStringLiteral("section"), QStringLiteral("mapa")}});
    ok = ok && addWindow(QStringLiteral("shell-small-sidebar-hidden"), small,
                         {{QStringLiteral("section"), QStringLiteral("stats")}, {QStringLiteral("sidebarHidden"), true}});
    // The sizes a user can shrink the window to: the pop-ups keep inside it and scroll.
    for (const QSize tight : {QSize(1100, 400), QSize(1100, 320), QSize(480, 400)}) {
        const QString suffix = QStringLiteral("-%1x%2").arg(tight.width()).arg(tight.height());
        for (const char *section : {"sismos", "mapa"})
            ok = ok && addWindow(QStringLiteral("shell-tight-popover-") + QLatin1String(section) + suffix, tight,
                                 {{QStringLiteral("section"), QString::fromLatin1(section)},
                                  {QStringLiteral("filterPopover"), true}}, 1000);
        ok = ok && addWindow(QStringLiteral("shell-tight-info") + suffix, tight,
                             {{QStringLiteral("section"), QStringLiteral("sismos")}, {QStringLiteral("infoSheet"), true}});
        ok = ok && addWindow(QStringLiteral("shell-tight-history-filter") + suffix, tight,
                             {{QStringLiteral("section"), QStringLiteral("historico")},
                              {QStringLiteral("filterSheet"), true}}, 1000);
    }
    return ok;
}

const bool registered = registerAll();

}  // namespace
