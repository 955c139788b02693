/*
 * Turns one line of JSON from the core, held whole in memory or still arriving, into an
 * immutable-data message. Both public readers feed the same event-driven parse, in which a reader
 * object passes parser events to a tree builder or, for the data of a getProxies reply, to a map
 * reader. The finished tree and the optional map then go to one last step, which checks the
 * envelope and moves the data out. Malformed text and a root that is not an object end in an
 * exception, so no half-read message is returned.
 */
#include "core_message.h"

#include <stdexcept>
#include <string>

#include "core/core_constants.h"
#include "core/line_stream.h"
#include "core/proxy_map.h"
#include "core/worker_task.h"
#include "models/core.h"

namespace core {

CoreMessage::CoreMessage(ActionMethod method, std::optional<QString> id, ResultType code, SharedJson data)
    : _method(method), _id(std::move(id)), _code(code), _data(std::move(data))
{ }

const UnorderedJson &CoreMessage::data() const
{
    // One shared null serves messages without data, so the returned reference stays valid and
    // callers need no null check.
    static const UnorderedJson none;
    return _data ? *_data : none;
}

namespace {

// Builds the tree of a line as the parser would, except that the data of a
// getProxies reply, once the method was read, goes into a ProxyMap.
class MessageReader
{
public:
    using Json = UnorderedJson;

    MessageReader(Json &root, bool proxyMap) : _tree(root), _proxyMapWanted(proxyMap) { }

    // The events of nlohmann's SAX interface, under the names it calls.
    // NOLINTBEGIN(readability-identifier-naming)
    bool null() { return _map ? _map->null() : _value(_tree.null()); }
    bool boolean(bool value) { return _map ? _map->boolean(value) : _value(_tree.boolean(value)); }
    bool number_integer(Json::number_integer_t value)
    {
        return _map ? _map->number_integer(value) : _value(_tree.number_integer(value));
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return _map ? _map->number_unsigned(value) : _value(_tree.number_unsigned(value));
    }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return _map ? _map->number_float(value, text) : _value(_tree.number_float(value, text));
    }
    bool binary(Json::binary_t &value) { return _map ? _map->binary(value) : _value(_tree.binary(value)); }
    bool string(Json::string_t &value)
    {
        if (_map) {
            return _map->string(value);
        }
        // Only a string directly under the root's method key counts; with
        // {"method":{"x":"getProxies"}} the depth is 2 here and the flag stays false.
        if (_depth == 1 && _inMethod) {
            _isGetProxies = value == "getProxies";
        }
        return _value(_tree.string(value));
    }
    bool start_object(std::size_t elements)
    {
        if (_map) {
            return _map->start_object(elements);
        }
        // The method must already have been read: in {"data":{},"method":"getProxies"} the flag is
        // still false here, so the data goes into the tree. When the map takes over, _depth stays
        // 1, because the tree never sees this object open.
        if (_depth == 1 && _inData && _isGetProxies && _proxyMapWanted) {
            _map = std::make_unique<ProxyMapReader>();
            return _map->start_object(elements);
        }
        ++_depth;
        return _tree.start_object(elements);
    }
    bool key(Json::string_t &value)
    {
        if (_map) {
            return _map->key(value);
        }
        if (_depth == 1) {
            _inMethod = value == "method";
            _inData = value == "data";
            if (_inData) {
                // A later "data" replaces an earlier one, as in a tree.
                _proxyMap.reset();
            }
        }
        return _tree.key(value);
    }
    bool end_object()
    {
        if (_map) {
            const bool read = _map->end_object();
            // Nested objects of the map also end here; only the outermost one finishes it. The
            // tree got no value for the data key, so _value is called by hand to clear the key
            // flags.
            if (_map->isDone()) {
                _proxyMap = std::make_unique<ProxyMap>(_map->take());
                _map.reset();
                _value(true);
            }
            return read;
        }
        // Lowered before _value runs, so closing a container held by a root key brings the depth
        // from 2 back to 1 and clears the flags.
        --_depth;
        return _value(_tree.end_object());
    }
    bool start_array(std::size_t elements)
    {
        if (_map) {
            return _map->start_array(elements);
        }
        ++_depth;
        return _tree.start_array(elements);
    }
    bool end_array()
    {
        if (_map) {
            return _map->end_array();
        }
        --_depth;
        return _value(_tree.end_array());
    }
    template<class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &error)
    {
        // Goes to the tree even while a map is being read; the tree parser throws the error, which
        // is why the result of sax_parse can be ignored.
        return _tree.parse_error(position, token, error);
    }
    // NOLINTEND(readability-identifier-naming)

