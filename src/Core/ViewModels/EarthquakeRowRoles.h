#pragma once

#include "Models/Earthquake.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

// What a row of an event list offers its delegate. The latest events and the history share one
// row delegate, so both lists answer these roles, with these names, in the same way.
namespace EarthquakeRowRoles {

enum Role {
    MagnitudeRole = Qt::UserRole + 1,
    LocationRole,
    DateRole,
    SectionIdRole,
    SectionTitleRole,
    EarthquakeRole,
};

QHash<int, QByteArray> names();

// The value of `role` for an event listed in the section `sectionId` titled `sectionTitle`;
// Qt::DisplayRole reads as the place. Nothing for another role.
QVariant data(const EarthquakePtr &earthquake, const QString &sectionId, const QString &sectionTitle, int role);

}  // namespace EarthquakeRowRoles
