#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QSize>

#include "common/debouncer.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "qel_export.h"

namespace common {

// The main window's size when none is stored, and the least it may have.
inline constexpr QSize defaultWindowSize{680, 580};
inline constexpr QSize minimumWindowSize{380, 400};
// Frames stop this long after the window was hidden or minimized.
inline constexpr Duration renderPauseDelay = std::chrono::seconds(5);

// The size the window opens with: the stored one, or 680 x 580 when the
// stored size is empty; never below the minimum. The stored position is
// not applied: the system places the window.
[[nodiscard]] QEL_EXPORT QSize initialWindowSize(qint64 storedWidth, qint64 storedHeight);

// Hears the events of the main window.
class QEL_EXPORT WindowListener
{
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMoved() { }
    virtual void onWindowResized() { }
    virtual void onWindowMinimize() { }
    virtual void onWindowRestore() { }
    virtual void onWindowFocus() { }
    // The close button or the close shortcut; the window never closes by
    // itself.
    virtual void onWindowClose() { }
};

// The platform's control of the main window.
class QEL_EXPORT WindowService
{
public:
    virtual ~WindowService() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // None when the service cannot tell.
    [[nodiscard]] virtual std::optional<bool> isVisible() const = 0;
    // Whether the window is left out of the task switcher.
    virtual void setSkipTaskbar(bool skip) = 0;
    [[nodiscard]] virtual QPoint position() const = 0;
    [[nodiscard]] virtual QSize size() const = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    // Lets the user move the window with the pointer that is down.
    virtual void startDragging() = 0;

    // Frame production of the user-interface engine: stopped frames draw
    // nothing until started again; starting schedules a frame at once.
    virtual void stopFrames() = 0;
    virtual void startFrames() = 0;

    void addListener(WindowListener *listener);
    void removeListener(WindowListener *listener);

protected:
    // Tells every listener, in the order they were added.
    void notify(const std::function<void(WindowListener &)> &event);

private:
    std::vector<WindowListener *> _listeners;
};

// Stops the engine's frames while nobody looks at the window and starts
// them again at the first sign of attention. A pause is throttled: a burst
// of pause requests within 5 s pauses once, 5 s after the first, and any
// resume in between cancels it.
class QEL_EXPORT Render : public common::ProcessInstance<Render>
{
public:
    explicit Render(WindowService &window, Throttler &throttler = common::throttler());
    ~Render();
    Render(const Render &) = delete;
    Render &operator=(const Render &) = delete;

    [[nodiscard]] bool isPaused() const { return _isPaused; }

    void pause();
    void resume();
    // Frames flow now and stop again 5 s later unless something resumes.
    void active();

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static Render &fallbackInstance();

private:
    void _pause();

    WindowService &_window;
    Throttler &_throttler;
    bool _isPaused = false;
};

// Shows, hides and closes the main window.
class QEL_EXPORT Window : public common::ProcessInstance<Window>
{
public:
    // `render` may be none (frames are then never paused).
    Window(WindowService &service, Render *render, std::function<void(int)> endProcess);

    // Resumes the frames, shows and focuses the window and puts it back in
    // the task switcher.
    void show();
    // Pauses the frames (after 5 s), hides the window and leaves it out of
    // the task switcher.
    void hide();
    // Logs "window visible check: " and the answer.
    [[nodiscard]] std::optional<bool> isVisible() const;
    // Ends the process at once with code 0.
    void close();

    [[nodiscard]] WindowService &service() const { return _service; }

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static Window &fallbackInstance();

private:
    WindowService &_service;
    Render *_render;
    std::function<void(int)> _endProcess;
};

} // namespace common
