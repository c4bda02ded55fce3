#include "IdleVisit.h"

#include "AppSession.h"
#include "GpuWindow.h"

#include "Desktop/NavigationState.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace IdleVisit {
namespace {

constexpr int kSettleMs = 2500;    // a section's entry, its loads and the ripple's delayed starts
constexpr int kMeasureMs = 6000;

// Sleeps in the event loop, as the application does between events (a busy processEvents()
// loop would itself cost a core).
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU over the next `ms`, in % of one core.
double cpuPercent(int ms)
{
    QElapsedTimer wall;
    const double before = cpuSeconds();
    wall.start();
    idle(ms);
    return 100.0 * (cpuSeconds() - before) / (wall.nsecsElapsed() / 1e9);
}

bool show(const QString &section)
{
    const auto item = SidebarItem::fromRawValue(section);
    if (!item)
        return false;
    NavigationState::shared()->setSidebarSelection(*item);
    return true;
}

void measure(const QString &name)
{
    idle(kSettleMs);
    std::printf("idle %s %.2f\n", qPrintable(name), cpuPercent(kMeasureMs));
    std::fflush(stdout);
}

}  // namespace

QStringList stillSections()
{
    return {QStringLiteral("sismos"), QStringLiteral("historico"), QStringLiteral("stats")};
}

int run()
{
    AppSession session;
    QQuickWindow *window = session.openMainWindow();
    if (!window)
        return 1;
    std::printf("renderer %s\n", qPrintable(bench::rendererName(*window)));

    // The map is built ahead, hidden; its tiles come from an address that refuses, as offline.
    QObject *slot = window->findChild<QObject *>(QStringLiteral("mapSlot"));
    if (!slot || !AppSession::waitFor([slot] { return slot->property("item").value<QObject *>() != nullptr; })) {
        std::fprintf(stderr, "no map screen\n");
        return 1;
    }
    QObject *map = slot->property("item").value<QObject *>()->property("map").value<QObject *>();
    if (!map) {
        std::fprintf(stderr, "no map\n");
        return 1;
    }
    map->setProperty("tileUrlTemplate", QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));

    for (const QString &section : stillSections()) {
        if (!show(section))
            return 1;
        measure(QStringLiteral("before_") + section);
    }
    show(QStringLiteral("mapa"));
    measure(QStringLiteral("map"));
    for (const QString &section : stillSections()) {
        show(section);
        measure(QStringLiteral("after_") + section);
    }
    return 0;
}

}  // namespace IdleVisit
