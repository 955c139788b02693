#pragma once

#include <optional>
#include <utility>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "providers/container.h"
#include "providers/selection.h"

namespace providers {

// One provider's value, converted for QML, as an object of its own: what a
// view gets for one member of a family (the delay of one proxy card, the
// search text of one list). `value` follows the provider for as long as the
// object lives; a view that lets it go releases the family member.
class StateVariant final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    ~StateVariant() override;
    Q_DISABLE_COPY_MOVE(StateVariant)

    // `convert` turns the provider's value into the QVariant QML reads.
    template<Watchable P, typename Convert>
    [[nodiscard]] static StateVariant *follow(const P &provider, Convert convert, ProviderContainer &container,
                                              QObject *parent = nullptr);

    [[nodiscard]] QVariant value() const { return _value; }
    [[nodiscard]] QString name() const { return _name; }

Q_SIGNALS:
    void valueChanged();

private:
    StateVariant(QString name, QObject *parent);

    QString _name;
    QVariant _value;
    Subscription _subscription;
};

template<Watchable P, typename Convert>
StateVariant *StateVariant::follow(const P &provider, Convert convert, ProviderContainer &container, QObject *parent)
{
    using T = typename P::Value;
    auto *object = new StateVariant(provider.name(), parent);
    object->_subscription = container.listen(provider, [object, convert](const std::optional<T> &, const T &next) {
        object->_value = convert(next);
        Q_EMIT object->valueChanged();
    });
    object->_value = convert(container.read(provider));
    return object;
}

} // namespace providers
