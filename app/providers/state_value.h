#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "providers/container.h"
#include "providers/selection.h"

namespace providers {

// One provider's value as a QVariant property for QML, without a facade
// class of its own: `value` follows the provider; for a slice it is writable
// and a write goes through the slice's `value` setter (a value that cannot be
// converted to the slice's type is refused and logged).
class StateValue final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool writable READ isWritable CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    ~StateValue() override;
    Q_DISABLE_COPY_MOVE(StateValue)

    // Read-only: a derived state, a selection or a slice.
    template<Watchable P>
    [[nodiscard]] static StateValue *forProvider(const P &provider, QObject *parent = nullptr,
                                                 ProviderContainer &container = providers::container());
    // Read-write: a slice or a family slice member.
    template<SliceSource P>
    [[nodiscard]] static StateValue *forSlice(const P &provider, QObject *parent = nullptr,
                                              ProviderContainer &container = providers::container());

    [[nodiscard]] QVariant value() const { return _value; }
    void setValue(const QVariant &value);
    [[nodiscard]] bool isWritable() const { return static_cast<bool>(_write); }
    [[nodiscard]] QString name() const { return _name; }

Q_SIGNALS:
    void valueChanged();

private:
    StateValue(QString name, QObject *parent);

    template<Watchable P>
    void _follow(const P &provider, ProviderContainer &container);

    QString _name;
    QVariant _value;
    std::function<bool(const QVariant &)> _write;
    Subscription _subscription;
};

template<Watchable P>
StateValue *StateValue::forProvider(const P &provider, QObject *parent, ProviderContainer &container)
{
    auto *object = new StateValue(provider.name(), parent);
    object->_follow(provider, container);
    return object;
}

template<SliceSource P>
StateValue *StateValue::forSlice(const P &provider, QObject *parent, ProviderContainer &container)
{
    using T = typename P::Value;
    auto *object = forProvider(provider, parent, container);
    object->_write = [holder = SourceHolder<P>(provider), &container](const QVariant &value) {
        if (!value.canConvert<T>()) {
            return false;
        }
        holder.notifier(container)->setValue(value.value<T>());
        return true;
    };
    return object;
}

template<Watchable P>
void StateValue::_follow(const P &provider, ProviderContainer &container)
{
    using T = typename P::Value;
    _subscription = container.listen(provider, [this](const std::optional<T> &, const T &next) {
        _value = QVariant::fromValue(next);
        Q_EMIT valueChanged();
    });
    _value = QVariant::fromValue(container.read(provider));
}

} // namespace providers
