/*
 * Turns the core's answer about its proxies into a compact ProxyMap and that into the list of
 * groups. The entries come either from ProxyMapReader, which follows the events of a JSON parser
 * and builds trees only for single values, or from fromTree, which walks a parsed tree. Both ways
 * add the entries in order and then call finish, which builds the table that find searches, so
 * lookups must wait for it. readProxyGroups starts from GLOBAL, picks the groups it lists and
 * fills each with the records of its members.
 */
#include "proxy_map.h"

#include <algorithm>
#include <functional>

#include <QtCore/QString>

#include "common/exceptions.h"
#include "core/worker_task.h"
#include "enum/enum.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Members of a group from which on its list is freed on a worker.
constexpr std::size_t largeMemberList = 4096;

// A ProxyMap::Key is an index into this array and into the keys of an entry, so the order here
// must follow the enum.
constexpr const char *keyNames[ProxyMap::keyCount] = {"name", "type", "now", "hidden", "testUrl", "icon"};

int keyIndex(std::string_view key)
{
    for (int i = 0; i < ProxyMap::keyCount; ++i) {
        if (key == keyNames[i]) {
            return i;
        }
    }
    return -1;
}

// Null both when the key is missing and when its value is no text. The pointer leads into the
// entry itself and is valid only as long as that value stays unchanged.
const std::string *textKey(const ProxyMap::Entry &entry, ProxyMap::Key key)
{
    const std::optional<UnorderedJson> &value = entry.keys[key];
    return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
}

} // namespace

const char *ProxyMap::keyName(Key key)
{
    return keyNames[key];
}

ProxyMap ProxyMap::fromTree(const UnorderedJson::object_t &map)
{
    ProxyMap result;
    for (const auto &[name, value] : map) {
        Entry entry{.name = name};
        if (!value.is_object()) {
            entry.value = value;
            result.add(std::move(entry));
            continue;
        }
        entry.isObject = true;
        for (const auto &[key, member] : value.items()) {
            if (key == "all") {
                // An "all" of another type counts as no list, which for GLOBAL is an error later
                // on.
                entry.hasAllList = member.is_array();
                if (entry.hasAllList) {
                    for (const UnorderedJson &item : member) {
                        if (item.is_string()) {
                            entry.all.push_back(item.get<std::string>());
                        }
                    }
                }
            } else if (const int index = keyIndex(key); index >= 0) {
                entry.keys[index] = member;
            }
        }
        result.add(std::move(entry));
    }
    result.finish();
    return result;
}

void ProxyMap::add(Entry entry)
{
    entry.index = _entries.size();
    _entries.push_back(std::move(entry));
    // _recordsRead counts the entries already looked at; once a full batch waits, it is worked
    // off, and finish takes the remainder.
    if (_entries.size() - _recordsRead >= recordBatch) {
        _readRecords();
    }
}

void ProxyMap::_readRecords()
{
    // In batches: the texts of neighbouring records lie together in memory,
    // not among the parser's own, which keeps comparing whole lists of them
    // (as the state does with each new list) fast.
    for (; _recordsRead < _entries.size(); ++_recordsRead) {
        Entry &entry = _entries[_recordsRead];
        if (!entry.isObject) {
            continue;
        }
        const std::string *name = textKey(entry, ProxyMap::name);
        const std::string *type = textKey(entry, ProxyMap::type);
        const std::optional<UnorderedJson> &now = entry.keys[ProxyMap::now];
        // Only this plain shape gets its record here: name and type are texts, and "now" is
        // missing, null or a text. Other objects stay without a record and are read by
        // readProxyGroups if a group lists them.
        if (name && type && (!now || now->is_null() || now->is_string())) {
            models::ProxyFields fields;
            if (now && now->is_string()) {
                fields.now = QString::fromStdString(now->get_ref<const std::string &>());
            }
            // Types repeat across many entries. One QString is kept for each, and its copies share
            // the text instead of allocating it again.
            auto kind = _kinds.find(*type);
            if (kind == _kinds.end()) {
                kind = _kinds.emplace(*type, QString::fromStdString(*type)).first;
            }
            entry.record.emplace(QString::fromStdString(*name), kind->second, std::move(fields));
        }
    }
}

