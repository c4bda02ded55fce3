#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// A list handed to SQLite as one JSON array parameter and read back with json_each(?): one
// statement for any number of values, whatever the limit on bound parameters.
namespace JsonList {

QByteArray of(const QList<qint64> &integers);
QByteArray of(const QStringList &texts);

}  // namespace JsonList
