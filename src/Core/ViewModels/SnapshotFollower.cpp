/*
 * Follows one context's snapshot: it registers as a watcher only while active, relays the
 * snapshot's change and failure signals, and unregisters when the context changes or on
 * destruction.
 */
#include "SnapshotFollower.h"

#include "Persistence/EarthquakeSnapshot.h"
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"

SnapshotFollower::~SnapshotFollower()
{
    if (m_snapshot)
        m_snapshot->setWatching(this, false);
}

bool SnapshotFollower::setContext(ModelContext *context)
{
    if (context == m_context)
        return false;
    // The old snapshot's connections and watch are dropped before the new one is followed.
    disconnect(m_changes);
    disconnect(m_failures);
    if (m_snapshot)
        m_snapshot->setWatching(this, false);
    m_context = context;
    // No context or no container leaves no snapshot; a new snapshot watches only while active.
    m_snapshot = context && context->container() ? context->container()->snapshot() : nullptr;
    if (m_snapshot) {
        m_changes = connect(m_snapshot, &EarthquakeSnapshot::changed, this, &SnapshotFollower::rowsChanged);
        m_failures = connect(m_snapshot, &EarthquakeSnapshot::loadFailed, this, &SnapshotFollower::loadFailed);
        m_snapshot->setWatching(this, m_active);
    }
    return true;
}

bool SnapshotFollower::setActive(bool active)
{
    if (active == m_active)
        return false;
    m_active = active;
    if (m_snapshot)
        m_snapshot->setWatching(this, active);
    return true;
}
