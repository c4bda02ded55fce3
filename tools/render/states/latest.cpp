// The latest-events screen in each of its states, and the event detail.
#include "RenderRegistry.h"
#include "StillSource.h"

#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/EarthquakeItem.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Returns one settings object shared by every list state. It is backed by a file inside a
// temporary directory that is created on the first call. Both are function statics, so the
// directory and its file last until the program exits and outlive each render.
UserDefaults &renderDefaults()
{
    static QTemporaryDir dir;
    static UserDefaults defaults(dir.filePath(QStringLiteral("render.conf")));
    return defaults;
}

ModelContainer *makeStore(QQmlEngine &engine, int events)
{
    // The engine becomes the store's parent, so the store is destroyed with the engine, and each
    // render gets a fresh in-memory store.
    auto opened = ModelContainer::open({QString(), true});
    ModelContainer *store = opened->release();
    store->setParent(&engine);
    const QStringList places = {
        QStringLiteral("NW LA PALMA"), QStringLiteral("SW EL HIERRO"), QStringLiteral("ATLÁNTICO-CANARIAS"),
        QStringLiteral("NE TENERIFE"), QStringLiteral("S GRAN CANARIA"), QStringLiteral("FUENCALIENTE DE LA PALMA.IPA"),
        QStringLiteral("E LANZAROTE"), QStringLiteral("VALLEHERMOSO.IGO"), QStringLiteral("<b>W</b> LA GOMERA &amp; MAR"),
        QStringLiteral("GÜÍMAR.ITF"), QStringLiteral("N FUERTEVENTURA"), QStringLiteral("TAZACORTE.IPA"),
    };
    // The fixed seed gives the same coordinates, depths and magnitudes on every run, so only the
    // times move with the clock. The steps in the comment above go like this: row 3 is 600 + 3 ×
    // 5200 = 16200 s ago, row 10 is 86400 + 2 × 40000 = 166400 s ago, and row 20 is 604800 s
    // (seven days) ago.
    QRandomGenerator rng(7);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < events; ++i) {
        // Dense in the last day, then thinner over the month.
        const qint64 secondsAgo = i < 8 ? 600 + i * 5200 : i < 20 ? 86400 + (i - 8) * 40000 : 7 * 86400 + (i - 20) * 52000;
        // Rows 2 and 5 take fixed values and do not draw from the generator, so every later draw
        // shifts by one. Other rows fall in [0.8, 3.4) rounded to a tenth. For example, a draw of
        // 0.5 gives 0.8 + 1.3 = 2.1.
        const double magnitude = i == 2 ? 4.6 : i == 5 ? 3.4 : std::round((0.8 + rng.generateDouble() * 2.6) * 10) / 10;
        // Latitude falls in 27.7–29.0 and longitude in −18.0 to −13.5. Depth falls in 0–30 km in
        // tenths. The intensity "II-III" is set only from magnitude 2.5 up. Places cycle through
        // the twelve names, so row 13 takes the second name again.
        store->mainContext()->insert(std::make_shared<Earthquake>(
            QStringLiteral("es2026ren%1").arg(i), now.addSecs(-secondsAgo), 27.7 + rng.generateDouble() * 1.3,
            -18.0 + rng.generateDouble() * 4.5, std::round(rng.generateDouble() * 300) / 10, magnitude,
            QStringLiteral("mbLg"), magnitude >= 2.5 ? std::optional<QString>(QStringLiteral("II-III")) : std::nullopt,
            places.at(i % places.size()), now));
    }
    // The store is saved once, after every row is inserted, so the view starts from the full set.
    store->mainContext()->save();
    return store;
}

// Stamps the last update seven minutes ago before the repository is built, so every list state
// starts from the same last-updated time. tickMs becomes the cooldown tick, and failAtOnce is
// handed to the source.
EarthquakeRepository *makeRepository(QQmlEngine &engine, ModelContainer *store, bool failAtOnce, int tickMs = 1000)
{
    renderDefaults().setDate(EarthquakeRepository::lastUpdatedKey, QDateTime::currentDateTimeUtc().addSecs(-7 * 60));
    EarthquakeRepository::Environment env;
    env.defaults = &renderDefaults();
    env.cooldownTickMs = tickMs;
    // The repository owns its source through the unique_ptr and works on the store's main context.
    // Parenting to the engine ties its lifetime to the engine's.
    auto *repository = new EarthquakeRepository(store->mainContext(), std::make_unique<StillSource>(failAtOnce), env);
    repository->setParent(&engine);
    return repository;
}

