#pragma once

#include <functional>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "enum/enum.h"
#include "qel_export.h"

namespace app {

// The system commands around the core executable: whether it may open a TUN
// device (owned by root, group admin, with the set-user-id bit) and the
// administrator prompt that makes it so. Every command goes through the
// process-wide CommandRunner as an argument list; only the command inside the
// administrator prompt is a shell command, with the core path quoted.
class QEL_EXPORT System : public common::ProcessInstance<System>
{
public:
    // `corePath` names the core executable at the moment of a call; without
    // it, the core beside the application (AppPath::corePath).
    explicit System(std::function<QString()> corePath = {});
    virtual ~System() = default;
    System(const System &) = delete;
    System &operator=(const System &) = delete;

    // True when `stat` reports the core as owned by root:admin with the
    // set-user-id bit in the owner's permissions. A failing `stat` or output
    // of another shape counts as not authorised.
    [[nodiscard]] QCoro::Task<bool> checkIsAdmin() const;

    // `none` when the core is authorised already. Otherwise asks for
    // administrator rights to make it so: `success` only when the prompt's
    // command ended with 0 and the core is then really root:admin and
    // set-uid; `error` for a refused or failed prompt or a core still not
    // authorised afterwards. Concurrent calls share one prompt.
    [[nodiscard]] QCoro::Task<AuthorizeCode> authorizeCore();

    // The core path as one single-quoted shell word.
    [[nodiscard]] static QString shellQuote(const QString &text);
    // The AppleScript that runs the authorisation with administrator rights.
    [[nodiscard]] static QString authorizeScript(const QString &corePath);
    // Whether `stat -f "%Su:%Sg %Sp"` output describes an authorised core.
    [[nodiscard]] static bool isAuthorizedStat(const QString &statOutput);

    // Nothing installed: the process ends naming the system commands.
    [[nodiscard]] static System &fallbackInstance();

private:
    [[nodiscard]] QString _resolveCorePath() const;
    [[nodiscard]] QCoro::Task<AuthorizeCode> _authorize();

    std::function<QString()> _corePath;
    std::optional<common::Completer<AuthorizeCode>> _pending;
};

[[nodiscard]] inline System &system()
{
    return System::instance();
}

} // namespace app
