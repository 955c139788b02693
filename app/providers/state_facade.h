#pragma once

#include <vector>

#include <QtCore/QMetaMethod>
#include <QtCore/QObject>

#include "providers/container.h"
#include "providers/property_value.h"

namespace providers {

class WatchedPropertyBase;

// Base of the QObjects that show state to QML. A subclass declares one
// Q_PROPERTY per slice or derived state it exposes and keeps the value in a
// SliceProperty (read-write, writes through the slice's operations), a
// PropertyValue (read-only, watched for as long as the facade exists) or a
// WatchedProperty (read-only, watched only while something is connected to
// its change signal):
//
//     class RuntimeState final : public providers::StateFacade
//     {
//         Q_OBJECT
//         Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
//     public:
//         using StateFacade::StateFacade;
//         [[nodiscard]] bool loading() const { return _loading.value(); }
//         void setLoading(bool value) { _loading.setValue(value); }
//     Q_SIGNALS:
//         void loadingChanged();
//     private:
//         providers::SliceProperty<Loading> _loading{this, &RuntimeState::loadingChanged, loadingProvider,
//                                                    stateContainer()};
//     };
class StateFacade : public QObject
{
    Q_OBJECT

public:
    explicit StateFacade(QObject *parent = nullptr);
    explicit StateFacade(ProviderContainer &container, QObject *parent = nullptr);
    ~StateFacade() override;

    [[nodiscard]] ProviderContainer &stateContainer() const { return *_container; }

protected:
    // Start and stop the watched properties behind a signal.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    friend class WatchedPropertyBase;

    void _releaseUnwatched();

    ProviderContainer *_container;
    std::vector<WatchedPropertyBase *> _watched;
    bool _releasePosted = false;
};

} // namespace providers
