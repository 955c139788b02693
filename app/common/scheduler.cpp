#include "scheduler.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace common {

namespace {

Scheduler *currentScheduler = nullptr;

QtScheduler &qtScheduler()
{
    static QtScheduler instance;
    return instance;
}

class QtTimerHandle final : public TimerHandle
{
public:
    QtTimerHandle(Duration delay, bool repeat, std::function<void()> callback)
        : _timer(new QTimer)
    {
        _timer->setSingleShot(!repeat);
        _timer->setInterval(delay);
        _timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(_timer, &QTimer::timeout, _timer, [timer = _timer, repeat, callback = std::move(callback)] {
            if (!repeat) {
                timer->deleteLater();
            }
            callback();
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
    QPointer<QTimer> _timer;
};

} // namespace

qint64 QtScheduler::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 QtScheduler::monotonicMs() const
{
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

Scheduler &Scheduler::instance()
{
    return currentScheduler ? *currentScheduler : qtScheduler();
}

void Scheduler::setInstance(Scheduler *scheduler)
{
    currentScheduler = scheduler;
}

} // namespace common
