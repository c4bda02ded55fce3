/*
 * Setters for the two filters. Each emits its own changed signal on every call, and
 * filtersAreDefaultChanged only when the default state flips.
 */
#include "MagnitudeDateFilters.h"

void MagnitudeDateFilters::setSelectedFilter(MagnitudeFilter filter)
{
    // Taken before the assignment, so that a flip can be detected.
    const bool wasDefault = filtersAreDefault();
    m_selectedFilter = filter;
    emit selectedFilterChanged();
    if (wasDefault != filtersAreDefault())
        emit filtersAreDefaultChanged();
}

void MagnitudeDateFilters::setSelectedDateFilter(DateFilter filter)
{
    const bool wasDefault = filtersAreDefault();
    m_selectedDateFilter = filter;
    emit selectedDateFilterChanged();
    if (wasDefault != filtersAreDefault())
        emit filtersAreDefaultChanged();
}

void MagnitudeDateFilters::setSelectedFilterRaw(const QString &raw)
{
    // An unknown raw value changes nothing and emits nothing.
    if (const auto f = MagnitudeFilter::fromRawValue(raw))
        setSelectedFilter(*f);
}

void MagnitudeDateFilters::setSelectedDateFilterRaw(const QString &raw)
{
    if (const auto f = DateFilter::fromRawValue(raw))
        setSelectedDateFilter(*f);
}

bool MagnitudeDateFilters::filtersAreDefault() const
{
    return m_selectedFilter == MagnitudeFilter::All && m_selectedDateFilter == DateFilter::All;
}

void MagnitudeDateFilters::resetFilters()
{
    // Each step emits on its own, so a screen sees two filter signals and at most one default
    // change.
    setSelectedFilter(MagnitudeFilter::All);
    setSelectedDateFilter(DateFilter::All);
}
