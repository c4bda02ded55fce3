// The map screen: empty, with markers and the ripple, a selection with its callout (also over
// markers), the newest selected, a long place name, the filter popover, a filter hiding the
// selection, loading.
#include "RenderRegistry.h"
#include "StillSource.h"

#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/MapEarthquakesModel.h"
#include "ViewModels/MapViewModel.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QPointF>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// A separate settings file from the list states', so the two sets of states share no stored
// values.
UserDefaults &mapDefaults()
{
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.filePath(QStringLiteral("render-map.conf")));
    return defaults;
}

// Given to row 7 (id es2026long), which map-long-place selects.
const QString kLongPlace = QStringLiteral(
    "ATLÁNTICO-CANARIAS, AL NOROESTE DE LA ISLA DE LA PALMA, FRENTE A LA COSTA DE GARAFÍA Y BARLOVENTO, "
    "EN AGUAS PROFUNDAS <b>SIN</b> POBLACIONES CERCANAS");

// Events clustered where the islands' seismicity is, over the last month; the newest is a
// 2.4 south of Tenerife, the strongest a 4.6 between Tenerife and Gran Canaria.
ModelContainer *makeStore(QQmlEngine &engine, int events)
{
    auto opened = ModelContainer::open({QString(), true});
    ModelContainer *store = opened->release();
    store->setParent(&engine);
    struct Cluster { double lat, lon, sigma; const char *place; };
    // Each entry is a centre, a half-width in degrees and a place name. Each event picks one entry
    // uniformly.
    const Cluster clusters[] = {{28.05, -16.1, 0.35, "S TENERIFE"}, {27.6, -18.1, 0.3, "SW EL HIERRO"},
                                {28.7, -18.0, 0.3, "NW LA PALMA"}, {27.85, -15.3, 0.35, "SE GRAN CANARIA"},
                                {28.4, -16.9, 0.3, "W TENERIFE"}, {29.2, -13.9, 0.4, "N LANZAROTE"},
                                {28.5, -15.2, 0.5, "ATLÁNTICO-CANARIAS"}, {27.4, -16.5, 0.6, "S LA GOMERA"}};
    QRandomGenerator rng(11);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < events; ++i) {
        const Cluster &c = clusters[rng.bounded(int(std::size(clusters)))];
        // The product of two uniform draws leans toward small values in [0.5, 3.0). For example,
        // 0.5 × 0.5 gives 0.5 + 0.625 = 1.125, which rounds to 1.1.
        double magnitude = std::round((0.5 + 2.5 * rng.generateDouble() * rng.generateDouble()) * 10) / 10;
        // The offset is uniform within ±sigma, not normal. S TENERIFE, for example, spans
        // latitudes 27.70–28.40.
        double lat = c.lat + (rng.generateDouble() * 2 - 1) * c.sigma;
        double lon = c.lon + (rng.generateDouble() * 2 - 1) * c.sigma;
        QString place = QString::fromUtf8(c.place);
        // The index is zero-padded to four digits, so row 0 becomes es2026map0000, which
        // map-newest-selected looks for.
        QString id = QStringLiteral("es2026map%1").arg(i, 4, 10, QLatin1Char('0'));
        // Times spread evenly over 30 days, beginning 20 minutes ago, so row 0 is the newest. With
        // 300 events each step is 8640 s, and row 299 is 1200 + 2583360 s ago. The max guards the
        // division when events is 0.
        const qint64 secondsAgo = 1200 + qint64(i) * 30 * 86400 / std::max(1, events);
        // These overrides come after all of the row's draws, so the generator's sequence, and
        // every other row, stays the same.
        if (i == 0) {
            magnitude = 2.4, lat = 27.95, lon = -16.55;
            place = QStringLiteral("S TENERIFE");
        } else if (i == 3) {
            magnitude = 4.6, lat = 28.2, lon = -15.95, id = QStringLiteral("es2026strong");
            place = QStringLiteral("CANAL TENERIFE-GRAN CANARIA");
        } else if (i == 7) {
            magnitude = 3.1, lat = 28.85, lon = -17.9, id = QStringLiteral("es2026long");
            place = kLongPlace;
        }
        // Depth is 0.6–30.6 km. Only the strongest row uses mbLg, and no row has an intensity.
        store->mainContext()->insert(std::make_shared<Earthquake>(
            id, now.addSecs(-secondsAgo), lat, lon, std::round(rng.generateDouble() * 300) / 10 + 0.6, magnitude,
            i == 3 ? QStringLiteral("mbLg") : QStringLiteral("mb"), std::nullopt, place, now));
    }
    store->mainContext()->save();
    return store;
}

const QUrl kMap(QStringLiteral("qrc:/Sismovantaquelorin/MapView.qml"));

