/*
 * Maps each place name to its position in a shared vector, appending unseen names, so equal names
 * always share one index.
 */
#include "PlaceIndex.h"

PlaceIndex::PlaceIndex(std::vector<QString> &places) : m_places(places)
{
    m_index.reserve(qsizetype(places.size()));
    for (size_t i = 0; i < places.size(); ++i)
        m_index.insert(places[i], quint32(i));
}

quint32 PlaceIndex::intern(const QString &name)
{
    const auto found = m_index.constFind(name);
    if (found != m_index.constEnd())
        return found.value();
    const auto index = quint32(m_places.size());
    m_places.push_back(name);
    m_index.insert(name, index);
    return index;
}
