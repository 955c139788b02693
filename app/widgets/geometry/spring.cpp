/*
 * Evaluates a damped spring from its closed-form solution. The constructor picks one of three
 * formulas by the sign of the discriminant and fits the coefficients to the starting position and
 * speed; `x` and `dx` then compute from those alone. No state advances, so times may be asked for
 * in any order.
 */
#include "widgets/geometry/spring.h"

#include <cmath>

namespace widgets::geometry {

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                                   SpringTolerance tolerance)
    : _end(end), _tolerance(tolerance)
{
    // The formulas work on the offset from `end`, which `x` adds back. The mass must not be zero,
    // as the rates divide by it.
    const double displacement = start - end;
    const double discriminant = spring.damping * spring.damping - 4.0 * spring.mass * spring.stiffness;
    // An exact test, so nearly critical springs go elsewhere: `thumbSpring` leaves about 0.0014
    // and takes the `over` branch with two almost equal rates. `dropSpring` gives 100 - 400 = -300
    // and takes `under`.
    if (discriminant == 0.0) {
        _kind = Kind::critical;
        _r1 = -spring.damping / (2.0 * spring.mass);
        _c1 = displacement;
        // At time 0 the speed is _r1 * _c1 + _c2, which this makes equal to `velocity`.
        _c2 = velocity - _r1 * displacement;
    } else if (discriminant > 0.0) {
        _kind = Kind::over;
        _r1 = (-spring.damping - std::sqrt(discriminant)) / (2.0 * spring.mass);
        _r2 = (-spring.damping + std::sqrt(discriminant)) / (2.0 * spring.mass);
        // Solves _c1 + _c2 = displacement together with _r1 * _c1 + _r2 * _c2 = velocity.
        _c2 = (velocity - _r1 * displacement) / (_r2 - _r1);
        _c1 = displacement - _c2;
    } else {
        _kind = Kind::under;
        // For `dropSpring` this is √300 / 2, about 8.66 radians per second, under a decay rate of
        // -5.
        _w = std::sqrt(-discriminant) / (2.0 * spring.mass);
        _r1 = -spring.damping / (2.0 * spring.mass);
        _c1 = displacement;
        _c2 = (velocity - _r1 * displacement) / _w;
    }
}

double SpringSimulation::x(double t) const
{
    switch (_kind) {
    case Kind::critical:
        return _end + (_c1 + _c2 * t) * std::exp(_r1 * t);
    case Kind::over:
        return _end + _c1 * std::exp(_r1 * t) + _c2 * std::exp(_r2 * t);
    case Kind::under:
        return _end + std::exp(_r1 * t) * (_c1 * std::cos(_w * t) + _c2 * std::sin(_w * t));
    }
    return _end;
}

double SpringSimulation::dx(double t) const
{
    switch (_kind) {
    case Kind::critical: {
        const double power = std::exp(_r1 * t);
        return _r1 * (_c1 + _c2 * t) * power + _c2 * power;
    }
    case Kind::over:
        return _c1 * _r1 * std::exp(_r1 * t) + _c2 * _r2 * std::exp(_r2 * t);
    case Kind::under: {
        const double power = std::exp(_r1 * t);
        const double cosine = std::cos(_w * t);
        const double sine = std::sin(_w * t);
        return power * (_c2 * _w * cosine - _c1 * _w * sine) + _r1 * power * (_c2 * sine + _c1 * cosine);
    }
    }
    return 0.0;
}

bool SpringSimulation::isDone(double t) const
{
    // Both tests are needed: a swinging spring passes `end` at speed, and stands still for an
    // instant at each turning point away from it.
    return std::abs(x(t) - _end) < _tolerance.distance && std::abs(dx(t)) < _tolerance.velocity;
}

} // namespace widgets::geometry
