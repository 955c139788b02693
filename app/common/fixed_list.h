#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QtGlobal>

namespace common {

namespace detail {

// Every FixedList made by its constructor or by copyWith is a new value with
// an identity of its own; plain C++ copies keep the identity they copy.
inline std::uint64_t nextFixedListIdentity()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace detail

// A list that keeps only its newest `maxLength` items (0: unbounded), oldest
// first. `copyWith` makes a new list object over the same backing items, so
// state holders can publish a new value per appended item without copying
// the items; both objects then see later appends. At capacity the items form a
// ring, so dropping the oldest item is O(1) with no allocation: a long stream
// of appends costs no more per append than the first ones.
//
// Two FixedList values compare equal only when they are the same list object
// (the same construction or copyWith), never by content: a new list is a new
// value even with the same items. Not thread-safe; used on the main loop.
template<typename T>
class FixedList
{
    // The items of every list object made from one construction. Once full,
    // the buffer is a ring: the newest item overwrites the oldest at `start`.
    struct Items
    {
        qsizetype maxLength = 0;
        std::vector<T> buffer;
        std::size_t start = 0;

        [[nodiscard]] const T &at(std::size_t index) const
        {
            const std::size_t position = start + index;
            return buffer[position < buffer.size() ? position : position - buffer.size()];
        }
    };

public:
    class const_iterator // NOLINT(readability-identifier-naming)
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const Items *items, std::size_t index) : _items(items), _index(index) { }
        reference operator*() const { return _items->at(_index); }
        pointer operator->() const { return &_items->at(_index); }
        const_iterator &operator++()
        {
            ++_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return _index == other._index; }

    private:
        const Items *_items = nullptr;
        std::size_t _index = 0;
    };

    explicit FixedList(qsizetype maxLength = 0, QList<T> items = {})
        : _items(std::make_shared<Items>()), _identity(detail::nextFixedListIdentity())
    {
        _items->maxLength = maxLength < 0 ? 0 : maxLength;
        const qsizetype keep = _items->maxLength == 0 ? items.size() : std::min(items.size(), _items->maxLength);
        _items->buffer.reserve(static_cast<std::size_t>(keep));
        for (auto it = items.end() - keep; it != items.end(); ++it) {
            _items->buffer.push_back(std::move(*it));
        }
    }

    // Appends; at capacity the oldest item goes.
    void add(T item)
    {
        Items &items = *_items;
        if (items.maxLength == 0 || static_cast<qsizetype>(items.buffer.size()) < items.maxLength) {
            items.buffer.push_back(std::move(item));
            return;
        }
        items.buffer[items.start] = std::move(item);
        if (++items.start == items.buffer.size()) {
            items.start = 0;
        }
    }

    void clear()
    {
        _items->buffer.clear();
        _items->start = 0;
    }

    // A new list object with the same capacity over the same backing items.
    [[nodiscard]] FixedList copyWith() const
    {
        FixedList copy(*this);
        copy._identity = detail::nextFixedListIdentity();
        return copy;
    }

    // A copy of the items, oldest first.
    [[nodiscard]] QList<T> list() const { return QList<T>(begin(), end()); }

    [[nodiscard]] const T &operator[](qsizetype index) const { return _items->at(static_cast<std::size_t>(index)); }
    [[nodiscard]] const T &at(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < size());
        return _items->at(static_cast<std::size_t>(index));
    }

    [[nodiscard]] qsizetype maxLength() const { return _items->maxLength; }
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(_items->buffer.size()); }
    [[nodiscard]] bool isEmpty() const { return _items->buffer.empty(); }

    // Read-only iteration over the shared items, oldest first, without a copy.
    [[nodiscard]] const_iterator begin() const { return {_items.get(), 0}; }
    [[nodiscard]] const_iterator end() const { return {_items.get(), _items->buffer.size()}; }

    // True when both objects see the same backing items.
    [[nodiscard]] bool sharesItemsWith(const FixedList &other) const { return _items == other._items; }

    // Identity, not content: see the class comment.
    [[nodiscard]] bool operator==(const FixedList &other) const { return _identity == other._identity; }

private:
    std::shared_ptr<Items> _items;
    std::uint64_t _identity;
};

} // namespace common
