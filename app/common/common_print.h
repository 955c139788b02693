#pragma once

#include <functional>

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include "common/process_instance.h"
#include "enum/enum.h"
#include "qel_export.h"

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace common {

// Removes secrets from a text before it is logged: the user information and
// query strings of addresses and the values of token, password and secret
// fields.
[[nodiscard]] QString redactSecrets(const QString &text);

// The application's one logging function. Every line goes to the debug
// output as "[APP] " + text; once the application controller exists, the
// same line also becomes an entry of the in-app log list through the sink.
class QEL_EXPORT CommonPrint : public common::ProcessInstance<CommonPrint>
{
public:
    using LogSink = std::function<void(LogLevel level, const QString &payload, const QDateTime &time)>;

    void log(const QString &text, LogLevel level = LogLevel::info) const;

    // Set when the application controller exists; an empty sink removes it.
    void setLogSink(LogSink sink) { _sink = std::move(sink); }
    [[nodiscard]] bool hasLogSink() const { return static_cast<bool>(_sink); }

    // Without an installed one: a print without a sink, which writes to the Qt log only.
    [[nodiscard]] static CommonPrint &fallbackInstance();

private:
    LogSink _sink;
};

inline CommonPrint &commonPrint()
{
    return CommonPrint::instance();
}

} // namespace common
