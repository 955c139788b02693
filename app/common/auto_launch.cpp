/*
 * Asks the host over a method channel whether the application launches at login, and changes that.
 * Each request is a coroutine that awaits the host's reply and passes it through valueOf, which
 * turns an error or an unimplemented method into a thrown Error. enable and disable share
 * _setEnabled, while updateStatus reads first and starts a change only on a difference.
 */
#include "auto_launch.h"

#include <exception>

#include <QtCore/QVariantMap>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/host_channels.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

namespace names = host_channels;

// The reply's value, or the host's failure as an error.
QVariant valueOf(const MethodResult &reply, const QString &method)
{
    if (reply.isError()) {
        throw Error(u"launch at login ("_s + method + u") failed: "_s + reply.code + u" "_s + reply.message);
    }
    if (reply.isNotImplemented()) {
        throw Error(u"launch at login ("_s + method + u") is not available"_s);
    }
    return reply.value;
}

} // namespace

AutoLaunch::AutoLaunch(BinaryMessenger *messenger) : _channel(names::launchAtLogin, messenger) { }

QCoro::Task<bool> AutoLaunch::isEnable() const
{
    auto call = _channel.invokeMethod(names::launchAtLoginIsEnabled);
    const MethodResult reply = co_await std::move(call);
    co_return valueOf(reply, names::launchAtLoginIsEnabled).toBool();
}

QCoro::Task<bool> AutoLaunch::_setEnabled(bool enabled) const
{
    auto call =
        _channel.invokeMethod(names::launchAtLoginSetEnabled, QVariantMap{{names::launchAtLoginEnabledKey, enabled}});
    const MethodResult reply = co_await std::move(call);
    // Called only for its throw: the reply's value is dropped, so true means that the host
    // reported no failure.
    valueOf(reply, names::launchAtLoginSetEnabled);
    co_return true;
}

QCoro::Task<bool> AutoLaunch::enable() const
{
    return _setEnabled(true);
}

QCoro::Task<bool> AutoLaunch::disable() const
{
    return _setEnabled(false);
}

QCoro::Task<void> AutoLaunch::updateStatus(bool wanted) const
{
    auto current = isEnable();
    if (co_await std::move(current) == wanted) {
        co_return;
    }
    // Not awaited: the change's failure is only logged.
    [](const AutoLaunch *self, bool enabled) -> QCoro::Task<void> {
        // self and enabled are parameters because the coroutine's frame copies them and can
        // outlive the lambda object. self is a bare pointer, so the AutoLaunch must outlive the
        // change.
        try {
            auto change = self->_setEnabled(enabled);
            co_await std::move(change);
        } catch (const std::exception &error) {
            commonPrint().log(QString::fromUtf8(error.what()), LogLevel::warning);
        }
    }(this, wanted);
}

AutoLaunch &AutoLaunch::fallbackInstance()
{
    common::missingProcessInstance("launch at login");
}

} // namespace common
