/*
 * Drives one scripted visit through the application while MainThreadWatch records the longest
 * interval the main thread was held, one step at a time. A CatalogueServer answers catalogue
 * requests on a thread of its own, and run points the application at it through an environment
 * variable before the session is created. Each Step's start sets off an action and returns a
 * predicate. The loop waits for that predicate, settles for the step's settleMs and prints the
 * longest interval. The steps depend on their order, since later ones act on view models of
 * screens opened by earlier ones.
 */
#include "StallVisit.h"

#include "AppSession.h"
#include "CataloguePage.h"
#include "HttpTestServer.h"
#include "MainThreadWatch.h"

#include "Desktop/FirstLaunchPermission.h"
#include "Desktop/NavigationState.h"
#include "Desktop/WindowScenes.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/HistoricoViewModel.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>

namespace StallVisit {
namespace {

// The catalogue on a thread of its own, so that serving a page never counts as the
// application's main thread being held.
class CatalogueServer {
public:
    // m_home lives on m_thread, so work queued to it runs there. Because the call blocks, the
    // constructor returns only once the server exists and is listening.
    CatalogueServer()
    {
        m_home.moveToThread(&m_thread);
        m_thread.start();
        onServerThread([this] {
            m_server = new HttpTestServer;
            m_server->listen();
        });
    }
    // The server is deleted on the thread that created it, and that thread is stopped only
    // afterwards.
    ~CatalogueServer()
    {
        onServerThread([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    // Reads m_server from the calling thread; this is set once the constructor's blocking call has
    // finished.
    QUrl url() const { return m_server->url(QStringLiteral("/get10dias")); }
    // Replaces the response for the catalogue path. Since the call blocks, the new page is in
    // place before serve returns, so a refresh started next is answered with it.
    void serve(const QByteArray &page)
    {
        onServerThread([this, page] {
            m_server->setResponse(QStringLiteral("/get10dias"),
                                  {200, {{"Content-Type", "text/html; charset=utf-8"}}, page});
        });
    }

private:
    void onServerThread(const std::function<void()> &work)
    {
        // Blocks the caller until the work has run on m_thread; calling this from m_thread itself
        // would deadlock, as Qt's blocking queued connection waits on the thread that must run the
        // work.
        QMetaObject::invokeMethod(&m_home, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_home;
    HttpTestServer *m_server = nullptr;
};

QObject *child(QObject *screen, const char *name)
{
    return screen ? screen->findChild<QObject *>(QLatin1String(name)) : nullptr;
}

// A null screen, or one without the property, gives null.
QObject *viewModelOf(QObject *screen)
{
    return screen ? screen->property("viewModel").value<QObject *>() : nullptr;
}

struct Step {
    const char *name;
    // Starts the step; returns what tells that its work is over (checked as the loop runs).
    std::function<std::function<bool()>()> start;
    int settleMs;  // watched after it is over: what it set off (a reload, a draw) counts too
};

}  // namespace

// The names and their order must match the steps vector in run; bench_mainthread looks each one up
// among the printed figures.
QStringList stepNames()
{
    return {QStringLiteral("start"), QStringLiteral("refresh_2000_rows"), QStringLiteral("sismos_filter"),
            QStringLiteral("historico"), QStringLiteral("historico_filter"), QStringLiteral("historico_page"),
            QStringLiteral("mapa"), QStringLiteral("mapa_filter"), QStringLiteral("stats"),
            QStringLiteral("settings_window"), QStringLiteral("sismos_again"),
            QStringLiteral("refresh_sections_built")};
}

int run(bool titles)
{
    CatalogueServer catalogue;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The launch finds the newest hundred events; the refresh then brings a full page, 1,900
    // of its rows new to the store (a page's rows are numbered from its newest).
    catalogue.serve(CataloguePage::utf8(100, now));
    qputenv("SISMOVANTAQUELORIN_CATALOGUE_URL", catalogue.url().toString().toUtf8());

    AppSession session;
    // A user who has answered the permission question with yes: the refresh's alerts are weighed.
    UserDefaults::standard().setBool(FirstLaunchPermission::hasAskedKey, true);
    UserDefaults::standard().setBool(QStringLiteral("notificationsEnabled"), true);

    QQuickWindow *window = session.openMainWindow();
    if (!window || !AppSession::waitForFrame(window))
        return 1;
    const auto screen = [window] { return AppSession::detailScreen(window); };
    // The repository of the object named mainView; its isLoading going false is what ends the
    // start and refresh steps.
    QObject *repository = window->findChild<QObject *>(QStringLiteral("mainView"))->property("repository").value<QObject *>();
    const auto refreshed = [repository] { return !repository->property("isLoading").toBool(); };
    // The map screen is built ahead of its first visit, or at once when chosen before that
    // build is over: either way its layer is switched off before its markers come.
    const auto switchTitlesOff = [window, titles] {
        QObject *layer = titles ? nullptr : window->findChild<QObject *>(QStringLiteral("markerLayer"));
        if (layer)
            layer->setProperty("titlesEnabled", false);
    };
    // Changes the section, switches titles off on a layer the change may have built, and returns a
    // predicate that looks the detail screen up again on each check, because the change replaces
    // it.
    const auto show = [&screen, &switchTitlesOff](const char *section, std::function<bool(QObject *)> shown) {
        NavigationState::shared()->setSidebarSelectionRaw(QLatin1String(section));
        switchTitlesOff();
        return std::function<bool()>([screen, shown] { return screen() && shown(screen()); });
    };

    const std::vector<Step> steps = {
        {"start", [&] { return std::function<bool()>(refreshed); }, 2000},
        {"refresh_2000_rows", [&] {
             catalogue.serve(CataloguePage::utf8(2000, now));
             // Acts on the sismos screen's view model, which is the detail screen after the start
             // step.
             qobject_cast<EarthquakeListViewModel *>(viewModelOf(screen()))->manualRefresh();
             return std::function<bool()>(refreshed);
         }, 2000},
        {"sismos_filter", [&] {
             // The predicate holds at once, so this step's measured cost lies in the settle that
             // follows.
             viewModelOf(screen())->setProperty("selectedFilter", QStringLiteral("low"));
             return std::function<bool()>([] { return true; });
         }, 500},
        {"historico", [&] {
             return show("historico", [](QObject *s) { return s->property("screenState").toString() == u"list"; });
         }, 500},
        {"historico_filter", [&] {
             auto *vm = qobject_cast<HistoricoViewModel *>(viewModelOf(screen()));
             // Filters the history to the current UTC year.
             vm->applyFilter(vm->yearMonthFilter(now.date().year()));
             return std::function<bool()>([vm] { return !vm->isLoading(); });
         }, 500},
        {"historico_page", [&] {
             auto *vm = qobject_cast<HistoricoViewModel *>(viewModelOf(screen()));
             // Asks for the next page of the filtered history and waits until the view model stops
             // loading.
             vm->loadMore();
             return std::function<bool()>([vm] { return !vm->isLoading(); });
         }, 500},
        {"mapa", [&] {
             return show("mapa", [](QObject *s) {
                 QObject *layer = child(s, "markerLayer");
                 return layer && layer->property("count").toInt() > 0;
             });
         }, 1500},
        {"mapa_filter", [&] {
             viewModelOf(screen())->setProperty("selectedFilter", QStringLiteral("low"));
             return std::function<bool()>([] { return true; });
         }, 1000},
        {"stats", [&] {
             return show("stats", [](QObject *s) { return viewModelOf(s)->property("hasEvents").toBool(); });
         }, 1000},
        {"settings_window", [&] {
             WindowScenes::shared()->openWindow(QStringLiteral("settings"));
             QQuickWindow *settings = WindowScenes::shared()->settingsWindow();
             // Shared between the signal handler and the predicate, so the flag outlives this
             // start function.
             auto drawn = std::make_shared<bool>(false);
             QObject::connect(settings, &QQuickWindow::frameSwapped, settings, [drawn] { *drawn = true; });
             // The window is closed once it has drawn a frame, so the close also falls within this
             // step's watch and settle.
             return std::function<bool()>([drawn, settings] {
                 if (!*drawn)
                     return false;
                 settings->close();
                 return true;
             });
         }, 800},
        {"sismos_again", [&] {
             return show("sismos", [](QObject *s) { return s->property("screenState").toString() == u"list"; });
         }, 1000},
        // A periodic refresh once every section has been shown: 1,000 of the page's rows are new.
        {"refresh_sections_built", [&] {
             catalogue.serve(CataloguePage::utf8(3000, now));
             // Calls the repository's refresh slot by name instead of going through a screen's
             // view model.
             QMetaObject::invokeMethod(repository, "refresh");
             return std::function<bool()>(refreshed);
         }, 2000},
    };

    for (const Step &step : steps) {
        // Also run before each step, so a marker layer built during the previous settle is
        // switched off before the next step starts.
        switchTitlesOff();
        MainThreadWatch watch;
        watch.start();
        // The watch spans start, wait and settle, so work the step sets off after its predicate
        // holds is still counted.
        const std::function<bool()> over = step.start();
        const bool ended = AppSession::waitFor(over);
        AppSession::settle(step.settleMs);
        const double longest = watch.stop();
        // The step is checked only after the watch is stopped, so a step that timed out prints
        // nothing and ends the run with 1.
        if (!ended) {
            std::fprintf(stderr, "bench_mainthread: the step %s never ended\n", step.name);
            return 1;
        }
        std::printf("step %s %.1f\n", step.name, longest);
        std::fflush(stdout);
        // Without titles the visit stops after mapa_filter. It first checks that a marker layer
        // exists with titles off; otherwise the comparison with titles would be meaningless, so
        // the run fails instead.
        if (!titles && qstrcmp(step.name, "mapa_filter") == 0) {
            QObject *layer = child(screen(), "markerLayer");
            if (!layer || layer->property("titlesEnabled").toBool()) {
                std::fprintf(stderr, "bench_mainthread: the map's titles were not switched off\n");
                return 1;
            }
            break;
        }
    }
    return 0;
}

}  // namespace StallVisit
