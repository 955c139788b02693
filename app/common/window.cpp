/*
 * Picks the opening window size, passes window events to registered listeners and ties frame
 * production to whether the window is shown. Hiding a Window asks its Render, if it has one, for a
 * delayed pause through the throttler; showing it cancels that request and restarts stopped
 * frames. Both hold the WindowService by reference, so it must stay alive while they are used.
 */
#include "window.h"

#include <algorithm>
#include <limits>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace common {

namespace { } // namespace

QSize initialWindowSize(qint64 storedWidth, qint64 storedHeight)
{
    if (storedWidth <= 0 || storedHeight <= 0) {
        return defaultWindowSize;
    }
    // Capping before the cast keeps a huge 64-bit value from wrapping. Each side is then raised
    // separately: 300 x 900 becomes 380 x 900.
    return QSize(static_cast<int>(std::min<qint64>(storedWidth, std::numeric_limits<int>::max())),
                 static_cast<int>(std::min<qint64>(storedHeight, std::numeric_limits<int>::max())))
        .expandedTo(minimumWindowSize);
}

void WindowService::addListener(WindowListener *listener)
{
    _listeners.push_back(listener);
}

void WindowService::removeListener(WindowListener *listener)
{
    const auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) {
        _listeners.erase(found);
    }
}

void WindowService::notify(const std::function<void(WindowListener &)> &event)
{
    // The copy lets listeners add or remove entries during the event; one removed midway is still
    // called, so it must stay alive until the round ends.
    const std::vector<WindowListener *> listeners = _listeners;
    for (WindowListener *listener : listeners) {
        event(*listener);
    }
}

Render::Render(WindowService &window, Throttler &throttler) : _window(window), _throttler(throttler) { }

Render::~Render()
{
    // The pending call captures this and must not run after destruction.
    _throttler.cancel(FunctionTag::renderPause);
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

void Render::pause()
{
    _throttler.call(
        FunctionTag::renderPause, [this] { _pause(); }, renderPauseDelay);
}

void Render::_pause()
{
    if (_isPaused) {
        return;
    }
    _isPaused = true;
    _window.stopFrames();
    commonPrint().log(u"pause"_s);
}

void Render::resume()
{
    // Cancelled before the check, since a pause can be pending while frames still run.
    _throttler.cancel(FunctionTag::renderPause);
    if (!_isPaused) {
        return;
    }
    _isPaused = false;
    _window.startFrames();
    commonPrint().log(u"resume"_s);
}

void Render::active()
{
    // Resuming first drops the pending pause, restarting the delay: calls at 0 s and 3 s stop
    // frames at 8 s.
    resume();
    pause();
}

Window::Window(WindowService &service, Render *render, std::function<void(int)> endProcess)
    : _service(service), _render(render), _endProcess(std::move(endProcess))
{ }

void Window::show()
{
    if (_render) {
        _render->resume();
    }
    _service.show();
    _service.focus();
    _service.setSkipTaskbar(false);
}

void Window::hide()
{
    if (_render) {
        _render->pause();
    }
    _service.hide();
    _service.setSkipTaskbar(true);
}

std::optional<bool> Window::isVisible() const
{
    const std::optional<bool> visible = _service.isVisible();
    const QString answer = visible ? (*visible ? u"true"_s : u"false"_s) : u"null"_s;
    commonPrint().log(u"window visible check: "_s + answer);
    return visible;
}

void Window::close()
{
    // With an empty callback, closing does nothing.
    if (_endProcess) {
        _endProcess(0);
    }
}

Render &Render::fallbackInstance()
{
    common::missingProcessInstance("render");
}

Window &Window::fallbackInstance()
{
    common::missingProcessInstance("window");
}

} // namespace common
