/*
 * Groups two to five values into one value that can be compared, hashed and printed. Tuple holds
 * the storage and the shared logic; the macro at the end defines VM2 to VM5 as thin subclasses
 * that pass their own name to it and add equality. The values go through hashOf(), textOf() and
 * typeNameOf(), so a value type needs support in value_traits.h for whichever of these is used.
 */
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QtCore/QString>

#include "models/value_traits.h"

// Value tuples of two to five values, for watching several values at once.
// Equality needs the same value types and compares every value deeply; a
// tuple never equals one declared with other value types.

namespace models {

namespace vm_detail {

template<typename... Ts>
class Tuple
{
public:
    explicit Tuple(Ts... values) : _values(std::move(values)...) { }

    template<std::size_t I>
    [[nodiscard]] const auto &get() const
    {
        return std::get<I>(_values);
    }

    // The name seeds the hash, and the comma fold then mixes in the values from left to right, so
    // their order counts.
    [[nodiscard]] std::size_t hash(std::string_view name) const
    {
        std::size_t seed = std::hash<std::string_view>{}(name);
        std::apply([&seed](const auto &...values) { ((seed = hashCombine(seed, hashOf(values))), ...); }, _values);
        return seed;
    }

    [[nodiscard]] QString toString(const char *name) const
    {
        // One letter for each value. Index 5 would already be the terminating null, so a tuple of
        // more than five values needs more letters here.
        static constexpr char letters[] = "abcde";
        QString types;
        QString fields;
        std::size_t index = 0;
        ((types += (index == 0 ? QString() : QStringLiteral(", ")) + typeNameOf<Ts>(), ++index), ...);
        // The second fold counts the values afresh to pick their letters and separators.
        index = 0;
        std::apply(
            [&](const auto &...values) {
            ((fields += (index == 0 ? QString() : QStringLiteral(", ")) + QLatin1Char(letters[index])
                        + QStringLiteral(": ") + textOf(values),
              ++index),
             ...);
            },
            _values);
        // A VM2 of 1 and true gives "VM2<int, bool>(a: 1, b: true)".
        return QString::fromLatin1(name) + u'<' + types + QStringLiteral(">(") + fields + u')';
    }

    [[nodiscard]] const auto &a() const { return std::get<0>(_values); }
    [[nodiscard]] const auto &b() const { return std::get<1>(_values); }
    // Exists only for tuples of three or more values; a() and b() need no such guard, because the
    // smallest tuple has two.
    [[nodiscard]] const auto &c() const
        requires(sizeof...(Ts) > 2)
    {
        return std::get<2>(_values);
    }
    [[nodiscard]] const auto &d() const
        requires(sizeof...(Ts) > 3)
    {
        return std::get<3>(_values);
    }
    [[nodiscard]] const auto &e() const
        requires(sizeof...(Ts) > 4)
    {
        return std::get<4>(_values);
    }
    [[nodiscard]] const std::tuple<Ts...> &values() const { return _values; }

private:
    std::tuple<Ts...> _values;
};

} // namespace vm_detail

// The hash() and toString() without arguments hide the base's versions, which need a name. They
// satisfy HasHashMethod and HasToString, and that is what lets hashOf() and textOf() accept a
// tuple.
#define QEL_MODELS_VM(Name, Count) \
    template<typename... Ts> \
        requires(sizeof...(Ts) == Count) \
    class Name : public vm_detail::Tuple<Ts...> \
    { \
    public: \
        using vm_detail::Tuple<Ts...>::Tuple; \
        [[nodiscard]] std::size_t hash() const \
        { \
            return vm_detail::Tuple<Ts...>::hash(#Name); \
        } \
        [[nodiscard]] QString toString() const \
        { \
            return vm_detail::Tuple<Ts...>::toString(#Name); \
        } \
        template<typename... Us> \
        friend bool operator==(const Name &a, const Name<Us...> &b) \
        { \
            if constexpr (std::is_same_v<std::tuple<Ts...>, std::tuple<Us...>>) { \
                return a.values() == b.values(); \
            } else { \
                return false; \
            } \
        } \
    }

QEL_MODELS_VM(VM2, 2);
QEL_MODELS_VM(VM3, 3);
QEL_MODELS_VM(VM4, 4);
QEL_MODELS_VM(VM5, 5);

#undef QEL_MODELS_VM

} // namespace models
