/*
 * Translates window and host events into state updates, hook calls and pausing or resuming of the
 * renderer. Geometry flows from the window into the window settings, while the launch-at-login
 * setting flows the other way, from the state out to a hook. The constructor registers this object
 * with both event sources and the destructor takes it out again, so both must outlive it.
 */
#include "window_manager.h"

#include "common/common_print.h"
#include "common/debouncer.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace manager {

namespace {

void call(const std::function<void()> &hook)
{
    if (hook) {
        hook();
    }
}

void resumeRender()
{
    if (common::Render *render = common::Render::installedInstance()) {
        render->resume();
    }
}

} // namespace

WindowManager::WindowManager(WindowManagerHooks hooks, common::WindowService *window, plugins::PelvaneManager *pelvane,
                             providers::ProviderContainer &container)
    : _hooks(std::move(hooks)), _window(window), _pelvane(pelvane), _container(container)
{
    _autoLaunch = container.listen(
        providers::appSettingProvider.select([](const models::AppSettingProps &props) { return props.autoLaunch(); }),
        [update = _hooks.updateAutoLaunch](const std::optional<bool> &, bool wanted) {
        if (!update) {
            return;
        }
        // Requests share one tag, so quick toggles on, off, on end in a single call with the last
        // value.
        common::debouncer().call(FunctionTag::autoLaunch, [update, wanted] { update(wanted); });
        });
    if (_pelvane) {
        _pelvane->addListener(this);
    }
    if (_window) {
        _window->addListener(this);
    }
}

WindowManager::~WindowManager()
{
    if (_window) {
        _window->removeListener(this);
    }
    if (_pelvane) {
        _pelvane->removeListener(this);
    }
}

void WindowManager::onWindowMoved()
{
    // Needs a window: the event comes from the service registered in the constructor, so `_window`
    // is set. A window at x 120, y 40 is stored as left 120, top 40, and the size fields keep
    // their values.
    const QPoint position = _window->position();
    _container.notifier(providers::windowSettingProvider)->updateState([position](const models::WindowProps &props) {
        return props.copyWith({.top = double(position.y()), .left = double(position.x())});
    });
}

void WindowManager::onWindowResized()
{
    const QSize size = _window->size();
    _container.notifier(providers::windowSettingProvider)->updateState([size](const models::WindowProps &props) {
        return props.copyWith({.width = double(size.width()), .height = double(size.height())});
    });
}

void WindowManager::onWindowMinimize()
{
    call(_hooks.savePreferencesDebounce);
    common::commonPrint().log(u"minimize"_s);
    if (common::Render *render = common::Render::installedInstance()) {
        render->pause();
    }
}

void WindowManager::onWindowRestore()
{
    common::commonPrint().log(u"restore"_s);
    resumeRender();
}

void WindowManager::onWindowFocus()
{
    common::commonPrint().log(u"focus"_s);
    resumeRender();
}

void WindowManager::onWindowClose()
{
    call(_hooks.handleBackOrExit);
}

void WindowManager::onShouldTerminate()
{
    // Goes straight to the exit hook, unlike the close button, which may just hide the window.
    call(_hooks.handleExit);
}

} // namespace manager
