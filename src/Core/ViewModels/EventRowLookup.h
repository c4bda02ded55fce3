#pragma once

#include "Models/Earthquake.h"

#include <QDateTime>
#include <QString>

// Where an event stands in an event list sorted as the store sorts it (newest first, equal
// dates by eventID, the greater first): its own row while the list holds it, else the row now
// in its place (the first one after it in that order, or the last row when none follows).
// -1 for a list with no rows. `eventAt(row)` gives the record of a row.
template <typename EventAt>
int rowInPlaceOf(const QString &eventID, const QDateTime &date, int count, EventAt eventAt)
{
    const qint64 dateMs = date.toMSecsSinceEpoch();
    int after = -1;
    for (int row = 0; row < count; ++row) {
        const Earthquake &e = eventAt(row);
        if (e.eventID() == eventID)
            return row;
        if (after < 0 && (e.dateMs() < dateMs || (e.dateMs() == dateMs && e.eventID() < eventID)))
            after = row;
    }
    return after >= 0 ? after : count - 1;
}
