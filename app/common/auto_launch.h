#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/method_channel.h"
#include "common/process_instance.h"

namespace common {

// Launch at login through the host's launch-at-login channel (an XDG
// autostart entry on this platform). A failure of the host reaches the
// caller of isEnable, enable and disable as an error.
class AutoLaunch : public common::ProcessInstance<AutoLaunch>
{
public:
    // `messenger` none: the process-wide one.
    explicit AutoLaunch(BinaryMessenger *messenger = nullptr);

    // Whether the application is registered to launch at login.
    [[nodiscard]] QCoro::Task<bool> isEnable() const;
    // Registers or unregisters it; true when the host did.
    [[nodiscard]] QCoro::Task<bool> enable() const;
    [[nodiscard]] QCoro::Task<bool> disable() const;
    // Asks the registration and changes it only when it differs from
    // `wanted`, without waiting for the change (its failure is logged).
    [[nodiscard]] QCoro::Task<void> updateStatus(bool wanted) const;

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static AutoLaunch &fallbackInstance();

private:
    [[nodiscard]] QCoro::Task<bool> _setEnabled(bool enabled) const;

    MethodChannel _channel;
};

} // namespace common
