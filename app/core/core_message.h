#pragma once

#include <any>
#include <memory>
#include <optional>

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include "enum/enum.h"

namespace core {

class LineStream;
class ProxyMap;

// JSON as the core sends it. Unordered: key order matters only in what the
// application writes, and reading a large object into the ordered kind costs
// time that grows with the square of its keys (a proxy map of 40,000 entries
// takes over a second instead of a few dozen milliseconds).
using UnorderedJson = nlohmann::json;
// Shared and never changed, so a large reply is handed on without a copy and
// may be read on a worker while the event loop holds it too.
using SharedJson = std::shared_ptr<const UnorderedJson>;

// One line received from the core: the reply to a request, or an event the
// core pushed. It carries the fields of the protocol's `ActionResult`, read by
// the same rules (a method among the 39 names, a code of 0 or -1 with absent
// meaning success, an id that is a text when present), with the data kept
// unordered and shared.
class CoreMessage
{
public:
    // Reads one line: blanks around a JSON object. Throws std::exception with
    // the reason when the line is not UTF-8, not JSON, not an object, or its
    // method, code or id break the rules above.
    //
    // With `proxyMap`, the data of a getProxies reply whose method comes
    // before its data is read into a ProxyMap (see proxyMap()) instead of a
    // tree, and the data is then an empty object.
    [[nodiscard]] static CoreMessage read(QByteArrayView line, bool proxyMap = false);
    // Reads a large line while it arrives, by the same rules; waits for its
    // bytes as it goes.
    [[nodiscard]] static CoreMessage read(LineStream &line, bool proxyMap = false);

    [[nodiscard]] ActionMethod method() const { return _method; }
    [[nodiscard]] const std::optional<QString> &id() const { return _id; }
    [[nodiscard]] ResultType code() const { return _code; }
    // The data; JSON null when the line carries none or null.
    [[nodiscard]] const UnorderedJson &data() const;
    [[nodiscard]] const SharedJson &sharedData() const { return _data; }
    // An event: a line whose id is empty, null or missing. The core marks its
    // events with the empty id; a line without one is read the same way
    // rather than lost.
    [[nodiscard]] bool isEvent() const { return !_id || _id->isEmpty(); }
    // What a reader made of a large line's data on the worker that read the
    // line (see CoreConnection::largeLineReader); empty when none did.
    [[nodiscard]] const std::any &prepared() const { return _prepared; }
    // The proxy map of a getProxies reply read as one; none otherwise.
    [[nodiscard]] const std::shared_ptr<const ProxyMap> &proxyMap() const { return _proxyMap; }
    void setPrepared(std::any prepared) { _prepared = std::move(prepared); }

private:
    CoreMessage(ActionMethod method, std::optional<QString> id, ResultType code, SharedJson data);
    // Reads the line's events; `large`: what was read is freed on a worker.
    template<typename Iterator>
    [[nodiscard]] static CoreMessage _read(Iterator begin, Iterator end, bool large, bool proxyMap);
    [[nodiscard]] static CoreMessage _fromTree(UnorderedJson root, bool large, std::unique_ptr<ProxyMap> proxyMap);

    ActionMethod _method;
    std::optional<QString> _id;
    ResultType _code;
    SharedJson _data;
    std::any _prepared;
    std::shared_ptr<const ProxyMap> _proxyMap;
};

} // namespace core
