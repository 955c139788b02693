/*
 * Plays a damped spring on Qt's animation timer and publishes its position as a value. run()
 * builds a simulation and starts the clock, each tick samples it at the elapsed time, and the tick
 * that finds it done stops the clock and emits settled(). jump() drops the simulation and sets the
 * value at once.
 */
#include "widgets/items/spring_value.h"

namespace widgets {

SpringValue::SpringValue(QObject *parent) : QAbstractAnimation(parent) { }

void SpringValue::setMass(double mass)
{
    _spring.mass = mass;
    Q_EMIT springChanged();
}

void SpringValue::setStiffness(double stiffness)
{
    _spring.stiffness = stiffness;
    Q_EMIT springChanged();
}

void SpringValue::setDamping(double damping)
{
    _spring.damping = damping;
    Q_EMIT springChanged();
}

void SpringValue::setDistanceTolerance(double distance)
{
    _tolerance.distance = distance;
    Q_EMIT springChanged();
}

void SpringValue::run(double from, double to)
{
    stop();
    _simulation = std::make_unique<geometry::SpringSimulation>(_spring, from, to, 0.0, _tolerance);
    _setValue(from);
    start();
}

void SpringValue::jump(double to)
{
    stop();
    _simulation.reset();
    _setValue(to);
}

void SpringValue::updateCurrentTime(int currentTime)
{
    // Null until the first run() and again after jump(); a tick then leaves the value alone.
    if (!_simulation) {
        return;
    }
    // The clock counts milliseconds and the simulation seconds: 250 becomes 0.25.
    const double seconds = currentTime / 1000.0;
    if (_simulation->isDone(seconds)) {
        _setValue(_simulation->end());
        // Stopping before settled() lets a handler call run() without this tick stopping the new
        // spring.
        stop();
        Q_EMIT settled();
        return;
    }
    _setValue(_simulation->x(seconds));
}

void SpringValue::updateState(State newState, State oldState)
{
    // Paused counts as not running, so Paused to Stopped emits nothing.
    if ((newState == Running) != (oldState == Running)) {
        Q_EMIT runningChanged();
    }
}

void SpringValue::_setValue(double value)
{
    if (_value == value) {
        return;
    }
    _value = value;
    Q_EMIT valueChanged();
}

} // namespace widgets
