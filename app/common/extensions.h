#pragma once

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariant>

// Small value functions on lists, maps, sets, numbers, texts and times. None
// of them keeps state of its own.

namespace common {

// ---------------------------------------------------------------------------
// Lazy sequences

// A lazily evaluated sequence produced by a coroutine that `co_yield`s its
// items. Single pass; move-only. Ranges handed to the producers below are
// taken by value, so a temporary list stays alive while it is iterated.
template<typename T>
class Generator
{
public:
    struct promise_type // NOLINT(readability-identifier-naming)
    {
        std::optional<T> current;
        std::exception_ptr error;

        // NOLINTNEXTLINE(readability-identifier-naming)
        Generator get_return_object() { return Generator(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; } // NOLINT(readability-identifier-naming)
        std::suspend_always final_suspend() noexcept { return {}; } // NOLINT(readability-identifier-naming)
        std::suspend_always yield_value(T value) // NOLINT(readability-identifier-naming)
        {
            current = std::move(value);
            return {};
        }
        void return_void() { } // NOLINT(readability-identifier-naming)
        void unhandled_exception() { error = std::current_exception(); } // NOLINT(readability-identifier-naming)
    };

    using Handle = std::coroutine_handle<promise_type>;

    class iterator // NOLINT(readability-identifier-naming)
    {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(Handle handle) : _handle(handle) { }

        const T &operator*() const { return *_handle.promise().current; }
        const T *operator->() const { return &*_handle.promise().current; }
        iterator &operator++()
        {
            _advance(_handle);
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator &it, std::default_sentinel_t) { return !it._handle || it._handle.done(); }

    private:
        Handle _handle;
    };

