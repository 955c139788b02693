/*
 * Sorts an optional reply into three kinds; the null test must precede the dereference.
 */
#include "core/config_answer.h"

namespace core {

ConfigAnswer ConfigAnswer::fromReply(const std::optional<QString> &reply)
{
    if (!reply) {
        return {Kind::unanswered, {}};
    }
    if (reply->isEmpty()) {
        return {Kind::accepted, {}};
    }
    return {Kind::refused, *reply};
}

} // namespace core
