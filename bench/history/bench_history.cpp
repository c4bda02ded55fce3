// The history over a generated store of a million events: the first page of each filter with
// its count, the page after a deep position, sections and search over 10,000 loaded rows, the
// years, and scrolling the screen's list. Each figure beside the straightforward way.
#include "GpuWindow.h"
#include "StoreGenerator.h"

#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/FoldedSearch.h"
#include "ViewModels/HistoricoViewModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The static QML plugins are imported so the history screen's QML module can be resolved from qrc
// in the scroll figure; without them the component there would fail to create.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// Takes the vector by value so sorting leaves the caller's copy alone. For an even size it picks
// the upper middle: 16 times give index 8, the ninth smallest. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One untimed call comes before the timed ones, so `runs` counts only measured calls. Nanoseconds
// become milliseconds: 2,500,000 ns gives 2.5 ms.
double medianMs(int runs, const std::function<void()> &work)
{
    work();  // warm the page cache
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// The ratio is baseline over ours, so above 1 means ours is faster: ours 2 ms and theirs 10 ms
// print ratio=5.00. A zero `ours` prints 0 rather than dividing by zero. Flushing makes each line
// visible as soon as it is measured.
void print(const char *figure, const char *size, double ours, const char *baseline, double theirs)
{
    std::printf("bench %s %s ours_ms=%.3f %s_ms=%.3f ratio=%.2f\n", figure, size, ours, baseline, theirs,
                ours > 0 ? theirs / ours : 0.0);
    std::fflush(stdout);
}

// A load runs until its count has come from the store's thread and its first page is in.
void untilLoaded(const HistoricoViewModel &vm)
{
    // Processing events, for at most 5 ms per pass, lets the queued results from the store's
    // thread reach the view model. Without that, isLoading would never turn false.
    while (vm.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// When boundsFor yields nothing, the descriptor keeps no date bounds, and the fetch covers the
// whole store.
FetchDescriptor boundedBy(const DateFilterMode &mode, const QTimeZone &zone)
{
    FetchDescriptor d;
    if (const auto b = HistoricoViewModel::boundsFor(mode, zone)) {
        d.dateFrom = b->from;
        d.dateTo = b->to;
        d.dateToInclusive = b->toInclusive;
    }
    return d;
}

// The count and a page the way the store would be asked by offset.
void offsetPage(ModelContext *context, const DateFilterMode &mode, const QTimeZone &zone, int offset, bool withCount)
{
    // The count is asked only for first pages, where the view model's load also counts. The deep
    // figures pass false and time the offset page alone.
    FetchDescriptor d = boundedBy(mode, zone);
    if (withCount)
        (void)context->fetchCount(d);
    d.sortByDate = SortOrder::Reverse;
    d.fetchLimit = HistoricoViewModel::pageSize;
    d.fetchOffset = offset;
    (void)context->fetch(d);
}

}  // namespace

int main(int argc, char **argv)
{
    // The scroll figure draws: with a real OpenGL renderer, unthrottled, as the map's figures.
    bench::rerunUnderXvfbIfHeadless(argc, argv);
    bench::renderUnthrottled();
    // An existing QT_QPA_PLATFORM is kept, otherwise offscreen is used. This must happen before
    // QGuiApplication is built, because the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // The temporary directory, and the generated store inside it, is removed when main returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("million.sqlite"));
    if (!StoreGenerator::generateMillion(path))
        return 1;
    auto container = std::move(*ModelContainer::open({path, false}));
    ModelContext *context = container->mainContext();
    const QTimeZone zone("Atlantic/Canary");
    const QLocale locale(QStringLiteral("es_ES"));
    const char *size = "1000000events";

    // First pages: no filter, a year five years back, its March, and 30 days of it.
    const int year = QDate::currentDate().year() - 5;
    // The range ends one millisecond before 14 July begins in the Canary zone, so its last instant
    // is the close of 13 July.
    const QDateTime rangeStart = QDate(year, 6, 15).startOfDay(zone);
    const struct {
        const char *figure;
        DateFilterMode mode;
    } filters[] = {
        {"history_first_page_none", DateFilterMode::none()},
        {"history_first_page_year", DateFilterMode::yearMonth(year)},
        {"history_first_page_month", DateFilterMode::yearMonth(year, 3)},
        {"history_first_page_range", DateFilterMode::customRange(rangeStart, QDate(year, 7, 14).startOfDay(zone).addMSecs(-1))},
    };
    // Each filter gets a fresh view model whose first, unfiltered load is waited out, so the timed
    // work is the filter's own count and page.
    for (const auto &f : filters) {
        HistoricoViewModel vm;
        vm.setTimeZone(zone);
        vm.setLocale(locale);
        vm.onAppear(context);
        untilLoaded(vm);
        const double ours = medianMs(15, [&] {
            vm.applyFilter(f.mode);
            untilLoaded(vm);
        });
        const double theirs = medianMs(15, [&] { offsetPage(context, f.mode, zone, 0, true); });
        print(f.figure, size, ours, "offset_page", theirs);
    }

    // The page after a deep position: the 900,000th event unfiltered, the 60,000th of the year.
    const struct {
        const char *figure;
        DateFilterMode mode;
        int position;
    } deep[] = {
        {"history_next_page_after_900000th", DateFilterMode::none(), 900000},
        {"history_next_page_year_after_60000th", DateFilterMode::yearMonth(year), 60000},
    };
    for (const auto &p : deep) {
        // This locates the row at the deep position: offset position − 1 with limit 1. For 900,000
        // that is offset 899,999, the 900,000th newest.
        FetchDescriptor at = boundedBy(p.mode, zone);
        at.sortByDate = SortOrder::Reverse;
        at.fetchLimit = 1;
        at.fetchOffset = p.position - 1;
        const auto row = context->fetch(at);
        // A store with fewer rows than the position ends the run with status 1 instead of timing a
        // cursor that does not exist.
        if (!row || row->isEmpty()) {
            std::fprintf(stderr, "no row at %d\n", p.position);
            return 1;
        }
        FetchDescriptor next = boundedBy(p.mode, zone);
        next.sortByDate = SortOrder::Reverse;
        next.fetchLimit = HistoricoViewModel::pageSize;
        // The cursor starts the next page right after that row, so the store needs no skipping.
        // The baseline below reaches the same page by skipping `position` rows.
        next.after = PageCursor::of(*row->first());
        const double ours = medianMs(15, [&] { (void)context->fetch(next); });
        const double theirs = medianMs(15, [&] { offsetPage(context, p.mode, zone, p.position, false); });
        print(p.figure, size, ours, "offset", theirs);
    }

    // Sections and search over 10,000 loaded rows.
    {
        HistoricoViewModel vm;
        vm.setTimeZone(zone);
        vm.setLocale(locale);
        // A zero debounce lets the search apply on the next event pass, so the wait at the search
        // loop ends quickly.
        vm.setDebounceInterval(0);
        vm.onAppear(context);
        untilLoaded(vm);
        // Pages are loaded until at least 10,000 rows are in, or the store runs out. The last page
        // can carry the total past 10,000.
        while (vm.loadedCount() < 10000 && vm.hasMore())
            vm.loadMore();
        EarthquakeList loaded;
        for (const HistoricoRow &row : vm.listModel()->rows())
            loaded.append(row.earthquake);

        // Ours: a title once per month and the place folded once, as the pages arrive.
        const double ours = medianMs(15, [&] {
            // A new builder per run keeps anything it holds from carrying over between timed runs.
            HistoricoRowBuilder builder(zone, locale);
            QList<HistoricoRow> rows;
            rows.reserve(loaded.size());
            for (const EarthquakePtr &e : loaded)
                rows.append(builder.make(e));
        });
        // The baseline formats a month title for every row. `keys` records each title once, in
        // first-seen order.
        auto perRowSections = [&] {
            QList<QString> keys;
            QHash<QString, EarthquakeList> groups;
            for (const EarthquakePtr &e : loaded) {
                const QString key = MonthTitles::format(QDateTime::fromMSecsSinceEpoch(e->dateMs(), zone).date(), locale);
                if (!groups.contains(key))
                    keys.append(key);
                groups[key].append(e);
            }
        };
        print("history_sections", "10000rows", ours, "per_row_format", medianMs(15, perRowSections));

        const char *searches[] = {"tenerife", "palma", "güímar", "zzz"};
        // The counter cycles through the four texts, so consecutive calls always change the search
        // text and each one starts a new pass.
        int n = 0;
        const double oursSearch = medianMs(16, [&] {
            vm.setSearchText(QString::fromUtf8(searches[n++ % 4]));
            // The loop waits until the debounced copy matches the text just set, which marks the
            // pass as done.
            while (vm.debouncedSearchText() != vm.searchText())
                QCoreApplication::processEvents();  // the search's pass rebuilds the list's rows
        });
        int m = 0;
        const double theirsSearch = medianMs(16, [&] {
            // The baseline folds the needle once per run but folds every row's location on every
            // run.
            const QString needle = FoldedSearch::fold(QString::fromUtf8(searches[m++ % 4]));
            EarthquakeList hits;
            for (const EarthquakePtr &e : loaded) {
                if (FoldedSearch::fold(e->location()).contains(needle))
                    hits.append(e);
            }
            QHash<QString, EarthquakeList> groups;
            for (const EarthquakePtr &e : hits)
                groups[MonthTitles::format(QDateTime::fromMSecsSinceEpoch(e->dateMs(), zone).date(), locale)].append(e);
        });
        print("history_search", "10000rows", oursSearch, "per_row_format", theirsSearch);
    }

    // The years, read on every appearance.
    {
        HistoricoViewModel vm;
        vm.setTimeZone(zone);
        const double ours = medianMs(15, [&] { vm.loadAvailableYears(context); });
        // Dates come newest first, so equal years are adjacent. Comparing with the last kept year
        // is then enough to drop repeats.
        const double theirs = medianMs(5, [&] {
            FetchDescriptor all;
            all.sortByDate = SortOrder::Reverse;
            const auto dates = context->fetchDates(all);
            QList<int> years;
            for (qint64 ms : *dates) {
                const int y = QDateTime::fromMSecsSinceEpoch(ms, zone).date().year();
                if (years.isEmpty() || years.last() != y)
                    years.append(y);
            }
        });
        print("history_years", size, ours, "all_dates", theirs);
    }

    // Scrolling the screen's list through 10,000 loaded rows, one step a frame; the baseline
    // builds a new delegate for every row that scrolls in.
    auto scrollMs = [&](bool reuse, QString *renderer) -> double {
        // Each call builds its own engine, so the reuse and no-reuse runs share no loaded
        // components.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The view model is parented to the engine and goes away with it at the end of this
        // lambda.
        auto *vm = new HistoricoViewModel(&engine);
        vm->setTimeZone(zone);
        vm->setLocale(locale);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Sismovantaquelorin/HistoricoView.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("context"), QVariant::fromValue(context)}, {QStringLiteral("viewModel"), QVariant::fromValue(vm)}}));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return -1;
        }
        untilLoaded(*vm);
        while (vm->loadedCount() < 10000 && vm->hasMore())
            vm->loadMore();
        QQuickWindow window;
        window.resize(1100, 720);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1100, 720));
        // The list is found by its objectName. reuseItems decides whether delegates that scroll
        // out are recycled for rows that scroll in.
        QObject *list = item->findChild<QObject *>(QStringLiteral("historicoList"));
        list->setProperty("reuseItems", reuse);
        int swapped = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++swapped; });
        window.show();
        auto nextFrame = [&] {
            // Each call waits for one more swap than have happened so far, so every step ends with
            // its frame actually on screen.
            const int target = swapped + 1;
            window.update();
            while (swapped < target)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        // The first frame is drawn untimed, so window setup stays out of the figures.
        nextFrame();
        *renderer = bench::rendererName(window);
        std::vector<double> frames;
        for (int step = 0; step < 400; ++step) {
            QElapsedTimer t;
            t.start();
            // Four hundred steps of 173 pixels scroll 69,200 pixels in all.
            list->setProperty("contentY", list->property("contentY").toDouble() + 173.0);  // about 4 rows a frame
            nextFrame();
            frames.push_back(t.nsecsElapsed() / 1e6);
        }
        window.hide();
        // The item is deleted while the window and engine still exist, since both end with this
        // lambda's scope.
        delete item;
        return median(frames);
    };
    QString renderer;
    const double oursScroll = scrollMs(true, &renderer);
    // The renderer's name is written by both calls; the second overwrites the first with the same
    // kind of window.
    const double theirsScroll = scrollMs(false, &renderer);
    std::printf("# history_scroll renderer: %s, platform %s\n", qPrintable(renderer),
                qPrintable(QGuiApplication::platformName()));
    print("history_scroll", "10000rows", oursScroll, "no_reuse", theirsScroll);
    return 0;
}
