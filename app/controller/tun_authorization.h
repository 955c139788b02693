#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "enum/enum.h"

namespace app {

// What became of an apply that needed the core's TUN authorisation.
enum class ApplyOutcome {
    // The apply goes on, with TUN in effect or not as decided.
    applied,
    // The authorisation was granted and the core is being restarted from the
    // changed executable; the restart applies again, so this apply drops its
    // work.
    dropped,
};

// Decides, for each apply, whether the core may run TUN. Turning TUN off, or
// asking for it while it is in effect, never prompts. Otherwise the
// administrator is asked once: every apply that asks while the prompt is
// open shares its outcome. A refused or failed prompt leaves TUN off in the
// core (the setting stays on, so the next apply asks again); a grant
// restarts the core and drops every waiting apply.
class TunAuthorization
{
public:
    struct Hooks
    {
        // Whether TUN is in effect in the core.
        std::function<bool()> isRealTunEnabled;
        std::function<void(bool)> setRealTunEnabled;
        // The administrator prompt (System::authorizeCore).
        std::function<QCoro::Task<AuthorizeCode>()> authorizeCore;
        // Restarts the core after a grant; its failure reaches the apply
        // that asked.
        std::function<QCoro::Task<void>()> restartCore;
    };

    explicit TunAuthorization(Hooks hooks);
    TunAuthorization(const TunAuthorization &) = delete;
    TunAuthorization &operator=(const TunAuthorization &) = delete;

    // Settles whether TUN is in effect for an apply that asks for `enable`.
    [[nodiscard]] QCoro::Task<ApplyOutcome> request(bool enable);

private:
    QCoro::Task<ApplyOutcome> _authorize();

    Hooks _hooks;
    // The prompt in flight, shared by every apply that asks meanwhile.
    std::optional<common::Completer<ApplyOutcome>> _inFlight;
};

} // namespace app
