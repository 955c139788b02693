#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "models/common.h"
#include "models/immutable.h"

namespace core {

using UnorderedJson = nlohmann::json;

// The proxy map of a getProxies reply as far as its groups are read from it:
// per entry, the keys a group or a proxy record reads, and the names of an
// "all" list. The delay histories and the other keys the core adds to every
// entry are left out, so a map of tens of thousands of proxies is read
// straight from the line (see ProxyMapReader) without first building its
// whole tree.
class ProxyMap
{
public:
    // The keys read from an entry besides "all".
    enum Key : std::uint8_t {
        name,
        type,
        now,
        hidden,
        testUrl,
        icon,
        keyCount
    };

    struct Entry
    {
        std::string name;
        bool isObject = false;
        // The value when it is no object.
        UnorderedJson value;
        // The values of the keys above, when present.
        std::optional<UnorderedJson> keys[keyCount];
        // Whether "all" is present as a list; its texts, other members left out.
        bool hasAllList = false;
        std::vector<std::string> all;
        // The entry as a member's record, read soon after it is added (at
        // the latest when the map is finished) if it has the common shape (texts for name and kind, a text or nothing
        // for the current member).
        std::optional<models::Proxy> record;
        // Its place in the map, set when it is added.
        std::size_t index = 0;
    };

    // Of a map read as a tree.
    [[nodiscard]] static ProxyMap fromTree(const UnorderedJson::object_t &map);

    // An entry of a name seen before replaces it, as in a tree.
    void add(Entry entry);
    // Done adding: builds the index.
    void finish();

    [[nodiscard]] bool isEmpty() const { return _entries.empty(); }
    // The entry of a name; none for a name the map lacks.
    [[nodiscard]] const Entry *find(std::string_view name) const;
    [[nodiscard]] std::size_t indexOf(const Entry &entry) const { return entry.index; }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }

    [[nodiscard]] static const char *keyName(Key key);

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::uint32_t entry = 0; // index + 1; 0 is an empty slot
    };

    // Reads the records of the entries added since the last time.
    void _readRecords();

    static constexpr std::size_t recordBatch = 1024;

    // Never moved once added: tens of thousands of entries are not carried
    // over each time a vector would grow.
    std::deque<Entry> _entries;
    std::size_t _recordsRead = 0;
    std::vector<Slot> _slots;
    std::size_t _mask = 0;
    // The kinds repeat across thousands of proxies and are converted once each.
    std::unordered_map<std::string, QString> _kinds;
};

// Builds a ProxyMap from the parse events of the map's object, from its
// opening brace to its closing one (nlohmann's SAX events). Values it keeps
// are built as the tree parser would build them.
class ProxyMapReader
{
public:
    using Json = UnorderedJson;

    // The events of nlohmann's SAX interface, under the names it calls.
    // NOLINTBEGIN(readability-identifier-naming)
    bool null() { return _tree ? _tree->null() : _value(Json(nullptr)); }
    bool boolean(bool value) { return _tree ? _tree->boolean(value) : _value(Json(value)); }
    bool number_integer(Json::number_integer_t value)
    {
        return _tree ? _tree->number_integer(value) : _value(Json(value));
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return _tree ? _tree->number_unsigned(value) : _value(Json(value));
    }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return _tree ? _tree->number_float(value, text) : _value(Json(value));
    }
    bool string(Json::string_t &value);
    bool binary(Json::binary_t &value) { return _tree ? _tree->binary(value) : _value(Json(std::move(value))); }
    bool start_object(std::size_t elements);
    bool key(Json::string_t &value);
    bool end_object();
    bool start_array(std::size_t elements);
    bool end_array();
    // NOLINTEND(readability-identifier-naming)

    // The map's object was closed.
    [[nodiscard]] bool isDone() const { return _done; }
    // The map, finished; once done.
    [[nodiscard]] ProxyMap take();

private:
    using TreeBuilder = nlohmann::detail::json_sax_dom_parser<Json>;
    // Where the value coming in an entry goes.
    enum class Target : std::uint8_t {
        key,
        all,
        skipped
    };

    bool _value(Json value);
    // A container inside a value built as a tree or skipped starts or ends;
    // none when the container is no such part.
    std::optional<bool> _startNested(bool object, std::size_t elements);
    std::optional<bool> _endNested(bool object);
    // Builds the container now starting into `target`, as a tree.
    void _capture(Json &target);
    void _endEntry();

    ProxyMap _map;
    ProxyMap::Entry _entry;
    Target _target = Target::skipped;
    int _keyIndex = -1;
    // The depth inside the map's object: 1 in the map, 2 in an entry.
    int _depth = 0;
    // While a value is built as a tree or skipped: its depth of nesting.
    std::unique_ptr<TreeBuilder> _tree;
    int _treeDepth = 0;
    int _skipDepth = 0;
    bool _done = false;
    // Members of the last "all" list read.
    std::size_t _lastAllSize = 0;
};

// Reads the proxy map of the core into its groups: "GLOBAL" first, then the
// groups named in GLOBAL's "all" list (single proxies and unknown names are
// left out), each with the objects of its members. Throws when a non-empty
// map has no GLOBAL with an "all" list or a group cannot be read.
[[nodiscard]] models::ImmutableList<models::Group> readProxyGroups(const ProxyMap &map);
[[nodiscard]] models::ImmutableList<models::Group> readProxyGroups(const UnorderedJson &proxies);

} // namespace core
