/*
 * Compares, hashes and hands over JSON trees that several values may share. The two recursive
 * walks mirror each other: numbers go by value, object members in any order and arrays in
 * sequence. A change to what deepEquals accepts therefore needs a matching change in deepHash, or
 * equal values could land in different hash buckets.
 */
#include "models/json_value.h"

#include "models/value_traits.h"

namespace models {

Json JsonValue::take() &&
{
    // Moving the pointer into a local leaves this value null and keeps it out of the holder count
    // tested below.
    const std::shared_ptr<const Json> value = std::move(_value);
    if (!value) {
        return Json();
    }
    if (value.use_count() == 1) {
        // Made non-const by the constructor, and no one else can see it.
        return std::move(const_cast<Json &>(*value));
    }
    return *value;
}

const Json &JsonValue::_nullJson()
{
    static const Json value;
    return value;
}

bool JsonValue::deepEquals(const Json &a, const Json &b)
{
    // Numbers are handled before the type test, since 1 and 1.0 differ in type yet count as equal.
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) {
            return a.get<double>() == b.get<double>();
        }
        return a == b;
    }
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        // Keys are unique, so with equal sizes it is enough to find each key of a in b. The == of
        // an ordered object would also compare key order.
        for (const auto &[key, value] : a.items()) {
            const auto found = b.find(key);
            if (found == b.end() || !deepEquals(value, *found)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!deepEquals(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

std::size_t JsonValue::deepHash(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        std::size_t sum = 0;
        for (const auto &[key, item] : value.items()) {
            // Addition gives the same sum for any key order; the array case chains its seed
            // instead, so position counts there.
            sum += hashCombine(std::hash<std::string>{}(key), deepHash(item));
        }
        return hashCombine(0x0b1ec7u, sum);
    }
    case Json::value_t::array: {
        std::size_t seed = 0xa7a7u;
        for (const auto &item : value) {
            seed = hashCombine(seed, deepHash(item));
        }
        return seed;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Numbers that compare equal (1 and 1.0) hash alike.
        return Hash<double>{}(value.get<double>());
    default:
        // Dumped texts keep their quotes, so null and the text "null" hash different input.
        return std::hash<std::string>{}(value.dump());
    }
}

std::size_t JsonValue::hash() const
{
    return deepHash(json());
}

QString JsonValue::toString() const
{
    return QString::fromStdString(json().dump());
}

} // namespace models
