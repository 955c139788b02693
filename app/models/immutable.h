#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/value_traits.h"

// Collections held by records. Each is an immutable value over shared
// storage: copying one copies a pointer, and nothing can change the items
// through it. A new collection is built from a vector (or with `with`, which
// copies), and records that share a collection share its storage.

namespace models {

template<typename T>
class ImmutableList
{
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    ImmutableList() = default;
    ImmutableList(std::vector<T> items)
        : _items(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items)))
    { }
    ImmutableList(std::initializer_list<T> items) : ImmutableList(std::vector<T>(items)) { }
    // Over storage made elsewhere, with a deleter of its own, say.
    explicit ImmutableList(std::shared_ptr<const std::vector<T>> items)
        : _items(items && !items->empty() ? std::move(items) : nullptr)
    { }

    [[nodiscard]] std::size_t size() const { return _items ? _items->size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const T &operator[](std::size_t index) const { return (*_items)[index]; }
    [[nodiscard]] const T &at(std::size_t index) const { return items().at(index); }
    [[nodiscard]] const T &front() const { return items().front(); }
    [[nodiscard]] const T &back() const { return items().back(); }
    [[nodiscard]] const_iterator begin() const { return items().begin(); }
    [[nodiscard]] const_iterator end() const { return items().end(); }
    [[nodiscard]] const std::vector<T> &items() const { return _items ? *_items : _emptyItems(); }
    // A modifiable copy of the items.
    [[nodiscard]] std::vector<T> toVector() const { return items(); }
    // True when both share one storage (or both are empty).
    [[nodiscard]] bool sharesStorageWith(const ImmutableList &other) const { return _items == other._items; }

    [[nodiscard]] bool contains(const T &value) const
    {
        for (const T &item : items()) {
            if (item == value) {
                return true;
            }
        }
        return false;
    }

    // A new list with the value appended.
    [[nodiscard]] ImmutableList appended(T value) const
    {
        std::vector<T> copy = items();
        copy.push_back(std::move(value));
        return ImmutableList(std::move(copy));
    }

    friend bool operator==(const ImmutableList &a, const ImmutableList &b)
    {
        return a._items == b._items || a.items() == b.items();
    }

    [[nodiscard]] std::size_t hash() const
    {
        std::size_t seed = 0x51ed27u;
        for (const T &item : items()) {
            seed = hashCombine(seed, Hash<T>{}(item));
        }
        return hashCombine(seed, size());
    }

    [[nodiscard]] QString toString() const
    {
        QString text = QStringLiteral("[");
        bool first = true;
        for (const T &item : items()) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += Text<T>::of(item);
        }
        return text + QStringLiteral("]");
    }

private:
    static const std::vector<T> &_emptyItems()
    {
        static const std::vector<T> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<T>> _items;
};

namespace immutable_detail {

// Small collections are searched linearly; larger ones get a hash index
// built once when the collection is made.
inline constexpr std::size_t indexThreshold = 12;

template<typename K>
using Index = std::unordered_map<K, std::size_t, Hash<K>>;

} // namespace immutable_detail

// A map that keeps its insertion order (the order it is written in) while
// equality and hash ignore that order.
template<typename K, typename V>
class ImmutableMap
{
public:
    using Entry = std::pair<K, V>;
    using value_type = Entry;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = const_iterator;

    ImmutableMap() = default;
    // A key given twice keeps its first position and its last value.
    ImmutableMap(std::vector<Entry> entries)
    {
        if (entries.empty()) {
            return;
        }
        auto storage = std::make_shared<Storage>();
        storage->entries.reserve(entries.size());
        for (Entry &entry : entries) {
            if (const std::size_t found = storage->find(entry.first); found != Storage::npos) {
                storage->entries[found].second = std::move(entry.second);
                continue;
            }
            storage->entries.push_back(std::move(entry));
            storage->indexLast();
        }
        _storage = std::move(storage);
    }
    ImmutableMap(std::initializer_list<Entry> entries) : ImmutableMap(std::vector<Entry>(entries)) { }

