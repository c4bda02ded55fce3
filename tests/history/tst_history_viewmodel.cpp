// The history view model on a real SQLite file, with the zone and locale pinned: filter
// bounds, month sections, paging from the last loaded row, counts, years and the search.
#include "Persistence/ModelContainer.h"
#include "Persistence/ModelContext.h"
#include "Platform/Localization.h"
#include "ViewModels/EarthquakeRowRoles.h"
#include "ViewModels/HistoricoViewModel.h"
#include "TestWait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses an ISO 8601 string that may carry milliseconds and converts it to UTC, so instants
// written with different offsets compare equal and each QDateTime in the tables below has the same
// time spec.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return t.toUTC();
}

// Members are destroyed in reverse order of declaration, so the container is released before the
// temporary directory that holds its SQLite file is removed.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<ModelContainer> container;
    // Feeds the generated eventIDs; zero-padded to five digits, so serial 7 gives "ev00007" and
    // string order matches insertion order up to 99999 rows.
    int serial = 0;

    // The directory member is built before this body runs, so its path is already valid; the
    // opened container is moved out of the returned value.
    Store() { container = std::move(*ModelContainer::open({dir.filePath(QStringLiteral("h.sqlite")), false})); }
    ModelContext *context() const { return container->mainContext(); }

    // Stages one event and saves it at once; a failed save fails the test through QVERIFY, which
    // also returns from this helper.
    void add(const QDateTime &date, const QString &place = QStringLiteral("TENERIFE"), const QString &id = {})
    {
        stage(date, place, id);
        QVERIFY(context()->save());
    }
    // Inserts into the context without saving, so a loop can stage many rows and commit them with
    // one save; an empty id falls back to the next generated eventID.
    void stage(const QDateTime &date, const QString &place = QStringLiteral("TENERIFE"), const QString &id = {})
    {
        const QString eventID = id.isEmpty() ? QStringLiteral("ev%1").arg(++serial, 5, 10, QLatin1Char('0')) : id;
        context()->insert(std::make_shared<Earthquake>(eventID, date, 28.0, -16.0, 10, 2.0, QStringLiteral("mbLg"),
                                                       std::nullopt, place));
    }
    // Counts rows with hand-written SQL, apart from the view model, binding the values
    // positionally to the placeholders in where; -1 on a failed query never equals a real count,
    // so a broken query fails the comparison.
    qint64 plainCount(const QString &where, const QVariantList &values = {}) const
    {
        QSqlQuery q(container->database());
        q.prepare(QStringLiteral("SELECT count(*) FROM Earthquake ") + where);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }
};

// Pins the zone and the locale so month titles and bounds do not depend on the machine; the
// defaults give Spanish titles such as "Marzo 2024" in UTC.
struct Model {
    HistoricoViewModel vm;
    explicit Model(const char *zone = "UTC", const char *locale = "es_ES")
    {
        vm.setTimeZone(QTimeZone(zone));
        vm.setLocale(QLocale(QString::fromLatin1(locale)));
    }
};

// Reduces a list to its eventIDs in list order, so order and duplicates can be compared directly.
QStringList ids(const EarthquakeList &list)
{
    QStringList out;
    for (const EarthquakePtr &e : list)
        out << e->eventID();
    return out;
}

// What the screen's list shows: the loaded rows that the search lets through.
EarthquakeList shown(const HistoricoViewModel &vm)
{
    EarthquakeList out;
    for (const HistoricoRow &row : vm.listModel()->rows())
        out << row.earthquake;
    return out;
}

// The list's month sections in order, each with the number of rows it holds.
using Sections = QList<QPair<QString, int>>;
// Groups consecutive rows by monthTitle; a title that returns after another starts a new section,
// so titles A, A, B, A give {A,2}, {B,1}, {A,1}.
Sections sections(const HistoricoViewModel &vm)
{
    Sections out;
    for (const HistoricoRow &row : vm.listModel()->rows()) {
        if (out.isEmpty() || out.last().first != row.monthTitle)
            out.append({row.monthTitle, 0});
        ++out.last().second;
    }
    return out;
}

// Waits for the load under way to end: its count comes from the store's thread.
bool loadEnded(const HistoricoViewModel &vm)
{
    // Spins the event loop until isLoading is false or TestWait::bound elapses; it returns true at
    // once when no load is running and false on timeout, which QVERIFY reports.
    return QTest::qWaitFor([&vm] { return !vm.isLoading(); }, TestWait::bound);
}

// A store whose reads the test scripts: pages cut short, or failing reads.
class ScriptedContext : public ModelContext {
public:
    using ModelContext::ModelContext;
    // Counts every call, failing ones too; with failPages the real read is skipped, otherwise
    // shortenBy drops rows from the end, clamped at zero, so a page of 50 with shortenBy 1 returns
    // 49.
    Expected<EarthquakeList> fetch(const FetchDescriptor &d) const override
    {
        ++fetches;
        if (failPages)
            return Error{Error::Domain::Store, 1, QStringLiteral("disk I/O error")};
        auto page = ModelContext::fetch(d);
        if (page && shortenBy > 0)
            page->resize(qMax<qsizetype>(0, page->size() - shortenBy));
        return page;
    }
    // Lets a test break the count alone while pages still come from the real store.
    Expected<qint64> fetchCount(const FetchDescriptor &d) const override
    {
        if (failCount)
            return Error{Error::Domain::Store, 1, QStringLiteral("disk I/O error")};
        return ModelContext::fetchCount(d);
    }
    // Runs the real background read and rewrites its result in the completion before passing it
    // on, so fetches counts completed background reads and count and rows can fail independently.
    void fetchCountedPageInBackground(const FetchDescriptor &d, QObject *receiver, CountedPageCompletion done) override
    {
        ModelContext::fetchCountedPageInBackground(d, receiver, [this, done = std::move(done)](CountedPage read) {
            ++fetches;
            const Error failed{Error::Domain::Store, 1, QStringLiteral("disk I/O error")};
            if (failCount)
                read.count = failed;
            if (failPages)
                read.rows = failed;
            else if (read.rows && shortenBy > 0)
                read.rows->resize(qMax<qsizetype>(0, read.rows->size() - shortenBy));
            done(std::move(read));
        });
    }
    // Lets a test make the year list read fail while counts and pages still work.
    Expected<QList<qint64>> fetchDates(const FetchDescriptor &d) const override
    {
        if (failDates)
            return Error{Error::Domain::Store, 1, QStringLiteral("disk I/O error")};
        return ModelContext::fetchDates(d);
    }
    // Mutable because fetch() and the other read overrides are const; tests read it to tell
    // whether a call reached the store.
    mutable int fetches = 0;
    bool failPages = false;
    bool failCount = false;
    bool failDates = false;
    int shortenBy = 0;
};

}  // namespace

