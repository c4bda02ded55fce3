#pragma once

#include "ViewModels/LatestFilters.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The magnitude and date filters a screen keeps, and whether both are at their defaults. The
// latest-events and map view models are built on it, each with a pair of its own, so that
// their screens read and set the filters on the view model. Every assignment is announced,
// also of the value already held; filtersAreDefault only when it changes.
class MagnitudeDateFilters : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString selectedFilter READ selectedFilterRaw WRITE setSelectedFilterRaw NOTIFY selectedFilterChanged)
    Q_PROPERTY(QString selectedDateFilter READ selectedDateFilterRaw WRITE setSelectedDateFilterRaw
                   NOTIFY selectedDateFilterChanged)
    Q_PROPERTY(bool filtersAreDefault READ filtersAreDefault NOTIFY filtersAreDefaultChanged)
    Q_PROPERTY(QVariantList magnitudeChoices READ magnitudeChoices CONSTANT)
    Q_PROPERTY(QVariantList dateChoices READ dateChoices CONSTANT)

public:
    explicit MagnitudeDateFilters(QObject *parent = nullptr) : QObject(parent) {}

    MagnitudeFilter selectedFilter() const { return m_selectedFilter; }
    void setSelectedFilter(MagnitudeFilter filter);
    DateFilter selectedDateFilter() const { return m_selectedDateFilter; }
    void setSelectedDateFilter(DateFilter filter);
    // The filters by their raw values, as the screens hold them; an unknown value is ignored.
    QString selectedFilterRaw() const { return m_selectedFilter.rawValue(); }
    void setSelectedFilterRaw(const QString &raw);
    QString selectedDateFilterRaw() const { return m_selectedDateFilter.rawValue(); }
    void setSelectedDateFilterRaw(const QString &raw);

    bool filtersAreDefault() const;
    Q_INVOKABLE void resetFilters();

    // [{id, label}] in the order of allCases(): the screens' choices.
    QVariantList magnitudeChoices() const { return MagnitudeFilter::choices(); }
    QVariantList dateChoices() const { return DateFilter::choices(); }

signals:
    void selectedFilterChanged();
    void selectedDateFilterChanged();
    void filtersAreDefaultChanged();

private:
    MagnitudeFilter m_selectedFilter;
    DateFilter m_selectedDateFilter;
};
