/*
 * Backs the settings screen: setters pass straight to NotificationSettings, while the warnings,
 * pickers and footers are derived from those settings, the location manager's authorization and a
 * cached notification authorization status. That status is read asynchronously by appear(),
 * activate() and each change of the notifications switch, with a counter of reads still pending.
 * The settings store's and location manager's change signals are relayed as this object's own
 * notify signals. Switching notifications on also asks for authorization, and a refusal turns the
 * switch back off in the store.
 */
#include "SettingsViewModel.h"

#include "Models/MagnitudeCategory.h"
#include "ViewModels/MagnitudeCategories.h"
#include "Notifications/RefreshInterval.h"
#include "Platform/Localization.h"

#include <QVariantMap>

namespace {
using AuthStatus = NotificationManager::AuthorizationStatus;
}

// Uses the shared instances; the Services constructor lets other services be injected.
SettingsViewModel::SettingsViewModel(QObject *parent)
    : SettingsViewModel(Services{NotificationSettings::shared(), LocationManager::shared(),
                                 &NotificationManager::shared(), &SystemSettingsOpener::shared()},
                        parent)
{
}

SettingsViewModel::SettingsViewModel(const Services &services, QObject *parent)
    : QObject(parent), m_services(services)
{
    // All four services are required; every method below dereferences them unchecked.
    Q_ASSERT(services.settings && services.locationManager && services.notificationManager && services.opener);
    NotificationSettings *settings = m_services.settings;
    // Seeded so that a change notice carrying the value already held does nothing in
    // isEnabledChanged.
    m_lastIsEnabled = settings->isEnabled();
    // Unlike the relays below, this goes to a handler that asks for authorization, not straight to
    // a signal.
    connect(settings, &NotificationSettings::isEnabledChanged, this, &SettingsViewModel::isEnabledChanged);
    // The location switch and the location authorization both feed showsLocationWarning and
    // showsRadiusPicker, so both announce warningsChanged.
    connect(settings, &NotificationSettings::locationNotificationsEnabledChanged, this,
            &SettingsViewModel::warningsChanged);
    connect(m_services.locationManager, &LocationManager::authorizationStatusChanged, this,
            &SettingsViewModel::warningsChanged);
    connect(settings, &NotificationSettings::globalMagnitudeEnabledChanged, this,
            &SettingsViewModel::magnitudeFooterChanged);
    connect(settings, &NotificationSettings::globalMagnitudeCategoryChanged, this,
            &SettingsViewModel::magnitudeFooterChanged);
    connect(settings, &NotificationSettings::refreshIntervalChanged, this, &SettingsViewModel::refreshFooterChanged);
}

bool SettingsViewModel::showsNotificationWarning() const
{
    // Only a read that found no server warns; not determined (not read yet) does not. With the
    // switch off too: no system prompt tells the user why switching it on snaps back.
    return m_systemAuthStatus == AuthStatus::Denied;
}

bool SettingsViewModel::showsLocationWarning() const
{
    // Only a refused or restricted authorization warns, and only while location alerts are on; not
    // determined or authorized never warns.
    const auto status = m_services.locationManager->authorizationStatus();
    return m_services.settings->locationNotificationsEnabled()
           && (status == LocationManager::Denied || status == LocationManager::Restricted);
}

bool SettingsViewModel::showsRadiusPicker() const
{
    // The radius picker and the location warning are never shown together.
    return m_services.settings->locationNotificationsEnabled() && !showsLocationWarning();
}

QVariantList SettingsViewModel::magnitudeChoices()
{
    QVariantList choices;
    // One entry per magnitude category, in the order allCases() gives; text joins its label and
    // range as "label (range)".
    for (const QVariant &c : MagnitudeCategories::allCases()) {
        const QVariantMap category = c.toMap();
        choices.append(QVariantMap{
            {QStringLiteral("text"), Localization::format(L("%@ (%@)", QStringLiteral("%@ (%@)")),
                                                          {category.value(QStringLiteral("label")),
                                                           category.value(QStringLiteral("range"))})},
            {QStringLiteral("value"), category.value(QStringLiteral("value"))},
            {QStringLiteral("color"), category.value(QStringLiteral("color"))},
        });
    }
    return choices;
}

