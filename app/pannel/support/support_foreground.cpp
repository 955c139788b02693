#include "support_foreground.h"

#include <algorithm>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace pannel::support {

namespace {

std::optional<LifecycleState> applicationLifecycle()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return std::nullopt;
    }
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationActive:
        return LifecycleState::resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::paused;
    }
    return std::nullopt;
}

std::optional<bool> anyWindowVisible()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return std::nullopt;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow *window) { return window->isVisible(); });
}

ForegroundSources &installedSources()
{
    static ForegroundSources sources;
    return sources;
}

SupportForeground &installedForeground()
{
    static SupportForeground foreground;
    return foreground;
}

} // namespace

bool isForeground(const ForegroundSources &sources)
{
    const std::optional<LifecycleState> state = sources.lifecycleState ? sources.lifecycleState() : std::nullopt;
    if (state && *state != LifecycleState::resumed) {
        return false;
    }
    const std::optional<bool> visible = sources.isWindowVisible ? sources.isWindowVisible() : std::nullopt;
    return visible.value_or(true);
}

QCoro::Task<bool> isSupportForeground()
{
    ForegroundSources sources = installedSources();
    if (!sources.lifecycleState) {
        sources.lifecycleState = applicationLifecycle;
    }
    if (!sources.isWindowVisible) {
        sources.isWindowVisible = anyWindowVisible;
    }
    co_return isForeground(sources);
}

ScopedForegroundSources::ScopedForegroundSources(ForegroundSources sources)
    : ScopedHook(installedSources(), std::move(sources))
{ }

SupportForeground supportForeground()
{
    const SupportForeground &installed = installedForeground();
    return installed ? installed : SupportForeground(isSupportForeground);
}

ScopedSupportForeground::ScopedSupportForeground(SupportForeground foreground)
    : ScopedHook(installedForeground(), std::move(foreground))
{ }

} // namespace pannel::support
