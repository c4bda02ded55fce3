/*
 * Maps an event and its section to the values of the shared row roles, and names those roles for
 * QML delegates; both event lists answer through these two functions.
 */
#include "EarthquakeRowRoles.h"

#include "ViewModels/EarthquakeItem.h"

namespace EarthquakeRowRoles {

QHash<int, QByteArray> names()
{
    return {
        {MagnitudeRole, "magnitude"},     {LocationRole, "location"},         {DateRole, "date"},
        {SectionIdRole, "sectionId"},     {SectionTitleRole, "sectionTitle"}, {EarthquakeRole, "earthquake"},
    };
}

QVariant data(const EarthquakePtr &earthquake, const QString &sectionId, const QString &sectionTitle, int role)
{
    switch (role) {
    case MagnitudeRole: return earthquake->magnitude();
    case LocationRole:
    // Qt::DisplayRole falls through to the place, so a plain view still shows text.
    case Qt::DisplayRole: return earthquake->location();
    case DateRole: return earthquake->date();
    case SectionIdRole: return sectionId;
    case SectionTitleRole: return sectionTitle;
    case EarthquakeRole: return QVariant::fromValue(EarthquakeItem(earthquake));
    default: return {};
    }
}

}  // namespace EarthquakeRowRoles
