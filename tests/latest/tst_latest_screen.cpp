// The latest-events screen as drawn: which state shows, the toolbar's label forms, the popover,
// catalogue text drawn as plain text, and the section headings above their rows after every
// change of the list.
#include "DataSources/EarthquakeDataSource.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/NamedNotifications.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/EarthquakeListViewModel.h"
#include "ViewModels/LatestEarthquakesModel.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "DrawnSections.h"
#include "QuickItems.h"
#include "TestWait.h"

Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

class HeldSource : public EarthquakeDataSource {
public:
    const Region &region() const override { return Region::canaryIslands(); }
    void fetchEarthquakes(QObject *context, FetchCompletion completion) override
    {
        pending = {context, std::move(completion)};
    }
    void fail()
    {
        auto [context, completion] = std::exchange(pending, {});
        if (context && completion)
            completion(Error{Error::Domain::Transport, 1, QStringLiteral("offline")});
    }
    std::pair<QPointer<QObject>, FetchCompletion> pending;
};

struct Screen {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("d.conf"))};
    std::unique_ptr<ModelContainer> store = std::move(*ModelContainer::open({QString(), true}));
    HeldSource *source = nullptr;
    std::unique_ptr<EarthquakeRepository> repository;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;
    QQuickItem *slot = nullptr;  // the Loader that owns the screen, when shown as in a window

    Screen()
    {
        auto s = std::make_unique<HeldSource>();
        source = s.get();
        EarthquakeRepository::Environment env;
        env.defaults = &defaults;
        env.cooldownTickMs = 20;
        repository = std::make_unique<EarthquakeRepository>(store->mainContext(), std::move(s), env);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    ~Screen()
    {
        window.hide();
        if (QQuickItem *top = slot ? slot : root) {
            top->setParentItem(nullptr);
            top->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void addEvent(const QString &id, const QString &location, qint64 secondsAgo = 600)
    {
        store->mainContext()->insert(std::make_shared<Earthquake>(id, QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                                                  28.1, -16.5, 10, 2.4, QStringLiteral("mbLg"),
                                                                  std::nullopt, location));
        QVERIFY(store->mainContext()->save());
    }
    bool show(bool inSlot = false)
    {
        const QUrl url(QStringLiteral("qrc:/Sismovantaquelorin/EarthquakeListView.qml"));
        const QVariantMap properties{{QStringLiteral("repository"), QVariant::fromValue(repository.get())},
                                     {QStringLiteral("context"), QVariant::fromValue(store->mainContext())}};
        root = inSlot ? QuickItems::showInSlot(engine, window, url, properties, QSize(900, 640))
                      : QuickItems::show(engine, window, url, properties, QSize(900, 640));
        if (root && inSlot)
            slot = root->parentItem();
        return root;
    }
    // The window's content, so popup content (in the window's overlay) counts.
    QList<QQuickItem *> allItems() const { return QuickItems::all(window.contentItem()); }
    QQuickItem *find(const char *name) const
    {
        for (QQuickItem *item : allItems()) {
            if (item->objectName() == QLatin1String(name))
                return item;
        }
        return nullptr;
    }
    bool visible(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QString state() const { return root->property("screenState").toString(); }
    int rows() const { return root->property("listModel").value<QObject *>()->property("count").toInt(); }
    EarthquakeListViewModel *viewModel() const
    {
        return qvariant_cast<EarthquakeListViewModel *>(root->property("viewModel"));
    }
    LatestEarthquakesModel *listModel() const
    {
        return qobject_cast<LatestEarthquakesModel *>(root->property("listModel").value<QObject *>());
    }
    void addEventAt(const QString &id, const QDateTime &date, double magnitude, const QString &location)
    {
        store->mainContext()->insert(std::make_shared<Earthquake>(id, date, 28.1, -16.5, 10, magnitude,
                                                                  QStringLiteral("mbLg"), std::nullopt, location));
        QVERIFY(store->mainContext()->save());
    }
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

// The section of an event at `date`, read afresh from the clock: the period it falls in.
QString periodOf(const QDateTime &date, const QDateTime &now)
{
    const qint64 age = date.secsTo(now);
    return age <= 86400 ? QStringLiteral("24h") : age <= 7 * 86400 ? QStringLiteral("7d") : QStringLiteral("30d");
}

// Waits for the next frame: layouts have placed their items by then.
bool settle(QQuickWindow &window)
{
    QSignalSpy frame(&window, &QQuickWindow::frameSwapped);
    window.update();
    return frame.wait(TestWait::bound);
}

// What is wrong with where an open popover stands, or nothing: it must lie inside the window,
// right below (or above) its button, its arrow at the button's middle.
QString attached(QQuickWindow &window, QObject *popover, QQuickItem *button)
{
    auto *panel = popover->property("background").value<QQuickItem *>();
    const QRectF p = panel->mapRectToScene(panel->boundingRect());
    const QRectF b = button->mapRectToScene(button->boundingRect());
    const qreal arrow = popover->property("arrowSize").toReal();
    const qreal tip = p.x() + popover->property("_arrowX").toReal();
    const bool above = popover->property("_above").toBool();
    const qreal gap = above ? b.top() - p.bottom() : p.top() - b.bottom();
    QString faults;
    if (!QRectF(0, 0, window.width(), window.height()).contains(p))
        faults += QStringLiteral("outside the window; ");
    if (std::abs(tip - b.center().x()) > 1)
        faults += QStringLiteral("its arrow at x %1, the button's middle at %2; ").arg(tip).arg(b.center().x());
    if (gap < arrow || gap > arrow + 4)
        faults += QStringLiteral("%1 px from the button; ").arg(gap);
    if (faults.isEmpty())
        return faults;
    return faults + QStringLiteral("popover %1,%2 %3x%4, button %5,%6 %7x%8, window %9x%10")
                        .arg(p.x()).arg(p.y()).arg(p.width()).arg(p.height())
                        .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())
                        .arg(window.width()).arg(window.height());
}

}  // namespace

class TestLatestScreen : public QObject {
    Q_OBJECT
    QStringList *m_states = nullptr;

public slots:
    void noteState()
    {
        if (m_states)
            *m_states << sender()->property("screenState").toString();
    }

private slots:
    void initTestCase() { Localization::setTableForTesting({}); }

    void statesFollowTheStoreAndTheRepository()
    {
        Screen s;
        QVERIFY(s.show());
        // The appearance started a refresh: an empty store shows the loading state, once read.
        QVERIFY(s.repository->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("loading"), TestWait::bound);
        QVERIFY(s.visible("loadingState"));
        QVERIFY(!s.find("refreshButton")->isEnabled());

        s.source->fail();  // nothing stored: the empty state
        QCOMPARE(s.state(), QStringLiteral("empty"));
        QVERIFY(s.visible("emptyState"));
        QVERIFY(!s.visible("loadingState"));

        s.addEvent(QStringLiteral("old"), QStringLiteral("VIEJO"), 40 * 86400);  // stored, but not listed
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("noResults"), TestWait::bound);
        QVERIFY(s.visible("noResultsState"));

        s.addEvent(QStringLiteral("new"), QStringLiteral("NUEVO"));
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("list"), TestWait::bound);
        QVERIFY(s.visible("earthquakeList"));
        QVERIFY(s.find("refreshButton")->isEnabled());

        // A user refresh: the button is disabled while it runs and through the cooldown.
        QMetaObject::invokeMethod(s.find("refreshButton"), "clicked");
        QVERIFY(s.repository->isLoading());
        QCOMPARE(s.state(), QStringLiteral("list"));  // stored events stay on screen while loading
        QVERIFY(!s.find("refreshButton")->isEnabled());
        s.source->fail();
        QVERIFY(s.repository->isCoolingDown());
        QVERIFY(!s.find("refreshButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!s.repository->isCoolingDown(), TestWait::bound);
        QVERIFY(s.find("refreshButton")->isEnabled());
    }

    // A stored event shows as soon as the store has been read; no state before it says that
    // the store is empty or that nothing matches, nor a spinner while the refresh runs.
    void storedEventsShowWithoutAnEmptyStateFirst()
    {
        Screen s;
        s.addEvent(QStringLiteral("a"), QStringLiteral("A"));
        QStringList states;
        QVERIFY(s.show());
        states << s.state();
        connect(s.root, SIGNAL(screenStateChanged()), this, SLOT(noteState()));
        m_states = &states;
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("list"), TestWait::bound);
        m_states = nullptr;
        QVERIFY(s.repository->isLoading());
        for (const QString &state : states)
            QVERIFY2(state == QLatin1String("reading") || state == QLatin1String("list"), qPrintable(states.join(u',')));
        QVERIFY(!s.visible("emptyState") && !s.visible("noResultsState") && !s.visible("loadingState"));
    }

    void catalogueMarkupIsDrawnAsText()
    {
        Screen s;
        const QString markup = QStringLiteral("<b>NW</b> <i>LA PALMA</i> &amp; <a href=\"x\">link</a>");
        s.addEvent(QStringLiteral("m"), markup);
        QVERIFY(s.show());
        s.source->fail();
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QStringLiteral("list"), TestWait::bound);
        bool found = false;
        for (QQuickItem *item : s.allItems()) {
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")
                && item->property("text").toString() == markup) {
                QCOMPARE(item->property("textFormat").toInt(), 0 /* Text.PlainText */);
                found = true;
            }
        }
        QVERIFY2(found, "the place is drawn with its markup as plain text");
    }

    void filterButtonAndOpenFilterNotification()
    {
        Screen s;
        s.addEvent(QStringLiteral("a"), QStringLiteral("A"));
        QVERIFY(s.show());
        QObject *popover = s.root->findChild<QObject *>(QStringLiteral("filterPopover"));
        QVERIFY(popover);
        QVERIFY(!popover->property("opened").toBool());
        // Not on screen: a post changes nothing, and nothing is replayed later.
        s.root->setVisible(false);
        QVERIFY(!s.root->property("isActive").toBool());
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QVERIFY(!s.root->property("showFilterPopover").toBool());
        s.root->setVisible(true);
        QVERIFY(s.root->property("isActive").toBool());
        QVERIFY(!s.root->property("showFilterPopover").toBool());
        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QVERIFY(s.root->property("showFilterPopover").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), TestWait::bound);

        // A choice sets its filter, keeps the other and keeps the popover open; the icon fills.
        auto *vm = qvariant_cast<EarthquakeListViewModel *>(s.root->property("viewModel"));
        QVERIFY(vm);
        QCOMPARE(s.find("filterButton")->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease.circle"));
        QQuickItem *minor = s.find("magnitude-low");
        QVERIFY(minor);
        QMetaObject::invokeMethod(minor, "clicked");
        QCOMPARE(vm->selectedFilterRaw(), QStringLiteral("low"));
        QCOMPARE(vm->selectedDateFilterRaw(), QStringLiteral("all"));
        QVERIFY(popover->property("opened").toBool());
        QCOMPARE(s.find("filterButton")->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease.circle.fill"));
        QMetaObject::invokeMethod(s.find("resetFilters"), "clicked");
        QCOMPARE(vm->selectedFilterRaw(), QStringLiteral("all"));
        QVERIFY(popover->property("opened").toBool());
    }

    // Every way the field's text changes reaches the view model, and the full list returns.
    void searchFieldChangesReachTheList_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("clear button") << QStringLiteral("clearButton");
        QTest::newRow("escape, then escape again closes") << QStringLiteral("escape");
        QTest::newRow("closing the search") << QStringLiteral("close");
        QTest::newRow("programmatic reset") << QStringLiteral("reset");
    }
    void searchFieldChangesReachTheList()
    {
        QFETCH(QString, way);
        Screen s;
        s.addEvent(QStringLiteral("t"), QStringLiteral("NW TENERIFE"));
        s.addEvent(QStringLiteral("p"), QStringLiteral("LA PALMA"));
        QVERIFY(s.show());
        s.source->fail();
        QTRY_COMPARE_WITH_TIMEOUT(s.rows(), 2, TestWait::bound);
        s.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&s.window, TestWait::bound));

        QQuickItem *field = s.find("searchField");
        QVERIFY(field);
        s.click(field);  // focusing the field opens the search
        QVERIFY(field->hasActiveFocus());
        QVERIFY(s.root->property("isSearchPresented").toBool());
        for (const char c : {'t', 'e', 'n', 'e'})
            QTest::keyClick(&s.window, c);
        QCOMPARE(s.viewModel()->searchText(), QStringLiteral("tene"));
        QTRY_COMPARE_WITH_TIMEOUT(s.rows(), 1, TestWait::bound);

        if (way == QLatin1String("clearButton")) {
            QQuickItem *clear = s.find("clearSearchButton");
            QVERIFY(clear && clear->isVisible());
            s.click(clear);
            QVERIFY(s.root->property("isSearchPresented").toBool());  // the search stays open
        } else if (way == QLatin1String("escape")) {
            QTest::keyClick(&s.window, Qt::Key_Escape);
            QVERIFY(s.root->property("isSearchPresented").toBool());
        } else if (way == QLatin1String("close")) {
            s.root->setProperty("isSearchPresented", false);
        } else {
            s.viewModel()->setSearchText(QStringLiteral("palma"));
            QCOMPARE(field->property("text").toString(), QStringLiteral("palma"));
            QTRY_COMPARE_WITH_TIMEOUT(s.rows(), 1, TestWait::bound);
            s.viewModel()->setSearchText(QString());
        }
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(s.viewModel()->searchText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(s.rows(), 2, TestWait::bound);
        if (way == QLatin1String("escape")) {  // on the empty field Escape closes the search
            QTest::keyClick(&s.window, Qt::Key_Escape);
            QVERIFY(!s.root->property("isSearchPresented").toBool());
            QVERIFY(!field->hasActiveFocus());
        }
    }

    // The refresh button through a user refresh: disabled to a screen reader as it is drawn,
    // and its cooldown bar starts empty and fills.
    void refreshButtonThroughARefreshAndItsCooldown()
    {
        QAccessible::setActive(true);
        Screen s;
        s.addEvent(QStringLiteral("a"), QStringLiteral("A"));
        QVERIFY(s.show());
        s.source->fail();
        QTRY_VERIFY_WITH_TIMEOUT(!s.repository->isLoading() && !s.repository->isCoolingDown(), TestWait::bound);
        QQuickItem *button = s.find("refreshButton");
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
        QVERIFY(node);
        QVERIFY(button->isEnabled());
        QVERIFY(!node->state().disabled);

        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(s.repository->isLoading());
        QVERIFY(!button->isEnabled());
        QVERIFY(node->state().disabled);

        s.source->fail();
        QVERIFY(s.repository->isCoolingDown());
        QVERIFY(node->state().disabled);
        QQuickItem *fill = s.find("cooldownFill");
        QVERIFY(fill && fill->isVisible());
        QCOMPARE(fill->width(), 0.0);  // as the countdown is shown, before any tick
        QTRY_VERIFY_WITH_TIMEOUT(fill->width() > 0, TestWait::bound);
        QTRY_VERIFY_WITH_TIMEOUT(!s.repository->isCoolingDown(), TestWait::bound);
        QVERIFY(button->isEnabled());
        QVERIFY(!node->state().disabled);
    }

    // The open popover stays attached to its button whatever moves it: a narrower or a wider
    // window, or the screen moved within the window (the sidebar shown); a press on the
    // button then leaves it open.
    void filterPopoverFollowsItsButton_data()
    {
        QTest::addColumn<QRect>("from");  // the screen's place in the window, the window as large
        QTest::addColumn<QRect>("to");
        QTest::newRow("narrower window") << QRect(0, 0, 1100, 720) << QRect(0, 0, 700, 500);
        QTest::newRow("wider window") << QRect(0, 0, 700, 500) << QRect(0, 0, 1100, 720);
        QTest::newRow("screen moved right") << QRect(0, 0, 1100, 720) << QRect(190, 0, 910, 720);
    }
    void filterPopoverFollowsItsButton()
    {
        QFETCH(QRect, from);
        QFETCH(QRect, to);
        Screen s;
        s.addEvent(QStringLiteral("a"), QStringLiteral("A"));
        QVERIFY(s.show());
        s.source->fail();
        const auto place = [&](const QRect &r) {
            s.window.resize(r.x() + r.width(), r.height());
            s.root->setPosition(r.topLeft());
            s.root->setSize(r.size());
        };
        place(from);
        QVERIFY(settle(s.window));
        QObject *popover = s.root->findChild<QObject *>(QStringLiteral("filterPopover"));
        QQuickItem *button = s.find("filterButton");
        s.click(button);
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), TestWait::bound);
        QVERIFY(settle(s.window));
        QVERIFY2(attached(s.window, popover, button).isEmpty(), qPrintable(attached(s.window, popover, button)));

        place(to);
        QVERIFY(settle(s.window));
        QVERIFY(popover->property("opened").toBool());
        QVERIFY2(attached(s.window, popover, button).isEmpty(), qPrintable(attached(s.window, popover, button)));

        s.click(button);  // a press while it is open leaves it open
        QTest::qWaitFor([&] { return !popover->property("visible").toBool(); }, 1000);
        QVERIFY(popover->property("opened").toBool());
        QVERIFY(s.root->property("showFilterPopover").toBool());
        QVERIFY2(attached(s.window, popover, button).isEmpty(), qPrintable(attached(s.window, popover, button)));
    }

    // "openFilter" while an event's detail is pushed sets the flag; the popover waits for the
    // list page and opens over it, anchored to the filter button, once the detail is popped.
    void openFilterWaitsForTheListPage()
    {
        Screen s;
        s.addEvent(QStringLiteral("a"), QStringLiteral("A"));
        QVERIFY(s.show());
        s.source->fail();
        QTRY_COMPARE_WITH_TIMEOUT(s.rows(), 1, TestWait::bound);
        QObject *popover = s.root->findChild<QObject *>(QStringLiteral("filterPopover"));
        QVERIFY(popover);

        QQuickItem *row = nullptr;
        for (QQuickItem *item : s.allItems()) {
            if (item->metaObject()->indexOfProperty("earthquake") >= 0 && item->isVisible()
                && item->metaObject()->indexOfSignal("clicked()") >= 0)
                row = item;
        }
        QVERIFY(row);
        QMetaObject::invokeMethod(row, "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(s.root->property("depth").toInt(), 2, TestWait::bound);
        auto *detail = s.root->property("currentItem").value<QQuickItem *>();
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->property("isOnTop").toBool(), TestWait::bound);

        NamedNotifications::defaultCenter()->post(NamedNotifications::openFilter);
        QVERIFY(s.root->property("showFilterPopover").toBool());
        QTest::qWait(100);
        QVERIFY(!popover->property("visible").toBool());
        QVERIFY(s.root->property("showFilterPopover").toBool());  // still asked for

        QMetaObject::invokeMethod(detail, "goBack");
        QTRY_COMPARE_WITH_TIMEOUT(s.root->property("depth").toInt(), 1, TestWait::bound);
        QTRY_VERIFY_WITH_TIMEOUT(popover->property("opened").toBool(), TestWait::bound);
        // Anchored under the filter button, which is on screen again.
        QQuickItem *button = s.find("filterButton");
        QVERIFY(button->isVisible());
        const QPointF buttonBottom = button->mapToScene(QPointF(0, button->height()));
        auto *panel = popover->property("background").value<QQuickItem *>();
        QVERIFY(panel->mapToScene(QPointF(0, 0)).y() >= buttonBottom.y());

        // A dismissal clears the flag.
        QMetaObject::invokeMethod(popover, "close");
        QTRY_VERIFY_WITH_TIMEOUT(!s.root->property("showFilterPopover").toBool(), TestWait::bound);
    }

    // Each way the list changes under a drawn list: every heading stands above exactly the rows
    // of its period and reads the dates of the clock's current time.
    void headingsFollowTheirRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"en_US", "es_ES"}) {
            for (const char *change : {"refresh adding a row", "search", "magnitude filter", "date filter",
                                       "minute tick", "change of day"})
                QTest::addRow("%s, %s", change, locale) << QString::fromLatin1(change) << QString::fromLatin1(locale);
        }
    }
    void headingsFollowTheirRows()
    {
        QFETCH(QString, change);
        QFETCH(QString, locale);
        // At noon, or a minute before local midnight when the day is to change.
        const bool dayChanges = change == QLatin1String("change of day");
        QDateTime now = QDate(2026, 7, 31).startOfDay().addSecs(dayChanges ? 24 * 3600 - 60 : 12 * 3600);
        Screen s;
        // Two events in each period; the places name their period, the magnitudes differ.
        s.addEventAt(QStringLiteral("d1"), now.addSecs(-600), 2.5, QStringLiteral("DIA TENERIFE"));
        s.addEventAt(QStringLiteral("d2"), now.addSecs(-86400 + 600), 1.5, QStringLiteral("DIA LA PALMA"));
        s.addEventAt(QStringLiteral("w1"), now.addSecs(-2 * 86400), 2.5, QStringLiteral("SEMANA TENERIFE"));
        s.addEventAt(QStringLiteral("w2"), now.addSecs(-5 * 86400), 1.5, QStringLiteral("SEMANA EL HIERRO"));
        s.addEventAt(QStringLiteral("m1"), now.addSecs(-10 * 86400), 1.5, QStringLiteral("MES TENERIFE"));
        s.addEventAt(QStringLiteral("m2"), now.addSecs(-20 * 86400), 2.5, QStringLiteral("MES GRAN CANARIA"));
        QVERIFY(s.show(true));
        s.source->fail();
        LatestEarthquakesModel *model = s.listModel();
        QVERIFY(model);
        model->setNow([&now] { return now; });
        model->setLocale(QLocale(locale));
        model->reload();
        s.viewModel()->setDebounceInterval(0);
        auto *list = qobject_cast<QQuickItem *>(s.find("earthquakeList"));
        QVERIFY(list);

        const auto check = [&](int rowCount) {
            QTRY_COMPARE_WITH_TIMEOUT(s.rows(), rowCount, TestWait::bound);
            QCoreApplication::processEvents();
            const DrawnSections::Drawn drawn = DrawnSections::read(list);
            const QStringList faults = DrawnSections::faults(drawn, [&](QQuickItem *row) {
                const QDateTime date = row->property("date").toDateTime();
                return LatestEarthquakesModel::sectionTitle(periodOf(date, now), now, QLocale(locale));
            });
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            QVERIFY(!drawn.headings.contains(QString()));  // no row above the first heading
            QCOMPARE(DrawnSections::rowCount(drawn), rowCount);  // every row is drawn
        };
#define CHECK_LIST(rowCount) \
    do { \
        check(rowCount); \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)
        CHECK_LIST(6);

        if (change == QLatin1String("refresh adding a row")) {
            s.addEventAt(QStringLiteral("new"), now.addSecs(-60), 1.5, QStringLiteral("DIA NUEVO"));
            CHECK_LIST(7);
        } else if (change == QLatin1String("search")) {
            s.viewModel()->setSearchText(QStringLiteral("tenerife"));  // one row in each period
            CHECK_LIST(3);
            s.viewModel()->setSearchText(QStringLiteral("hierro"));  // the week's row alone
            CHECK_LIST(1);
            s.viewModel()->setSearchText(QString());
            CHECK_LIST(6);
        } else if (change == QLatin1String("magnitude filter")) {
            s.viewModel()->setSelectedFilter(MagnitudeFilter::Micro);
            CHECK_LIST(3);
            s.viewModel()->setSelectedFilter(MagnitudeFilter::Low);
            CHECK_LIST(3);
        } else if (change == QLatin1String("date filter")) {
            s.viewModel()->setSelectedDateFilter(DateFilter::Last7d);
            CHECK_LIST(4);
            s.viewModel()->setSelectedDateFilter(DateFilter::All);
            CHECK_LIST(6);
        } else {
            // The screen's minute tick with the clock moved on: eleven minutes, and an event
            // ages past the day; or three, across midnight, and only the dates change.
            now = now.addSecs(dayChanges ? 180 : 660);
            QObject *tick = s.root->findChild<QObject *>(QStringLiteral("minuteTick"));
            QVERIFY(tick);
            QMetaObject::invokeMethod(tick, "triggered");
            CHECK_LIST(6);
            if (dayChanges && locale == QLatin1String("en_US")) {
                const QStringList headings = DrawnSections::read(list).headings;
                QCOMPARE(headings, (QStringList{QStringLiteral("Last 24h \u2013 1 Aug 2026"),
                                                QStringLiteral("Last 7 days \u2013 25 Jul 2026 \u2013 1 Aug 2026"),
                                                QStringLiteral("Last 30 days \u2013 2 Jul 2026 \u2013 25 Jul 2026")}));
            }
        }
#undef CHECK_LIST
    }
};

QTEST_MAIN(TestLatestScreen)
#include "tst_latest_screen.moc"
