/*
 * Reads the clocks and arms timers on top of Qt. Each timer is a QTimer wrapped in a shared
 * handle, and its callback runs from the event loop of the thread that armed it, so that thread
 * needs one. The scheduler keeps no state of its own, and one instance serves as the process-wide
 * fallback.
 */
#include "scheduler.h"

#include <exception>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

QtScheduler &qtScheduler()
{
    static QtScheduler instance;
    return instance;
}

// Dropping the handle leaves the timer running, as the QTimer has no parent and the destructor
// does not touch it; a periodic one runs until cancel().
class QtTimerHandle final : public TimerHandle
{
public:
    QtTimerHandle(Duration delay, bool repeat, std::function<void()> callback) : _timer(new QTimer)
    {
        _timer->setSingleShot(!repeat);
        _timer->setInterval(delay);
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, _timer, [timer = _timer, repeat, callback = std::move(callback)] {
            if (!repeat) {
                // Deletion waits for the event loop, so the timer, which owns this lambda and its
                // callback, still exists while the callback runs.
                timer->deleteLater();
            }
            // An exception must not reach the event loop, which would end the process.
            try {
                callback();
            } catch (const std::exception &error) {
                commonPrint().log(u"timer callback failed: "_s + QString::fromUtf8(error.what()), LogLevel::error);
            } catch (...) {
                commonPrint().log(u"timer callback failed"_s, LogLevel::error);
            }
        });
        _timer->start();
    }

    ~QtTimerHandle() override = default;

    void cancel() override
    {
        if (_timer) {
            _timer->stop();
            _timer->deleteLater();
            _timer = nullptr;
        }
    }

    [[nodiscard]] bool isActive() const override { return _timer && _timer->isActive(); }

private:
    // Turns null once a fired one-shot is deleted, so a later cancel() does nothing.
    QPointer<QTimer> _timer;
};

} // namespace

qint64 QtScheduler::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 QtScheduler::monotonicMs() const
{
    // Starts on the first call, which reads about 0.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

Timer QtScheduler::singleShot(Duration delay, std::function<void()> callback)
{
    return std::make_shared<QtTimerHandle>(delay, false, std::move(callback));
}

Timer QtScheduler::periodic(Duration interval, std::function<void()> callback)
{
    return std::make_shared<QtTimerHandle>(interval, true, std::move(callback));
}

Scheduler &Scheduler::fallbackInstance()
{
    return qtScheduler();
}

} // namespace common