    Generator(Generator &&other) noexcept : _handle(std::exchange(other._handle, {})) { }
    Generator &operator=(Generator &&other) noexcept
    {
        if (this != &other) {
            _destroy();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Generator(const Generator &) = delete;
    Generator &operator=(const Generator &) = delete;
    ~Generator() { _destroy(); }

    // Starts the sequence; call once.
    iterator begin()
    {
        if (_handle && !_started) {
            _started = true;
            _advance(_handle);
        }
        return iterator(_handle);
    }
    std::default_sentinel_t end() const { return {}; }

    // Runs the rest of the sequence into a list.
    [[nodiscard]] QList<T> toList()
    {
        QList<T> result;
        for (const T &item : *this) {
            result.append(item);
        }
        return result;
    }

private:
    explicit Generator(Handle handle) : _handle(handle) { }

    static void _advance(Handle handle)
    {
        handle.promise().current.reset();
        handle.resume();
        if (handle.promise().error) {
            std::rethrow_exception(std::exchange(handle.promise().error, {}));
        }
    }

    void _destroy()
    {
        if (_handle) {
            _handle.destroy();
            _handle = {};
        }
    }

    Handle _handle;
    bool _started = false;
};

template<typename Range>
using RangeValue = std::remove_cvref_t<decltype(*std::begin(std::declval<Range &>()))>;

// ---------------------------------------------------------------------------
// Lists

namespace ListExt {

// Removes the oldest (first) items until `maxLength` remain; 0 keeps all.
template<typename T>
void truncate(QList<T> &list, qsizetype maxLength)
{
    if (maxLength > 0 && list.size() > maxLength) {
        list.remove(0, list.size() - maxLength);
    }
}

template<typename T>
[[nodiscard]] T safeLast(const QList<T> &list, T fallback)
{
    return list.isEmpty() ? std::move(fallback) : list.last();
}

inline constexpr qsizetype batchSize = 100;

// Consecutive sublists of 100 items, the last one holding the rest.
template<typename T>
[[nodiscard]] QList<QList<T>> batch(const QList<T> &list)
{
    QList<QList<T>> result;
    for (qsizetype start = 0; start < list.size(); start += batchSize) {
        result.append(list.mid(start, batchSize));
    }
    return result;
}

} // namespace ListExt

namespace IterableExt {

// The items with `separator` between each two neighbours.
template<typename Range, typename T = RangeValue<Range>>
[[nodiscard]] Generator<T> separated(Range items, T separator)
{
    bool first = true;
    for (auto &&item : items) {
        if (!first) {
            co_yield separator;
        }
        first = false;
        co_yield T(item);
    }
}

// Lists of `size` consecutive items; the last holds the rest. A size below 1
// counts as 1.
template<typename Range, typename T = RangeValue<Range>>
[[nodiscard]] Generator<QList<T>> chunks(Range items, qsizetype size)
{
    const qsizetype step = std::max<qsizetype>(size, 1);
    QList<T> chunk;
    for (auto &&item : items) {
        chunk.append(item);
        if (chunk.size() == step) {
            co_yield std::exchange(chunk, {});
        }
    }
    if (!chunk.isEmpty()) {
        co_yield std::move(chunk);
    }
}

// The first `length` items, then filler(i) for every missing position i.
template<typename Range, typename Filler, typename T = RangeValue<Range>>
[[nodiscard]] Generator<T> fill(Range items, qsizetype length, Filler filler)
{
    qsizetype index = 0;
    if (length > 0) {
        for (auto &&item : items) {
            co_yield T(item);
            if (++index == length) {
                break;
            }
        }
    }
    for (; index < length; ++index) {
        co_yield T(filler(index));
    }
}

} // namespace IterableExt

namespace DoubleListExt {

// On an ascending list: the index i with list[i] <= x < list[i + 1]; -1 when
// the list is empty or x lies below the first value; the last index when x is
// at or above the last value.
[[nodiscard]] qsizetype findInterval(const QList<double> &list, double x);

} // namespace DoubleListExt

// ---------------------------------------------------------------------------
// Maps and sets

namespace detail {

template<typename V>
bool isNullValue(const V &)
{
    return false;
}
template<typename V>
bool isNullValue(const std::optional<V> &value)
{
    return !value.has_value();
}
template<typename V>
bool isNullValue(const std::shared_ptr<V> &value)
{
    return !value;
}
template<typename V>
bool isNullValue(V *value)
{
    return value == nullptr;
}
inline bool isNullValue(const QVariant &value)
{
    return value.isNull();
}

} // namespace detail

namespace MapExt {

// A copy of `map` with `key` set to `value`, or removed when `value` is null.
template<typename Map>
[[nodiscard]] Map copyWitUpdate(const Map &map, const typename Map::key_type &key,
                                const std::optional<typename Map::mapped_type> &value)
{
    Map copy = map;
    if (value) {
        copy.insert(key, *value);
    } else {
        copy.remove(key);
    }
    return copy;
}

// Stores compute() under `key` unless a non-null value is there; returns the
// stored value.
template<typename Map, typename Compute>
typename Map::mapped_type &updateCacheValue(Map &map, const typename Map::key_type &key, Compute compute)
{
    auto it = map.find(key);
    if (it == map.end()) {
        it = map.insert(key, compute());
    } else if (detail::isNullValue(it.value())) {
        it.value() = compute();
    }
    return it.value();
}

} // namespace MapExt

namespace SetExt {

template<typename T>
void addOrRemove(QSet<T> &set, const T &value)
{
    if (!set.remove(value)) {
        set.insert(value);
    }
}

} // namespace SetExt

// ---------------------------------------------------------------------------
// Numbers and money

// A formatted amount: the number text and the unit text (for example "1.5"
// and "KB").
struct TrafficShow
{
    QString value;
    QString unit;

    // The value with the unit directly after it.
    [[nodiscard]] QString show() const { return value + unit; }
    bool operator==(const TrafficShow &) const = default;
};

namespace NumExt {

// Bytes in the largest unit up to TB below 1024, with at most one decimal.
[[nodiscard]] TrafficShow traffic(double bytes);
// The same rounded to a whole number, the unit preceded by a space.
[[nodiscard]] TrafficShow shortTraffic(double bytes);
// At most one decimal and no trailing zero (12.0 gives 12, 12.54 gives 12.5).
[[nodiscard]] QString fixed(double value);

} // namespace NumExt

// An amount in cents as yuan: whole amounts without decimals, otherwise up to
// two decimals without trailing zeros (no currency sign).
[[nodiscard]] QString cenToYuanStr(qint64 cents);
// An amount already in yuan, formatted the same way.
[[nodiscard]] QString priceFormat(double amount);

// ---------------------------------------------------------------------------
// Texts

namespace StringExtension {

// MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
[[nodiscard]] QString toMd5(const QString &text);
// Starts with "http://", "https://" or "ftp://" (case-sensitive).
[[nodiscard]] bool isUrl(const QString &text);
// Ends with ".svg" (case-sensitive).
[[nodiscard]] bool isSvg(const QString &text);
// The Base64 payload after the first "base64," up to the end of its line,
// decoded; none when missing, empty or not valid Base64.
[[nodiscard]] std::optional<QByteArray> getBase64(const QString &text);

} // namespace StringExtension

// ---------------------------------------------------------------------------
// Times

// Message keys of the elapsed-time phrases; each takes the count.
namespace ElapsedKey {
inline constexpr QStringView yearsAgo = u"yearsAgo";
inline constexpr QStringView monthsAgo = u"monthsAgo";
inline constexpr QStringView daysAgo = u"daysAgo";
inline constexpr QStringView hoursAgo = u"hoursAgo";
inline constexpr QStringView minutesAgo = u"minutesAgo";
inline constexpr QStringView justNow = u"justNow";
} // namespace ElapsedKey

// An elapsed time as a message key and its count; the caller looks the text
// up in the localization catalogue.
struct ElapsedPhrase
{
    QString key;
    int count = 0;

    bool operator==(const ElapsedPhrase &) const = default;
};

namespace DateTimeExtension {

// "YYYY-MM-DD" of the local time.
[[nodiscard]] QString show(const QDateTime &time);
// "YYYY-MM-DD HH:MM:SS" of the local time.
[[nodiscard]] QString showFull(const QDateTime &time);
// Before the scheduler's current time.
[[nodiscard]] bool isBeforeNow(const QDateTime &time);
// The time elapsed from `time` to `now` (the scheduler's now when absent).
[[nodiscard]] ElapsedPhrase lastUpdateTimeDesc(const QDateTime &time, const std::optional<QDateTime> &now = {});

} // namespace DateTimeExtension

} // namespace common
