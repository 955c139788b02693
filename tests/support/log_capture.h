/*
 * Two captures let a test check what was logged while they live. LogCapture sets a sink on its own
 * CommonPrint and keeps level and text of each line for count, contains and dump. QtWarningCapture
 * swaps Qt's global message handler and puts the former one back when destroyed.
 */
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "common/common_print.h"
#include "common/process_instance.h"

namespace testing_support {

// Every line the application logs while installed.
class LogCapture
{
public:
    LogCapture()
    {
        // The sink keeps `this`, so the object must stay at its address; copying is deleted for
        // that reason.
        _print.setLogSink(
            [this](LogLevel level, const QString &payload, const QDateTime &) { _lines.emplace_back(level, payload); });
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Counts lines, not occurrences: "retry, retry" is one hit for "retry". Case matters, and an
    // empty fragment matches every line of the level.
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
    // Declared last, so it is destroyed first, while _print and _lines still exist.
    common::ScopedInstance<common::CommonPrint> _installed{_print};
};

// Every Qt warning and critical message while installed, kept instead of
// printed; other messages go on as before. One at a time.
class QtWarningCapture
{
public:
    QtWarningCapture()
    {
        // Set before the handler goes in, since _handle dereferences it; the destructor undoes
        // both in reverse order.
        _current = this;
        _previous = qInstallMessageHandler(_handle);
    }
    ~QtWarningCapture()
    {
        qInstallMessageHandler(_previous);
        _current = nullptr;
    }
    QtWarningCapture(const QtWarningCapture &) = delete;
    QtWarningCapture &operator=(const QtWarningCapture &) = delete;

    [[nodiscard]] QStringList messages() const
    {
        const QMutexLocker lock(&_mutex);
        return _messages;
    }

private:
    static void _handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            const QMutexLocker lock(&_current->_mutex);
            _current->_messages.append(message);
        } else if (_previous) {
            _previous(type, context, message);
        }
    }

    static inline QtWarningCapture *_current = nullptr;
    static inline QtMessageHandler _previous = nullptr;
    // Qt may call the handler from any thread, hence the lock around _messages.
    mutable QMutex _mutex;
    QStringList _messages;
};

} // namespace testing_support
