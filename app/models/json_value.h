#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace models {

using Json = nlohmann::ordered_json;

// A value of free JSON form held by a record: shared, never changed, compared
// deeply (objects without regard to key order, arrays in order).
class JsonValue
{
public:
    static constexpr std::string_view typeName = "JsonValue";

    JsonValue() = default;
    JsonValue(Json value) : _value(std::make_shared<const Json>(std::move(value))) { }

    [[nodiscard]] const Json &json() const { return _value ? *_value : _nullJson(); }
    [[nodiscard]] bool isNull() const { return json().is_null(); }
    [[nodiscard]] std::size_t hash() const;
    // The compact JSON text.
    [[nodiscard]] QString toString() const;

    friend bool operator==(const JsonValue &a, const JsonValue &b)
    {
        return a._value == b._value || deepEquals(a.json(), b.json());
    }

    [[nodiscard]] static bool deepEquals(const Json &a, const Json &b);
    [[nodiscard]] static std::size_t deepHash(const Json &value);

private:
    static const Json &_nullJson();

    std::shared_ptr<const Json> _value;
};

} // namespace models
