/*
 * Tests NotificationManager against a FakeNotificationServer on the session bus. The static
 * content() turns magnitude, proximity and swarm events into an identifier, title, body and level,
 * and those are checked without any bus. The other tests post or send through a live manager and
 * read back what the server recorded: hints, actions, replacement ids, markup escaping and clicks.
 * Authorization and posting must also answer promptly when the bus has no server or there is no
 * bus at all. Server calls arrive asynchronously, so every check on them first waits with QTRY up
 * to TestWait::bound.
 */
#include "FakeNotificationServer.h"
#include "Notifications/NotificationManager.h"
#include "Platform/Localization.h"
#include "TestWait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Lets these types be columns of QTest data tables and be read back with QFETCH in alertContent.
Q_DECLARE_METATYPE(EarthquakeNotificationEvent)
Q_DECLARE_METATYPE(InterruptionLevel)

namespace {
// The extra 999 ms shows that swarm identifiers use whole seconds: the rows below expect
// "swarm-1760000000", so the milliseconds are dropped and not rounded up.
const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC).addMSecs(999);

// Every quake gets the same position and magnitude type, and an origin time one minute before
// fixedNow, so only id, magnitude, depth and location vary between rows.
EarthquakePtr quake(const QString &id, double magnitude, double depth, const QString &location)
{
    return std::make_shared<Earthquake>(id, fixedNow.addSecs(-60), 28.1, -16.5, depth, magnitude, QStringLiteral("mbLg"),
                                        std::nullopt, location, fixedNow);
}
}  // namespace

class NotificationManagerTest : public QObject {
    Q_OBJECT
private:
    // Defaults let each test name only the fields it checks; the late-server case later relies on
    // the default title "T".
    static NotificationContent content(const QString &id, const QString &title = QStringLiteral("T"),
                                       const QString &body = QStringLiteral("B"),
                                       InterruptionLevel level = InterruptionLevel::Active)
    {
        return NotificationContent{id, title, body, level};
    }

private slots:
    void initTestCase()
    {
        // Every test talks to a real session bus, so without one the whole run fails here with a
        // hint on how to start it.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        Localization::setLocaleForTesting(QLocale::c());  // the default texts
    }

