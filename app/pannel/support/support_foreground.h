#pragma once

#include <functional>
#include <optional>

#include <QtCore/QtGlobal>

#include <qcoro/qcorotask.h>

#include "common/scoped_hook.h"
#include "qel_export.h"

// Whether the application counts as in the foreground, for the pollers of
// the account panel (support chat, unread indicator, dedicated machines).

namespace pannel::support {

// The application's lifecycle as the toolkit reports it.
enum class LifecycleState {
    resumed,
    inactive,
    hidden,
    paused
};

// Where the rule reads the lifecycle (none before the toolkit reported one)
// and the main window's visibility (none when the question fails).
struct ForegroundSources
{
    std::function<std::optional<LifecycleState>()> lifecycleState;
    std::function<std::optional<bool>()> isWindowVisible;
};

// False for a known lifecycle state other than resumed, without asking the
// window; otherwise whether the main window is visible, true when that
// question fails. Never fails.
[[nodiscard]] bool isForeground(const ForegroundSources &sources);

// The rule on the installed sources; by default the application object's
// state and its visible top-level windows.
[[nodiscard]] QCoro::Task<bool> isSupportForeground();
// Installs the sources of the process for its own lifetime (an empty member
// keeps the default).
class ScopedForegroundSources : common::ScopedHook<ForegroundSources>
{
public:
    explicit ScopedForegroundSources(ForegroundSources sources);
};

using SupportForeground = std::function<QCoro::Task<bool>()>;

// The function the pollers ask: isSupportForeground unless a
// ScopedSupportForeground installed another one.
[[nodiscard]] SupportForeground supportForeground();
class QEL_EXPORT ScopedSupportForeground : common::ScopedHook<SupportForeground>
{
public:
    explicit ScopedSupportForeground(SupportForeground foreground);
};

} // namespace pannel::support