void ProxyMap::finish()
{
    _readRecords();
    // An open-addressed table over the entries' own names, in one allocation.
    std::size_t capacity = 16;
    // At least twice as many slots as entries, so that a probe always meets a free one. For 100
    // entries the size doubles from 16 up to 256, the first power of two that is not below 200.
    while (capacity < _entries.size() * 2) {
        capacity *= 2;
    }
    _slots.assign(capacity, Slot{});
    // Works as a cheap modulo because the capacity is a power of two: with 256 slots the mask is
    // 255.
    _mask = capacity - 1;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const std::string_view name = _entries[i].name;
        const std::size_t hash = std::hash<std::string_view>{}(name);
        std::size_t at = hash & _mask;
        // Slots hold the position of the entry plus one, so that 0 can mean free. The search goes
        // on to the next slot, wrapping at the end, until it finds a free one or the same name;
        // comparing the hashes first saves most text comparisons.
        while (_slots[at].entry != 0 && !(_slots[at].hash == hash && _entries[_slots[at].entry - 1].name == name)) {
            at = (at + 1) & _mask;
        }
        // A name seen again: the later entry wins.
        _slots[at] = Slot{hash, static_cast<std::uint32_t>(i + 1)};
    }
}

const ProxyMap::Entry *ProxyMap::find(std::string_view name) const
{
    // Before finish there is no table, and the loop below would read a slot that does not exist.
    if (_slots.empty()) {
        return nullptr;
    }
    const std::size_t hash = std::hash<std::string_view>{}(name);
    // Must follow the same probe order as finish. The first free slot proves that the name is
    // missing, as entries are never removed.
    for (std::size_t at = hash & _mask; _slots[at].entry != 0; at = (at + 1) & _mask) {
        const Entry &entry = _entries[_slots[at].entry - 1];
        if (_slots[at].hash == hash && entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// _depth tells where the parser is: 0 outside the map, 1 among the proxy names, 2 inside one
// proxy, 3 inside its "all" list. Two modes come before that: while _tree is set, events go to the
// builder of a captured value, and while _skipDepth is above 0 they are swallowed.
bool ProxyMapReader::string(Json::string_t &value)
{
    if (_tree) {
        return _tree->string(value);
    }
    if (_skipDepth > 0) {
        return true;
    }
    if (_depth == 3) {
        _entry.all.push_back(std::move(value));
        return true;
    }
    if (_depth == 2 && _target == Target::skipped) {
        // A key no record reads: nothing is made of its text.
        return true;
    }
    return _value(Json(std::move(value)));
}

bool ProxyMapReader::start_object(std::size_t elements)
{
    if (const std::optional<bool> nested = _startNested(true, elements)) {
        return *nested;
    }
    switch (_depth) {
    case 0:
        _depth = 1;
        return true;
    case 1:
        _entry.isObject = true;
        _depth = 2;
        return true;
    case 2:
        if (_target == Target::key) {
            _capture(_entry.keys[_keyIndex].emplace());
            // _capture set the count to 0; this start makes it 1, and the end that brings it back
            // to 0 closes the captured value.
            ++_treeDepth;
            return _tree->start_object(elements);
        }
        if (_target == Target::all) {
            // An object in place of the list also clears a list read earlier under the same key,
            // so a repeated "all" ends as its last value says.
            _entry.hasAllList = false;
            _entry.all.clear();
        }
        _skipDepth = 1;
        return true;
    default:
        // An object inside "all": no name.
        _skipDepth = 1;
        return true;
    }
}

bool ProxyMapReader::key(Json::string_t &value)
{
    if (_tree) {
        return _tree->key(value);
    }
    if (_skipDepth > 0) {
        return true;
    }
    // At this depth a key is the name of a proxy; one level deeper it is a property, and _target
    // remembers what to do with the value that follows.
    if (_depth == 1) {
        _entry.name = std::move(value);
        return true;
    }
    if (value == "all") {
        _target = Target::all;
    } else {
        _keyIndex = keyIndex(value);
        _target = _keyIndex >= 0 ? Target::key : Target::skipped;
    }
    return true;
}

bool ProxyMapReader::end_object()
{
    if (const std::optional<bool> nested = _endNested(true)) {
        return *nested;
    }
    if (_depth == 2) {
        _depth = 1;
        _endEntry();
    } else {
        // The outermost object has ended, so the entries are complete and the lookup table can be
        // built.
        _depth = 0;
        _done = true;
        _map.finish();
    }
    return true;
}

bool ProxyMapReader::start_array(std::size_t elements)
{
    if (const std::optional<bool> nested = _startNested(false, elements)) {
        return *nested;
    }
    // An array in place of a proxy is kept whole as the entry's value; _endNested closes that
    // entry when the array ends.
    if (_depth == 1 || (_depth == 2 && _target == Target::key)) {
        _capture(_depth == 1 ? _entry.value : _entry.keys[_keyIndex].emplace());
        ++_treeDepth;
        return _tree->start_array(elements);
    }
    if (_depth == 2 && _target == Target::all) {
        _entry.hasAllList = true;
        _entry.all.clear();
        // Groups tend to list as many members as the one before: room for
        // that many at once instead of growing the list step by step.
        _entry.all.reserve(_lastAllSize);
        _depth = 3;
        return true;
    }
    // Left are arrays that nothing reads: under an unused key, inside "all", or in place of the
    // whole map.
    _skipDepth = 1;
    return true;
}

bool ProxyMapReader::end_array()
{
    if (const std::optional<bool> nested = _endNested(false)) {
        return *nested;
    }
    // The end of an "all" list.
    _depth = 2;
    _lastAllSize = _entry.all.size();
    // Small surplus is kept, as shrinking copies the list. With room for 100 members, a list of 10
    // is shrunk because 100 is above 36, while one of 50 stays as it is because its limit is 116.
    if (_entry.all.capacity() > 2 * _lastAllSize + 16) {
        // Fewer than the one before: what it does not use is given back.
        _entry.all.shrink_to_fit();
    }
    return true;
}

// Moves the map out, so it can be taken once, and only after the outer object has ended: before
// that it has no table.
ProxyMap ProxyMapReader::take()
{
    return std::move(_map);
}

bool ProxyMapReader::_value(Json value)
{
    if (_skipDepth > 0) {
        return true;
    }
    switch (_depth) {
    case 1:
        _entry.value = std::move(value);
        // A plain value in place of an object is the whole entry, so it ends here without an end
        // event.
        _endEntry();
        break;
    case 2:
        if (_target == Target::key) {
            _entry.keys[_keyIndex] = std::move(value);
        } else if (_target == Target::all) {
            _entry.hasAllList = false;
            _entry.all.clear();
        }
        break;
    default:
        // A member of "all" that is no text: no name.
        break;
    }
    return true;
}

// No result means that neither mode is active and the caller must handle the event itself.
// Otherwise the nesting is counted, so that the matching end can be told from inner ones.
std::optional<bool> ProxyMapReader::_startNested(bool object, std::size_t elements)
{
    if (_tree) {
        ++_treeDepth;
        return object ? _tree->start_object(elements) : _tree->start_array(elements);
    }
    if (_skipDepth > 0) {
        ++_skipDepth;
        return true;
    }
    return std::nullopt;
}

std::optional<bool> ProxyMapReader::_endNested(bool object)
{
    if (_tree) {
        const bool read = object ? _tree->end_object() : _tree->end_array();
        // The end event goes to the builder before this count, as it belongs to the captured
        // value. At 0 the builder is dropped first, and only then may _endEntry move the entry
        // away. At depth 2 the value was just one key, and the entry goes on.
        if (--_treeDepth == 0) {
            _tree.reset();
            if (_depth == 1) {
                _endEntry();
            }
        }
        return read;
    }
    if (_skipDepth > 0) {
        --_skipDepth;
        return true;
    }
    return std::nullopt;
}

void ProxyMapReader::_capture(Json &target)
{
    _tree = std::make_unique<TreeBuilder>(target);
    _treeDepth = 0;
}

void ProxyMapReader::_endEntry()
{
    _map.add(std::move(_entry));
    // A fresh entry, so that no key or member of this proxy shows up in the next one.
    _entry = ProxyMap::Entry{};
}

namespace {

// A member as its record reads it: the keys of `Proxy` only.
models::Json memberObject(const ProxyMap::Entry &entry)
{
    if (!entry.isObject) {
        return models::Json(entry.value);
    }
    models::Json object = models::Json::object();
    for (const ProxyMap::Key key : {ProxyMap::name, ProxyMap::type, ProxyMap::now}) {
        if (entry.keys[key]) {
            object[ProxyMap::keyName(key)] = models::Json(*entry.keys[key]);
        }
    }
    return object;
}

} // namespace

models::ImmutableList<models::Group> readProxyGroups(const ProxyMap &map)
{
    // No proxies at all is a valid answer and gives no groups; once there are some, a missing
    // GLOBAL is an error.
    if (map.isEmpty()) {
        return {};
    }
    const ProxyMap::Entry *global = map.find("GLOBAL");
    if (!global || !global->isObject || !global->hasAllList) {
        throw common::Error(u"The core's proxies lack GLOBAL with its \"all\" list"_s);
    }
    std::vector<std::string> groupTypes;
    for (const QString &type : GroupTypeExtension::valueList()) {
        groupTypes.push_back(type.toStdString());
    }
    // GLOBAL comes first whatever its type, and the groups follow in the order of its list. Names
    // without an entry and members that are plain proxies are passed over.
    std::vector<const ProxyMap::Entry *> sources = {global};
    for (const std::string &name : global->all) {
        const ProxyMap::Entry *found = map.find(name);
        if (!found || !found->isObject) {
            continue;
        }
        const std::string *type = textKey(*found, ProxyMap::type);
        if (type && std::find(groupTypes.begin(), groupTypes.end(), *type) != groupTypes.end()) {
            sources.push_back(found);
        }
    }

    // An entry of another shape is read the first time a group lists it,
    // once however many groups do.
    std::vector<std::optional<models::Proxy>> records(map.size());
    std::vector<models::Group> groups;
    groups.reserve(sources.size());
    for (const ProxyMap::Entry *source : sources) {
        models::Json group = models::Json::object();
        for (int key = 0; key < ProxyMap::keyCount; ++key) {
            if (source->keys[key]) {
                group[ProxyMap::keyName(static_cast<ProxyMap::Key>(key))] = models::Json(*source->keys[key]);
            }
        }
        // Left empty only to satisfy the group's reader: the real members are put in through
        // copyWith, which spares turning each record into JSON and back.
        group["all"] = models::Json::array();
        std::vector<models::Proxy> members;
        members.reserve(source->all.size());
        for (const std::string &name : source->all) {
            const ProxyMap::Entry *found = map.find(name);
            // A group may name a proxy that the map lacks; it is left out of the members and
            // raises no error.
            if (!found) {
                continue;
            }
            if (found->record) {
                members.push_back(*found->record);
                continue;
            }
            // Any other shape goes through the record's own reader, which
            // gives the same record or its error.
            std::optional<models::Proxy> &record = records[map.indexOf(*found)];
            if (!record) {
                record = models::Proxy::fromJson(memberObject(*found));
            }
            members.push_back(*record);
        }
        // A long list is freed on a worker when the state lets go of it.
        const bool large = members.size() >= largeMemberList;
        auto all = models::ImmutableList<models::Proxy>(
            sharedLarge(new std::vector<models::Proxy>(std::move(members)), large));
        groups.push_back(models::Group::fromJson(group).copyWith({.all = std::move(all)}));
    }
    return models::ImmutableList<models::Group>(std::move(groups));
}

// For callers with a parsed tree. Null, another type or an empty object gives no groups instead of
// the error about GLOBAL.
models::ImmutableList<models::Group> readProxyGroups(const UnorderedJson &proxies)
{
    if (!proxies.is_object() || proxies.empty()) {
        return {};
    }
    return readProxyGroups(ProxyMap::fromTree(proxies.get_ref<const UnorderedJson::object_t &>()));
}

} // namespace core