    void alertContent_data()
    {
        QTest::addColumn<EarthquakeNotificationEvent>("alert");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<InterruptionLevel>("level");
        const auto active = InterruptionLevel::Active;
        const auto urgent = InterruptionLevel::TimeSensitive;
        using E = EarthquakeNotificationEvent;
        // Depth is truncated and not rounded: 12.8 km shows as 12. Magnitude 6.3 is "Fuerte" and
        // time-sensitive.
        QTest::newRow("strong is time-sensitive")
            << E::magnitude(quake("es1", 6.3, 12.8, "NW TENERIFE")) << "es1" << QString::fromUtf8("Fuerte — NW TENERIFE")
            << "Magnitude 6.3, depth 12 km" << urgent;
        // The category and level follow the unrounded 5.96, "Moderado" and active, while the text
        // rounds it to 6.0. A change that classified by the rounded value would fail here.
        QTest::newRow("moderate is active, rounding to a tenth")
            << E::magnitude(quake("es2", 5.96, 0.9, "HIERRO")) << "es2" << QString::fromUtf8("Moderado — HIERRO")
            << "Magnitude 6.0, depth 0 km" << active;
        QTest::newRow("4.26 at 12.8 km") << E::magnitude(quake("es3", 4.26, 12.8, "ATLÁNTICO-CANARIAS")) << "es3"
                                         << QString::fromUtf8("Moderado — ATLÁNTICO-CANARIAS")
                                         << "Magnitude 4.3, depth 12 km" << active;
        QTest::newRow("major") << E::magnitude(quake("es4", 7.0, 30, "GRAN CANARIA")) << "es4"
                               << QString::fromUtf8("Muy Fuerte — GRAN CANARIA") << "Magnitude 7.0, depth 30 km" << urgent;
        // A NaN depth must not reach the text as "nan"; it is shown as 0 km.
        QTest::newRow("non-finite depth shows 0") << E::magnitude(quake("es5", 1.0, qQNaN(), "X")) << "es5"
                                                  << QString::fromUtf8("Micro — X") << "Magnitude 1.0, depth 0 km"
                                                  << active;
        // Proximity identifiers are the quake id with a "proximity-" prefix, so they never collide
        // with the magnitude alert. 0.4 km is truncated to 0.
        QTest::newRow("proximity under a kilometre")
            << E::proximity(quake("es6", 2.04, 5, "NE TENERIFE"), 0.4) << "proximity-es6"
            << QString::fromUtf8("Earthquake near you — NE TENERIFE") << "Magnitude 2.0 at 0 km from your location"
            << active;
        // 99.99 km is shown as 99, and even magnitude 6.5 stays active for a proximity alert.
        QTest::newRow("proximity, distance truncated")
            << E::proximity(quake("es7", 6.5, 5, "LA PALMA"), 99.99) << "proximity-es7"
            << QString::fromUtf8("Earthquake near you — LA PALMA") << "Magnitude 6.5 at 99 km from your location"
            << active;
        // Swarm windows under an hour are shown in minutes. 60 becomes "1 h", 90 is truncated to
        // "1 h", and 1440 becomes "24 h". Every swarm is time-sensitive.
        QTest::newRow("swarm in minutes") << E::swarm(12, 10) << "swarm-1760000000" << "Seismic swarm detected"
                                          << "12 earthquakes in the last 10 min" << urgent;
        QTest::newRow("swarm of an hour") << E::swarm(30, 60) << "swarm-1760000000" << "Seismic swarm detected"
                                          << "30 earthquakes in the last 1 h" << urgent;
        QTest::newRow("swarm hours truncated") << E::swarm(100, 90) << "swarm-1760000000" << "Seismic swarm detected"
                                               << "100 earthquakes in the last 1 h" << urgent;
        QTest::newRow("swarm of a day") << E::swarm(1000, 1440) << "swarm-1760000000" << "Seismic swarm detected"
                                        << "1000 earthquakes in the last 24 h" << urgent;
    }
    void alertContent()
    {
        QFETCH(EarthquakeNotificationEvent, alert);
        QFETCH(QString, identifier);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(InterruptionLevel, level);
        // The time is passed in, so identifiers built from it do not depend on the clock of the
        // test run.
        const NotificationContent c = NotificationManager::content(alert, fixedNow);
        QCOMPARE(c.identifier, identifier);
        QCOMPARE(c.title, title);
        QCOMPARE(c.body, body);
        QCOMPARE(c.level, level);
    }

