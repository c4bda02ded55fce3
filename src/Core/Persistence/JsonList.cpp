#include "JsonList.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonList {

QByteArray of(const QList<qint64> &integers)
{
    // Written by hand: a million row ids through QJsonArray cost many times this.
    QByteArray list;
    list.reserve(integers.size() * 8 + 2);
    list += '[';
    for (qsizetype i = 0; i < integers.size(); ++i) {
        if (i)
            list += ',';
        list += QByteArray::number(integers.at(i));
    }
    list += ']';
    return list;
}

QByteArray of(const QStringList &texts)
{
    // Texts need JSON's escapes.
    return QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
}

}  // namespace JsonList
