#include "core_message.h"

#include <stdexcept>
#include <string>

#include <QtCore/QThreadPool>

#include "core/core_constants.h"
#include "core/line_stream.h"
#include "models/core.h"

namespace core {

CoreMessage::CoreMessage(ActionMethod method, std::optional<QString> id, ResultType code, SharedJson data)
    : _method(method), _id(std::move(id)), _code(code), _data(std::move(data))
{ }

const UnorderedJson &CoreMessage::data() const
{
    static const UnorderedJson none;
    return _data ? *_data : none;
}

CoreMessage CoreMessage::read(QByteArrayView line)
{
    return _fromTree(UnorderedJson::parse(line.begin(), line.end()), line.size() >= workerLineBytes);
}

CoreMessage CoreMessage::read(LineStream &line)
{
    struct StopReading
    {
        LineStream &line;
        ~StopReading() { line.stopReading(); }
    } stop{line};
    return _fromTree(UnorderedJson::parse(line.begin(), LineStream::end()), true);
}

CoreMessage CoreMessage::_fromTree(UnorderedJson root, bool large)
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
    if (const auto found = root.find("data"); found != root.end() && !found->is_null()) {
        auto *tree = new UnorderedJson(std::move(*found));
        if (!large) {
            data = SharedJson(tree);
        } else {
            // Freeing the tree of a large reply takes as long as a frame or
            // more; whoever lets go of it last, it goes on a worker.
            data = SharedJson(tree, [](const UnorderedJson *large) {
                QThreadPool *pool = QThreadPool::globalInstance();
                if (pool) {
                    pool->start([large] { delete large; });
                } else {
                    // At the very end of the process the pool is gone.
                    delete large;
                }
            });
        }
    }
    return CoreMessage(result.method(), result.id(), result.code(), std::move(data));
}

} // namespace core