// Selects the event with this identifier, as a tap on its marker would.
void select(QObject *root, const QString &eventID)
{
    // The root must expose "mapModel" and "viewModel". Events are processed in 20 ms slices for up
    // to 60 s until rows are shown. Rows are looked up by their number as a string. If the wait
    // runs out or no identifier matches, nothing is selected.
    auto *model = root->property("mapModel").value<MapEarthquakesModel *>();
    auto *viewModel = root->property("viewModel").value<MapViewModel *>();
    // The markers come once the snapshot has loaded in the background.
    QDeadlineTimer deadline(60000);
    while (model->shownRows().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (qint64 row : model->shownRows()) {
        const EarthquakeItem item = model->earthquakeFor(QString::number(row));
        if (item.eventID() == eventID) {
            viewModel->setSelectedEarthquake(item);
            return;
        }
    }
}

// Unlike the list states, the repository gets no cooldown tick and no refresh is started here.
// loading hands the source false, the same as the loading list state.
RenderState mapState(const char *name, int events, bool loading, std::function<void(QObject *)> ready = {},
                     QVariantMap extra = {}, int settleMs = 1500, QSize size = QSize(1000, 680))
{
    // insert replaces any value a caller passed, so every map state is drawn without tiles or
    // animation.
    extra.insert(QStringLiteral("tilesEnabled"), false);
    extra.insert(QStringLiteral("animated"), false);
    RenderState state{QString::fromLatin1(name), kMap, size, false, extra,
                      [=](QQmlEngine &engine, QVariantMap &properties) {
                          ModelContainer *store = makeStore(engine, events);
                          EarthquakeRepository::Environment env;
                          env.defaults = &mapDefaults();
                          auto *repository = new EarthquakeRepository(
                              store->mainContext(), std::make_unique<StillSource>(!loading), env);
                          repository->setParent(&engine);
                          properties.insert(QStringLiteral("repository"), QVariant::fromValue(repository));
                          properties.insert(QStringLiteral("context"), QVariant::fromValue(store->mainContext()));
                      }};
    state.ready = std::move(ready);
    state.settleMs = settleMs;  // a software frame of the whole map takes a while: let transitions end
    return state;
}

// Sets the magnitude filter and the date filter from their raw strings.
void filters(QObject *root, const char *magnitude, const char *date)
{
    auto *viewModel = root->property("viewModel").value<MapViewModel *>();
    viewModel->setSelectedFilterRaw(QString::fromLatin1(magnitude));
    viewModel->setSelectedDateFilterRaw(QString::fromLatin1(date));
}

// Zooms in by whole levels about Tenerife's south, as a user's double clicks would.
void zoomIn(QObject *root, int levels)
{
    // The coordinate is turned into a screen point once, before any zoom. Every step then zooms by
    // 1.0 about that same point.
    auto *map = root->property("map").value<QObject *>();
    QPointF at;
    QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, at),
                              Q_ARG(QGeoCoordinate, QGeoCoordinate(28.0, -16.4)));
    for (int i = 0; i < levels; ++i)
        QMetaObject::invokeMethod(map, "zoomAround", Q_ARG(double, 1.0), Q_ARG(QPointF, at));
}

// The larger window used only by the place-name states.
const QSize kDesktop(1100, 720);

// Each state is added light and dark, and a failed add skips the rest. The zoomed and selected
// title states get 2500 ms to settle. map-filter-popover uses its own scene and gives only a name,
// scene and size, so its other fields keep their defaults.
const bool registered =
    // The place names beneath the markers, at the islands' region and zoomed in twice.
    RenderRegistry::addLightAndDark(mapState("map-titles", 300, false, {}, {}, 1500, kDesktop))
    && RenderRegistry::addLightAndDark(mapState("map-titles-zoom1", 300, false, [](QObject *root) { zoomIn(root, 1); },
                                                {}, 2500, kDesktop))
    && RenderRegistry::addLightAndDark(mapState("map-titles-zoom2", 300, false, [](QObject *root) { zoomIn(root, 2); },
                                                {}, 2500, kDesktop))
    && RenderRegistry::addLightAndDark(mapState("map-titles-selected", 300, false,
                                                [](QObject *root) {
                                                    // Selecting first means the zoom is drawn with the
                                                    // callout already open.
                                                    select(root, QStringLiteral("es2026strong"));
                                                    zoomIn(root, 1);
                                                },
                                                {}, 2500, kDesktop))
    &&
    RenderRegistry::addLightAndDark(mapState("map-empty", 0, false))
    && RenderRegistry::addLightAndDark(mapState("map-markers", 300, false))
    && RenderRegistry::addLightAndDark(mapState("map-selected", 300, false,
                                                [](QObject *root) { select(root, QStringLiteral("es2026strong")); }))
    // Markers under the card: it covers them, and what lands on it stays on it.
    && RenderRegistry::addLightAndDark(mapState("map-callout-over-markers", 300, false,
                                                [](QObject *root) {
                                                    // After selecting, the map is panned by 180 in the
                                                    // second argument to bring markers under the card.
                                                    select(root, QStringLiteral("es2026strong"));
                                                    QMetaObject::invokeMethod(root->property("map").value<QObject *>(),
                                                                              "pan", Q_ARG(double, 0), Q_ARG(double, 180));
                                                }))
    && RenderRegistry::addLightAndDark(mapState("map-newest-selected", 300, false,
                                                [](QObject *root) { select(root, QStringLiteral("es2026map0000")); }))
    && RenderRegistry::addLightAndDark(mapState("map-long-place", 300, false,
                                                [](QObject *root) { select(root, QStringLiteral("es2026long")); }))
    && RenderRegistry::addLightAndDark({QStringLiteral("map-filter-popover"),
                                        QUrl(QStringLiteral("qrc:/render/scenes/MapFilterPopover.qml")), QSize(1000, 680)})
    && RenderRegistry::addLightAndDark(mapState("map-filter-hides-selected", 300, false,
                                                [](QObject *root) {
                                                    // The strongest event is selected first; the "micro"
                                                    // magnitude filter with the "all" date filter is
                                                    // applied after.
                                                    select(root, QStringLiteral("es2026strong"));
                                                    filters(root, "micro", "all");
                                                }))
    && RenderRegistry::addLightAndDark(mapState("map-loading", 300, true));

}  // namespace
