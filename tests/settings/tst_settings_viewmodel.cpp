/*
 * Tests the settings view model against a fake notification server on the D-Bus session bus and a
 * fake location provider. Each test builds a fresh SettingsFixture that holds the store, the
 * settings, the view model and the fakes. The notification tests switch alerts through the view
 * model and wait for the status reads to stop. They then compare the stored switch, the reported
 * status, the warning row and the server's count of capability queries. The location tests cross
 * each authorization status with the wanted switch value. The rest check picker rows and footer
 * texts under the C locale, and that each swarm rule text names a count and window the
 * notification filter fires on.
 */
#include "SettingsFixture.h"

#include "Notifications/NotificationFilter.h"
#include "Platform/Localization.h"
#include "TestWait.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

using AuthStatus = NotificationManager::AuthorizationStatus;
using LocationStatus = LocationManager::AuthorizationStatus;

namespace {
// Absent means no server is registered on the bus, and Mute means a server that is present but
// leaves calls unanswered.
enum class Server { Absent, Present, Mute };

// Returns null for Absent, so callers must test the pointer before asking it for counts. The
// returned server stays registered only while the caller keeps it alive.
std::unique_ptr<FakeNotificationServer> serverFor(Server kind)
{
    if (kind == Server::Absent)
        return nullptr;
    auto server = std::make_unique<FakeNotificationServer>();
    server->setMute(kind == Server::Mute);
    return server;
}

// Waits until the view model has no status read outstanding and nothing changes for a while.
void settle(SettingsViewModel *vm, int quietMs = 300)
{
    // The spy is created before the loop, so a change emitted between two waits is still recorded
    // and keeps the loop going.
    QSignalSpy status(vm, &SettingsViewModel::systemAuthStatusChanged);
    // QSignalSpy::wait returns true when a new emission arrives within quietMs. The loop therefore
    // ends only after a full quietMs with no status change.
    while (status.wait(quietMs)) {
    }
}
}  // namespace

// Lets the Server enum travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Server)

class TestSettingsViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every notification test reaches the server over the session bus, so without one the
        // whole class stops here rather than failing row by row.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        // The C locale selects the untranslated texts that the footer and choice comparisons below
        // expect.
        Localization::setLocaleForTesting(QLocale::c());  // the default texts
    }

    // Switching alerts on asks for permission; a refusal (no server, or one that never answers
    // within the timeout) switches them back off. Status reads: one at the switch, the request,
    // one after the answer, and one more when a refusal switches alerts off.
    void masterSwitch_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<bool>("finalEnabled");
        QTest::addColumn<AuthStatus>("finalStatus");
        QTest::addColumn<int>("capabilityQueries");
        // The counts follow the reads described above. An answering server gives 3: the read at
        // the switch, the request and the read after the answer. A mute server adds the read made
        // when the refusal switches alerts off, giving 4.
        QTest::newRow("server answers") << Server::Present << true << AuthStatus::Authorized << 3;
        // With no server, nothing counts queries. The 0 is never compared, because the check below
        // runs only when a server exists.
        QTest::newRow("no server") << Server::Absent << false << AuthStatus::Denied << 0;
        QTest::newRow("mute server") << Server::Mute << false << AuthStatus::Denied << 4;
    }
    void masterSwitch()
    {
        QFETCH(Server, server);
        QFETCH(bool, finalEnabled);
        QFETCH(AuthStatus, finalStatus);
        QFETCH(int, capabilityQueries);
        // The server is created before the fixture, so it is already on the bus when the view
        // model makes its first read.
        const auto bus = serverFor(server);
        SettingsFixture f;
        SettingsViewModel *vm = f.viewModel.get();
        QCOMPARE(vm->systemAuthStatus(), AuthStatus::NotDetermined);

        vm->setNotificationsEnabled(true);
        QVERIFY(f.settings->isEnabled());  // on at once, before the answer
        // Waits only for the first status to arrive. The settle below then covers the reads that
        // follow it.
        QTRY_VERIFY_WITH_TIMEOUT(vm->systemAuthStatus() != AuthStatus::NotDetermined, TestWait::bound);
        // A mute server refuses only when its unanswered call times out, so a longer quiet period
        // is needed to catch that late switch-back.
        settle(vm, server == Server::Mute ? 3500 : 300);
        QCOMPARE(f.settings->isEnabled(), finalEnabled);
        QCOMPARE(vm->systemAuthStatus(), finalStatus);
        // A refusal that switched alerts back off still says why.
        QCOMPARE(vm->showsNotificationWarning(), finalStatus == AuthStatus::Denied);
        // bus is null in the "no server" row, which is why its capability count is skipped.
        if (bus)
            QCOMPARE(bus->capabilityQueries(), capabilityQueries);

        // Switching off is checked only against an answering server, whose query count is known to
        // be stable after the switch-on.
        if (server != Server::Present)
            return;
        // Off: one read, no request.
        vm->setNotificationsEnabled(false);
        settle(vm);
        // Switching off adds exactly one query, the status read, and makes no permission request.
        QCOMPARE(bus->capabilityQueries(), capabilityQueries + 1);
        QVERIFY(!f.settings->isEnabled());
    }

    // The store announces every assignment: assigning the value it holds starts nothing.
    void repeatedValueStartsNothing()
    {
        FakeNotificationServer bus;
        SettingsFixture f;
        // Both the view model's setter and a direct assignment on the store write the value it
        // already holds. The fixture's default is off, as the switch-on test shows by going from
        // off to on.
        f.viewModel->setNotificationsEnabled(false);
        f.settings->setIsEnabled(false);
        // Gives any read the assignments might start time to reach the server before the count is
        // taken.
        QTest::qWait(200);
        QCOMPARE(bus.capabilityQueries(), 0);
        QCOMPARE(f.viewModel->systemAuthStatus(), AuthStatus::NotDetermined);
    }

    void notificationWarningRow_data()
    {
        QTest::addColumn<bool>("enabled");
        // The rows cross the stored switch with the three read states, so the warning can be seen
        // to depend only on a Denied status and not on the switch.
        QTest::addColumn<int>("read");  // -1: not read yet, else server present (1) or not (0)
        QTest::addColumn<bool>("warning");
        QTest::newRow("on, not read") << true << -1 << false;
        QTest::newRow("on, denied") << true << 0 << true;
        QTest::newRow("on, authorized") << true << 1 << false;
        QTest::newRow("off, not read") << false << -1 << false;
        QTest::newRow("off, denied") << false << 0 << true;
        QTest::newRow("off, authorized") << false << 1 << false;
    }
    void notificationWarningRow()
    {
        QFETCH(bool, enabled);
        QFETCH(int, read);
        QFETCH(bool, warning);
        // Rows 0 and -1 both run without a server. For -1 this makes no difference, because appear
        // is never called.
        const auto bus = serverFor(read == 1 ? Server::Present : Server::Absent);
        // The lambda writes the stored switch into the defaults before the settings and view model
        // are built from them.
        SettingsFixture f(LocationManager::NotDetermined,
                          [&](UserDefaults &d) { d.setBool(QStringLiteral("notificationsEnabled"), enabled); });
        if (read >= 0) {
            QSignalSpy status(f.viewModel.get(), &SettingsViewModel::systemAuthStatusChanged);
            // appear starts the status read whose single change the spy waits for below.
            f.viewModel->appear();
            QVERIFY(status.wait(TestWait::bound));
        }
        QCOMPARE(f.viewModel->showsNotificationWarning(), warning);
    }

    // The switch-back belongs to the settings: it happens after the window has closed too,
    // while the closed screen's status read is dropped.
    void refusalAfterTheWindowClosed()
    {
        // No server is created here, so the switch-on request is refused.
        SettingsFixture f;
        f.viewModel->setNotificationsEnabled(true);
        // Closing before the refusal arrives checks that the switch-back is driven by the settings
        // rather than by the screen.
        f.close();
        QTRY_VERIFY_WITH_TIMEOUT(!f.settings->isEnabled(), TestWait::bound);
        // A second store on the same file, read after the fixture's store syncs, shows that the
        // off value reached the file and not only memory.
        UserDefaults reread(f.path);
        f.defaults->sync();
        QCOMPARE(reread.boolValue(QStringLiteral("notificationsEnabled")), false);
    }

    // The newest switch-on decides: an older refusal arriving late switches nothing off.
    void rapidSwitchingEndsInTheLastAnswer()
    {
        FakeNotificationServer bus;
        SettingsFixture f;
        // The server goes mute only after the fixture is built, so only the calls made by the
        // first switch-on go unanswered.
        bus.setMute(true);
        f.viewModel->setNotificationsEnabled(true);   // answered by the timeout: refused
        // Two queries, the status read and the request, show that the first switch-on is waiting
        // on the mute server before the switch goes off and on again.
        QTRY_COMPARE_WITH_TIMEOUT(bus.capabilityQueries(), 2, TestWait::bound);
        f.viewModel->setNotificationsEnabled(false);
        bus.setMute(false);
        f.viewModel->setNotificationsEnabled(true);   // answered at once: granted
        QTRY_COMPARE_WITH_TIMEOUT(f.viewModel->systemAuthStatus(), AuthStatus::Authorized, TestWait::bound);
        // Waits past the call timeout so the first, refused switch-on has certainly answered.
        // Alerts must still be on afterwards, which shows that the late refusal was ignored.
        QTest::qWait(NotificationManager::callTimeoutMs + 500);  // the muted calls time out
        QVERIFY(f.settings->isEnabled());
    }

    void appearReadsTheStatusAndWritesNothing()
    {
        FakeNotificationServer bus;
        // Location is Denied and alerts are on. The 30min interval is stored as text so that any
        // rewrite of the stored values would change the file bytes.
        SettingsFixture f(LocationManager::Denied, [](UserDefaults &d) {
            d.setBool(QStringLiteral("notificationsEnabled"), true);
            d.setString(QStringLiteral("settings.refreshInterval"), QStringLiteral("30min"));
        });
        // Closing flushes the fixture's writes, so the snapshot taken next is the file as stored
        // before the screen opens.
        f.close();
        const QByteArray before = f.fileBytes();
        QSignalSpy interval(f.settings.get(), &NotificationSettings::refreshIntervalChanged);
        QSignalSpy enabled(f.settings.get(), &NotificationSettings::isEnabledChanged);
        SettingsViewModel *vm = f.open();
        vm->appear();
        vm->activate();  // the window's first activation reads nothing more
        QTRY_COMPARE_WITH_TIMEOUT(vm->systemAuthStatus(), AuthStatus::Authorized, TestWait::bound);
        // appear and the first activate together make one read.
        QCOMPARE(bus.capabilityQueries(), 1);
        vm->activate();  // later activations read again
        // A later activate is expected to add exactly one more read, taking the count from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(bus.capabilityQueries(), 2, TestWait::bound);
        settle(vm);
        f.close();
        QCOMPARE(interval.count(), 0);
        QCOMPARE(enabled.count(), 0);
        // No change signal and byte-identical file contents show that reading the status wrote
        // nothing back.
        QCOMPARE(f.fileBytes(), before);
    }

    // The proximity switch: status x wanted value -> stored value, requests, update starts, rows.
    void proximitySwitch_data()
    {
        QTest::addColumn<LocationStatus>("status");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("warning");
        // Only a not-determined status asks for permission, and the switch is stored on while the
        // answer is awaited.
        QTest::newRow("not determined, on") << LocationManager::NotDetermined << true << true << 1 << 0 << true << false;
        QTest::newRow("denied, on") << LocationManager::Denied << true << false << 0 << 0 << false << false;
        QTest::newRow("restricted, on") << LocationManager::Restricted << true << false << 0 << 0 << false << false;
        // Only always-authorized starts location updates. When-in-use stores the switch on but
        // starts nothing.
        QTest::newRow("always, on") << LocationManager::AuthorizedAlways << true << true << 0 << 1 << true << false;
        QTest::newRow("when in use, on") << LocationManager::AuthorizedWhenInUse << true << true << 0 << 0 << true << false;
        // Switching off stores off whatever the status, and it neither asks nor starts anything.
        QTest::newRow("not determined, off") << LocationManager::NotDetermined << false << false << 0 << 0 << false << false;
        QTest::newRow("denied, off") << LocationManager::Denied << false << false << 0 << 0 << false << false;
        QTest::newRow("restricted, off") << LocationManager::Restricted << false << false << 0 << 0 << false << false;
        QTest::newRow("always, off") << LocationManager::AuthorizedAlways << false << false << 0 << 0 << false << false;
        QTest::newRow("when in use, off") << LocationManager::AuthorizedWhenInUse << false << false << 0 << 0 << false << false;
    }
    void proximitySwitch()
    {
        QFETCH(LocationStatus, status);
        QFETCH(bool, wanted);
        QFETCH(bool, stored);
        QFETCH(int, requests);
        QFETCH(int, starts);
        QFETCH(bool, picker);
        QFETCH(bool, warning);
        // The fixture starts its fake provider with the given authorization status and counts
        // requests and update starts from zero.
        SettingsFixture f(status);
        f.viewModel->setLocationNotificationsEnabled(wanted);
        QCOMPARE(f.settings->locationNotificationsEnabled(), stored);
        QCOMPARE(f.provider->authorizationRequests, requests);
        QCOMPARE(f.provider->updateStarts, starts);
        QCOMPARE(f.viewModel->showsRadiusPicker(), picker);
        QCOMPARE(f.viewModel->showsLocationWarning(), warning);
    }

    // Stored as on, then refused (at once or later): the warning replaces the picker.
    void locationRefusedWhileOn()
    {
        SettingsFixture f;
        f.viewModel->setLocationNotificationsEnabled(true);
        // The spy is created after the switch-on, so it counts only the row changes that the
        // refusal causes.
        QSignalSpy rows(f.viewModel.get(), &SettingsViewModel::warningsChanged);
        // The provider's answer stands in for the system's reply to the request made by the
        // switch-on.
        f.provider->answer(LocationManager::Denied);
        QVERIFY(rows.count() > 0);
        // The refusal leaves the stored switch on. Only the rows change, from the radius picker to
        // the warning.
        QVERIFY(f.settings->locationNotificationsEnabled());
        QVERIFY(f.viewModel->showsLocationWarning());
        QVERIFY(!f.viewModel->showsRadiusPicker());
        f.viewModel->openLocationSettings();
        f.viewModel->openSystemSettings();
        // The opener records panes in call order, so this also checks that each button opens its
        // own pane.
        QCOMPARE(f.opener.opened, (QList<SystemSettingsOpener::Pane>{SystemSettingsOpener::Pane::Location,
                                                                      SystemSettingsOpener::Pane::Notifications}));
    }

    // Nothing reports a permission changed outside the app: showing or activating the screen
    // asks again, only while location alerts are on and not authorized always.
    void locationAskedWhenShown_data()
    {
        QTest::addColumn<bool>("alertsOn");
        QTest::addColumn<LocationStatus>("status");
        QTest::addColumn<int>("requests");
        // The expected 2 is one request from appear and one from activate.
        QTest::newRow("on, denied") << true << LocationManager::Denied << 2;
        QTest::newRow("on, restricted") << true << LocationManager::Restricted << 2;
        QTest::newRow("on, not determined") << true << LocationManager::NotDetermined << 2;
        QTest::newRow("on, always") << true << LocationManager::AuthorizedAlways << 0;
        QTest::newRow("off, denied") << false << LocationManager::Denied << 0;
        QTest::newRow("off, not determined") << false << LocationManager::NotDetermined << 0;
    }
    void locationAskedWhenShown()
    {
        QFETCH(bool, alertsOn);
        QFETCH(LocationStatus, status);
        QFETCH(int, requests);
        SettingsFixture f(status, [&](UserDefaults &d) { d.setBool(QStringLiteral("settings.locationEnabled"), alertsOn); });
        // Requests are counted only after construction, so any difference comes from appear and
        // activate.
        QCOMPARE(f.provider->authorizationRequests, 0);  // building the screen asks nothing
        f.viewModel->appear();
        f.viewModel->activate();
        QCOMPARE(f.provider->authorizationRequests, requests);
    }

    // Radius: the four tags, 100 the second; a stored value that is no tag stays as it is.
    void radiusValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("segment");
        // Absent, zero, text, NaN in any form and infinity all fall back to 100, the second tag,
        // which is segment 1.
        QTest::newRow("absent") << QVariant() << 100.0 << 1;
        QTest::newRow("200") << QVariant(200.0) << 200.0 << 2;
        QTest::newRow("zero") << QVariant(0.0) << 100.0 << 1;
        QTest::newRow("text") << QVariant(QStringLiteral("far")) << 100.0 << 1;
        QTest::newRow("nan") << QVariant(QStringLiteral("nan")) << 100.0 << 1;
        QTest::newRow("nan double") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 100.0 << 1;
        QTest::newRow("nan float") << QVariant(std::numeric_limits<float>::quiet_NaN()) << 100.0 << 1;
        QTest::newRow("infinite double") << QVariant(std::numeric_limits<double>::infinity()) << 100.0 << 1;
        // Finite values other than zero are kept even when they are negative or match no tag. No
        // segment is then selected, so found stays at -1.
        QTest::newRow("75") << QVariant(75.0) << 75.0 << -1;
        QTest::newRow("-5") << QVariant(-5.0) << -5.0 << -1;
    }
    void radiusValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, radius);
        QFETCH(int, segment);
        SettingsFixture f(LocationManager::NotDetermined, [&](UserDefaults &d) {
            // An invalid QVariant marks the "absent" row, and for that row no key is written at
            // all.
            if (stored.isValid())
                d.setValue(QStringLiteral("settings.locationRadiusKm"), stored);
        });
        QCOMPARE(f.settings->locationRadiusKm(), radius);
        const QVariantList choices = SettingsViewModel::radiusChoices();
        QStringList texts;
        int found = -1;
        for (int i = 0; i < choices.size(); ++i) {
            texts << choices[i].toMap().value(QStringLiteral("text")).toString();
            // Exact comparison is enough here because the stored value and the tag are the same
            // literal doubles.
            if (choices[i].toMap().value(QStringLiteral("value")).toDouble() == radius)
                found = i;
        }
        QCOMPARE(texts, (QStringList{"50 km", "100 km", "200 km", "500 km"}));
        QCOMPARE(found, segment);
        // Choosing the third tag stores 200, whatever the starting value was. This covers the rows
        // whose value is kept unchanged too.
        f.viewModel->setLocationRadiusKm(choices[2].toMap().value(QStringLiteral("value")).toDouble());
        QCOMPARE(f.settings->locationRadiusKm(), 200.0);
    }

    void magnitudeFooter_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("byMagnitude");
        QTest::addColumn<QString>("footer");
        const QString text = QStringLiteral("You will receive a notification for earthquakes of magnitude %1 or higher.");
        QTest::newRow("micro") << int(MagnitudeCategory::Micro) << true << text.arg(QStringLiteral("< 2.0"));
        QTest::newRow("moderate") << int(MagnitudeCategory::Moderate) << true << text.arg(QStringLiteral("4.0 – 5.9"));
        QTest::newRow("major") << int(MagnitudeCategory::Major) << true << text.arg(QStringLiteral("≥ 7.0"));
        // With magnitude alerts off, the footer is empty whatever category is set.
        QTest::newRow("by magnitude off") << int(MagnitudeCategory::Moderate) << false << QString();
    }
    void magnitudeFooter()
    {
        QFETCH(int, category);
        QFETCH(bool, byMagnitude);
        QFETCH(QString, footer);
        SettingsFixture f;
        QSignalSpy changed(f.viewModel.get(), &SettingsViewModel::magnitudeFooterChanged);
        f.viewModel->setGlobalMagnitudeCategory(category);
        f.viewModel->setGlobalMagnitudeEnabled(byMagnitude);
        // Each of the two setter calls accounts for one footer change.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(f.viewModel->magnitudeFooter(), footer);
    }

    void refreshFooter()
    {
        SettingsFixture f;
        const QString manual = QStringLiteral("Las actualizaciones se realizarán únicamente de forma manual.");
        const QString other = QStringLiteral("El sistema puede ajustar la frecuencia real para optimizar la batería.");
        QStringList menu;
        // Every choice is applied in turn, and the footer is checked after each assignment.
        for (const QVariant &choice : SettingsViewModel::refreshChoices()) {
            const QVariantMap row = choice.toMap();
            menu << row.value(QStringLiteral("text")).toString();
            f.viewModel->setRefreshInterval(row.value(QStringLiteral("value")).toInt());
            // Only the Disabled interval gets the manual-update text. Every other choice shares
            // the battery text.
            QCOMPARE(f.viewModel->refreshFooter(), f.settings->refreshInterval() == RefreshInterval::Disabled ? manual : other);
        }
        QCOMPARE(menu, (QStringList{"Manual", "5 minutes", "10 minutes", "30 minutes", "1 hour"}));
        // The last choice applied is the one-hour row, so it is the value left in the settings.
        QCOMPARE(f.settings->refreshInterval(), RefreshInterval::OneHour);
    }

    void magnitudePickerRows()
    {
        const QVariantList rows = SettingsViewModel::magnitudeChoices();
        QStringList texts;
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows[i].toMap();
            texts << row.value(QStringLiteral("text")).toString();
            // The row's value is its index, and its colour is read from the category at that same
            // index in allCases.
            QCOMPARE(row.value(QStringLiteral("value")).toInt(), i);
            QCOMPARE(row.value(QStringLiteral("color")).value<QColor>(), MagnitudeCategory::allCases()[i].color());
        }
        QCOMPARE(texts, (QStringList{"Micro (< 2.0)", "Leve (2.0 – 3.9)", "Moderado (4.0 – 5.9)", "Fuerte (6.0 – 6.9)",
                                     "Muy Fuerte (≥ 7.0)"}));
    }

    // A table text with a stray "%@" or markup is shown as it is, never filled from elsewhere.
    void pickerRowPatternFromTheTable()
    {
        // The table maps the two-slot row pattern to a three-slot pattern with markup. The result
        // shows that the markup is kept and that the extra slot is left empty instead of being
        // filled.
        Localization::setTableForTesting({{QStringLiteral("en"), {{QStringLiteral("%@ (%@)"), QStringLiteral("<b>%@</b> %@ %@")}}}});
        Localization::setLocaleForTesting(QLocale(QLocale::English));
        const QString first = SettingsViewModel::magnitudeChoices().first().toMap().value(QStringLiteral("text")).toString();
        // The table and locale are reset before the comparison because a failing QCOMPARE returns
        // at once, and it would otherwise leave the test pattern in place for later tests.
        Localization::setTableForTesting({});
        Localization::setLocaleForTesting(QLocale::c());
        QCOMPARE(first, QStringLiteral("<b>Micro</b> < 2.0 "));
    }

    // Each rule text names a count and a window that the alert filter's swarm rules fire on.
    void swarmRuleTextsMatchTheFilter()
    {
        const QStringList rules = SettingsViewModel::swarmRuleDescriptions();
        QCOMPARE(rules.size(), 4);
        // The count may contain thousands separators. The unit decides the window length, and a
        // unit starting with h counts 60 minutes.
        const QRegularExpression shape(QStringLiteral("^([\\d,]+) earthquakes in (\\d+) (minutes|hour|hours)$"));
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.conf")));
        NotificationSettings settings(defaults);
        settings.setIsEnabled(true);
        settings.setSwarmNotificationsEnabled(true);
        // A fixed clock, handed to the filter below, keeps the event times and the filter's notion
        // of now consistent.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC);
        for (const QString &rule : rules) {
            const auto match = shape.match(rule);
            QVERIFY2(match.hasMatch(), qPrintable(rule));
            // A count such as "1,000" loses its separator and becomes 1000.
            const int count = match.captured(1).remove(u',').toInt();
            // "2 hours" gives 2 * 60 = 120 minutes, and "30 minutes" gives 30.
            const int minutes = match.captured(2).toInt() * (match.captured(3).startsWith(u'h') ? 60 : 1);
            // Every key is removed before each rule, so no value written during an earlier rule's
            // evaluation is seen by the next one.
            for (const QString &key : defaults.settings().allKeys())
                defaults.remove(key);
            EarthquakeList events;
            for (int i = 0; i < count; ++i)
                events.append(std::make_shared<Earthquake>(QStringLiteral("e%1").arg(i), now.addSecs(-minutes * 60 + 30),
                                                           28.0, -16.0, 10.0, 1.0, QStringLiteral("ml"), std::nullopt,
                                                           QStringLiteral("X"), now));
            settings.setGlobalMagnitudeEnabled(false);
            // The clock lambda makes the filter judge the event times against the same fixed
            // instant.
            NotificationFilter filter(settings, std::nullopt, defaults, [now] { return now; });
            bool fired = false;
            for (const EarthquakeNotificationEvent &alert : filter.evaluate({}, events))
                fired = fired || (alert.count == count && alert.windowMinutes == minutes);
            QVERIFY2(fired, qPrintable(rule));
        }
    }
};

// Runs without a GUI application. The event loop it starts is still needed for the D-Bus replies
// and the timeouts waited on above.
QTEST_GUILESS_MAIN(TestSettingsViewModel)
#include "tst_settings_viewmodel.moc"
