#include "FakeSettingsPortal.h"
#include "Platform/DesktopAppearance.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

namespace {
const char *const kChildVariable = "SISMO_TEST_APPEARANCE_CHILD";

// The child: a process that has registered nothing with D-Bus, as the application at start,
// builds the real DesktopAppearance and prints each scheme it takes, one per line.
int followAppearance()
{
    DesktopAppearance appearance;
    QObject::connect(&appearance, &DesktopAppearance::colorSchemeChanged, [&appearance] {
        std::printf("%d\n", int(appearance.colorScheme()));
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
}  // namespace

// Runs on a private session bus (dbus-run-session), where the fake portal owns the portal's name.
class TestDesktopAppearance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    }

    void startupRead_data()
    {
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<int>("stored");  // -1: the portal does not know the key
        QTest::addColumn<int>("expected");
        QTest::newRow("dark") << true << 1 << int(DesktopAppearance::Dark);
        QTest::newRow("light") << true << 2 << int(DesktopAppearance::Light);
        QTest::newRow("no preference") << true << 0 << int(DesktopAppearance::NoPreference);
        QTest::newRow("a value outside the set") << true << 7 << int(DesktopAppearance::NoPreference);
        QTest::newRow("key unknown to the portal") << true << -1 << int(DesktopAppearance::NoPreference);
        QTest::newRow("portal with Read only, dark") << false << 1 << int(DesktopAppearance::Dark);
        QTest::newRow("portal with Read only, light") << false << 2 << int(DesktopAppearance::Light);
    }
    void startupRead()
    {
        QFETCH(bool, hasReadOne);
        QFETCH(int, stored);
        QFETCH(int, expected);
        FakeSettingsPortal portal(hasReadOne);
        QVERIFY(portal.isRegistered());
        if (stored >= 0)
            portal.setColorScheme(uint(stored));

        DesktopAppearance appearance(QDBusConnection::sessionBus());
        // The portal lives in this thread: a blocking call would not have returned by now.
        QCOMPARE(appearance.colorScheme(), DesktopAppearance::NoPreference);
        QTRY_COMPARE_WITH_TIMEOUT(portal.reads(), 1, TestWait::bound);  // one read, by ReadOne or (on an older portal) Read
        QTRY_COMPARE_WITH_TIMEOUT(int(appearance.colorScheme()), expected, TestWait::bound);
    }

    void followsChanges()
    {
        FakeSettingsPortal portal;
        QVERIFY(portal.isRegistered());
        portal.setColorScheme(2u);
        DesktopAppearance appearance(QDBusConnection::sessionBus());
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), DesktopAppearance::Light, TestWait::bound);

        QSignalSpy changed(&appearance, &DesktopAppearance::colorSchemeChanged);
        portal.changeColorScheme(1);
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), DesktopAppearance::Dark, TestWait::bound);
        QCOMPARE(changed.count(), 1);

        // Other settings are someone else's business.
        portal.changeOther(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
        portal.changeOther(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
        portal.changeColorScheme(0);
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), DesktopAppearance::NoPreference, TestWait::bound);
        QCOMPARE(changed.count(), 2);
    }

    // The portal in one process, the appearance in another that has registered no D-Bus type
    // of its own beforehand: the signal reaches it only through the match rule its connect set.
    void followsChangesFromAnotherProcess()
    {
        FakeSettingsPortal portal;
        QVERIFY(portal.isRegistered());
        portal.setColorScheme(1u);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);  // its warnings show in ours
        child.setReadChannel(QProcess::StandardOutput);
        QStringList schemes;
        connect(&child, &QProcess::readyReadStandardOutput, this, [&] {
            while (child.canReadLine())
                schemes.append(QString::fromLatin1(child.readLine()).trimmed());
        });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(TestWait::bound));

        const QString dark = QString::number(DesktopAppearance::Dark);
        const QString light = QString::number(DesktopAppearance::Light);
        QTRY_COMPARE_WITH_TIMEOUT(schemes, QStringList({dark}), TestWait::bound);  // read at start
        portal.changeColorScheme(2);
        QTRY_COMPARE_WITH_TIMEOUT(schemes, QStringList({dark, light}), TestWait::bound);
        portal.changeColorScheme(1);
        QTRY_COMPARE_WITH_TIMEOUT(schemes, QStringList({dark, light, dark}), TestWait::bound);

        child.kill();
        child.waitForFinished(TestWait::bound);
    }

    // Without a portal on the bus the answer is an error: the scheme stays without preference
    // and a portal that appears later is still followed through its signal.
    void noPortal()
    {
        DesktopAppearance appearance(QDBusConnection::sessionBus());
        QSignalSpy changed(&appearance, &DesktopAppearance::colorSchemeChanged);
        FakeSettingsPortal portal;
        QVERIFY(portal.isRegistered());
        portal.changeColorScheme(1);
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), DesktopAppearance::Dark, TestWait::bound);
        QCOMPARE(changed.count(), 1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return followAppearance();
    TestDesktopAppearance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktopappearance.moc"
