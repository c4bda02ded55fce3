/*
 * Turns earthquake alerts into desktop notifications and sends them over the session D-Bus to a
 * freedesktop notification server. send() builds the title, body, level and identifier with
 * content(), and post() holds notifications until GetCapabilities has been answered once, because
 * the answer decides whether the body is escaped. notify() calls Notify asynchronously and keeps
 * the server's id for each identifier, so a later notification with that identifier replaces the
 * earlier one. A second notification for an identifier whose Notify is unanswered waits for that
 * answer. ActionInvoked and NotificationClosed map server ids back to identifiers, and the id
 * table is emptied whenever the server's owner changes.
 */
#include "NotificationManager.h"

#include "Platform/FixedFormat.h"
#include "Platform/Localization.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <cmath>
#include <limits>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// freedesktop urgency: 0 low, 1 normal, 2 critical.
uchar urgencyOf(InterruptionLevel level)
{
    // Low urgency (0) is never produced: every level other than TimeSensitive is sent as normal
    // (1).
    return level == InterruptionLevel::TimeSensitive ? uchar(2) : uchar(1);
}
// Whole units, the fraction dropped toward zero; values beyond the integer range are clamped
// and a NaN shows as 0 rather than being undefined.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    // The bounds sit just under the qint64 range of about 9.22e18, so the cast below never sees an
    // out-of-range value; for example 12.9 gives 12 and -0.7 gives 0.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

QString swarmWindowText(int windowMinutes)
{
    // Hours are whole and rounded down: 59 gives "59 min", 90 gives "1 h" and 150 gives "2 h".
    if (windowMinutes < 60)
        return Localization::format(L("notification.swarm.window.minutes", QStringLiteral("%lld min")),
                                    {qint64(windowMinutes)});
    return Localization::format(L("notification.swarm.window.hours", QStringLiteral("%lld h")),
                                {qint64(windowMinutes / 60)});
}
}  // namespace

NotificationContent NotificationManager::content(const EarthquakeNotificationEvent &alert, const QDateTime &now)
{
    NotificationContent c;
    switch (alert.kind) {
    case EarthquakeNotificationEvent::Kind::Magnitude: {
        // Magnitude and proximity alerts must carry an earthquake; send() drops those that do not
        // before this dereference.
        const Earthquake &e = *alert.earthquake;
        const MagnitudeCategory category = e.magnitudeCategory();
        c.title = category.label() + QStringLiteral(" \u2014 ") + e.location();
        c.body = Localization::format(L("notification.magnitude.body", QStringLiteral("Magnitude %@, depth %lld km")),
                                      {FixedFormat::oneDecimal(e.magnitude()), truncated(e.depth())});
        // Only Strong and Major categories are sent as critical urgency; all others are normal.
        c.level = category == MagnitudeCategory::Strong || category == MagnitudeCategory::Major
                      ? InterruptionLevel::TimeSensitive
                      : InterruptionLevel::Active;
        c.identifier = e.eventID();
        break;
    }
    case EarthquakeNotificationEvent::Kind::Proximity: {
        const Earthquake &e = *alert.earthquake;
        c.title = Localization::format(L("notification.proximity.title", QStringLiteral("Earthquake near you \u2014 %@")),
                                       {e.location()});
        c.body = Localization::format(
            L("notification.proximity.body", QStringLiteral("Magnitude %@ at %lld km from your location")),
            {FixedFormat::oneDecimal(e.magnitude()), truncated(alert.distanceKm)});
        c.level = InterruptionLevel::Active;
        // The prefix keeps a proximity alert separate from the magnitude alert for the same event,
        // so neither replaces the other.
        c.identifier = QStringLiteral("proximity-") + e.eventID();
        break;
    }
    case EarthquakeNotificationEvent::Kind::Swarm: {
        const QString window = swarmWindowText(alert.windowMinutes);
        c.title = L("notification.swarm.title", QStringLiteral("Seismic swarm detected"));
        c.body = Localization::format(L("notification.swarm.body", QStringLiteral("%lld earthquakes in the last %@")),
                                      {qint64(alert.count), window});
        c.level = InterruptionLevel::TimeSensitive;
        // The identifier counts whole seconds, so two swarm alerts in the same second share it and
        // the second replaces the first; later swarms get new notifications.
        c.identifier = QStringLiteral("swarm-") + QString::number(now.toMSecsSinceEpoch() / 1000);
        break;
    }
    }
    return c;
}

void NotificationManager::send(const EarthquakeNotificationEvent &alert)
{
    // Swarm alerts carry no earthquake, so only the other kinds need one.
    if (alert.kind != EarthquakeNotificationEvent::Kind::Swarm && !alert.earthquake)
        return;
    post(content(alert, m_now()));
}

NotificationManager &NotificationManager::shared()
{
    static NotificationManager *instance = new NotificationManager(QDBusConnection::sessionBus());
    return *instance;
}

NotificationManager::NotificationManager(const QDBusConnection &connection, NowFunction now, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_now(std::move(now))
{
    // Only the server's own signals: the name is resolved to its owner, and followed.
    m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint,QString)));
    m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint,uint)));
    // A server started anew numbers from 1 again: the ids the last one gave mean nothing now, and
    // a click on another program's notification must not count as a click on ours.
    auto *owner = new QDBusServiceWatcher(service, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Ids from a server that has gone would otherwise match notifications the new server gives to
    // other programs.
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { m_serverIds.clear(); });
}

