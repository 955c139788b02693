/*
 * Carries the outcome of an operation as one value. success() and error() build it, the first with
 * an empty message and the second without data, and a caller can branch on isSuccess() before
 * reading data(). Hashing and printing go through the helpers of value_traits.h, so T needs
 * support there only where hash() or toString() is used.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <QtCore/QString>

#include "enum/enum.h"
#include "models/value_traits.h"

namespace models {

// The outcome of an operation: data on success, a message on error.
template<typename T>
class Result
{
public:
    // Checks nothing: pairing data with success, and no data with error, is left to the two
    // factories below.
    Result(std::optional<T> data, ResultType type, QString message)
        : _data(std::move(data)), _type(type), _message(std::move(message))
    { }

    [[nodiscard]] static Result success(T data) { return Result(std::move(data), ResultType::success, QString()); }
    [[nodiscard]] static Result error(QString message)
    {
        return Result(std::nullopt, ResultType::error, std::move(message));
    }

    [[nodiscard]] const std::optional<T> &data() const { return _data; }
    // The data moved out, for a result that is no longer needed.
    [[nodiscard]] std::optional<T> takeData() && { return std::move(_data); }
    [[nodiscard]] ResultType type() const { return _type; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] bool isSuccess() const { return _type == ResultType::success; }

    friend bool operator==(const Result &a, const Result &b)
    {
        return a._data == b._data && a._type == b._type && a._message == b._message;
    }

    // Mixes the same three fields that == compares, so that equal results hash alike; a new field
    // belongs in both.
    [[nodiscard]] std::size_t hash() const
    {
        std::size_t seed = std::hash<std::string_view>{}("Result");
        seed = hashCombine(seed, hashOf(_data));
        seed = hashCombine(seed, hashOf(_type));
        return hashCombine(seed, hashOf(_message));
    }

    [[nodiscard]] QString toString() const
    {
        // An error with T = int starts as "Result<int>(data: null, type: ".
        return QStringLiteral("Result<") + typeNameOf<T>() + QStringLiteral(">(data: ") + textOf(_data)
               + QStringLiteral(", type: ") + textOf(_type) + QStringLiteral(", message: ") + _message + u')';
    }

private:
    std::optional<T> _data;
    ResultType _type;
    QString _message;
};

} // namespace models
