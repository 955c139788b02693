#pragma once

#include "common/theme/color_utils.h"
#include "common/theme/viewing_conditions.h"

namespace theme {

// A colour in the CAM16 appearance model: hue, chroma and lightness as a
// person sees them, plus the CAM16-UCS coordinates for distances.
class Cam16
{
public:
    [[nodiscard]] static Cam16 fromInt(Argb argb);
    [[nodiscard]] static Cam16 fromIntInViewingConditions(Argb argb, const ViewingConditions &conditions);
    [[nodiscard]] static Cam16 fromXyzInViewingConditions(double x, double y, double z,
                                                          const ViewingConditions &conditions);
    // From lightness J, chroma C and hue h in degrees.
    [[nodiscard]] static Cam16 fromJch(double j, double c, double h);
    [[nodiscard]] static Cam16 fromJchInViewingConditions(double j, double c, double h,
                                                          const ViewingConditions &conditions);

    // The sRGB colour of this appearance under the standard conditions.
    [[nodiscard]] Argb toInt() const;
    [[nodiscard]] Argb viewed(const ViewingConditions &conditions) const;
    [[nodiscard]] math::Vec3 xyzInViewingConditions(const ViewingConditions &conditions) const;

    // Euclidean distance in CAM16-UCS.
    [[nodiscard]] double distance(const Cam16 &other) const;

    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }
    [[nodiscard]] double j() const { return _j; }
    [[nodiscard]] double q() const { return _q; }
    [[nodiscard]] double m() const { return _m; }
    [[nodiscard]] double s() const { return _s; }
    [[nodiscard]] double jstar() const { return _jstar; }
    [[nodiscard]] double astar() const { return _astar; }
    [[nodiscard]] double bstar() const { return _bstar; }

private:
    Cam16(double hue, double chroma, double j, double q, double m, double s, double jstar, double astar, double bstar);

    double _hue;
    double _chroma;
    double _j;
    double _q;
    double _m;
    double _s;
    double _jstar;
    double _astar;
    double _bstar;
};

} // namespace theme
