/*
 * Turns a parsed JSON tree into nested Qt containers by recursion, one call for each value, so the
 * nesting of the document sets the stack depth.
 */
#include "json_variant.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace common {

QVariant jsonToVariant(const nlohmann::ordered_json &json)
{
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the member order that ordered_json keeps ends here.
        for (const auto &[key, value] : json.items()) {
            map.insert(QString::fromStdString(key), jsonToVariant(value));
        }
        return map;
    }
    case nlohmann::ordered_json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (const nlohmann::ordered_json &value : json) {
            list.append(jsonToVariant(value));
        }
        return list;
    }
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(json.get_ref<const std::string &>());
    case nlohmann::ordered_json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
        return QVariant::fromValue(json.get<qint64>());
    case nlohmann::ordered_json::value_t::number_unsigned:
        // The parser stores non-negative integers as unsigned; the cast gives 5 and -5 the same
        // type in QML.
        return QVariant::fromValue(static_cast<qint64>(json.get<quint64>()));
    case nlohmann::ordered_json::value_t::number_float:
        return json.get<double>();
    default:
        return {};
    }
}

} // namespace common