QVariantList SettingsViewModel::radiusChoices()
{
    // The texts are their own keys.
    const auto choice = [](const QString &text, double km) {
        return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("value"), km}};
    };
    // Four fixed choices, each value in kilometres.
    return {choice(L("50 km", QStringLiteral("50 km")), 50.0), choice(L("100 km", QStringLiteral("100 km")), 100.0),
            choice(L("200 km", QStringLiteral("200 km")), 200.0), choice(L("500 km", QStringLiteral("500 km")), 500.0)};
}

QVariantList SettingsViewModel::refreshChoices()
{
    QVariantList choices;
    for (const RefreshInterval interval : RefreshInterval::allCases())
        choices.append(QVariantMap{{QStringLiteral("text"), interval.displayName()},
                                   {QStringLiteral("value"), int(interval.value())}});
    return choices;
}

// Fixed texts, one per swarm rule, each localized by its key.
QStringList SettingsViewModel::swarmRuleDescriptions()
{
    return {
        L("settings.swarm.rule1", QStringLiteral("10 earthquakes in 10 minutes")),
        L("settings.swarm.rule2", QStringLiteral("30 earthquakes in 1 hour")),
        L("settings.swarm.rule3", QStringLiteral("100 earthquakes in 2 hours")),
        L("settings.swarm.rule4", QStringLiteral("1,000 earthquakes in 24 hours")),
    };
}

QString SettingsViewModel::magnitudeFooter() const
{
    // Empty while global magnitude alerts are off, so the footer shows nothing.
    if (!m_services.settings->globalMagnitudeEnabled())
        return {};
    return Localization::format(
        L("settings.magnitudeThreshold.footer",
          QStringLiteral("You will receive a notification for earthquakes of magnitude %@ or higher.")),
        {m_services.settings->globalMagnitudeCategory().range()});
}

QString SettingsViewModel::refreshFooter() const
{
    // A disabled interval gets the manual-only text; every other interval gets the battery note.
    if (m_services.settings->refreshInterval() == RefreshInterval::Disabled)
        return L("Las actualizaciones se realizarán únicamente de forma manual.",
                 QStringLiteral("Las actualizaciones se realizarán únicamente de forma manual."));
    return L("El sistema puede ajustar la frecuencia real para optimizar la batería.",
             QStringLiteral("El sistema puede ajustar la frecuencia real para optimizar la batería."));
}

void SettingsViewModel::appear()
{
    // Unlike activate(), appear() always reads the status, even with a read pending.
    refreshSystemAuthStatus();
    recheckLocation();
}

void SettingsViewModel::activate()
{
    // Showing the window activates it too: one read then, not two.
    if (m_statusReadsInFlight == 0)
        refreshSystemAuthStatus();
    // Location is rechecked on every activation, whether or not a status read is pending.
    recheckLocation();
}

void SettingsViewModel::recheckLocation()
{
    // Never with location alerts off: the request could show the system's prompt unasked.
    if (m_services.settings->locationNotificationsEnabled())
        m_services.locationManager->refreshAuthorization();
}

void SettingsViewModel::refreshSystemAuthStatus()
{
    // Incremented before the request, so an activate() arriving meanwhile sees the read as
    // pending; the callback decrements it.
    ++m_statusReadsInFlight;
    // Bound to this view model: the read of a closed screen writes nothing.
    m_services.notificationManager->fetchAuthorizationStatus(this, [this](AuthStatus status) {
        --m_statusReadsInFlight;
        // Two reads may overlap; each writes what it read and the later answer wins.
        m_systemAuthStatus = status;
        // showsNotificationWarning depends on this status, so the warnings are announced too.
        emit systemAuthStatusChanged();
        emit warningsChanged();
    });
}

