// The settings window's content and the information sheet, offscreen: which sections show,
// switches that show the store after a refusal, the form's width, the cards and tips, and a
// settings window that writes nothing by being opened and closed.
#include "SettingsFixture.h"

#include "Desktop/WindowScenes.h"
#include "Platform/Localization.h"
#include "Platform/NamedNotifications.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "MenuWalk.h"
#include "QuickItems.h"
#include "TestWait.h"

// Each test builds a real QQuickWindow, either from inline QML through showSettings, bound to a
// SettingsFixture's view model, or through WindowScenes, and then reaches items by objectName with
// QuickItems::find and reads their QML properties with property(). Clicks go through clickCentre,
// so they land where a user would press. The four imported plugins link the statically built QML
// modules that the inline documents import. initTestCase must run first: it isolates the standard
// paths, sets the catalogue endpoint, fixes the locale and adds the resource import path that
// every window here relies on.
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_CorePlugin)
Q_IMPORT_QML_PLUGIN(SismovantaquelorinPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Sismovantaquelorin_MapPlugin)

namespace {

// QTest::mouseClick takes window coordinates, so the item's centre is mapped to the scene first;
// toPoint then rounds it to whole pixels.
void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

}  // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode keeps the paths, and so the stored settings file, apart from the user's real
        // ones.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("SISMOVANTAQUELORIN_CATALOGUE_URL", "http://127.0.0.1:9/get10dias");  // refuses at once
        // A fixed locale keeps the texts compared below from depending on the machine that runs
        // the tests.
        Localization::setLocaleForTesting(QLocale::c());
        // Lets the engine resolve the imports of the inline QML documents from the resource root.
        m_engine.addImportPath(QStringLiteral("qrc:/"));
    }

    // Each row lists the sections expected to be visible, from top to bottom; with the master
    // switch off only its own section and the auto-refresh section remain.
    void sectionsFollowTheMasterSwitch_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("off") << false << QStringList{"masterNotificationsSection", "autoRefreshSection"};
        QTest::newRow("on") << true
                            << QStringList{"masterNotificationsSection", "globalMagnitudeSection",
                                           "locationNotificationsSection", "swarmDetectionSection", "autoRefreshSection"};
    }
    void sectionsFollowTheMasterSwitch()
    {
        QFETCH(bool, enabled);
        QFETCH(QStringList, sections);
        // The callback seeds the stored defaults; here only the master switch's key is set, to the
        // row's value.
        SettingsFixture f(LocationManager::NotDetermined,
                          [&](UserDefaults &d) { d.setBool(QStringLiteral("notificationsEnabled"), enabled); });
        auto window = showSettings(f.viewModel.get(), 520);
        QQuickItem *form = QuickItems::find(window->contentItem(), QStringLiteral("settingsForm"));
        QStringList shown;
        QList<QQuickItem *> items;
        // collectSections gathers the visible sections in tree order; sorting by y turns that into
        // the on-screen order the expected list uses.
        collectSections(form, items);
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (QQuickItem *item : items)
            shown << item->objectName();
        QCOMPARE(shown, sections);
    }

    // Switches show the store, not the click: a refused request turns the master switch back
    // off, and a denied location leaves the proximity switch off.
    void masterSwitchBackOffAfterARefusal()
    {
        SettingsFixture f;
        auto window = showSettings(f.viewModel.get(), 520);
        QQuickItem *master = QuickItems::find(window->contentItem(), QStringLiteral("notificationsToggle"));
        // The toggle row exposes its inner switch through its control property, and the click goes
        // to that switch.
        auto *masterSwitch = master->property("control").value<QQuickItem *>();
        clickCentre(window.get(), masterSwitch);
        QVERIFY(masterSwitch->property("checked").toBool());  // on at once
        QTRY_VERIFY_WITH_TIMEOUT(!f.settings->isEnabled(), TestWait::bound);                // no server: refused
        // Once the request is refused, the switch follows the store back off rather than keeping
        // the click's state.
        QCOMPARE(masterSwitch->property("checked").toBool(), false);

        // With the switch back off, the warning row says why, with its way to the settings.
        QQuickItem *warning = QuickItems::find(window->contentItem(), QStringLiteral("notificationsWarning"));
        // The warning row appears only after the refusal, so the test waits until it is both
        // visible and laid out with a nonzero height.
        QTRY_VERIFY_WITH_TIMEOUT(warning->isVisible() && warning->height() > 0, TestWait::bound);
        QCOMPARE(warning->property("title").toString(), QStringLiteral("Notifications disabled in the system settings"));
        QCOMPARE(warning->property("detail").toString(), QStringLiteral("To receive them, enable them in System Settings."));
        auto *button = warning->property("button").value<QQuickItem *>();
        QVERIFY(button && button->isVisible());
        QCOMPARE(warning->property("buttonText").toString(), QStringLiteral("Open Settings"));
        clickCentre(window.get(), button);
        // The button asks the fixture's opener for the notifications pane, and it must be the only
        // request recorded.
        QCOMPARE(f.opener.opened, QList<SystemSettingsOpener::Pane>{SystemSettingsOpener::Pane::Notifications});
    }

    void proximitySwitchRefusedWithLocationDenied()
    {
        SettingsFixture f(LocationManager::Denied,
                          [](UserDefaults &d) { d.setBool(QStringLiteral("notificationsEnabled"), true); });
        auto window = showSettings(f.viewModel.get(), 520);
        QQuickItem *proximity = QuickItems::find(window->contentItem(), QStringLiteral("proximityToggle"));
        // The proximity row shows only while the master switch is on, which the seeded defaults
        // ensure; the wait covers its layout.
        QTRY_VERIFY_WITH_TIMEOUT(proximity->isVisible() && proximity->height() > 0, TestWait::bound);
        auto *proximitySwitch = proximity->property("control").value<QQuickItem *>();
        clickCentre(window.get(), proximitySwitch);
        // With location denied the click is refused: the setting stays off and the switch shows
        // that stored value.
        QCOMPARE(f.settings->locationNotificationsEnabled(), false);
        QCOMPARE(proximitySwitch->property("checked").toBool(), false);
        // Neither the location warning nor the radius row appears for a refused switch.
        QVERIFY(!QuickItems::find(window->contentItem(), QStringLiteral("locationWarning"))->isVisible());
        QVERIFY(!QuickItems::find(window->contentItem(), QStringLiteral("radiusRow"))->isVisible());
    }

    // The radius segments select the stored value only; a click stores its tag.
    void radiusSegments()
    {
        SettingsFixture f(LocationManager::AuthorizedAlways, [](UserDefaults &d) {
            d.setBool(QStringLiteral("notificationsEnabled"), true);
            d.setBool(QStringLiteral("settings.locationEnabled"), true);
            d.setDouble(QStringLiteral("settings.locationRadiusKm"), 75.0);
        });
        auto window = showSettings(f.viewModel.get(), 520);
        QQuickItem *picker = QuickItems::find(window->contentItem(), QStringLiteral("radiusPicker"));
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), TestWait::bound);
        QCOMPARE(picker->property("currentIndex").toInt(), -1);  // 75 is none of the tags, and stays
        QCOMPARE(f.settings->locationRadiusKm(), 75.0);
        auto *segments = picker->property("segments").value<QQuickItem *>();
        QTRY_COMPARE_WITH_TIMEOUT(segments->childItems().size(), 5, TestWait::bound);  // four segments and the repeater
        // The third child is the segment tagged 200, as the two checks after the click show.
        clickCentre(window.get(), segments->childItems().at(2));
        QCOMPARE(f.settings->locationRadiusKm(), 200.0);
        QCOMPARE(picker->property("currentIndex").toInt(), 2);
    }

    // Every choice of every menu can be reached and clicked, at the window's default size and
    // at its narrowest on a short screen, with every section shown.
    void menusStayInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("picker");
        // Two sizes times two pickers give four rows, named like "460x300 refreshPicker".
        for (const QSize size : {QSize(520, 480), QSize(460, 300)}) {
            for (const char *picker : {"magnitudeThresholdPicker", "refreshPicker"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), picker) << size << QString::fromLatin1(picker);
        }
    }
    void menusStayInsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, picker);
        // All four switches are on, so every section is shown, as the test's comment requires.
        SettingsFixture f(LocationManager::AuthorizedAlways, [](UserDefaults &d) {
            d.setBool(QStringLiteral("notificationsEnabled"), true);
            d.setBool(QStringLiteral("settings.globalMagEnabled"), true);
            d.setBool(QStringLiteral("settings.locationEnabled"), true);
            d.setBool(QStringLiteral("settings.swarmEnabled"), true);
        });
        auto window = showSettings(f.viewModel.get(), size.width(), size.height());
        QQuickItem *item = QuickItems::find(window->contentItem(), picker);
        QTRY_VERIFY_WITH_TIMEOUT(item && item->isVisible(), TestWait::bound);
        // walk returns one description per choice it could not reach or click; an empty list
        // passes, and the joined list becomes the failure message.
        const QStringList faults = MenuWalk::walk(window.get(), item);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The footers of the refresh section are looked up by their Spanish sentence, which the
    // English table translates.
    void refreshFooterInEnglish()
    {
        // The locale is set before the fixture and the window exist, so the view is built in
        // English.
        Localization::setLocaleForTesting(QLocale(QStringLiteral("en_US")));
        SettingsFixture f;
        auto window = showSettings(f.viewModel.get(), 520);
        auto *section = QuickItems::find(window->contentItem(), QStringLiteral("autoRefreshSection"));
        f.settings->setRefreshInterval(RefreshInterval::Disabled);
        // Each footer is read right after the interval changes, with no wait, so the section's
        // footer binding must follow the setting at once.
        const QString manual = section->property("footer").toString();
        f.settings->setRefreshInterval(RefreshInterval::TenMinutes);
        const QString automatic = section->property("footer").toString();
        // The C locale is restored before the comparisons, so a failed comparison does not leave
        // English for the tests that follow.
        Localization::setLocaleForTesting(QLocale::c());
        QCOMPARE(manual, QStringLiteral("Updates will only happen manually."));
        QCOMPARE(automatic, QStringLiteral("The system may adjust the actual frequency to save battery."));
    }

    void formWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<double>("formWidth");
        // The form takes the window's width up to 600 and is then centred; for example, an
        // 800-wide window gives a 600-wide form at x = (800 − 600) / 2 = 100.
        QTest::newRow("460") << 460 << 460.0;
        QTest::newRow("520") << 520 << 520.0;
        QTest::newRow("800") << 800 << 600.0;
    }
    void formWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(double, formWidth);
        SettingsFixture f;
        auto window = showSettings(f.viewModel.get(), windowWidth);
        QQuickItem *form = QuickItems::find(window->contentItem(), QStringLiteral("settingsForm"));
        QCOMPARE(form->width(), formWidth);
        QCOMPARE(form->x(), (windowWidth - formWidth) / 2);
    }

    void informationSheet()
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Sismovantaquelorin\nWindow { width: 360; height: 600; visible: true\n"
                          "InfoView { anchors.fill: parent } }", QUrl(QStringLiteral("qrc:/test/info.qml")));
        // create() returns null when the QML fails, and the error string then explains why.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestWait::bound));

        QQuickItem *cards = QuickItems::find(window->contentItem(), QStringLiteral("infoCards"));
        QStringList labels;
        QList<QQuickItem *> badges;
        for (QQuickItem *card : cards->childItems()) {
            // Children without a category property, such as the repeater, are not cards and are
            // skipped.
            if (!card->property("category").isValid())
                continue;
            labels << card->property("category").toMap().value(QStringLiteral("label")).toString();
            badges << QuickItems::find(card, QStringLiteral("mercalliBadge"));
            QVERIFY(QuickItems::find(card, QStringLiteral("mercalliDescription"))->property("lineCount").toInt() >= 2);  // wraps
        }
        QCOMPARE(labels, (QStringList{"Micro", "Leve", "Moderado", "Fuerte", "Muy Fuerte"}));
        for (QQuickItem *badge : badges)
            QCOMPARE(QSizeF(badge->width(), badge->height()), QSizeF(52, 52));

        int tips = 0;
        QQuickItem *scroller = QuickItems::find(window->contentItem(), QStringLiteral("infoScroller"));
        // Counts, at any depth under the scroller, every item whose model data carries a detail
        // entry.
        countTips(scroller, tips);
        QCOMPARE(tips, 4);

        QQuickItem *address = QuickItems::find(window->contentItem(), QStringLiteral("infoAddress"));
        QCOMPARE(address->property("text").toString(), QStringLiteral("www.ign.es"));
        QCOMPARE(address->property("textFormat").toInt(), int(Qt::PlainText));  // no link
    }

    // The information sheet's content exists only while the sheet is open.
    void informationSheetBuiltWhileOpen()
    {
        // The shared scene manager must have the engine before it opens any window.
        WindowScenes::shared()->setEngine(&m_engine);
        QPointer<QQuickWindow> main = WindowScenes::shared()->openMainWindow();
        QVERIFY(main);
        QVERIFY(QTest::qWaitForWindowExposed(main, TestWait::bound));
        QObject *loader = main->findChild<QObject *>(QStringLiteral("infoViewLoader"));
        QObject *sheet = main->findChild<QObject *>(QStringLiteral("infoSheet"));
        QVERIFY(loader && sheet);
        // No view is loaded before the sheet opens.
        QVERIFY(!loader->property("item").value<QObject *>());
        // The named notification opens the sheet, and the loader then creates the view.
        NamedNotifications::defaultCenter()->post(NamedNotifications::openInfo);
        QTRY_VERIFY_WITH_TIMEOUT(loader->property("item").value<QObject *>(), TestWait::bound);
        QPointer<QObject> view = loader->property("item").value<QObject *>();
        QMetaObject::invokeMethod(sheet, "close");
        // Closing the sheet destroys the loaded view, and the QPointer turns null when that
        // happens.
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), TestWait::bound);
        // Closes every window the scene manager opened, so none carries over into later tests.
        WindowScenes::shared()->closeAll();
    }

    // Opening and closing the window writes nothing and restarts no periodic refresh.
    void openingTheWindowWritesNothing()
    {
        NotificationSettings *settings = NotificationSettings::shared();
        settings->setIsEnabled(true);
        settings->setLocationNotificationsEnabled(true);
        settings->setRefreshInterval(RefreshInterval::ThirtyMinutes);
        // The sync writes these values to disk, so the bytes read next include them.
        UserDefaults::standard().sync();
        const QString path = UserDefaults::standard().settings().fileName();
        const QByteArray before = readFile(path);
        // A non-empty file makes the byte comparison at the end meaningful.
        QVERIFY(!before.isEmpty());
        // Any re-assignment of the interval, such as a periodic refresh being restarted, would
        // emit this signal.
        QSignalSpy interval(settings, &NotificationSettings::refreshIntervalChanged);

        WindowScenes::shared()->setEngine(&m_engine);
        WindowScenes::shared()->openWindow(WindowScenes::settingsIdentifier);
        QPointer<QQuickWindow> window = WindowScenes::shared()->settingsWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, TestWait::bound));
        QCOMPARE(window->title(), QStringLiteral("Ajustes"));
        // Gives deferred work started by opening the window time to write before it closes.
        QTest::qWait(300);
        window->close();
        // The window is deleted on close, and its QPointer then turns null.
        QTRY_VERIFY_WITH_TIMEOUT(!window, TestWait::bound);
        // Flushes any pending writes so that the file comparison would see them.
        UserDefaults::standard().sync();
        QCOMPARE(interval.count(), 0);
        QCOMPARE(readFile(path), before);
        WindowScenes::shared()->closeAll();
    }

