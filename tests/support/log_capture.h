#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include "common/common_print.h"

namespace testing_support {

// Every line the application logs while installed.
class LogCapture
{
public:
    LogCapture()
    {
        _print.setLogSink(
            [this](LogLevel level, const QString &payload, const QDateTime &) { _lines.emplace_back(level, payload); });
        common::CommonPrint::setInstance(&_print);
    }
    ~LogCapture() { common::CommonPrint::setInstance(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] int count(const QString &fragment, std::optional<LogLevel> level = std::nullopt) const
    {
        int found = 0;
        for (const auto &[lineLevel, text] : _lines) {
            if (text.contains(fragment) && (!level || *level == lineLevel)) {
                ++found;
            }
        }
        return found;
    }
    [[nodiscard]] bool contains(const QString &fragment, std::optional<LogLevel> level = std::nullopt) const
    {
        return count(fragment, level) > 0;
    }
    [[nodiscard]] QString dump() const
    {
        QString text;
        for (const auto &[level, line] : _lines) {
            text += enumName(level) + u' ' + line + u'\n';
        }
        return text;
    }
    void clear() { _lines.clear(); }

private:
    common::CommonPrint _print;
    std::vector<std::pair<LogLevel, QString>> _lines;
};

} // namespace testing_support