void SettingsViewModel::isEnabledChanged(bool enabled)
{
    // Repeated notices of the same value return here; only a real change goes on.
    if (enabled == m_lastIsEnabled)
        return;
    m_lastIsEnabled = enabled;
    emit warningsChanged();
    // The status is re-read on every real change, switching on or off.
    refreshSystemAuthStatus();
    if (!enabled)
        return;
    // Each switch-on takes the next number from the shared counter; the callback keeps its own
    // number and the counter. Example: on (1), off, on (2): the answer to request 1 sees 2 and is
    // dropped. The shared counter outlives this object, so the check still works after the screen
    // is gone.
    const int generation = ++*m_requestGeneration;
    // The answer is bound to the settings store, not to the screen: a refusal switches alerts
    // back off even after the window has closed.
    NotificationSettings *settings = m_services.settings;
    m_services.notificationManager->requestAuthorization(
        settings, [settings, self = QPointer(this), generation, latest = m_requestGeneration](bool granted) {
            if (generation != *latest)
                return;  // superseded by a later switch-on; its answer decides
            if (!granted)
                settings->setIsEnabled(false);
            // Only the store change happens once the view model is gone; the status re-read needs
            // it alive.
            if (self)
                self->refreshSystemAuthStatus();
        });
}

void SettingsViewModel::setNotificationsEnabled(bool enabled)
{
    m_services.settings->setIsEnabled(enabled);
}

void SettingsViewModel::setGlobalMagnitudeEnabled(bool enabled)
{
    m_services.settings->setGlobalMagnitudeEnabled(enabled);
}

void SettingsViewModel::setGlobalMagnitudeCategory(int category)
{
    // An out-of-range index, such as -1 or the number of categories, is ignored.
    if (category < 0 || category >= int(MagnitudeCategory::allCases().size()))
        return;
    m_services.settings->setGlobalMagnitudeCategory(MagnitudeCategory::Value(category));
}

void SettingsViewModel::setLocationNotificationsEnabled(bool enabled)
{
    NotificationSettings *settings = m_services.settings;
    LocationManager *location = m_services.locationManager;
    if (!enabled) {
        settings->setLocationNotificationsEnabled(false);  // updates keep running
        return;
    }
    // The current authorization decides; a value not listed leaves the switch unchanged.
    switch (location->authorizationStatus()) {
    case LocationManager::NotDetermined:
        location->requestPermission();  // answered later; the switch turns on at once
        settings->setLocationNotificationsEnabled(true);
        return;
    case LocationManager::Denied:
    case LocationManager::Restricted:
        return;  // refused: the switch stays as stored
    case LocationManager::AuthorizedAlways:
    case LocationManager::AuthorizedWhenInUse:
        // Already authorized: updates start before the switch is stored as on.
        location->startUpdatingIfAuthorized();
        settings->setLocationNotificationsEnabled(true);
        return;
    }
}

void SettingsViewModel::setLocationRadiusKm(double km)
{
    // Passed on as given; no range is checked here.
    m_services.settings->setLocationRadiusKm(km);
}

void SettingsViewModel::setSwarmNotificationsEnabled(bool enabled)
{
    m_services.settings->setSwarmNotificationsEnabled(enabled);
}

void SettingsViewModel::setRefreshInterval(int interval)
{
    // Same bounds rule as the category: an index outside 0 to count minus one is ignored.
    if (interval < 0 || interval >= int(RefreshInterval::allCases().size()))
        return;
    m_services.settings->setRefreshInterval(RefreshInterval::Value(interval));
}

void SettingsViewModel::openSystemSettings()
{
    // Opens the system's notification pane, where a refused authorization can be changed.
    m_services.opener->open(SystemSettingsOpener::Pane::Notifications);
}

void SettingsViewModel::openLocationSettings()
{
    // Opens the system's location pane.
    m_services.opener->open(SystemSettingsOpener::Pane::Location);
}