    // The proxy map of the data, when it was read as one.
    [[nodiscard]] std::unique_ptr<ProxyMap> takeProxyMap() { return std::move(_proxyMap); }

private:
    // A value of the root's current key has ended.
    bool _value(bool read)
    {
        if (_depth == 1) {
            _inMethod = false;
            _inData = false;
        }
        return read;
    }

    // Writes into the caller's root by reference, so that root must outlive the reader.
    nlohmann::detail::json_sax_dom_parser<Json> _tree;
    bool _proxyMapWanted;
    // Containers open in the tree; those inside a proxy map are not counted.
    int _depth = 0;
    bool _inMethod = false;
    bool _inData = false;
    bool _isGetProxies = false;
    // Set only while a map is being read, and then it receives each value, key and container
    // event.
    std::unique_ptr<ProxyMapReader> _map;
    std::unique_ptr<ProxyMap> _proxyMap;
};

} // namespace

CoreMessage CoreMessage::read(QByteArrayView line, bool proxyMap)
{
    return _read(line.begin(), line.end(), line.size() >= workerLineBytes, proxyMap);
}

CoreMessage CoreMessage::read(LineStream &line, bool proxyMap)
{
    // The destructor ends the stream's reading on a normal return and also when parsing throws
    // partway.
    struct StopReading
    {
        LineStream &line;
        ~StopReading() { line.stopReading(); }
    } stop{line};
    return _read(line.begin(), LineStream::end(), true, proxyMap);
}

template<typename Iterator>
CoreMessage CoreMessage::_read(Iterator begin, Iterator end, bool large, bool proxyMap)
{
    UnorderedJson root;
    MessageReader reader(root, proxyMap);
    UnorderedJson::sax_parse(std::move(begin), std::move(end), &reader);
    return _fromTree(std::move(root), large, reader.takeProxyMap());
}

CoreMessage CoreMessage::_fromTree(UnorderedJson root, bool large, std::unique_ptr<ProxyMap> proxyMap)
{
    if (!root.is_object()) {
        throw std::invalid_argument("expected a JSON object, got " + std::string(root.type_name()));
    }
    // The envelope is read by the record's own reader; the data, which may be
    // large, is moved out as it is.
    models::Json envelope = models::Json::object();
    for (const char *key : {"method", "id", "code"}) {
        const auto found = root.find(key);
        if (found != root.end()) {
            envelope[key] = models::Json(*found);
        }
    }
    const models::ActionResult result = models::ActionResult::fromJson(envelope);
    SharedJson data;
    // Tested before the tree's own data, since the tree holds only a leftover entry under that key
    // when a map was read. The empty object keeps data() from looking like a reply without data.
    if (proxyMap) {
        data = std::make_shared<const UnorderedJson>(UnorderedJson::object());
    } else if (const auto found = root.find("data"); found != root.end() && !found->is_null()) {
        data = sharedLarge(new UnorderedJson(std::move(*found)), large);
    }
    CoreMessage message(result.method(), result.id(), result.code(), std::move(data));
    if (proxyMap) {
        message._proxyMap = sharedLarge(proxyMap.release(), large);
    }
    return message;
}

} // namespace core