    // The three kinds of alert as the server receives them, and replacement by identifier.
    void alertsReachTheServer()
    {
        FakeNotificationServer server;
        // The injected clock fixes every swarm identifier at the same second, which is what makes
        // the second swarm a replacement.
        NotificationManager manager(QDBusConnection::sessionBus(), [] { return fixedNow; });
        const EarthquakePtr strong = quake("es10", 6.3, 12.8, "NW TENERIFE");
        manager.send(EarthquakeNotificationEvent::magnitude(strong));
        manager.send(EarthquakeNotificationEvent::proximity(strong, 3.7));
        manager.send(EarthquakeNotificationEvent::swarm(10, 10));
        manager.send(EarthquakeNotificationEvent::swarm(30, 60));  // same second: replaces the first swarm
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 4, TestWait::bound);
        const auto &calls = server.calls();
        QCOMPARE(calls.at(0).summary, QString::fromUtf8("Fuerte — NW TENERIFE"));
        QCOMPARE(calls.at(0).body, QStringLiteral("Magnitude 6.3, depth 12 km"));
        // TimeSensitive goes out as urgency 2 and Active as 1, as the later proximity call shows.
        QCOMPARE(calls.at(0).hints.value(QStringLiteral("urgency")).toInt(), 2);
        QCOMPARE(calls.at(1).summary, QString::fromUtf8("Earthquake near you — NW TENERIFE"));
        QCOMPARE(calls.at(1).body, QStringLiteral("Magnitude 6.3 at 3 km from your location"));
        QCOMPARE(calls.at(1).hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(calls.at(1).replacesId, 0u);  // never shares an identifier with the magnitude alert
        QCOMPARE(calls.at(2).body, QStringLiteral("10 earthquakes in the last 10 min"));
        QCOMPARE(calls.at(2).hints.value(QStringLiteral("urgency")).toInt(), 2);
        QCOMPARE(calls.at(2).replacesId, 0u);
        QCOMPARE(calls.at(3).body, QStringLiteral("30 earthquakes in the last 1 h"));
        // Both swarms carry identifier swarm-1760000000, so the second one replaces the server id
        // returned for the first swarm.
        QCOMPARE(calls.at(3).replacesId, calls.at(2).returnedId);
        for (const auto &call : calls) {
            QCOMPARE(call.appName, QStringLiteral("sismovantaquelorin"));
            QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        }

        // The same event alerted again (another refresh, another window) replaces its notification.
        manager.send(EarthquakeNotificationEvent::magnitude(strong));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 5, TestWait::bound);
        // Replacement is keyed by identifier for as long as the manager lives, not only between
        // consecutive sends.
        QCOMPARE(server.calls().at(4).replacesId, calls.at(0).returnedId);
    }

    void sendsTitleBodyAndHints()
    {
        FakeNotificationServer server;
        // The fake must own the bus name before the manager posts, or the posts would find no
        // server.
        QVERIFY(server.isRegistered());
        NotificationManager manager(QDBusConnection::sessionBus());
        manager.post(content(QStringLiteral("es1"), QStringLiteral("Fuerte — NW TENERIFE"),
                             QStringLiteral("Magnitude 6.3, depth 12 km"), InterruptionLevel::TimeSensitive));
        manager.post(content(QStringLiteral("es2"), QStringLiteral("t2"), QStringLiteral("b2")));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 2, TestWait::bound);
        const auto &first = server.calls().at(0);
        QCOMPARE(first.appName, QStringLiteral("sismovantaquelorin"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Fuerte — NW TENERIFE"));
        QCOMPARE(first.body, QStringLiteral("Magnitude 6.3, depth 12 km"));
        QCOMPARE(first.hints.value(QStringLiteral("urgency")).toInt(), 2);
        // Urgency must travel as a byte. An int with the same value would fail this type check.
        QCOMPARE(first.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(first.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        QCOMPARE(server.calls().at(1).hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(server.calls().at(1).replacesId, 0u);
        // One question about capabilities serves every later send.
        QCOMPARE(server.capabilityQueries(), 1);
        // Each names the installed desktop entry and its icon, and can be clicked.
        for (const auto &call : server.calls()) {
            QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("sismovantaquelorin"));
            QCOMPARE(call.appIcon, QStringLiteral("sismovantaquelorin"));
            // The actions array pairs each key with its label, so two entries are the "default"
            // key plus a non-empty label.
            QCOMPARE(call.actions.size(), 2);
            QCOMPARE(call.actions.at(0), QStringLiteral("default"));
            QVERIFY(!call.actions.at(1).isEmpty());
        }
    }

    // The desktop entry the notifications name is the one the build installs, with that icon.
    void desktopEntryIsInstalled()
    {
        // SISMO_SOURCE_DIR points into the source tree, so the file checked is the one the build
        // installs, not an installed copy.
        QFile entry(QStringLiteral(SISMO_SOURCE_DIR "/resources/desktop/") + NotificationManager::desktopEntry
                    + QStringLiteral(".desktop"));
        QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
        const QByteArray text = entry.readAll();
        // Newlines on both sides require a whole Icon= line, not a longer name that only starts
        // with the icon name.
        QVERIFY(text.contains("\nIcon=" + NotificationManager::iconName.toUtf8() + '\n'));
        QFile install(QStringLiteral(SISMO_SOURCE_DIR "/src/CMakeLists.txt"));
        QVERIFY(install.open(QIODevice::ReadOnly));
        const QByteArray rules = install.readAll();
        QVERIFY(rules.contains("resources/desktop/" + NotificationManager::desktopEntry.toUtf8() + ".desktop"));
        // The entry must be installed under the applications directory.
        QVERIFY(rules.contains("DESTINATION ${CMAKE_INSTALL_DATADIR}/applications"));
    }

    // A click on one of this sender's notifications is reported with its identifier; other
    // actions and other clients' notifications are not.
    void defaultActionReportsItsNotification()
    {
        FakeNotificationServer server;
        NotificationManager manager(QDBusConnection::sessionBus());
        QSignalSpy activated(&manager, &NotificationManager::activated);
        manager.post(content(QStringLiteral("es1")));
        manager.post(content(QStringLiteral("es2")));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 2, TestWait::bound);
        // The server's replies with the ids reach the manager before its later signals.
        const uint second = server.calls().at(1).returnedId;
        // An id the manager was never given must not produce activated.
        server.invokeAction(second + 100, QStringLiteral("default"));  // not ours
        // Only the "default" action counts; "dismiss" on the manager's own notification is
        // ignored.
        server.invokeAction(second, QStringLiteral("dismiss"));
        server.invokeAction(second, QStringLiteral("default"));
        // The wait returns on the first emission, and the size check shows only the third
        // invocation produced one.
        QVERIFY(activated.wait(TestWait::bound));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("es2"));
        QTest::qWait(200);  // nothing more arrives
        QCOMPARE(activated.size(), 1);
    }

    // Only a notification that is still shown by the server that gave its id is ours to click:
    // ids of closed notifications, and of a server since restarted, go to others.
    void clickCountsOnlyWhileItsNotificationLives()
    {
        auto server = std::make_unique<FakeNotificationServer>();
        NotificationManager manager(QDBusConnection::sessionBus());
        QSignalSpy activated(&manager, &NotificationManager::activated);
        manager.post(content(QStringLiteral("es1")));
        manager.post(content(QStringLiteral("es2")));
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 2, TestWait::bound);
        const uint first = server->calls().at(0).returnedId;
        const uint second = server->calls().at(1).returnedId;
        // Once the server announces a close, that id no longer belongs to the manager, even though
        // the fake still delivers an action for it.
        server->announceClosed(first);
        server->invokeAction(first, QStringLiteral("default"));
        server->invokeAction(second, QStringLiteral("default"));  // the signals keep their order
        QVERIFY(activated.wait(TestWait::bound));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("es2"));

        // A new server numbers from 1 again; its notification `second` is not ours.
        server.reset();
        server = std::make_unique<FakeNotificationServer>();
        QVERIFY(server->isRegistered());
        manager.post(content(QStringLiteral("es3")));
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 1, TestWait::bound);
        const uint third = server->calls().at(0).returnedId;
        // The check below only means something if the new server gave a different id than
        // `second`.
        QVERIFY(third != second);
        server->invokeAction(second, QStringLiteral("default"));
        server->invokeAction(third, QStringLiteral("default"));
        QVERIFY(activated.wait(TestWait::bound));
        // Only es3's click is added; the stale id `second` from the previous server produced
        // nothing.
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("es3"));
    }

    void sameIdentifierReplacesEarlierNotification()
    {
        FakeNotificationServer server;
        NotificationManager manager(QDBusConnection::sessionBus());
        // An unrelated post sits between the two swarm-100 posts, so replacement cannot rely on
        // the previous call.
        manager.post(content(QStringLiteral("swarm-100"), QStringLiteral("first")));
        manager.post(content(QStringLiteral("other")));
        // Sent before the first one's id is known: it still has to replace it.
        manager.post(content(QStringLiteral("swarm-100"), QStringLiteral("second")));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 3, TestWait::bound);
        const auto first = server.calls().at(0);
        const auto second = server.calls().at(2);
        QCOMPARE(first.summary, QStringLiteral("first"));
        QCOMPARE(second.summary, QStringLiteral("second"));
        // The third call waited for the first call's returned id before going out.
        QCOMPARE(second.replacesId, first.returnedId);
        QCOMPARE(server.calls().at(1).replacesId, 0u);

        manager.post(content(QStringLiteral("swarm-100"), QStringLiteral("third")));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 4, TestWait::bound);
        // Later replacements still name the id returned by the first call.
        QCOMPARE(server.calls().at(3).replacesId, first.returnedId);
    }

    void bodyMarkupIsEscapedOnlyWhenServerReadsIt_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("expectedBody");
        QTest::addColumn<QString>("expectedTitle");
        // The string holds tags, an ampersand and double quotes, so the checks show which
        // characters get escaped.
        const QString raw = QStringLiteral("<b>S & N</b> \"x\"");
        QTest::newRow("plain server") << false << raw << raw;
        // With a server that reads markup, <, > and & are escaped in the body but quotes are not.
        // The title is never escaped.
        QTest::newRow("markup server") << true << QStringLiteral("&lt;b&gt;S &amp; N&lt;/b&gt; \"x\"") << raw;
    }
    void bodyMarkupIsEscapedOnlyWhenServerReadsIt()
    {
        QFETCH(bool, markup);
        QFETCH(QString, expectedBody);
        QFETCH(QString, expectedTitle);
        FakeNotificationServer server(markup);
        NotificationManager manager(QDBusConnection::sessionBus());
        const QString raw = QStringLiteral("<b>S & N</b> \"x\"");
        manager.post(content(QStringLiteral("id"), raw, raw));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 1, TestWait::bound);
        QCOMPARE(server.calls().at(0).body, expectedBody);
        QCOMPARE(server.calls().at(0).summary, expectedTitle);
    }

    void authorizationFollowsServerPresence()
    {
        NotificationManager manager(QDBusConnection::sessionBus());
        // Before any request the manager reports NotDetermined rather than a guess.
        QCOMPARE(manager.authorizationStatus(), NotificationManager::AuthorizationStatus::NotDetermined);
        std::optional<bool> answer;
        {
            FakeNotificationServer server;
            manager.requestAuthorization(this, [&](bool granted) { answer = granted; });
            QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), TestWait::bound);
            // A present server grants the request and moves the status to Authorized.
            QCOMPARE(*answer, true);
            QCOMPARE(manager.authorizationStatus(), NotificationManager::AuthorizationStatus::Authorized);
        }
        answer.reset();
        // The fake has left the bus by now, so the same request is refused and the status becomes
        // Denied.
        manager.requestAuthorization(this, [&](bool granted) { answer = granted; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), TestWait::bound);
        QCOMPARE(*answer, false);
        QCOMPARE(manager.authorizationStatus(), NotificationManager::AuthorizationStatus::Denied);
    }

    void answerForDestroyedContextIsDropped()
    {
        FakeNotificationServer server;
        NotificationManager manager(QDBusConnection::sessionBus());
        bool called = false;
        auto context = std::make_unique<QObject>();
        manager.requestAuthorization(context.get(), [&](bool) { called = true; });
        // The context dies before the answer arrives. The status signal still fires, but the
        // callback must not run.
        context.reset();
        QSignalSpy status(&manager, &NotificationManager::authorizationStatusChanged);
        QVERIFY(status.wait(TestWait::bound));
        QVERIFY(!called);
    }

    void busWithoutServerCostsNoTime_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("session bus, no server") << true;
        QTest::newRow("no bus at all") << false;
    }
    void busWithoutServerCostsNoTime()
    {
        QFETCH(bool, connected);
        // A socket path that does not exist yields a connection that is not connected, which
        // covers the case where there is no bus at all.
        const QDBusConnection bus = connected ? QDBusConnection::sessionBus()
                                              : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                              QStringLiteral("no-bus"));
        QCOMPARE(bus.isConnected(), connected);
        NotificationManager manager(bus);
        QElapsedTimer timer;
        timer.start();
        std::optional<bool> answer;
        manager.requestAuthorization(this, [&](bool granted) { answer = granted; });
        for (int i = 0; i < 3; ++i)
            manager.post(content(QStringLiteral("id%1").arg(i)));
        // Neither requestAuthorization nor the three posts may block the caller on the bus.
        QVERIFY(timer.elapsed() < 1000);  // posting never waits for the bus
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), TestWait::bound);
        QCOMPARE(*answer, false);
        // Answered well before the 3 s call timeout: nothing waited it out.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        QTest::qWait(50);  // the dropped sends' answers come and go without harm

        // Without a bus no server can appear, so only the session-bus row goes on.
        if (!connected)
            return;
        // A server that appears later is found by the next send.
        FakeNotificationServer server;
        // Finding no server earlier is not remembered: this post reaches the newly registered
        // fake.
        manager.post(content(QStringLiteral("late")));
        QTRY_COMPARE_WITH_TIMEOUT(server.calls().size(), 1, TestWait::bound);
        QCOMPARE(server.calls().at(0).summary, QStringLiteral("T"));
    }
};

QTEST_GUILESS_MAIN(NotificationManagerTest)
#include "tst_notificationmanager.moc"
