// Two processes refresh one store from the same page at the same moment, alerting through one
// notification server: every event is stored once and alerted once.
#include "CataloguePage.h"
#include "FakeNotificationServer.h"
#include "HttpTestServer.h"
#include "Notifications/NotificationManager.h"
#include "Notifications/NotificationSettings.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "Platform/UserDefaults.h"
#include "Repositories/EarthquakeRepository.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const char *const kStoreVariable = "SISMO_TEST_REFRESH_STORE";
const char *const kMeetingVariable = "SISMO_TEST_MEETING_DIR";
const char *const kChildVariable = "SISMO_TEST_CHILD";

// Hands every alert to the notification server and waits for its answer, so that a process
// that has ended its refresh has delivered its alerts.
class BlockingSender : public NotificationSender {
public:
    bool failed = false;
    void send(const EarthquakeNotificationEvent &alert) override
    {
        const NotificationContent content = NotificationManager::content(alert, QDateTime::currentDateTimeUtc());
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        call << NotificationManager::applicationName << 0u << QString() << content.title << content.body
             << QStringList() << QVariantMap() << qint32(-1);
        failed = failed || QDBusConnection::sessionBus().call(call, QDBus::Block, TestWait::bound).type()
                               == QDBusMessage::ErrorMessage;
    }
};

// Starts its saves' lookups and inserts once both processes are ready to, so that the two saves
// meet on the store however slowly either process started: it says it is ready with a file in
// the meeting folder, and waits (a minute at most) for the parent's "go" there.
class MeetingContext : public ModelContext {
public:
    MeetingContext(ModelContainer *container, QString meeting, QString name)
        : ModelContext(container), m_meeting(std::move(meeting)), m_name(std::move(name))
    {
    }
    void saveNew(std::function<EarthquakeList()> candidates, QObject *receiver, FetchCompletion done) override
    {
        auto whenBothAreReady = [dir = QDir(m_meeting), name = m_name, candidates = std::move(candidates)] {
            EarthquakeList list = candidates();
            QFile ready(dir.filePath(QStringLiteral("ready-") + name));
            ready.open(QIODevice::WriteOnly);
            ready.close();
            QDeadlineTimer deadline(TestWait::bound);
            while (!QFile::exists(dir.filePath(QStringLiteral("go"))) && !deadline.hasExpired())
                QThread::msleep(1);
            return list;
        };
        ModelContext::saveNew(std::move(whenBothAreReady), receiver, std::move(done));
    }

private:
    QString m_meeting;
    QString m_name;
};

// The child: one refresh of the store named in the environment, then exit.
int refreshOnce()
{
    Localization::setLocaleForTesting(QLocale::c());
    const QString path = qEnvironmentVariable(kStoreVariable);
    auto opened = ModelContainer::open({path, false});
    if (!opened) {
        qWarning() << opened.error().description;
        return 2;
    }
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.ini")));
    NotificationSettings settings(defaults);
    settings.setIsEnabled(true);
    settings.setGlobalMagnitudeEnabled(true);
    settings.setGlobalMagnitudeCategory(MagnitudeCategory::Micro);
    BlockingSender sender;
    MeetingContext context(opened->get(), qEnvironmentVariable(kMeetingVariable),
                           qEnvironmentVariable(kChildVariable));

    EarthquakeRepository::Environment env;
    env.defaults = &defaults;
    env.sender = &sender;
    env.settings = &settings;
    env.userLocation = [] { return std::optional<QGeoCoordinate>(); };
    EarthquakeRepository repository(&context, nullptr, env);
    bool done = false;
    repository.refresh(false, &repository, [&] { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, TestWait::bound))
        return 3;
    if (repository.lastError()) {
        qWarning() << repository.lastErrorDescription();
        return 4;
    }
    return sender.failed ? 5 : 0;
}

}  // namespace

class RepositoryProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(m_server.listen());
        qputenv("SISMOVANTAQUELORIN_CATALOGUE_URL", m_server.url(QStringLiteral("/page")).toEncoded());
        Localization::setLocaleForTesting(QLocale::c());
    }

    // Round after round, each page brings new events on top of the stored ones; both
    // processes save it at once. Each new event reaches the server once.
    void twoProcessesAlertEachEventOnce()
    {
        FakeNotificationServer notifications;
        QVERIFY(notifications.isRegistered());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        QVERIFY(ModelContainer::open({path, false}));  // created before the children meet on it

        QList<CatalogueRow> page;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const int rounds = 5;
        QMap<QString, int> alerts;  // by place, each event's own
        QMap<QString, int> once;
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 4; ++i) {
                CatalogueRow row;
                row.eventID = QStringLiteral("es%1-%2").arg(round).arg(i);
                row.date = now.addSecs(-60 * (rounds - round) - i);
                row.magnitude = i == 0 ? 4.5 : 1.5;
                row.location = QStringLiteral("PLACE %1-%2").arg(round).arg(i);
                page.prepend(row);
            }
            m_server.setResponse(QStringLiteral("/page"), {200, {{"Content-Type", "text/html"}}, cataloguePage(page)});
            notifications.clear();

            const QDir meeting(dir.filePath(QStringLiteral("round%1").arg(round)));
            QVERIFY(meeting.mkpath(QStringLiteral(".")));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kStoreVariable), path);
            env.insert(QString::fromLatin1(kMeetingVariable), meeting.path());
            QProcess first;
            QProcess second;
            for (QProcess *child : {&first, &second}) {
                env.insert(QString::fromLatin1(kChildVariable),
                           child == &first ? QStringLiteral("first") : QStringLiteral("second"));
                child->setProcessEnvironment(env);
                child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child->start(QCoreApplication::applicationFilePath(), {});
            }
            // This loop serves the page and the notification server meanwhile. Both saves are
            // ready to run before either may.
            QTRY_VERIFY_WITH_TIMEOUT(
                meeting.exists(QStringLiteral("ready-first")) && meeting.exists(QStringLiteral("ready-second")),
                TestWait::bound);
            QFile go(meeting.filePath(QStringLiteral("go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
            go.close();
            QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning,
                                     TestWait::bound);
            for (QProcess *child : {&first, &second})
                QCOMPARE(child->exitStatus() == QProcess::NormalExit ? child->exitCode() : -1, 0);

            for (const FakeNotificationServer::Call &call : notifications.calls())
                ++alerts[call.summary.section(QStringLiteral(" — "), 1)];
            for (int i = 0; i < 4; ++i)
                once.insert(QStringLiteral("PLACE %1-%2").arg(round).arg(i), 1);
        }
        QCOMPARE(alerts, once);

        auto store = ModelContainer::open({path, false});
        QVERIFY(store);
        QCOMPARE(*(*store)->mainContext()->fetchCount({}), qint64(rounds * 4));
    }

private:
    HttpTestServer m_server;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kStoreVariable))
        return refreshOnce();
    RepositoryProcessesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_repository_processes.moc"