    [[nodiscard]] std::size_t size() const { return _storage ? _storage->entries.size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const_iterator begin() const { return entries().begin(); }
    [[nodiscard]] const_iterator end() const { return entries().end(); }
    [[nodiscard]] const std::vector<Entry> &entries() const { return _storage ? _storage->entries : _emptyEntries(); }

    // The value under the key, or nullptr.
    [[nodiscard]] const V *find(const K &key) const
    {
        if (!_storage) {
            return nullptr;
        }
        const std::size_t position = _storage->find(key);
        return position == Storage::npos ? nullptr : &_storage->entries[position].second;
    }
    [[nodiscard]] bool contains(const K &key) const { return find(key) != nullptr; }
    [[nodiscard]] std::optional<V> value(const K &key) const
    {
        const V *found = find(key);
        return found ? std::optional<V>(*found) : std::nullopt;
    }

    // A new map with the entry set (a new key goes last).
    [[nodiscard]] ImmutableMap with(K key, V value) const
    {
        std::vector<Entry> copy = entries();
        copy.emplace_back(std::move(key), std::move(value));
        return ImmutableMap(std::move(copy));
    }
    // A new map with every entry set (new keys go last, in order; a key
    // given twice takes its last value). On a large map this costs a copy of
    // the entries plus the updates: the key index is shared with this map.
    [[nodiscard]] ImmutableMap withEntries(std::vector<Entry> updates) const
    {
        if (updates.empty()) {
            return *this;
        }
        if (!_storage || !_storage->base) {
            std::vector<Entry> copy = entries();
            copy.insert(copy.end(), std::make_move_iterator(updates.begin()), std::make_move_iterator(updates.end()));
            return ImmutableMap(std::move(copy));
        }
        auto storage = std::make_shared<Storage>();
        storage->entries.reserve(_storage->entries.size() + updates.size());
        storage->entries = _storage->entries;
        // Keys added since the shared index was built are indexed apart;
        // once they are many, the index is built anew.
        if (_storage->extra && _storage->extra->size() + updates.size() > _storage->entries.size() / 4) {
            storage->indexAll();
        } else {
            storage->base = _storage->base;
            storage->extra = std::make_unique<immutable_detail::Index<K>>();
            if (_storage->extra) {
                *storage->extra = *_storage->extra;
            }
        }
        for (Entry &entry : updates) {
            if (const std::size_t found = storage->find(entry.first); found != Storage::npos) {
                storage->entries[found].second = std::move(entry.second);
                continue;
            }
            storage->entries.push_back(std::move(entry));
            storage->extra->emplace(storage->entries.back().first, storage->entries.size() - 1);
        }
        ImmutableMap result;
        result._storage = std::move(storage);
        return result;
    }
    // True when both share one storage (or both are empty): the same value
    // without comparing entries.
    [[nodiscard]] bool sharesStorageWith(const ImmutableMap &other) const { return _storage == other._storage; }
    // A new map without the key.
    [[nodiscard]] ImmutableMap without(const K &key) const
    {
        std::vector<Entry> copy;
        copy.reserve(size());
        for (const Entry &entry : entries()) {
            if (!(entry.first == key)) {
                copy.push_back(entry);
            }
        }
        return ImmutableMap(std::move(copy));
    }

    friend bool operator==(const ImmutableMap &a, const ImmutableMap &b)
    {
        if (a._storage == b._storage) {
            return true;
        }
        if (a.size() != b.size()) {
            return false;
        }
        for (const Entry &entry : a.entries()) {
            const V *other = b.find(entry.first);
            if (!other || !(*other == entry.second)) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] std::size_t hash() const
    {
        // Order-independent: a sum of the entries' hashes.
        std::size_t sum = 0;
        for (const Entry &entry : entries()) {
            sum += hashCombine(Hash<K>{}(entry.first), Hash<V>{}(entry.second));
        }
        return hashCombine(0x3a9d1cu, sum + size());
    }

    [[nodiscard]] QString toString() const
    {
        QString text = QStringLiteral("{");
        bool first = true;
        for (const Entry &entry : entries()) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += Text<K>::of(entry.first) + QStringLiteral(": ") + Text<V>::of(entry.second);
        }
        return text + QStringLiteral("}");
    }

private:
    struct Storage
    {
        std::vector<Entry> entries;
        // Key to position. Positions only grow, so maps made from this one by
        // `withEntries` share `base` (never changed once shared) and index
        // their own new keys in `extra`.
        std::shared_ptr<immutable_detail::Index<K>> base;
        std::unique_ptr<immutable_detail::Index<K>> extra;

        static constexpr std::size_t npos = static_cast<std::size_t>(-1);

        std::size_t find(const K &key) const
        {
            if (base) {
                if (const auto found = base->find(key); found != base->end()) {
                    return found->second;
                }
                if (extra) {
                    const auto found = extra->find(key);
                    return found == extra->end() ? npos : found->second;
                }
                return npos;
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].first == key) {
                    return i;
                }
            }
            return npos;
        }