void NotificationManager::notificationClosed(uint id, uint)
{
    // A closed notification is never clicked again, and its id may be given to another.
    for (auto it = m_serverIds.begin(); it != m_serverIds.end();) {
        // erase() returns the next element, which keeps the loop valid; every identifier mapped to
        // this id is dropped.
        if (it.value() == id)
            it = m_serverIds.erase(it);
        else
            ++it;
    }
}

void NotificationManager::actionInvoked(uint id, const QString &actionKey)
{
    // Only a click on the notification itself counts; any other action key is ignored.
    if (actionKey != defaultAction)
        return;
    // The server numbers every client's notifications alike: only ids it gave this sender count.
    for (auto it = m_serverIds.cbegin(); it != m_serverIds.cend(); ++it) {
        if (it.value() == id) {
            emit activated(it.key());
            return;
        }
    }
}

QString NotificationManager::escapeMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Only &, < and > are replaced, each in one pass: "a<b & c" becomes "a&lt;b &amp; c". Quotes
    // are left as they are.
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

void NotificationManager::queryCapabilities(std::function<void(std::optional<Capabilities>)> done)
{
    if (!m_connection.isConnected()) {
        // A pending call on a connection that never reached a bus never finishes: answer here.
        QTimer::singleShot(0, this, [this, done = std::move(done)] {
            setStatus(AuthorizationStatus::Denied);
            done(std::nullopt);
        });
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        std::optional<Capabilities> caps;
        if (!reply.isError()) {
            caps = Capabilities{};
            // Any successful reply counts as a server, even an empty list; markup is assumed only
            // when "body-markup" is listed.
            caps->bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        }
        // The status is set, and its signal emitted even when unchanged, before `done` runs.
        setStatus(caps ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
        done(caps);
    });
}

void NotificationManager::setStatus(AuthorizationStatus status)
{
    m_status = status;
    emit authorizationStatusChanged();
}

void NotificationManager::fetchAuthorizationStatus(QObject *context, std::function<void(AuthorizationStatus)> callback)
{
    // The callback is skipped once `context` is destroyed; with no context it is tied to this
    // manager.
    QPointer<QObject> guard(context ? context : this);
    queryCapabilities([this, guard, callback = std::move(callback)](std::optional<Capabilities> caps) {
        // A failed check keeps capabilities learned earlier here, unlike the probe in post(),
        // which overwrites them.
        if (caps)
            m_capabilities = caps;
        if (guard && callback)
            callback(caps ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    });
}

void NotificationManager::requestAuthorization(QObject *context, std::function<void(bool)> callback)
{
    fetchAuthorizationStatus(context, [callback = std::move(callback)](AuthorizationStatus status) {
        if (callback)
            callback(status == AuthorizationStatus::Authorized);
    });
}

void NotificationManager::post(const NotificationContent &content)
{
    if (m_capabilities) {
        notify(content);
        return;
    }
    // Whether the server reads markup decides how the body is written: ask once, then send.
    m_waitingForProbe.append(content);
    // One probe at a time: content posted while it runs joins the waiting list and goes out with
    // it.
    if (m_probing)
        return;
    m_probing = true;
    queryCapabilities([this](std::optional<Capabilities> caps) {
        m_probing = false;
        // The list is taken empty before sending, so nothing waiting is sent twice.
        const QList<NotificationContent> waiting = std::exchange(m_waitingForProbe, {});
        // With no server the alerts are dropped; a server that appears later is asked again.
        m_capabilities = caps;
        if (!caps)
            return;
        for (const NotificationContent &c : waiting)
            notify(c);
    });
}

void NotificationManager::notify(const NotificationContent &content)
{
    // The server id of an earlier notification is needed to replace it: a second notification
    // with the same identifier waits for the first one's answer.
    if (m_inFlight.contains(content.identifier)) {
        // insert() overwrites, so only the newest content for an identifier waits; earlier ones in
        // between are never shown.
        m_waitingForId.insert(content.identifier, content);
        return;
    }
    m_inFlight.insert(content.identifier);

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgencyOf(content.level)));
    hints.insert(QStringLiteral("sound-name"), soundName);
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    // Plain text is sent as is to a server without markup; a markup-reading server gets it escaped
    // so that < and & show literally.
    const QString body = m_capabilities && m_capabilities->bodyMarkup ? escapeMarkup(content.body) : content.body;

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QStringList actions{defaultAction, L("notification.action.open", QStringLiteral("Open"))};
    // A replaces id of 0 asks for a new notification, a stored id replaces that one, and an expiry
    // of -1 leaves the timeout to the server.
    call << applicationName << m_serverIds.value(content.identifier, 0u) << iconName << content.title << body
         << actions << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, callTimeoutMs), this);
    const QString identifier = content.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // Removed before any waiting follower is sent, or notify() would queue that follower
        // again.
        m_inFlight.remove(identifier);
        if (!reply.isError()) {
            // Kept both for replacing this notification later and for matching clicks and closes.
            m_serverIds.insert(identifier, reply.value());
        } else if (reply.error().type() == QDBusError::ServiceUnknown) {
            // The server went away; ask again before the next send.
            m_capabilities.reset();
        }
        // The follower goes out after the answer, so it carries the id just stored and replaces
        // the first; after an error it goes out with whatever id was stored before, or none.
        if (auto next = m_waitingForId.find(identifier); next != m_waitingForId.end()) {
            const NotificationContent content = *next;
            m_waitingForId.erase(next);
            notify(content);
        }
    });
}