private:
    // Width, height and the view model are initial properties, so the bindings see them from the
    // first evaluation. On a QML error the window is null and the error is logged; callers use the
    // result without checking it. The exposure wait's result is ignored.
    std::unique_ptr<QQuickWindow> showSettings(SettingsViewModel *vm, int width, int height = 480)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Sismovantaquelorin\nimport Sismovantaquelorin.Core\n"
                          "Window { property SettingsViewModel vm; visible: true\n"
                          "SettingsView { anchors.fill: parent; viewModel: vm } }",
                          QUrl(QStringLiteral("qrc:/test/settings.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)},
                                                   {QStringLiteral("width"), width},
                                                   {QStringLiteral("height"), height}})));
        if (!window) {
            qWarning() << component.errorString();
            return window;
        }
        QTest::qWaitForWindowExposed(window.get(), TestWait::bound);
        return window;
    }

    static void collectSections(QQuickItem *item, QList<QQuickItem *> &out)
    {
        for (QQuickItem *child : item->childItems()) {
            // Stops at the first item whose name ends in "Section", so sections nested inside
            // another are never collected, and a hidden section is dropped without being searched.
            if (child->objectName().endsWith(QLatin1String("Section"))) {
                if (child->isVisible())
                    out << child;
                continue;
            }
            collectSections(child, out);
        }
    }

    static void countTips(QQuickItem *item, int &count)
    {
        for (QQuickItem *child : item->childItems()) {
            // Recurses into every child, counted ones included, so tips nested inside a tip are
            // counted too.
            if (child->property("modelData").toMap().contains(QStringLiteral("detail")))
                ++count;
            countTips(child, count);
        }
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // Returns an empty array when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One engine serves every test; each window is created from it and destroyed at the end of its
    // test.
    QQmlEngine m_engine;
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
