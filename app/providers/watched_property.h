#pragma once

#include <concepts>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QMetaMethod>

#include "providers/container.h"
#include "providers/selection.h"
#include "providers/state_facade.h"

namespace providers {

// The part of a WatchedProperty that does not depend on its value type: the
// change signal it answers to and the switch the facade turns.
class WatchedPropertyBase
{
public:
    WatchedPropertyBase(const WatchedPropertyBase &) = delete;
    WatchedPropertyBase &operator=(const WatchedPropertyBase &) = delete;

    [[nodiscard]] const QMetaMethod &changedSignal() const { return _changedSignal; }
    // Whether the property listens to its state now.
    [[nodiscard]] virtual bool isListening() const = 0;

protected:
    template<typename Owner>
    WatchedPropertyBase(Owner &owner, void (Owner::*changed)())
        : WatchedPropertyBase(owner, QMetaMethod::fromSignal(changed), static_cast<void (StateFacade::*)()>(changed))
    { }
    ~WatchedPropertyBase();

    [[nodiscard]] ProviderContainer &stateContainer() const { return _owner.stateContainer(); }
    void emitChanged() { (_owner.*_emitChanged)(); }

private:
    friend class StateFacade;

    WatchedPropertyBase(StateFacade &owner, QMetaMethod changedSignal, void (StateFacade::*emitChanged)());

    // Listens to the state (nothing when it already does) / stops listening.
    virtual void _listen() = 0;
    virtual void _release() = 0;

    StateFacade &_owner;
    QMetaMethod _changedSignal;
    // The signal as QObject::receivers() names it.
    QByteArray _receiversKey;
    void (StateFacade::*_emitChanged)();
};

// A provider's value for a read-only property of a StateFacade that listens
// to the provider only while something is connected to the property's
// change signal (a QML binding, a Connections object, a C++ connect): the
// first connection starts listening, and once the last one is gone the
// property lets the state go at the next turn of the event loop, so a
// derived state nobody reads is disposed of. While it listens, the property
// holds the value and emits its signal after every real change, when the
// mirror and every listened state are current; with nothing connected a
// read computes the value for that read only.
//
//     Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
//     [[nodiscard]] bool loading() const { return _loading.value(); }
//     WatchedProperty<bool> _loading{this, &RuntimeState::loadingChanged, loadingProvider};
template<typename T>
class WatchedProperty final : public WatchedPropertyBase
{
public:
    template<Watchable P, typename Owner>
        requires std::derived_from<Owner, StateFacade>
    WatchedProperty(Owner *owner, void (Owner::*changed)(), const P &provider)
        : WatchedPropertyBase(*owner, changed),
          _read([holder = SourceHolder<P>(provider), this] { return stateContainer().read(holder); }),
          _subscribe([holder = SourceHolder<P>(provider), this] {
              return stateContainer().listen(holder, [this](const std::optional<T> &, const T &next) {
                  _value = next;
                  emitChanged();
              });
          })
    { }

    [[nodiscard]] T value() const { return _value ? *_value : _read(); }
    [[nodiscard]] bool isListening() const override { return _subscription.isActive(); }

private:
    void _listen() override
    {
        if (isListening()) {
            return;
        }
        _subscription = _subscribe();
        _value = _read();
    }

    void _release() override
    {
        _subscription.close();
        _value.reset();
    }

    std::function<T()> _read;
    std::function<Subscription()> _subscribe;
    // Held only while listening.
    std::optional<T> _value;
    Subscription _subscription;
};

} // namespace providers
