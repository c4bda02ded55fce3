#pragma once

#include "ViewModels/HistoricoRows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The history rows that the search lets through, in month sections, for the screen's list.
// Its view model resets it when the first page or the search changes and appends to it when
// a further page arrives, so the list keeps its scroll position while paging. Its rows answer
// the roles of the latest-events list (EarthquakeRowRoles): both share one row delegate.
class HistoricoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by HistoricoViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit HistoricoListModel(QObject *parent = nullptr);

    void resetRows(QList<HistoricoRow> rows);
    void appendRows(const QList<HistoricoRow> &rows);
    const QList<HistoricoRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    // The row of the event, or of the one now in its place (EventRowLookup.h); -1 with no rows.
    Q_INVOKABLE int rowOfEvent(const QString &eventID, const QDateTime &date) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<HistoricoRow> m_rows;
};
