/*
 * Holds the history rows for a QML list: a reset replaces them all, while an append adds to the
 * end with insert notices so views keep their place, and each row answers the shared row roles.
 */
#include "HistoricoListModel.h"

#include "ViewModels/EarthquakeRowRoles.h"
#include "ViewModels/EventRowLookup.h"

HistoricoListModel::HistoricoListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void HistoricoListModel::resetRows(QList<HistoricoRow> rows)
{
    // The sizes are compared before the swap, so countChanged fires only when a reset alters the
    // count; equal sizes still reset the rows.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void HistoricoListModel::appendRows(const QList<HistoricoRow> &rows)
{
    if (rows.isEmpty())
        return;
    // New rows take indexes first to first+n-1; e.g. 3 rows onto 10 insert rows 10 through 12.
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
    emit countChanged();
}

int HistoricoListModel::rowOfEvent(const QString &eventID, const QDateTime &date) const
{
    return rowInPlaceOf(eventID, date, count(), [this](int row) -> const Earthquake & { return *m_rows.at(row).earthquake; });
}

int HistoricoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoricoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // A month's title is also its section's identity.
    const HistoricoRow &row = m_rows.at(index.row());
    return EarthquakeRowRoles::data(row.earthquake, row.monthTitle, row.monthTitle, role);
}

QHash<int, QByteArray> HistoricoListModel::roleNames() const
{
    return EarthquakeRowRoles::names();
}
