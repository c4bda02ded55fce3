#pragma once

#include <QHash>
#include <QString>
#include <vector>

// Gives each distinct place name one index into a list that holds each name once: the
// snapshot's rows carry the index, not the text.
class PlaceIndex {
public:
    // Indexes the names the list holds already; later names are appended to it.
    explicit PlaceIndex(std::vector<QString> &places);

    quint32 intern(const QString &name);

private:
    std::vector<QString> &m_places;
    QHash<QString, quint32> m_index;
};
