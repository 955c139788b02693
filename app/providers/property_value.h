#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "providers/container.h"
#include "providers/selection.h"
#include "providers/slice.h"

namespace providers {

// A provider's current value held for a QObject property: it listens to the
// provider (keeping it alive as long as the property exists) and calls the
// property's change signal after every real change, when the mirror and
// every listened state are already current.
//
//     Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
//     PropertyValue<bool> _loading{this, &RuntimeState::loadingChanged, loadingProvider};
template<typename T>
class PropertyValue
{
public:
    template<Watchable P, typename Owner>
    PropertyValue(Owner *owner, void (Owner::*changed)(), const P &provider,
                  ProviderContainer &container = providers::container())
        : PropertyValue(
            provider, [owner, changed] { (owner->*changed)(); }, container)
    { }

    template<Watchable P>
    PropertyValue(const P &provider, std::function<void()> changed,
                  ProviderContainer &container = providers::container())
        : _changed(std::move(changed))
    {
        _subscription = container.listen(provider, [this](const std::optional<T> &, const T &next) {
            _value = next;
            if (_changed) {
                _changed();
            }
        });
        _value = container.read(provider);
    }

    PropertyValue(const PropertyValue &) = delete;
    PropertyValue &operator=(const PropertyValue &) = delete;

    [[nodiscard]] const T &value() const { return *_value; }

private:
    std::function<void()> _changed;
    std::optional<T> _value;
    Subscription _subscription;
};

// A slice's value held for a read-write QObject property. Writes go through
// the slice's notifier, so they pass the change test, reach the mirror and
// tell every other watcher; the property's own signal follows from that.
//
//     Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
//     void setLoading(bool value) { _loading.setValue(value); }
//     SliceProperty<Loading> _loading{this, &RuntimeState::loadingChanged, loadingProvider};
template<typename N>
class SliceProperty : public PropertyValue<typename N::Value>
{
public:
    using Value = typename N::Value;

    template<ProviderSource P, typename Owner>
    SliceProperty(Owner *owner, void (Owner::*changed)(), const P &provider,
                  ProviderContainer &container = providers::container())
        : PropertyValue<Value>(owner, changed, provider, container),
          _notifier([holder = SourceHolder<P>(provider), &container] { return holder.notifier(container); })
    { }

    template<ProviderSource P>
    SliceProperty(const P &provider, std::function<void()> changed,
                  ProviderContainer &container = providers::container())
        : PropertyValue<Value>(provider, std::move(changed), container),
          _notifier([holder = SourceHolder<P>(provider), &container] { return holder.notifier(container); })
    { }

    // The slice's `value` setter.
    void setValue(Value value) { _notifier()->setValue(std::move(value)); }

    // The slice's `update` with a builder of the current value.
    template<typename Builder>
    void update(Builder &&builder)
    {
        _notifier()->update(std::forward<Builder>(builder));
    }

    // The notifier, for the slice's own operations.
    [[nodiscard]] std::shared_ptr<N> notifier() const { return _notifier(); }

private:
    std::function<std::shared_ptr<N>()> _notifier;
};

} // namespace providers
