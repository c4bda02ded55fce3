#include "FakeNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

QString uniqueConnectionName()
{
    // A fresh name each time makes connectToBus open a new connection instead of returning one
    // already open under that name, so two servers in one process never share a connection.
    return QStringLiteral("fake-notification-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
}  // namespace

FakeNotificationServer::FakeNotificationServer(bool bodyMarkup, QObject *parent)
    : QObject(parent)
    , m_connectionName(uniqueConnectionName())
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_bodyMarkup(bodyMarkup)
{
    // On either early return m_registered stays false, which isRegistered reports and which makes
    // unregister do nothing.
    if (!m_connection.isConnected())
        return;
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return;
    m_registered = m_connection.registerService(serviceName);
}

FakeNotificationServer::~FakeNotificationServer()
{
    unregister();
    // Done after unregister, which still needs the connection to release the name and the object.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FakeNotificationServer::unregister()
{
    if (!m_registered)
        return;
    m_connection.unregisterService(serviceName);
    m_connection.unregisterObject(objectPath);
    m_registered = false;
}

uint FakeNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expire_timeout)
{
    Call call;
    call.appName = app_name;
    call.replacesId = replaces_id;
    call.appIcon = app_icon;
    call.summary = summary;
    call.body = body;
    call.actions = actions;
    call.hints = hints;
    call.expireTimeout = expire_timeout;
    // A server keeps the id of a notification it replaces.
    call.returnedId = replaces_id != 0 && replaces_id < m_nextId ? replaces_id : m_nextId++;
    // Ids run 1, 2, 3: a call replacing 1 when m_nextId is 3 gets 1 back and leaves m_nextId at 3,
    // while replacing 9, an id never handed out, gets 3. The call is stored before notified is
    // emitted, so a handler already finds it in calls().
    m_calls.append(call);
    emit notified();
    return call.returnedId;
}

void FakeNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    m_connection.send(signal);
}

void FakeNotificationServer::announceClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    m_connection.send(signal);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    // Counted before the mute check, so queries that never get an answer still count.
    ++m_capabilityQueries;
    if (m_mute) {
        // With a delayed reply the returned list is not sent, and the caller waits until its own
        // timeout.
        setDelayedReply(true);  // and never reply
        return {};
    }
    QStringList caps{QStringLiteral("body"), QStringLiteral("sound")};
    if (m_bodyMarkup)
        caps << QStringLiteral("body-markup");
    return caps;
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1.0");
    spec_version = QStringLiteral("1.2");
    // The return value is the server's name; vendor, version and spec version go back through the
    // out-parameters.
    return QStringLiteral("fake-notification-server");
}

// Accepted so that callers get a reply, but nothing is recorded or announced.
void FakeNotificationServer::CloseNotification(uint) {}
