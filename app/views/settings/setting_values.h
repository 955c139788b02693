#pragma once

#include <optional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "enum/enum_info.h"
#include "models/immutable.h"

namespace app {

// The conversions the typed settings models share: a record's list of texts
// as the string list QML binds, and an enumeration as its names.

[[nodiscard]] inline QStringList stringList(const models::ImmutableList<QString> &items)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const QString &item : items) {
        list.append(item);
    }
    return list;
}

[[nodiscard]] inline models::ImmutableList<QString> immutableList(const QStringList &items)
{
    return models::ImmutableList<QString>(std::vector<QString>(items.begin(), items.end()));
}

// Every name of `E`, in declaration order.
template<QelEnum E>
[[nodiscard]] QStringList enumNames()
{
    QStringList names;
    for (const E value : enumValues<E>()) {
        names.append(enumName(value));
    }
    return names;
}

// A write a settings record cannot take: logged (`record`: what was
// refused, `what`: the value) and told to the user; nothing is stored.
void refuseSetting(const QString &record, const QString &what);

} // namespace app
