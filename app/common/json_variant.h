#pragma once

#include <QtCore/QVariant>

#include <nlohmann/json.hpp>

namespace common {

// A JSON value as QML reads it: objects as maps, arrays as lists, integers
// as 64-bit numbers, null as an invalid QVariant.
[[nodiscard]] QVariant jsonToVariant(const nlohmann::ordered_json &json);

} // namespace common
