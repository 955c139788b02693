#pragma once

#include <chrono>

#include <QtCore/QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace core {

// How long a user script may run before the watchdog stops it.
inline constexpr std::chrono::milliseconds defaultScriptTimeLimit = std::chrono::seconds(10);

// Why a script gave no configuration. It is made on the worker that runs the
// script and worded by `text` on the event loop's thread, where the catalogue
// is read.
struct ScriptFailure
{
    enum class Kind {
        stopped,
        failed,
        notAnObject,
    };
    Kind kind = Kind::failed;
    // The engine's own message for `failed` (may be empty); the time limit
    // in seconds for `stopped`.
    QString detail;

    // The user's message, in the current language.
    [[nodiscard]] QString text() const;
};

// Runs a user's overwrite script over a configuration in a JavaScript engine.
// The script defines `main(config)` and returns the configuration to use.
class ScriptEvaluator
{
public:
    // The program the engine evaluates: six blanks, the script, a line feed,
    // six blanks, "main(", the configuration as JSON text, ")", a line feed
    // and four blanks.
    [[nodiscard]] static QString programText(const QString &script, const nlohmann::ordered_json &config);

    // Evaluates `script` over `config` on the calling thread, in an engine of
    // its own. A configuration without "proxy-providers" (missing or null)
    // gets an empty object there first. Gives the object the script returned;
    // a result of undefined or null gives that configuration back. Numbers
    // come back as the JSON text of the engine writes them, so integral
    // values are integers.
    //
    // A watchdog thread interrupts the engine once `timeLimit` has passed. Throws
    // ScriptFailure with the engine's error text when the script fails, and
    // of its kind when it was stopped or returned something that is not an
    // object.
    [[nodiscard]] static nlohmann::ordered_json evaluate(const QString &script, nlohmann::ordered_json config,
                                                         std::chrono::milliseconds timeLimit);
};

// `ScriptEvaluator::evaluate` on a short-lived background worker, awaited on
// the caller's event loop, which never blocks on the script. A failure comes
// back as common::Error with the user's message.
[[nodiscard]] QCoro::Task<nlohmann::ordered_json>
handleEvaluate(QString script, nlohmann::ordered_json config,
               std::chrono::milliseconds timeLimit = defaultScriptTimeLimit);

} // namespace core
