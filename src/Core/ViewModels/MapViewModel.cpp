/*
 * Holds the map screen's repository, its selected event and its camera start; the magnitude and
 * date filters come from MagnitudeDateFilters and are applied elsewhere.
 */
#include "MapViewModel.h"

#include "Models/Region.h"
#include "Repositories/EarthquakeRepository.h"

MapViewModel::MapViewModel(QObject *parent) : MapViewModel(nullptr, parent) {}

MapViewModel::MapViewModel(EarthquakeRepository *repository, QObject *parent)
    : MagnitudeDateFilters(parent)
{
    if (repository)
        setRepository(repository);
}

void MapViewModel::setRepository(EarthquakeRepository *repository)
{
    // A second repository or a null one is ignored, so repositoryChanged fires at most once.
    if (m_repository || !repository)
        return;  // the repository is constant once given
    m_repository = repository;
    emit repositoryChanged();
}

void MapViewModel::setSelectedEarthquake(const EarthquakeItem &earthquake)
{
    m_selectedEarthquake = earthquake;
    emit selectedEarthquakeChanged();
}

void MapViewModel::onAppear()
{
    // Without a repository, appearing does nothing.
    if (m_repository)
        m_repository->refresh(false);
}

CoordinateRegion MapViewModel::region() const
{
    return Region::canaryIslands().mapRegion();
}
