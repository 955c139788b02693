#pragma once

// Hash and text form of the bounded lists held by the runtime state. A
// bounded list compares by identity, and a list and its plain copies keep
// their capacity, so hashing by capacity agrees with that equality.

#include "common/fixed_list.h"
#include "models/value_traits.h"

namespace models {

template<typename T>
struct Hash<common::FixedList<T>>
{
    std::size_t operator()(const common::FixedList<T> &list) const
    {
        return hashCombine(0xf1ed15u, std::hash<qsizetype>{}(list.maxLength()));
    }
};

template<typename T>
struct Text<common::FixedList<T>>
{
    static QString of(const common::FixedList<T> &list)
    {
        QString text = QStringLiteral("[");
        bool first = true;
        for (const T &item : list) {
            if (!first) {
                text += QStringLiteral(", ");
            }
            first = false;
            text += Text<T>::of(item);
        }
        return text + u']';
    }
};

} // namespace models
