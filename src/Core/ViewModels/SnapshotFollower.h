#pragma once

#include <QObject>
#include <QPointer>

class EarthquakeSnapshot;
class ModelContext;

// What a screen's view model reads its events from, and whether the screen is on: the store's
// snapshot of the given context, polled for other writers' changes only while active, so that a
// hidden screen follows no store. Each change of the snapshot's rows is passed on, active or not:
// the owner decides what a hidden screen does with it.
class SnapshotFollower : public QObject {
    Q_OBJECT
public:
    explicit SnapshotFollower(QObject *parent = nullptr) : QObject(parent) {}
    ~SnapshotFollower() override;

    ModelContext *context() const { return m_context; }
    // False when it is the context already followed.
    bool setContext(ModelContext *context);
    EarthquakeSnapshot *snapshot() const { return m_snapshot; }
    bool isActive() const { return m_active; }
    // False when unchanged.
    bool setActive(bool active);

signals:
    // The followed snapshot's rows changed: a load, a merge or a reload.
    void rowsChanged();
    // The followed snapshot could not be loaded.
    void loadFailed();

private:
    QPointer<ModelContext> m_context;
    QPointer<EarthquakeSnapshot> m_snapshot;
    QMetaObject::Connection m_changes;
    QMetaObject::Connection m_failures;
    bool m_active = true;
};