class TestHistoryViewModel : public QObject {
    Q_OBJECT
private slots:
    // Installs an empty table before any test runs, so every test reads its strings from the same
    // table; expected subtitles such as "Data up to 31 mar 2024" are written against it.
    void initTestCase() { Localization::setTableForTesting({}); }

    // Each row stores one event and says whether the filter, resolved in the given zone, counts
    // it; the rows sit on either side of each bound by one millisecond.
    void filterBounds_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<DateFilterMode>("mode");
        QTest::addColumn<QDateTime>("event");
        QTest::addColumn<bool>("included");
        const auto year = DateFilterMode::yearMonth(2024);
        const auto march = DateFilterMode::yearMonth(2024, 3);
        const auto december = DateFilterMode::yearMonth(2023, 12);
        // Canary time is UTC+0 in winter, so its year 2024 begins at 00:00Z exactly.
        QTest::newRow("year: first ms") << QByteArray("Atlantic/Canary") << year << utc("2024-01-01T00:00:00.000Z") << true;
        QTest::newRow("year: ms before") << QByteArray("Atlantic/Canary") << year << utc("2023-12-31T23:59:59.999Z") << false;
        QTest::newRow("year: last ms") << QByteArray("Atlantic/Canary") << year << utc("2024-12-31T23:59:59.999Z") << true;
        QTest::newRow("year: next year") << QByteArray("Atlantic/Canary") << year << utc("2025-01-01T00:00:00.000Z") << false;
        // Madrid is UTC+1 in winter: local midnight of 1 January 2024 is 2023-12-31T23:00Z, and
        // the year ends just before 2024-12-31T23:00Z.
        QTest::newRow("year, Madrid: local first ms") << QByteArray("Europe/Madrid") << year << utc("2023-12-31T23:00:00.000Z") << true;
        QTest::newRow("year, Madrid: local last ms") << QByteArray("Europe/Madrid") << year << utc("2024-12-31T22:59:59.999Z") << true;
        QTest::newRow("year, Madrid: local next year") << QByteArray("Europe/Madrid") << year << utc("2024-12-31T23:00:00.000Z") << false;
        // Madrid moved to UTC+2 on 31 March 2024, so local 1 April 00:00 is 2024-03-31T22:00Z.
        QTest::newRow("month: first ms (summer time)") << QByteArray("Europe/Madrid") << DateFilterMode::yearMonth(2024, 4) << utc("2024-03-31T22:00:00.000Z") << true;
        QTest::newRow("month: last ms") << QByteArray("Europe/Madrid") << march << utc("2024-03-31T21:59:59.999Z") << true;
        QTest::newRow("month: next month") << QByteArray("Europe/Madrid") << march << utc("2024-03-31T22:00:00.000Z") << false;
        // March still runs at UTC+1, so it begins at 2024-02-29T23:00Z and the millisecond before
        // is February.
        QTest::newRow("month: ms before") << QByteArray("Europe/Madrid") << march << utc("2024-02-29T22:59:59.999Z") << false;
        QTest::newRow("December: last ms") << QByteArray("UTC") << december << utc("2023-12-31T23:59:59.999Z") << true;
        QTest::newRow("December: into January") << QByteArray("UTC") << december << utc("2024-01-01T00:00:00.000Z") << false;
        // A custom range includes its end, so 23:59:59.999 on 5 March counts while 00:00:00.999 on
        // 6 March does not.
        const auto range = DateFilterMode::customRange(utc("2024-03-01T00:00:00Z"), utc("2024-03-05T23:59:59.999Z"));
        QTest::newRow("range: start") << QByteArray("UTC") << range << utc("2024-03-01T00:00:00Z") << true;
        QTest::newRow("range: before start") << QByteArray("UTC") << range << utc("2024-02-29T23:59:59.999Z") << false;
        QTest::newRow("range: end") << QByteArray("UTC") << range << utc("2024-03-05T23:59:59.999Z") << true;
        QTest::newRow("range: a second after the end") << QByteArray("UTC") << range << utc("2024-03-06T00:00:00.999Z") << false;
        // Swapping start and end leaves no instant between them, so even the middle of the
        // original range is excluded.
        QTest::newRow("reversed range") << QByteArray("UTC") << DateFilterMode::customRange(range.end(), range.start())
                                        << utc("2024-03-03T00:00:00Z") << false;
        // Asunción: summer time began at local midnight on 1 October 2023 (a gap).
        const auto september = DateFilterMode::yearMonth(2023, 9);
        // September runs at UTC-4, so its last millisecond is 03:59:59.999Z; local 00:00 on 1
        // October is skipped, and October's first instant is 04:00Z.
        QTest::newRow("Asuncion: September's last ms") << QByteArray("America/Asuncion") << september << utc("2023-10-01T03:59:59.999Z") << true;
        QTest::newRow("Asuncion: October's first instant") << QByteArray("America/Asuncion") << september << utc("2023-10-01T04:00:00Z") << false;
        QTest::newRow("Asuncion: in October") << QByteArray("America/Asuncion") << DateFilterMode::yearMonth(2023, 10) << utc("2023-10-01T04:00:00Z") << true;
        QTest::newRow("Asuncion: not yet October") << QByteArray("America/Asuncion") << DateFilterMode::yearMonth(2023, 10) << utc("2023-10-01T03:59:59.999Z") << false;
    }
    // Stores one event with a fixed id, applies the row's filter in the row's zone and expects
    // both the store count and the loaded rows to be 1 or 0.
    void filterBounds()
    {
        QFETCH(QByteArray, zone);
        QFETCH(DateFilterMode, mode);
        QFETCH(QDateTime, event);
        QFETCH(bool, included);
        Store s;
        s.add(event, QStringLiteral("PLACE"), QStringLiteral("one"));
        Model m(zone.constData());
        m.vm.onAppear(s.context());
        m.vm.applyFilter(mode);
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), included ? 1 : 0);
        QCOMPARE(m.vm.loadedCount(), included ? 1 : 0);
    }

    void boundsComeFromTheStartOfDays()
    {
        // Asunción's October begins in a gap; a month added to September's start would end it at 05:00Z.
        const QTimeZone asuncion("America/Asuncion");
        // Local 00:00 on 1 September at UTC-4 is 04:00Z; the upper bound is the start of 1
        // October, also 04:00Z, and it is exclusive.
        const auto september = HistoricoViewModel::boundsFor(DateFilterMode::yearMonth(2023, 9), asuncion);
        QVERIFY(september);
        QCOMPARE(september->from, utc("2023-09-01T04:00:00Z"));
        QCOMPARE(september->to, utc("2023-10-01T04:00:00Z"));
        QVERIFY(!september->toInclusive);
        // No filter and months 0 or 13 resolve to no bounds at all rather than to an empty or
        // clamped range.
        QCOMPARE(HistoricoViewModel::boundsFor(DateFilterMode::none(), asuncion), std::nullopt);
        QCOMPARE(HistoricoViewModel::boundsFor(DateFilterMode::yearMonth(2023, 0), asuncion), std::nullopt);
        QCOMPARE(HistoricoViewModel::boundsFor(DateFilterMode::yearMonth(2023, 13), asuncion), std::nullopt);
        // An invalid instant never reaches the store: that filter has no predicate.
        QCOMPARE(HistoricoViewModel::boundsFor(DateFilterMode::customRange(QDateTime(), utc("2024-01-01T00:00:00Z")), asuncion),
                 std::nullopt);
    }

    // yearMonthFilter takes the month as a QVariant, as from QML: an invalid QVariant and a null
    // one both mean the whole year, while 0 stays a month 0 distinct from no month.
    void absentMonthIsNotMonthZero()
    {
        HistoricoViewModel vm;
        QVERIFY(DateFilterMode::yearMonth(2024) != DateFilterMode::yearMonth(2024, 0));
        QCOMPARE(vm.yearMonthFilter(2024, QVariant()), DateFilterMode::yearMonth(2024));
        QCOMPARE(vm.yearMonthFilter(2024, QVariant::fromValue(nullptr)), DateFilterMode::yearMonth(2024));
        QCOMPARE(vm.yearMonthFilter(2024, 3), DateFilterMode::yearMonth(2024, 3));
        QCOMPARE(vm.yearMonthFilter(2024, 0), DateFilterMode::yearMonth(2024, 0));
        // A month outside 1-12 gives no predicate: every event.
        Store s;
        // The event lies in 2020, outside 2024, so a count of 1 shows that no date bound was
        // applied.
        s.add(utc("2020-05-05T00:00:00Z"));
        Model m;
        m.vm.onAppear(s.context());
        m.vm.applyFilter(DateFilterMode::yearMonth(2024, 13));
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 1);
    }

    // One event at 2024-03-31T23:30Z: March in UTC, but 00:30 on 1 April in Canary (UTC+1 from
    // 01:00Z that day) and 01:30 in Madrid (UTC+2), so section, subtitle and month filter must all
    // move to April together.
    void sectionFilterAndYearAgreeInEachZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("UTC") << QByteArray("UTC") << "Marzo 2024" << 3 << "Data up to 31 mar 2024";
        QTest::newRow("Canary") << QByteArray("Atlantic/Canary") << "Abril 2024" << 4 << "Data up to 1 abr 2024";
        QTest::newRow("Madrid") << QByteArray("Europe/Madrid") << "Abril 2024" << 4 << "Data up to 1 abr 2024";
    }
    // The year list, section title, both row roles, the subtitle and the month filter must all
    // agree on the event's local month; the other month must then count nothing.
    void sectionFilterAndYearAgreeInEachZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, title);
        QFETCH(int, month);
        QFETCH(QString, subtitle);
        Store s;
        s.add(utc("2024-03-31T23:30:00Z"));
        Model m(zone.constData());
        m.vm.onAppear(s.context());
        // No wait follows before availableYears is read, as in
        // yearsFollowTheZoneAndIgnoreTheFilter; loadEnded only waits for the list's load.
        m.vm.loadAvailableYears(s.context());
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.availableYears(), QList<int>{2024});
        QCOMPARE(sections(m.vm), (Sections{{title, 1}}));
        QCOMPARE(m.vm.listModel()->data(m.vm.listModel()->index(0), EarthquakeRowRoles::SectionIdRole).toString(), title);
        QCOMPARE(m.vm.listModel()->data(m.vm.listModel()->index(0), EarthquakeRowRoles::SectionTitleRole).toString(), title);
        QCOMPARE(m.vm.navSubtitle(), std::optional(subtitle));
        m.vm.applyFilter(DateFilterMode::yearMonth(2024, month));
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 1);
        m.vm.applyFilter(DateFilterMode::yearMonth(2024, month == 3 ? 4 : 3));
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 0);
    }

    // Titles come from the locale's month names in its standalone form; the rows expected here are
    // the three sections in newest-first order.
    void yearsAndTitlesInTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("es_ES") << "es_ES" << QStringList{"Marzo 2024", "Diciembre 2023", "Enero 2009"};
        QTest::newRow("ca_ES") << "ca_ES" << QStringList{"De març 2024", "De desembre 2023", "De gener 2009"};
        QTest::newRow("en_US") << "en_US" << QStringList{"March 2024", "December 2023", "January 2009"};
    }
    void yearsAndTitlesInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, titles);
        Store s;
        // Two events fall in March 2024, so the first section holds 2 rows; 2009-01-01T00:00Z is
        // still January in UTC.
        s.add(utc("2024-03-10T10:00:00Z"));
        s.add(utc("2024-03-01T10:00:00Z"));
        s.add(utc("2023-12-31T10:00:00Z"));
        s.add(utc("2009-01-01T00:00:00Z"));
        Model m("UTC", locale.toLatin1().constData());
        m.vm.onAppear(s.context());
        m.vm.loadAvailableYears(s.context());
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.availableYears(), (QList<int>{2024, 2023, 2009}));  // plain numbers, newest first
        QStringList got;
        for (const auto &[title, rows] : sections(m.vm))
            got << title;
        QCOMPARE(got, titles);
        QCOMPARE(sections(m.vm).first().second, 2);
    }

    // No onAppear here: the years come straight from the context passed in, resolved in the view
    // model's zone and regardless of the filter applied.
    void yearsFollowTheZoneAndIgnoreTheFilter()
    {
        Store s;
        s.add(utc("2023-12-31T23:30:00Z"));  // 2024 in Madrid, 2023 in UTC
        s.add(utc("2022-06-01T12:00:00Z"));
        Model madrid("Europe/Madrid");
        madrid.vm.applyFilter(DateFilterMode::yearMonth(2022));
        madrid.vm.loadAvailableYears(s.context());
        // The Madrid list has 2024 although the filter is 2022, so the filter does not narrow the
        // years.
        QCOMPARE(madrid.vm.availableYears(), (QList<int>{2024, 2022}));
        Model inUtc("UTC");
        inUtc.vm.loadAvailableYears(s.context());
        QCOMPARE(inUtc.vm.availableYears(), (QList<int>{2023, 2022}));
        Store empty;
        // A second load on an empty store replaces the earlier years with an empty list.
        inUtc.vm.loadAvailableYears(empty.context());
        QCOMPARE(inUtc.vm.availableYears(), QList<int>{});
    }

    // Pages hold 50 rows: 50 events fit in one page, 51 need a second page of 1, and 120 load as
    // 50, 100 and 120.
    void pagesFollowTheLastRow_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<QList<bool>>("hasMoreAfterEachPage");
        QTest::newRow("0") << 0 << QList<bool>{false};
        QTest::newRow("50") << 50 << QList<bool>{false};
        QTest::newRow("51") << 51 << QList<bool>{true, false};
        QTest::newRow("120") << 120 << QList<bool>{true, true, false};
    }
    // The tester checks every insert and reset signal of the list model against its rows, failing
    // the test on any inconsistency.
    void pagesFollowTheLastRow()
    {
        // Every event at one instant: only the eventID orders them.
        QFETCH(int, events);
        QFETCH(QList<bool>, hasMoreAfterEachPage);
        Store s;
        const QDateTime when = utc("2024-05-05T05:05:05Z");
        for (int i = 0; i < events; ++i)
            s.stage(when);
        // One save for all staged rows, so every event shares the same instant.
        QVERIFY(s.context()->save());
        Model m;
        QAbstractItemModelTester tester(m.vm.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.vm.onAppear(s.context());
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), events);
        for (int page = 0; page < hasMoreAfterEachPage.size(); ++page) {
            if (page > 0)
                m.vm.loadMore();
            QCOMPARE(m.vm.hasMore(), hasMoreAfterEachPage.at(page));
        }
        const QStringList got = ids(shown(m.vm));
        QCOMPARE(got.size(), events);
        // A set of the same size as the list proves no row came twice across pages, even with all
        // dates tied.
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), events);
        QStringList sorted = got;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        // Generated IDs are zero-padded, so descending string order is the reverse of staging
        // order.
        QCOMPARE(got, sorted);  // ties newest first by eventID descending
        m.vm.loadMore();  // nothing further
        QCOMPARE(m.vm.loadedCount(), events);
        QCOMPARE(m.vm.listModel()->count(), events);
    }

    // 120 events one minute apart, a000 newest, all inside 2024; 30 newer ones are saved after the
    // first page.
    void savesBetweenPagesShiftNothing()
    {
        Store s;
        const QDateTime base = utc("2024-05-05T00:00:00Z");
        for (int i = 0; i < 120; ++i)
            s.stage(base.addSecs(-60 * i), QStringLiteral("A"), QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(s.context()->save());
        Model m;
        m.vm.onAppear(s.context());
        m.vm.applyFilter(DateFilterMode::yearMonth(2024));
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 120);
        // Newer events arrive while the user pages: by offset, each later page would repeat rows.
        for (int i = 0; i < 30; ++i)
            s.stage(base.addSecs(3600 + i), QStringLiteral("NEW"), QStringLiteral("new%1").arg(i));
        QVERIFY(s.context()->save());
        QSignalSpy inserted(m.vm.listModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(m.vm.listModel(), &QAbstractItemModel::modelReset);
        // With 30 newer rows ahead of them, an offset of 50 would return a020 to a069 and repeat
        // 30 rows; continuing after the last row loaded gives a050 onwards.
        m.vm.loadMore();
        m.vm.loadMore();
        QCOMPARE(inserted.count(), 2);  // appended, never reset: the list keeps its position
        QCOMPARE(reset.count(), 0);
        QStringList expected;
        for (int i = 0; i < 120; ++i)
            expected << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        // None of the new rows appear: they sort before a000, ahead of the rows already loaded.
        QCOMPARE(ids(shown(m.vm)), expected);
        QVERIFY(!m.vm.hasMore());
    }

    // 120 events a second apart, first page of 50; ScriptedContext wraps the same container so it
    // reads the same rows.
    void shortOrFailingPagesEndThePaging()
    {
        Store s;
        for (int i = 0; i < 120; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        ScriptedContext scripted(s.container.get());

        // A short page: the count says more, but the pages have ended.
        Model m;
        m.vm.onAppear(&scripted);
        QVERIFY(loadEnded(m.vm));
        QVERIFY(m.vm.hasMore());
        // Set after the first load so only the second page is cut: 49 rows, 99 loaded against a
        // count of 120.
        scripted.shortenBy = 1;
        m.vm.loadMore();
        QCOMPARE(m.vm.loadedCount(), 99);
        QVERIFY(!m.vm.hasMore());

        // A failing page is an empty page: it ends the paging too, without a message.
        scripted.shortenBy = 0;
        // A reload replaces the 99 rows with a fresh first page of 50.
        m.vm.loadInitial();
        QVERIFY(loadEnded(m.vm));
        QVERIFY(m.vm.hasMore());
        scripted.failPages = true;
        QSignalSpy hasMore(&m.vm, &HistoricoViewModel::hasMoreChanged);
        m.vm.loadMore();
        QCOMPARE(m.vm.loadedCount(), 50);
        QVERIFY(!m.vm.hasMore());
        // hasMoreChanged fires exactly once, for true to false, and the 50 rows already loaded
        // stay.
        QCOMPARE(hasMore.count(), 1);
        QVERIFY(!m.vm.isLoading());

        // A failing first page: nothing loaded and no more, whatever the count.
        m.vm.loadInitial();
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 120);
        QCOMPARE(m.vm.loadedCount(), 0);
        QVERIFY(!m.vm.hasMore());
        QCOMPARE(m.vm.navSubtitle(), std::nullopt);

        // A failing count reads as 0; failing years read as none.
        scripted.failPages = false;
        scripted.failCount = true;
        m.vm.loadInitial();
        QVERIFY(loadEnded(m.vm));
        // With the count read as 0, hasMore is false even though a full first page of 50 came in.
        QCOMPARE(m.vm.totalCount(), 0);
        QCOMPARE(m.vm.loadedCount(), 50);
        QVERIFY(!m.vm.hasMore());
        // The years come from the plain context, which is not scripted; switching to the scripted
        // one with failDates turns them into an empty list.
        m.vm.loadAvailableYears(s.context());
        QCOMPARE(m.vm.availableYears(), QList<int>{2024});
        scripted.failDates = true;
        m.vm.loadAvailableYears(&scripted);
        QCOMPARE(m.vm.availableYears(), QList<int>{});
    }

    // 60 events, so one page of 50 leaves 10 behind; scripted.fetches shows which calls actually
    // reached the store.
    void loadGuards()
    {
        Store s;
        for (int i = 0; i < 60; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        ScriptedContext scripted(s.container.get());
        Model m;
        // No context yet: nothing happens.
        m.vm.loadInitial();
        m.vm.loadMore();
        QCOMPARE(scripted.fetches, 0);
        QVERIFY(!m.vm.isLoading());
        // While a load is running, loadMore() starts no second one.
        m.vm.setHoldsLoads(true);
        m.vm.onAppear(&scripted);
        QVERIFY(m.vm.isLoading());
        QCOMPARE(m.vm.loadedCount(), 0);
        m.vm.loadMore();
        QCOMPARE(scripted.fetches, 0);
        m.vm.setHoldsLoads(false);
        // The reload's count and first page are read in the background, so isLoading is true right
        // after the call.
        m.vm.loadInitial();
        // Nor while its count is on its way.
        QVERIFY(m.vm.isLoading());
        m.vm.loadMore();
        QCOMPARE(scripted.fetches, 0);
        QVERIFY(loadEnded(m.vm));
        // The one completed background read is the reload's count and first page; the loadMore
        // calls before it read nothing.
        QCOMPARE(scripted.fetches, 1);
        m.vm.setHoldsLoads(true);
        m.vm.loadMore();  // held open: isLoading stays
        QVERIFY(m.vm.isLoading());
        m.vm.setHoldsLoads(false);
        m.vm.loadMore();
        QCOMPARE(scripted.fetches, 1);
        // Once everything is loaded, loadMore() reads nothing.
        m.vm.loadInitial();
        QVERIFY(loadEnded(m.vm));
        m.vm.loadMore();
        // The reload adds one background read and the page after it one more, 3 in all; that page
        // brings the last 10 of 60 rows, so hasMore turns false.
        QCOMPARE(scripted.fetches, 3);
        QVERIFY(!m.vm.hasMore());
        m.vm.loadMore();
        QCOMPARE(scripted.fetches, 3);
    }

    void firstPageFollowsTheCountOfTheNewestLoad()
    {
        // The count and the first page are read on the store's thread: the call returns loading,
        // with the rows it had; a load asked for before it has come replaces it, and the list is published
        // whole, count and page, before loading ends.
        Store s;
        // 60 events in 2024 and 10 in 2023, so the unfiltered first page and the 2023 filter give
        // different counts.
        for (int i = 0; i < 60; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        for (int i = 0; i < 10; ++i)
            s.stage(utc("2023-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        Model m;
        QList<QList<int>> seen;  // isLoading, totalCount, loadedCount at each change of isLoading
        connect(&m.vm, &HistoricoViewModel::isLoadingChanged, this, [&] {
            seen.append({int(m.vm.isLoading()), m.vm.totalCount(), m.vm.loadedCount()});
        });
        m.vm.onAppear(s.context());
        QVERIFY(m.vm.isLoading());
        QCOMPARE(m.vm.loadedCount(), 0);
        m.vm.applyFilter(DateFilterMode::yearMonth(2023));
        QVERIFY(loadEnded(m.vm));
        // Exactly two changes: loading begins once with nothing counted, and ends once with the
        // 2023 count and rows, so the unfiltered load that was replaced is never published.
        QCOMPARE(seen, (QList<QList<int>>{{1, 0, 0}, {0, 10, 10}}));
        QCOMPARE(ids(shown(m.vm)).size(), 10);
        QVERIFY(!m.vm.hasMore());
        // A plain reload keeps the filter applied before it, so the count stays 10.
        m.vm.loadInitial();
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 10);
    }

    // Events saved while the first page loads: the count and the rows come from one read of the
    // store, so "Cargar más" shows exactly when a row follows the last one shown.
    void savesWhileTheFirstPageLoads_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("savedMeanwhile");
        QTest::newRow("exactly a page, one newer") << 50 << 1;
        QTest::newRow("less than a page, a page newer") << 30 << 25;
        QTest::newRow("more than a page, one newer") << 70 << 1;
    }
    // The context's background counts are held while newer rows are saved, so the load may have
    // read before, during or after that save.
    void savesWhileTheFirstPageLoads()
    {
        QFETCH(int, stored);
        QFETCH(int, savedMeanwhile);
        Store s;
        for (int i = 0; i < stored; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        Model m;
        s.context()->setHoldsBackgroundCounts(true);
        m.vm.onAppear(s.context());
        QTest::qWait(50);  // the store's thread has read by now, at least in part
        for (int i = 0; i < savedMeanwhile; ++i)
            s.stage(utc("2024-05-06T00:00:00Z").addSecs(i));
        QVERIFY(s.context()->save());
        s.context()->setHoldsBackgroundCounts(false);
        QVERIFY(loadEnded(m.vm));
        QVERIFY2(m.vm.totalCount() >= m.vm.loadedCount(),
                 qPrintable(QStringLiteral("%1 counted, %2 shown").arg(m.vm.totalCount()).arg(m.vm.loadedCount())));
        // Reads at most one row after the last one shown, in the list's newest-first order;
        // hasMore must be true exactly when such a row exists.
        FetchDescriptor next;
        next.sortByDate = SortOrder::Reverse;
        next.fetchLimit = 1;
        next.after = PageCursor::of(*shown(m.vm).last());
        const auto after = s.context()->fetch(next);
        QVERIFY(after);
        QCOMPARE(m.vm.hasMore(), !after->isEmpty());
    }

    // A reload keeps the rows shown until its first page replaces them: never an empty list.
    void reloadKeepsTheRowsUntilItsPageIsIn()
    {
        // 60 events in 2024 and 10 in 2023: the first load shows 50 with more to come, and the
        // 2023 filter then leaves 10.
        Store s;
        for (int i = 0; i < 60; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        for (int i = 0; i < 10; ++i)
            s.stage(utc("2023-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        Model m;
        m.vm.onAppear(s.context());
        QVERIFY(loadEnded(m.vm));
        const QStringList before = ids(shown(m.vm));
        QSignalSpy firstPage(&m.vm, &HistoricoViewModel::firstPageShown);
        QList<int> rowsAtResets;
        // Records the row count at each reset, so an intermediate empty list would show up as a 0.
        connect(m.vm.listModel(), &QAbstractItemModel::modelReset, this,
                [&] { rowsAtResets << m.vm.listModel()->rowCount(); });
        s.context()->setHoldsBackgroundCounts(true);
        m.vm.applyFilter(DateFilterMode::yearMonth(2023));
        QTest::qWait(50);
        QVERIFY(m.vm.isLoading());
        QCOMPARE(ids(shown(m.vm)), before);
        // The old load's rows and hasMore stay while the reload is held.
        QCOMPARE(m.vm.loadedCount(), 50);
        QVERIFY(m.vm.hasMore());
        m.vm.loadMore();  // none while the reload runs
        QCOMPARE(m.vm.loadedCount(), 50);
        QCOMPARE(firstPage.count(), 0);
        s.context()->setHoldsBackgroundCounts(false);
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(firstPage.count(), 1);
        // One reset, straight from 50 rows to the 10 of 2023, with no empty list in between.
        QCOMPARE(rowsAtResets, QList<int>{10});
        QCOMPARE(m.vm.totalCount(), 10);
        QVERIFY(!m.vm.hasMore());
    }

    // Each row pairs a filter with the SQL it should match in UTC: year and month exclude their
    // upper bound, a custom range includes its end.
    void countsEqualAPlainCount_data()
    {
        QTest::addColumn<DateFilterMode>("mode");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("none") << DateFilterMode::none() << QString() << QVariantList{};
        QTest::newRow("year") << DateFilterMode::yearMonth(2021) << "WHERE date >= ? AND date < ?"
                              << QVariantList{utc("2021-01-01T00:00:00Z").toMSecsSinceEpoch(), utc("2022-01-01T00:00:00Z").toMSecsSinceEpoch()};
        QTest::newRow("month") << DateFilterMode::yearMonth(2021, 2) << "WHERE date >= ? AND date < ?"
                               << QVariantList{utc("2021-02-01T00:00:00Z").toMSecsSinceEpoch(), utc("2021-03-01T00:00:00Z").toMSecsSinceEpoch()};
        const QDateTime a = utc("2021-02-10T00:00:00Z"), b = utc("2021-04-02T12:00:00Z");
        QTest::newRow("range") << DateFilterMode::customRange(a, b) << "WHERE date >= ? AND date <= ?"
                               << QVariantList{a.toMSecsSinceEpoch(), b.toMSecsSinceEpoch()};
    }
    // 400 events 97 hours apart, counting back from 2022-01-01T00:00Z, span about 1,617 days and
    // fall at different hours of the day, so 2021 and February 2021 hold many rows and the range
    // crosses month ends.
    void countsEqualAPlainCount()
    {
        QFETCH(DateFilterMode, mode);
        QFETCH(QString, where);
        QFETCH(QVariantList, values);
        Store s;
        for (int i = 0; i < 400; ++i)
            s.stage(utc("2022-01-01T00:00:00Z").addSecs(-qint64(i) * 97 * 3600));
        QVERIFY(s.context()->save());
        {
            // A row without a date is left out of ranges and of pages after a cursor.
            QSqlQuery q(s.container->database());
            // Raw SQL bypasses the model context, so this row has a NULL date and no other values
            // apart from its id and location.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Earthquake (eventID, date, location) VALUES ('nodate', NULL, 'X')")));
        }
        Model m;
        m.vm.onAppear(s.context());
        m.vm.applyFilter(mode);
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(qint64(m.vm.totalCount()), s.plainCount(where, values));
        while (m.vm.hasMore())
            m.vm.loadMore();
        // Without a filter the count includes the dateless row, so loaded and total are compared
        // only under a filter.
        if (!mode.isNone()) {
            QCOMPARE(m.vm.loadedCount(), m.vm.totalCount());
            QVERIFY(!ids(shown(m.vm)).contains(QStringLiteral("nodate")));
        }
    }

    // The cursor removes only rows at or past it in the sort order; the range bounds still apply
    // wherever the cursor lies.
    void cursorLeavesOutOnlyImpliedBounds_data()
    {
        QTest::addColumn<SortOrder>("order");
        QTest::addColumn<int>("cursorMinutes");
        QTest::addColumn<QStringList>("expected");
        // Events at minutes 0..5 of one hour; the range is minutes 1..3 inclusive.
        QTest::newRow("reverse, cursor inside") << SortOrder::Reverse << 3 << QStringList{"m2", "m1"};
        QTest::newRow("reverse, cursor after the range") << SortOrder::Reverse << 5 << QStringList{"m3", "m2", "m1"};
        // Forward from m2 leaves only m3 inside the range; a cursor at minute -1, with id "m-1",
        // lies before everything and removes nothing.
        QTest::newRow("forward, cursor inside") << SortOrder::Forward << 2 << QStringList{"m3"};
        QTest::newRow("forward, cursor before the range") << SortOrder::Forward << -1 << QStringList{"m1", "m2", "m3"};
    }
    void cursorLeavesOutOnlyImpliedBounds()
    {
        QFETCH(SortOrder, order);
        QFETCH(int, cursorMinutes);
        QFETCH(QStringList, expected);
        Store s;
        const QDateTime base = utc("2024-01-01T10:00:00Z");
        for (int i = 0; i <= 5; ++i)
            s.stage(base.addSecs(60 * i), QStringLiteral("P"), QStringLiteral("m%1").arg(i));
        QVERIFY(s.context()->save());
        FetchDescriptor d;
        d.dateFrom = base.addSecs(60);
        d.dateTo = base.addSecs(180);
        d.dateToInclusive = true;
        d.sortByDate = order;
        // The cursor pairs an instant in milliseconds with an eventID, as PageCursor::of builds
        // from a loaded row.
        d.after = PageCursor{base.addSecs(60 * cursorMinutes).toMSecsSinceEpoch(), QStringLiteral("m%1").arg(cursorMinutes)};
        const auto page = s.context()->fetch(d);
        QVERIFY(page);
        QCOMPARE(ids(*page), expected);
        // The count honors the same cursor and range, so it equals the length of the page.
        QCOMPARE(*s.context()->fetchCount(d), qint64(expected.size()));
    }

    // Four places that hold accents, percent signs, markup, a line break, an underscore and an
    // asterisk, to show that the search is literal and case-insensitive, and that accents do not
    // have to match.
    void searchNarrowsTheLoadedRows()
    {
        Store s;
        s.add(utc("2024-05-05T10:00:00Z"), QStringLiteral("GÜÍMAR.ITF"));
        s.add(utc("2024-05-04T10:00:00Z"), QStringLiteral("100% <b>LA PALMA</b>"));
        s.add(utc("2024-05-03T10:00:00Z"), QStringLiteral("LINE\nBREAK"));
        s.add(utc("2024-04-03T10:00:00Z"), QStringLiteral("N_TENERIFE*"));
        Model m;
        // A zero interval still passes the text through the timer, so the search helper waits for
        // the debounced value.
        m.vm.setDebounceInterval(0);
        m.vm.onAppear(s.context());
        QVERIFY(loadEnded(m.vm));
        auto search = [&](const QString &text) {
            m.vm.setSearchText(text);
            QStringList places;
            // On timeout the helper returns a marker list, so the comparison that follows fails
            // with a readable value.
            if (!QTest::qWaitFor([&] { return m.vm.debouncedSearchText() == text; }, TestWait::bound))
                return QStringList{QStringLiteral("<search not delivered>")};
            for (const EarthquakePtr &e : shown(m.vm))
                places << e->location();
            return places;
        };
        // Leading and trailing spaces and the tab are trimmed, and "guimar" matches "GÜÍMAR"
        // without its accents.
        QCOMPARE(search(QStringLiteral("  \tguimar ")), QStringList{"GÜÍMAR.ITF"});
        QCOMPARE(search(QStringLiteral("%")), QStringList{"100% <b>LA PALMA</b>"});
        QCOMPARE(search(QStringLiteral("<b>la")), QStringList{"100% <b>LA PALMA</b>"});
        // "_" and "*" match only the place that contains them, not as wildcards.
        QCOMPARE(search(QStringLiteral("_")), QStringList{"N_TENERIFE*"});
        QCOMPARE(search(QStringLiteral("*")), QStringList{"N_TENERIFE*"});
        QCOMPARE(search(QStringLiteral("e\nb")), QStringList{"LINE\nBREAK"});
        QCOMPARE(search(QStringLiteral("\nbreak")), QStringList{"LINE\nBREAK"});  // line breaks are not trimmed
        // Text of spaces alone searches like empty text, so all 4 loaded rows show.
        QCOMPARE(search(QStringLiteral("   ")).size(), 4);
        // A search that hides the newest event keeps the subtitle on it; a miss leaves no sections.
        QCOMPARE(search(QStringLiteral("tenerife")), QStringList{"N_TENERIFE*"});
        QCOMPARE(sections(m.vm), (Sections{{QStringLiteral("Abril 2024"), 1}}));
        QCOMPARE(m.vm.navSubtitle(), std::optional(QStringLiteral("Data up to 5 may 2024")));
        search(QStringLiteral("zzzz"));
        QVERIFY(sections(m.vm).isEmpty());
        // loadedCount counts rows read from the store, 4 here, even though the search shows none.
        QCOMPARE(m.vm.loadedCount(), 4);
        // Applying a filter reloads page 1 and keeps the search.
        m.vm.applyFilter(DateFilterMode::yearMonth(2024, 5));
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.searchText(), QStringLiteral("zzzz"));
        // May 2024 holds 3 of the events; the kept search still hides all of them.
        QCOMPARE(m.vm.loadedCount(), 3);
        QCOMPARE(m.vm.listModel()->count(), 0);
    }

    void listKeepsItsRowsUnlessTheSearchChanges()
    {
        // A reset scrolls the list back to its top: the first pass of the debounce, or a text
        // that searches the same, must not reset it.
        Store s;
        // 60 events: the first page and one loadMore load all of them before the search is
        // touched.
        for (int i = 0; i < 60; ++i)
            s.stage(utc("2024-05-05T00:00:00Z").addSecs(-i));
        QVERIFY(s.context()->save());
        HistoricoViewModel vm;
        vm.setDebounceInterval(50);
        vm.onAppear(s.context());
        QVERIFY(loadEnded(vm));
        vm.loadMore();
        QSignalSpy reset(vm.listModel(), &QAbstractItemModel::modelReset);
        QSignalSpy debounced(&vm, &HistoricoViewModel::debouncedSearchTextChanged);
        // The first debounced pass carries the initial empty text.
        QTRY_COMPARE_WITH_TIMEOUT(debounced.count(), 1, TestWait::bound);
        vm.setSearchText(QStringLiteral("  "));
        QTRY_COMPARE_WITH_TIMEOUT(debounced.count(), 2, TestWait::bound);
        // Two spaces trim to the empty text already searched, so the debounced text is delivered
        // without a reset and all 60 rows stay.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(vm.listModel()->count(), 60);
        vm.setSearchText(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(reset.count(), 1, TestWait::bound);
        QCOMPARE(vm.listModel()->count(), 0);
    }

    void searchIsDebounced()
    {
        HistoricoViewModel vm;
        QSignalSpy debounced(&vm, &HistoricoViewModel::debouncedSearchTextChanged);
        QTRY_COMPARE_WITH_TIMEOUT(debounced.count(), 1, TestWait::bound);  // the initial empty text passes once
        // The timer is found by its object name, so renaming it breaks this test.
        auto *wait = vm.findChild<QTimer *>(QStringLiteral("searchDebounceWait"));
        QVERIFY(wait);
        QSignalSpy waitEnded(wait, &QTimer::timeout);
        vm.setSearchText(QStringLiteral("pal"));
        vm.setSearchText(QStringLiteral("palm"));
        QVERIFY(wait->isActive());  // held until the pause is over
        QCOMPARE(debounced.count(), 1);
        QCOMPARE(vm.debouncedSearchText(), QString());
        QVERIFY(waitEnded.wait(TestWait::bound));
        // Two changes inside one pause give one timeout and one debounced value, the latest.
        QCOMPARE(waitEnded.count(), 1);  // one pass for the burst
        QCOMPARE(debounced.count(), 2);
        QCOMPARE(vm.debouncedSearchText(), QStringLiteral("palm"));
        vm.setSearchText(QStringLiteral("x"));
        // The timer still runs out, but the text it ends on equals the one already passed, so no
        // new debounced value is emitted.
        vm.setSearchText(QStringLiteral("palm"));  // back to the value passed: nothing new
        QVERIFY(waitEnded.wait(TestWait::bound));
        QCOMPARE(debounced.count(), 2);
    }

    // With no rows every reading is empty: counts 0, no subtitle, no sections and no years, and
    // loading has ended.
    void emptyStore()
    {
        Store s;
        Model m;
        m.vm.onAppear(s.context());
        m.vm.loadAvailableYears(s.context());
        QVERIFY(loadEnded(m.vm));
        QCOMPARE(m.vm.totalCount(), 0);
        QCOMPARE(m.vm.loadedCount(), 0);
        QVERIFY(!m.vm.hasMore());
        QVERIFY(!m.vm.isLoading());
        QCOMPARE(m.vm.navSubtitle(), std::nullopt);
        QVERIFY(sections(m.vm).isEmpty());
        QVERIFY(m.vm.availableYears().isEmpty());
    }
};

QTEST_MAIN(TestHistoryViewModel)
#include "tst_history_viewmodel.moc"
