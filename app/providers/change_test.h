#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QtCore/QStringBuilder>

namespace providers {

namespace detail {

template<typename T>
struct IsStringBuilder : std::false_type
{ };

template<typename A, typename B>
struct IsStringBuilder<QStringBuilder<A, B>> : std::true_type
{ };

} // namespace detail

// Whether a computation's result may be kept as a value. A QStringBuilder
// (what `a + b` of texts gives under QT_USE_QSTRINGBUILDER) refers to the
// computation's temporaries and dangles once it returns: such a lambda has to
// declare its return type (`[](Ref &ref) -> QString { ... }`).
template<typename R>
inline constexpr bool isStorableResult = !detail::IsStringBuilder<std::remove_cvref_t<R>>::value;

// Marks a type whose values count as changed whenever a different object is
// stored, even with equal contents. Such a type offers
// `bool isSameObject(const T &other) const`.
//
//     template<> struct providers::ComparedByIdentity<FixedList<Log>> : std::true_type {};
template<typename T>
struct ComparedByIdentity : std::false_type
{ };

template<typename T>
concept IdentityCompared = ComparedByIdentity<T>::value && requires(const T &a, const T &b) {
    {
        a.isSameObject(b)
    } -> std::convertible_to<bool>;
};

// The change test of a stored value: whether `next` differs from `previous`.
// By default `==` decides (records field by field, texts by their characters);
// a floating-point NaN never equals anything, so storing it always counts as a
// change. Types marked ComparedByIdentity change whenever the object differs.
// Specialise for a type that needs another rule.
template<typename T>
struct ChangeTest
{
    [[nodiscard]] static bool changed(const T &previous, const T &next) { return !(previous == next); }
};

template<IdentityCompared T>
struct ChangeTest<T>
{
    [[nodiscard]] static bool changed(const T &previous, const T &next) { return !previous.isSameObject(next); }
};

// None equals only none; two present values follow the value type's own test.
template<typename T>
struct ChangeTest<std::optional<T>>
{
    [[nodiscard]] static bool changed(const std::optional<T> &previous, const std::optional<T> &next)
    {
        if (previous.has_value() != next.has_value()) {
            return true;
        }
        return previous.has_value() && ChangeTest<T>::changed(*previous, *next);
    }
};

template<typename T>
[[nodiscard]] bool isChanged(const T &previous, const T &next)
{
    return ChangeTest<T>::changed(previous, next);
}

// A change test given per provider instead of per type.
template<typename T>
using ChangeFunction = std::function<bool(const T &previous, const T &next)>;

// An immutable value published as a shared object and compared by identity:
// each constructed Shared is a new object (so it always counts as a change,
// also when its contents equal the previous one); copies share the object and
// compare equal. This is how a collection slice tells its watchers about a new
// collection without them comparing the contents.
template<typename T>
class Shared
{
public:
    Shared() : _object(std::make_shared<const T>()) { }

    explicit Shared(T value) : _object(std::make_shared<const T>(std::move(value))) { }

    [[nodiscard]] const T &get() const { return *_object; }
    [[nodiscard]] const T &operator*() const { return *_object; }
    [[nodiscard]] const T *operator->() const { return _object.get(); }

    [[nodiscard]] bool isSameObject(const Shared &other) const { return _object == other._object; }

    // Identity, not contents: two Shared objects are equal only when they
    // share one object.
    friend bool operator==(const Shared &a, const Shared &b) { return a.isSameObject(b); }

private:
    std::shared_ptr<const T> _object;
};

template<typename T>
struct ComparedByIdentity<Shared<T>> : std::true_type
{ };

} // namespace providers