const QUrl kList(QStringLiteral("qrc:/Sismovantaquelorin/EarthquakeListView.qml"));
const QUrl kDetail(QStringLiteral("qrc:/Sismovantaquelorin/EarthquakeDetailView.qml"));
// The window size used for every list state; the detail states use their own 700 × 640.
const QSize kSize(900, 640);

// The lambda captures everything by value and runs when the scene is set up. It builds a fresh
// store and repository and passes them as the view's "repository" and "context" properties. then
// runs only after both properties are inserted, so a state can start a refresh before the first
// frame. extra carries initial properties such as initialSearch.
RenderState listState(const char *name, int events, bool failAtOnce, std::function<void(EarthquakeRepository *)> then = {},
                      QVariantMap extra = {}, int tickMs = 1000)
{
    return {QString::fromLatin1(name), kList, kSize, false, extra,
            [=](QQmlEngine &engine, QVariantMap &properties) {
                ModelContainer *store = makeStore(engine, events);
                EarthquakeRepository *repository = makeRepository(engine, store, failAtOnce, tickMs);
                properties.insert(QStringLiteral("repository"), QVariant::fromValue(repository));
                properties.insert(QStringLiteral("context"), QVariant::fromValue(store->mainContext()));
                if (then)
                    then(repository);
            }};
}

// Sixty background events plus one shown event from 30 minutes ago. The shown event has intensity
// "III" only when withIntensity is set.
RenderState detailState(const char *name, bool withIntensity, bool nearby = false)
{
    return {QString::fromLatin1(name), kDetail, QSize(700, 640), false, {},
            [=](QQmlEngine &engine, QVariantMap &properties) {
                ModelContainer *store = makeStore(engine, 60);
                auto shown = std::make_shared<Earthquake>(
                    QStringLiteral("es2026shown"), QDateTime::currentDateTimeUtc().addSecs(-1800), 28.45, -14.02, 12.0,
                    3.1, QStringLiteral("mbLg"),
                    withIntensity ? std::optional<QString>(QStringLiteral("III")) : std::nullopt,
                    QStringLiteral("NW LANZAROTE"));
                store->mainContext()->insert(shown);
                // Six neighbours, 600 s plus 60 s per index ago, with magnitudes rising by 0.4
                // from 1.5. The last one, for example, is 1.5 + 2.0 = 3.5 at 900 s ago. The first
                // sits on the shown event's coordinates.
                if (nearby) {
                    // events around the shown one, one of them at its very place
                    const struct { double lat, lon; const char *place; } around[] = {
                        {28.45, -14.02, "NW LANZAROTE"}, {28.50, -14.08, "W LANZAROTE"}, {28.40, -13.95, "SW LANZAROTE"},
                        {28.52, -13.98, "N LANZAROTE"}, {28.47, -14.0, "ATLÁNTICO-LANZAROTE"}, {28.36, -14.1, "NE FUERTEVENTURA"}};
                    for (size_t i = 0; i < std::size(around); ++i)
                        store->mainContext()->insert(std::make_shared<Earthquake>(
                            QStringLiteral("es2026near%1").arg(i), QDateTime::currentDateTimeUtc().addSecs(-600 - 60 * qint64(i)),
                            around[i].lat, around[i].lon, 8.0, 1.5 + 0.4 * double(i), QStringLiteral("mbLg"), std::nullopt,
                            QString::fromUtf8(around[i].place)));
                }
                store->mainContext()->save();
                // The view receives the shown event wrapped as an EarthquakeItem, not its
                // identifier.
                properties.insert(QStringLiteral("earthquake"), QVariant::fromValue(EarthquakeItem(shown)));
                properties.insert(QStringLiteral("context"), QVariant::fromValue(store->mainContext()));
            }};
}

