#pragma once

#include "ViewModels/EarthquakeItem.h"
#include "Platform/Geo.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/MagnitudeDateFilters.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class EarthquakeRepository;

// The map screen's own state: its magnitude and date filters (independent of the list
// screen's) and the selected event, plus one refresh each time the screen appears. It does no
// filtering; MapEarthquakesModel applies the filters published here.
class MapViewModel : public MagnitudeDateFilters {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EarthquakeRepository *repository READ repository WRITE setRepository NOTIFY repositoryChanged)
    Q_PROPERTY(EarthquakeItem selectedEarthquake READ selectedEarthquake WRITE setSelectedEarthquake
                   NOTIFY selectedEarthquakeChanged)
    Q_PROPERTY(CoordinateRegion region READ region CONSTANT)

public:
    explicit MapViewModel(QObject *parent = nullptr);
    explicit MapViewModel(EarthquakeRepository *repository, QObject *parent = nullptr);

    EarthquakeRepository *repository() const { return m_repository; }
    void setRepository(EarthquakeRepository *repository);  // once, before use (QML creation)

    // Every assignment is announced, also of the value already held.
    EarthquakeItem selectedEarthquake() const { return m_selectedEarthquake; }
    void setSelectedEarthquake(const EarthquakeItem &earthquake);
    Q_INVOKABLE void clearSelection() { setSelectedEarthquake(EarthquakeItem()); }

    // Where the map's camera starts: the monitored region's map region.
    CoordinateRegion region() const;

    // One refresh of the repository without cooldown; nothing waits for it.
    Q_INVOKABLE void onAppear();

signals:
    void repositoryChanged();
    void selectedEarthquakeChanged();

private:
    QPointer<EarthquakeRepository> m_repository;
    EarthquakeItem m_selectedEarthquake;
};
