/*
 * Carries a named call to its handler on the main thread and brings a single reply back through a
 * coroutine. A channel holds a name and an optional messenger of its own; invoking it passes both
 * on to send(), which queues the handler lookup and the call on the application's event loop and
 * then awaits a completer. The reply object shared by the queued work and the handler's callback
 * completes it, at the latest when its last owner lets go.
 */
#include "method_channel.h"

#include <atomic>
#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

// Posts `work` to the main thread's event loop.
void postToMain(std::function<void()> work)
{
    // Queued even when the caller is already on the main thread, so the work does not run inside
    // the caller's own stack frame.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Delivers one reply on the main thread; a reply never sent becomes "no-reply".
class PendingReply
{
public:
    explicit PendingReply(Completer<MethodResult> completer) : _completer(std::move(completer)) { }
    ~PendingReply()
    {
        // exchange() gives false to the first one only, so between two replies, or a reply and
        // this destructor, exactly one is delivered.
        if (!_sent.exchange(true)) {
            _deliver(MethodResult::error(u"no-reply"_s, u"The handler dropped the call without replying"_s));
        }
    }
    void send(MethodResult result)
    {
        if (!_sent.exchange(true)) {
            _deliver(std::move(result));
        }
    }

private:
    void _deliver(MethodResult result)
    {
        // The completer is copied because the queued work outlives this object when the destructor
        // delivers.
        postToMain(
            [completer = _completer, result = std::move(result)]() mutable { completer.complete(std::move(result)); });
    }

    Completer<MethodResult> _completer;
    std::atomic_bool _sent = false;
};

} // namespace

MethodResult MethodResult::success(QVariant value)
{
    return MethodResult{Kind::success, std::move(value), {}, {}, {}};
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    return MethodResult{Kind::error, {}, std::move(code), std::move(message), std::move(details)};
}

MethodResult MethodResult::notImplemented()
{
    return MethodResult{};
}

void BinaryMessenger::setHandler(const QString &channel, MethodCallHandler handler)
{
    if (handler) {
        _handlers.insert(channel, std::move(handler));
    } else {
        _handlers.remove(channel);
    }
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return _handlers.contains(channel);
}

QCoro::Task<MethodResult> BinaryMessenger::send(QString channel, MethodCall call)
{
    Completer<MethodResult> completer;
    auto reply = std::make_shared<PendingReply>(completer);
    postToMain([self = QPointer(this), channel, call = std::move(call), reply]() mutable {
        // The lookup happens when the work runs, so a handler set after send() but before that
        // still gets the call. The copy keeps the function alive if it replaces or removes itself
        // while running.
        const MethodCallHandler handler = self ? self->_handlers.value(channel) : MethodCallHandler{};
        if (!handler) {
            reply->send(MethodResult::notImplemented());
            return;
        }
        try {
            handler(call, [reply](MethodResult result) { reply->send(std::move(result)); });
        } catch (const std::exception &error) {
            // Ignored when the handler had already replied before it threw.
            reply->send(MethodResult::error(u"error"_s, QString::fromStdString(error.what())));
        } catch (...) {
            // Nothing may reach the event loop.
            reply->send(MethodResult::error(u"error"_s, u"The handler failed"_s));
        }
    });
    // Without this the suspended coroutine would itself own the reply, and a dropped callback
    // would leave the wait below without an end.
    reply.reset();
    co_return co_await completer.future();
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : _name(std::move(name)), _explicitMessenger(messenger)
{ }

BinaryMessenger &MethodChannel::_messenger() const
{
    return _explicitMessenger ? *_explicitMessenger : BinaryMessenger::instance();
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(const QString &method, QVariant arguments) const
{
    return _messenger().send(_name, MethodCall{method, std::move(arguments)});
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    _messenger().setHandler(_name, std::move(handler));
}

void MethodChannel::setAsyncMethodCallHandler(AsyncMethodCallHandler handler) const
{
    if (!handler) {
        _messenger().setHandler(_name, {});
        return;
    }
    _messenger().setHandler(_name, [handler = std::move(handler)](MethodCall call, ReplyCallback reply) {
        // The inner lambda captures nothing: its parameters live in the coroutine's frame, while
        // captures would go with the temporary closure at the end of this statement.
        [](AsyncMethodCallHandler run, MethodCall input, ReplyCallback send) -> QCoro::Task<void> {
            try {
                send(co_await run(std::move(input)));
            } catch (const std::exception &error) {
                send(MethodResult::error(u"error"_s, QString::fromStdString(error.what())));
            }
        }(handler, std::move(call), std::move(reply));
    });
}

BinaryMessenger &BinaryMessenger::fallbackInstance()
{
    common::missingProcessInstance("binary messenger");
}

} // namespace common
