#pragma once

namespace widgets::geometry {

// A damped spring from `start` to `end` with a starting speed: position and
// speed at a time in seconds, and whether it has settled.
struct SpringDescription
{
    double mass = 1.0;
    double stiffness = 100.0;
    double damping = 10.0;
};

struct SpringTolerance
{
    double distance = 1e-3;
    double velocity = 1e-3;
};

class SpringSimulation
{
public:
    SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                     SpringTolerance tolerance = {});

    [[nodiscard]] double x(double seconds) const;
    [[nodiscard]] double dx(double seconds) const;
    [[nodiscard]] bool isDone(double seconds) const;
    [[nodiscard]] double end() const { return _end; }

private:
    enum class Kind {
        critical,
        over,
        under
    };

    Kind _kind;
    double _end;
    double _r1 = 0.0;
    double _r2 = 0.0;
    double _c1 = 0.0;
    double _c2 = 0.0;
    double _w = 0.0;
    SpringTolerance _tolerance;
};

// The thumb spring of the segmented tab bar: critically damped, settles in
// about 0.4 s.
inline constexpr SpringDescription thumbSpring{1.0, 503.551, 44.8799};
// The drop spring of the editable grid: overshoots a little and swings back.
inline constexpr SpringDescription dropSpring{1.0, 100.0, 10.0};
inline constexpr SpringTolerance dropSpringTolerance{0.5, 0.01};

} // namespace widgets::geometry
