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
    // Held as a tree of its own (not a const one), so that its last holder
    // may take it over (see take()).
    JsonValue(Json value) : _value(std::make_shared<Json>(std::move(value))) { }

    [[nodiscard]] const Json &json() const { return _value ? *_value : _nullJson(); }
    // The tree, moved out when this value is its only holder, so a large one
    // is handed on without a copy; copied when other values share it, which
    // keep it unchanged. This value is null afterwards.
    [[nodiscard]] Json take() &&;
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
