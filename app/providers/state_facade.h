#pragma once

#include <QtCore/QObject>

#include "providers/container.h"
#include "providers/property_value.h"

namespace providers {

// Base of the QObjects that show state to QML. A subclass declares one
// Q_PROPERTY per slice or derived state it exposes and keeps the value in a
// SliceProperty (read-write, writes through the slice's operations) or a
// PropertyValue (read-only):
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
//
// The facade watches what it exposes for as long as it exists.
class StateFacade : public QObject
{
    Q_OBJECT

public:
    explicit StateFacade(QObject *parent = nullptr);
    explicit StateFacade(ProviderContainer &container, QObject *parent = nullptr);
    ~StateFacade() override;

    [[nodiscard]] ProviderContainer &stateContainer() const { return *_container; }

private:
    ProviderContainer *_container;
};

} // namespace providers