        void indexAll()
        {
            base = std::make_shared<immutable_detail::Index<K>>();
            base->reserve(entries.size() * 2);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                base->emplace(entries[i].first, i);
            }
            extra = std::make_unique<immutable_detail::Index<K>>();
        }

        // Only while the storage is being built, before anything shares `base`.
        void indexLast()
        {
            if (!base && entries.size() > immutable_detail::indexThreshold) {
                indexAll();
            } else if (base) {
                base->emplace(entries.back().first, entries.size() - 1);
            }
        }
    };

    static const std::vector<Entry> &_emptyEntries()
    {
        static const std::vector<Entry> empty;
        return empty;
    }

    std::shared_ptr<const Storage> _storage;
};

// A set that keeps its insertion order (written in that order) while
// equality and hash ignore it.
template<typename T>
class ImmutableSet
{
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    ImmutableSet() = default;
    // A repeated value counts once.
    ImmutableSet(const std::vector<T> &values)
    {
        std::vector<std::pair<T, bool>> entries;
        entries.reserve(values.size());
        for (const T &value : values) {
            entries.emplace_back(value, true);
        }
        _map = ImmutableMap<T, bool>(std::move(entries));
    }
    ImmutableSet(std::initializer_list<T> values) : ImmutableSet(std::vector<T>(values)) { }

    [[nodiscard]] std::size_t size() const { return _map.size(); }
    [[nodiscard]] bool empty() const { return _map.empty(); }
    [[nodiscard]] bool contains(const T &value) const { return _map.contains(value); }
    [[nodiscard]] std::vector<T> values() const
    {
        std::vector<T> result;
        result.reserve(size());
        for (const auto &entry : _map) {
            result.push_back(entry.first);
        }
        return result;
    }

    [[nodiscard]] ImmutableSet with(const T &value) const
    {
        if (contains(value)) {
            return *this;
        }
        std::vector<T> copy = values();
        copy.push_back(value);
        return ImmutableSet(copy);
    }
    [[nodiscard]] ImmutableSet without(const T &value) const
    {
        ImmutableSet result;
        result._map = _map.without(value);
        return result;
    }

    friend bool operator==(const ImmutableSet &a, const ImmutableSet &b) { return a._map == b._map; }

    [[nodiscard]] std::size_t hash() const
    {
        std::size_t sum = 0;
        for (const auto &entry : _map) {
            sum += Hash<T>{}(entry.first);
        }
        return hashCombine(0x5e7u, sum + size());
    }

    [[nodiscard]] QString toString() const
    {
        QString text = QStringLiteral("{");
        bool first = true;
        for (const auto &entry : _map) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += Text<T>::of(entry.first);
        }
        return text + QStringLiteral("}");
    }

    class Iterator
    {
    public:
        using Inner = typename ImmutableMap<T, bool>::const_iterator;
        explicit Iterator(Inner inner) : _inner(inner) { }
        const T &operator*() const { return _inner->first; }
        const T *operator->() const { return &_inner->first; }
        Iterator &operator++()
        {
            ++_inner;
            return *this;
        }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a._inner == b._inner; }

    private:
        Inner _inner;
    };

    [[nodiscard]] Iterator begin() const { return Iterator(_map.begin()); }
    [[nodiscard]] Iterator end() const { return Iterator(_map.end()); }

private:
    ImmutableMap<T, bool> _map;
};

template<typename T>
struct TypeName<ImmutableList<T>>
{
    static QString get() { return QStringLiteral("List<") + TypeName<T>::get() + u'>'; }
};

template<typename T>
struct TypeName<ImmutableSet<T>>
{
    static QString get() { return QStringLiteral("Set<") + TypeName<T>::get() + u'>'; }
};

template<typename K, typename V>
struct TypeName<ImmutableMap<K, V>>
{
    static QString get()
    {
        return QStringLiteral("Map<") + TypeName<K>::get() + QStringLiteral(", ") + TypeName<V>::get() + u'>';
    }
};

} // namespace models