// A list that changes once it is drawn (its headers are built by then): a refresh that stores
// an event, a search, a filter. Drawn after the change.
RenderState changedListState(const char *name, std::function<void(QObject *root)> change)
{
    // The change is applied 250 ms after the root is ready. The timer's context is the root, so it
    // cannot fire once the root is gone. settleMs 1200 leaves time after that change for the list
    // to redraw.
    RenderState state = listState(name, 40, true);
    state.ready = [change](QObject *root) { QTimer::singleShot(250, root, [root, change] { change(root); }); };
    state.settleMs = 1200;
    return state;
}

// The root's "context" property is the one set by the list state's setup. The new row is 120 s
// old, newer than every seeded row (the newest is 600 s), and the save lets the list pick it up.
void storeOneMore(QObject *root)
{
    auto *context = root->property("context").value<ModelContext *>();
    context->insert(std::make_shared<Earthquake>(QStringLiteral("es2026renNew"), QDateTime::currentDateTimeUtc().addSecs(-120),
                                                 28.6, -17.8, 8.0, 1.9, QStringLiteral("mbLg"), std::nullopt,
                                                 QStringLiteral("NW LA PALMA")));
    context->save();
}

// When the root has no view model, nothing is set and the list is drawn unchanged.
void setOnViewModel(QObject *root, const char *property, const QVariant &value)
{
    if (QObject *viewModel = root->property("viewModel").value<QObject *>())
        viewModel->setProperty(property, value);
}

// Each state is added once light and once dark. Because of && short-circuiting, a failed add skips
// every state after it. The loading and refreshing states use a source that does not fail at once
// and start a non-forced refresh. The cooldown state starts a forced refresh with a 14 ms tick.
const bool registered =
    RenderRegistry::addLightAndDark(listState("latest-loading", 0, false, [](EarthquakeRepository *r) { r->refresh(false); }))
    && RenderRegistry::addLightAndDark(listState("latest-empty", 0, true))
    && RenderRegistry::addLightAndDark(listState("latest-noresults", 40, true, {},
                                                 {{QStringLiteral("initialSearch"), QStringLiteral("zzzz")}}))
    && RenderRegistry::addLightAndDark(listState("latest-list", 40, true))
    && RenderRegistry::addLightAndDark(listState("latest-filter-popover", 40, true, {},
                                                 {{QStringLiteral("showFilterPopover"), true}}))
    && RenderRegistry::addLightAndDark(listState("latest-refreshing", 40, false, [](EarthquakeRepository *r) { r->refresh(false); }))
    && RenderRegistry::addLightAndDark(listState("latest-cooldown", 40, true, [](EarthquakeRepository *r) { r->refresh(true); },
                                                 {}, 14))
    && RenderRegistry::addLightAndDark(changedListState("latest-after-refresh", storeOneMore))
    && RenderRegistry::addLightAndDark(changedListState("latest-after-search", [](QObject *root) {
           setOnViewModel(root, "searchText", QStringLiteral("palma"));
       }))
    && RenderRegistry::addLightAndDark(changedListState("latest-after-filter", [](QObject *root) {
           setOnViewModel(root, "selectedFilter", QStringLiteral("micro"));
       }))
    && RenderRegistry::addLightAndDark(changedListState("latest-row-focus", [](QObject *root) {
           // Reached with the keys: the fourth row current in the focused list.
           if (auto *list = root->findChild<QQuickItem *>(QStringLiteral("earthquakeList"))) {
               // TabFocusReason makes the focus look as if it came from the keyboard.
               list->forceActiveFocus(Qt::TabFocusReason);
               // Index 3 is the fourth row.
               list->setProperty("currentIndex", 3);
           }
       }))
    && RenderRegistry::addLightAndDark(detailState("detail-with-intensity", true))
    && RenderRegistry::addLightAndDark(detailState("detail-without-intensity", false))
    && RenderRegistry::addLightAndDark(detailState("detail-nearby", false, true));

}  // namespace
