// What a still main window costs: the process's CPU time (all its threads: the main thread, the
// scene graph's, the software renderer's) over a few seconds in which nothing changes on
// screen, in % of one core, with tiles that cannot be fetched (as offline):
//   idle_cpu <section> 300events         each section after a visit to the map, beside the same
//                                        section before the map was first shown, in one process
//   idle_cpu mapa_without_newest empty   the map with no event to ripple around, beside the
//                                        latest list before the map was shown
//   idle_cpu <section>_after_empty_map empty   each section after that map, beside itself before
//   map_ripple_cpu 300events             the map while its newest event ripples (it draws every
//                                        frame, as it must), beside the still latest list
// Target: at most 1 % on every still screen. Each store runs in a fresh process, with a
// catalogue address that refuses at once. Under a headless run it starts itself again under
// Xvfb, so the scene graph renders with OpenGL (Mesa llvmpipe), as on a desktop without a GPU.
#include "AppHome.h"
#include "GpuWindow.h"
#include "IdleVisit.h"
#include "StoreGenerator.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

const QString kRefusedCatalogue = QStringLiteral("http://127.0.0.1:9/get10dias");

double figure(const std::map<QString, double> &figures, const QString &name)
{
    const auto it = figures.find(name);
    return it == figures.end() ? -1 : it->second;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--idle") == 0) {
        QGuiApplication app(argc, argv);
        return IdleVisit::run();
    }

    bench::rerunUnderXvfbIfHeadless(argc, argv);
    QCoreApplication app(argc, argv);
    const AppHome events;
    const AppHome empty;
    StoreGenerator::Options options;
    options.count = 300;
    options.recentCount = 300;
    QString error;
    if (!StoreGenerator::generate(events.storePath(), options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QList<QByteArray> notes;  // the processes' "renderer <name>"
    const auto withEvents = events.medianFigures({QStringLiteral("--idle")}, kRefusedCatalogue, 1, "idle", &notes);
    const auto withoutEvents = empty.medianFigures({QStringLiteral("--idle")}, kRefusedCatalogue, 1, "idle", &notes);
    if (!withEvents || !withoutEvents)
        return 1;
    const QString renderer = notes.isEmpty() ? QStringLiteral("unknown") : QString::fromUtf8(notes.last().mid(9));
    std::printf("# idle_cpu renderer: %s; %% of one core, target at most 1 on a still screen\n", qPrintable(renderer));
    for (const QString &section : IdleVisit::stillSections()) {
        std::printf("bench idle_cpu %s 300events ours_pct=%.2f before_map_pct=%.2f\n", qPrintable(section),
                    figure(*withEvents, QStringLiteral("after_") + section),
                    figure(*withEvents, QStringLiteral("before_") + section));
    }
    std::printf("bench idle_cpu mapa_without_newest empty ours_pct=%.2f latest_before_map_pct=%.2f\n",
                figure(*withoutEvents, QStringLiteral("map")), figure(*withoutEvents, QStringLiteral("before_sismos")));
    for (const QString &section : IdleVisit::stillSections()) {
        std::printf("bench idle_cpu %s_after_empty_map empty ours_pct=%.2f before_map_pct=%.2f\n", qPrintable(section),
                    figure(*withoutEvents, QStringLiteral("after_") + section),
                    figure(*withoutEvents, QStringLiteral("before_") + section));
    }
    std::printf("bench map_ripple_cpu 300events ours_pct=%.2f still_latest_pct=%.2f\n",
                figure(*withEvents, QStringLiteral("map")), figure(*withEvents, QStringLiteral("before_sismos")));
    return 0;
}
