/*
 * Builds history rows: each event gets its month's title, cached for the month last asked, and its
 * folded place, cached per place, so a page reuses both.
 */
#include "HistoricoRows.h"

#include "Platform/FoldedSearch.h"

#include <QDateTime>

QString MonthTitles::titleFor(qint64 dateMs)
{
    if (dateMs >= m_fromMs && dateMs < m_toMs)
        return m_title;
    const QDate day = QDateTime::fromMSecsSinceEpoch(dateMs, m_zone).date();
    const QDate first(day.year(), day.month(), 1);
    // Month bounds from the start of their first days: local midnight may fall in a DST gap.
    const QDateTime from = first.startOfDay(m_zone);
    const QDateTime to = first.addMonths(1).startOfDay(m_zone);
    m_title = format(day, m_locale);
    if (from.isValid() && to.isValid()) {
        m_fromMs = from.toMSecsSinceEpoch();
        m_toMs = to.toMSecsSinceEpoch();
    } else {
        // From above to makes the cache test fail for every date, so the next call computes again.
        m_fromMs = 1;
        m_toMs = 0;
    }
    return m_title;
}

QString MonthTitles::format(const QDate &date, const QLocale &locale)
{
    QString title = locale.toString(date, QStringLiteral("MMMM yyyy"));
    // Only the first character is upper-cased, as a locale may give the month name in lower case.
    if (!title.isEmpty())
        title.replace(0, 1, title.at(0).toUpper());
    return title;
}

HistoricoRow HistoricoRowBuilder::make(const EarthquakePtr &earthquake)
{
    const QString &place = earthquake->location();
    auto folded = m_folded.constFind(place);
    if (folded == m_folded.constEnd())
        folded = m_folded.insert(place, FoldedSearch::fold(place));
    return {earthquake, m_titles.titleFor(earthquake->dateMs()), *folded};
}
