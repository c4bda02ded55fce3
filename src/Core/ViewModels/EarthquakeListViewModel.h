#pragma once

#include "Platform/Clock.h"
#include "Platform/SearchDebounce.h"
#include "Repositories/EarthquakeRepository.h"
#include "ViewModels/MagnitudeDateFilters.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class EarthquakeRepository;
class NotificationSettings;

// The state behind the latest-events screen: its filters, the search text with its debounced
// copy, the refresh triggers and the subtitle that tells how old the data is. It never reads
// the store; the screen's list model filters with the values published here.
class EarthquakeListViewModel : public MagnitudeDateFilters {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EarthquakeRepository *repository READ repository WRITE setRepository NOTIFY repositoryChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString debouncedSearchText READ debouncedSearchText NOTIFY debouncedSearchTextChanged)
    Q_PROPERTY(QString lastUpdatedSubtitle READ lastUpdatedSubtitleText NOTIFY lastUpdatedSubtitleChanged)

public:
    using MagnitudeFilter = ::MagnitudeFilter;
    using DateFilter = ::DateFilter;

    explicit EarthquakeListViewModel(QObject *parent = nullptr);
    EarthquakeListViewModel(EarthquakeRepository *repository, NotificationSettings *settings = nullptr,
                            QObject *parent = nullptr);

    EarthquakeRepository *repository() const { return m_repository; }
    void setRepository(EarthquakeRepository *repository);  // once, before use (QML creation)

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString debouncedSearchText() const { return m_debounce.passed(); }

    std::optional<QString> lastUpdatedSubtitle() const;
    QString lastUpdatedSubtitleText() const { return lastUpdatedSubtitle().value_or(QString()); }

    // One refresh without cooldown; `finished` runs when it has returned.
    void refresh(std::function<void()> finished = {});
    Q_INVOKABLE void onAppear();
    Q_INVOKABLE void manualRefresh();
    Q_INVOKABLE void startAutoRefresh();
    Q_INVOKABLE void stopAutoRefresh();
    bool isAutoRefreshRunning() const { return m_autoRefreshGeneration != 0; }

    // Tests pin the clock, the locale, and how long a "second" of the periodic wait lasts.
    void setNow(NowFunction now) { m_now = std::move(now); }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setMillisecondsPerSecond(double ms) { m_msPerSecond = ms; }
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }

signals:
    void repositoryChanged();
    void searchTextChanged();
    void debouncedSearchTextChanged();
    void lastUpdatedSubtitleChanged();

private:
    void wireSubscriptions();
    void onActivation();
    void periodicWaitEnded();

    QPointer<EarthquakeRepository> m_repository;
    NotificationSettings *m_settings = nullptr;
    QString m_searchText;
    SearchDebounce m_debounce{this};
    QTimer m_periodicWait{this};  // named children: tests watch the waits instead of sleeping
    quint64 m_autoRefreshGeneration = 0;  // 0: stopped
    quint64 m_generationCounter = 0;
    NowFunction m_now = systemNow;
    QLocale m_locale;
    double m_msPerSecond = 1000.0;
};
