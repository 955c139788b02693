#include "core/script_evaluator.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <QtCore/QStringList>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>

#include "common/future_ext.h"
#include "core/worker_task.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

using Json = nlohmann::ordered_json;

// JSON text is JavaScript source, except that older engines end a line at
// U+2028 and U+2029 even inside a string; those two go in escaped.
std::string jsonSource(const Json &config)
{
    std::string text = config.dump(-1, ' ', false, Json::error_handler_t::replace);
    static const std::string lineSeparator = "\xE2\x80\xA8";
    static const std::string paragraphSeparator = "\xE2\x80\xA9";
    if (text.find("\xE2\x80") == std::string::npos) {
        return text;
    }
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, lineSeparator) == 0) {
            escaped += "\\u2028";
            i += 2;
        } else if (text.compare(i, 3, paragraphSeparator) == 0) {
            escaped += "\\u2029";
            i += 2;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

// Interrupts the engine when the guarded work is still running after the
// limit. This measures real time on purpose: the script blocks its thread,
// so no timer of any event loop could fire while it runs.
class Watchdog
{
public:
    Watchdog(QJSEngine &engine, std::chrono::milliseconds limit)
        : _thread([this, &engine, limit] {
              std::unique_lock lock(_mutex);
              if (!_finished.wait_for(lock, limit, [this] { return _done; })) {
                  _fired = true;
                  engine.setInterrupted(true);
              }
          })
    { }

    ~Watchdog() { stop(); }

    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Ends the watch; true when the engine was interrupted.
    bool stop()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _finished.notify_one();
        if (_thread.joinable()) {
            _thread.join();
        }
        return _fired;
    }

private:
    std::mutex _mutex;
    std::condition_variable _finished;
    bool _done = false;
    bool _fired = false;
    std::thread _thread;
};

} // namespace

QString ScriptFailure::text() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (kind) {
    case Kind::stopped:
        return texts.scriptStoppedTip(detail);
    case Kind::notAnObject:
        return texts.scriptNotObjectTip();
    case Kind::failed:
        break;
    }
    // The engine's own message follows, as it gives it.
    return detail.isEmpty() ? texts.scriptFailedTip() : texts.scriptFailedWithTip(detail);
}

QString ScriptEvaluator::programText(const QString &script, const Json &config)
{
    return u"      "_s + script + u"\n      main("_s + QString::fromStdString(jsonSource(config)) + u")\n    "_s;
}

Json ScriptEvaluator::evaluate(const QString &script, Json config, std::chrono::milliseconds timeLimit)
{
    if (!config.is_object()) {
        config = Json::object();
    }
    if (const auto providers = config.find("proxy-providers"); providers == config.end() || providers->is_null()) {
        config["proxy-providers"] = Json::object();
    }

    QJSEngine engine;
    QString resultText;
    std::optional<QString> failure;
    bool noValue = false;
    bool notAnObject = false;
    bool stopped = false;
    {
        Watchdog watchdog(engine, timeLimit);
        QStringList stackTrace;
        const QJSValue result = engine.evaluate(programText(script, config), u"script.js"_s, 1, &stackTrace);
        if (result.isError() || !stackTrace.isEmpty()) {
            failure = result.toString();
        } else if (result.isUndefined() || result.isNull()) {
            noValue = true;
        } else if (!result.isObject() || result.isArray() || result.isCallable()) {
            notAnObject = true;
        } else {
            // Converting calls the script's getters and toJSON: still guarded.
            const QJSValue text = engine.globalObject().property(u"JSON"_s).property(u"stringify"_s).call({result});
            if (text.isError() || engine.hasError()) {
                failure = (text.isError() ? text : engine.catchError()).toString();
            } else if (!text.isString()) {
                noValue = true;
            } else {
                resultText = text.toString();
            }
        }
        stopped = watchdog.stop();
    }
    if (stopped) {
        throw ScriptFailure{ScriptFailure::Kind::stopped,
                            QString::number(static_cast<double>(timeLimit.count()) / 1000.0)};
    }
    if (notAnObject) {
        throw ScriptFailure{ScriptFailure::Kind::notAnObject, {}};
    }
    if (failure) {
        throw ScriptFailure{ScriptFailure::Kind::failed, *failure};
    }
    if (noValue) {
        return config;
    }
    Json returned = Json::parse(resultText.toStdString(), nullptr, false);
    if (!returned.is_object()) {
        throw ScriptFailure{ScriptFailure::Kind::notAnObject, {}};
    }
    return returned;
}

QCoro::Task<Json> handleEvaluate(QString script, Json config, std::chrono::milliseconds timeLimit)
{
    // Kept in named locals: the compiler mishandles temporaries that live
    // across a suspension inside a co_await expression.
    auto evaluate = [script = std::move(script), config = std::move(config), timeLimit]() mutable {
        return ScriptEvaluator::evaluate(script, std::move(config), timeLimit);
    };
    auto task = runOnWorker(std::move(evaluate));
    try {
        Json result = co_await std::move(task);
        co_return result;
    } catch (const ScriptFailure &failure) {
        throw common::Error(failure.text());
    }
}

} // namespace core
