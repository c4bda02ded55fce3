#pragma once

#include <QQuickItem>
#include <QStringList>

#include <algorithm>

// What a sectioned list of events shows, top to bottom: each heading in its viewport with the
// rows shown under it, up to the next heading. Rows shown above every heading (their heading
// scrolled out of view) come under an empty heading. Headers and rows the view keeps for reuse
// are hidden, and do not count.
namespace DrawnSections {

struct Drawn {
    QStringList headings;
    QList<QList<QQuickItem *>> rows;
};

inline bool isRow(QQuickItem *item) { return item->metaObject()->indexOfProperty("earthquake") >= 0; }
inline bool isHeading(QQuickItem *item)
{
    return QByteArray(item->metaObject()->className()).startsWith("SectionHeader");
}

inline Drawn read(QQuickItem *list)
{
    list->ensurePolished();  // laid out as the next frame would draw it
    // What is on screen: the view's items between the top and the bottom of its viewport.
    const qreal top = list->property("contentY").toReal();
    const qreal bottom = top + list->height();
    QList<QQuickItem *> items;
    for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (item->isVisible() && (isRow(item) || isHeading(item)) && item->y() + item->height() > top
            && item->y() < bottom)
            items << item;
    }
    std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    Drawn drawn;
    for (QQuickItem *item : items) {
        if (isHeading(item) || drawn.headings.isEmpty()) {
            drawn.headings << (isHeading(item) ? item->property("text").toString() : QString());
            drawn.rows.append(QList<QQuickItem *>());
        }
        if (isRow(item))
            drawn.rows.last() << item;
    }
    return drawn;
}

// Faults of a drawn list against what each row's heading should read: a heading over no row,
// a heading drawn twice, a row under the wrong heading. Rows whose heading is out of view must
// all belong to one section, one whose heading is not drawn below them.
template <typename Expected>
QStringList faults(const Drawn &drawn, Expected expectedHeading)
{
    QStringList out;
    for (qsizetype h = 0; h < drawn.headings.size(); ++h) {
        QString heading = drawn.headings.at(h);
        if (h == 0 && heading.isEmpty() && !drawn.rows.at(0).isEmpty()) {
            heading = expectedHeading(drawn.rows.at(0).first());
            if (drawn.headings.contains(heading))
                out << QStringLiteral("\"%1\" drawn below rows of its own section").arg(heading);
        }
        if (drawn.headings.indexOf(drawn.headings.at(h)) != h)
            out << QStringLiteral("\"%1\" drawn twice").arg(heading);
        if (drawn.rows.at(h).isEmpty() && h + 1 < drawn.headings.size())  // the last one's rows may be below
            out << QStringLiteral("\"%1\" over no row").arg(heading);
        for (QQuickItem *row : drawn.rows.at(h)) {
            const QString expected = expectedHeading(row);
            if (heading != expected)
                out << QStringLiteral("%1 of %2 under \"%3\", not \"%4\"")
                           .arg(row->property("location").toString(),
                                row->property("date").toDateTime().toString(Qt::ISODate), heading, expected);
        }
    }
    return out;
}

inline int rowCount(const Drawn &drawn)
{
    int count = 0;
    for (const auto &rows : drawn.rows)
        count += int(rows.size());
    return count;
}

}  // namespace DrawnSections
