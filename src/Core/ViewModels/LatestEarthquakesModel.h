#pragma once

#include "Models/Earthquake.h"
#include "Platform/Clock.h"
#include "Platform/Error.h"

#include <QAbstractListModel>
#include <QLocale>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class EarthquakeListViewModel;
class ModelContext;

// The latest-events list: a live query of the store's last thirty days (older events are never
// listed), filtered by the view model's magnitude filter, date filter and debounced search, in
// period sections "24h", "7d" and "30d", newest first. Follows every save of the store; while
// inactive (its screen hidden) a save is only noted, and becoming active reads the store again.
// The store is read off this thread: until the first read has arrived the model is not
// `loaded`, and what it shows stays until a newer read replaces it.
class LatestEarthquakesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ModelContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(EarthquakeListViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool reading READ isReading NOTIFY readingChanged)
    Q_PROPERTY(bool storeIsEmpty READ storeIsEmpty NOTIFY storeIsEmptyChanged)
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)
    Q_PROPERTY(QStringList sectionIds READ sectionIds NOTIFY sectionsChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    struct Section {
        QString id;
        QString title;
        EarthquakeList items;
    };

    explicit LatestEarthquakesModel(QObject *parent = nullptr);

    ModelContext *context() const { return m_context; }
    void setContext(ModelContext *context);
    EarthquakeListViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(EarthquakeListViewModel *viewModel);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // Whether the store has been read once: before, neither "empty" nor "no results" is known.
    bool isLoaded() const { return m_loaded; }
    // Whether a read of the store is on its way.
    bool isReading() const { return m_reading; }
    bool storeIsEmpty() const { return m_storeIsEmpty; }
    int rowCountProperty() const { return int(m_rows.size()); }
    QStringList sectionIds() const;
    QList<Section> sections() const;
    EarthquakeList filteredEarthquakes() const;
    // The row of the event, or of the one now in its place (EventRowLookup.h); -1 with no rows.
    Q_INVOKABLE int rowOfEvent(const QString &eventID, const QDateTime &date) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the store again, in the background (after a save) / recomputes filters and sections
    // at once (time passed). storeRead() follows a read once its rows are shown.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void recompute();

    // Tests pin the clock and the locale of the section titles.
    void setNow(NowFunction now) { m_now = std::move(now); }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    static QString sectionTitle(const QString &id, const QDateTime &now, const QLocale &locale);

signals:
    void contextChanged();
    void viewModelChanged();
    void storeIsEmptyChanged();
    void countChanged();
    void sectionsChanged();
    void activeChanged();
    void loadedChanged();
    void readingChanged();
    void storeRead();

private:
    void storeSaved();

    struct Entry {
        EarthquakePtr earthquake;
        QString foldedLocation;
    };
    struct Row {
        int entry;
        int section;
    };
    void prepare(quint64 generation, EarthquakeList fetched);
    void show(QList<Entry> all, bool storeIsEmpty);
    void setReading(bool reading);

    QPointer<ModelContext> m_context;
    QPointer<EarthquakeListViewModel> m_viewModel;
    QList<Entry> m_all;  // newest first
    QList<Row> m_rows;
    QList<Section> m_sections;  // items left empty here: rows index m_all
    bool m_storeIsEmpty = true;
    bool m_loaded = false;
    bool m_reading = false;
    quint64 m_readGeneration = 0;  // of the newest read asked for: an older one arriving is dropped
    bool m_active = true;
    bool m_savedWhileInactive = false;
    NowFunction m_now = systemNow;
    QLocale m_locale;
    QMetaObject::Connection m_storeConnection;
    struct RowKey {
        const Earthquake *earthquake;
        int section;
        friend bool operator==(const RowKey &, const RowKey &) = default;
    };
    QList<RowKey> m_rowKeys;  // what the views show, to tell a real change from a re-sectioning
};
