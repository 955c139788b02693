#pragma once

#include <vector>

#include "common/theme/hct.h"

namespace theme {

// Colour temperature of the hues around an input colour (at its chroma and
// tone), for finding its complement and its analogous colours: warm hues
// sit near orange, cool ones near blue.
class TemperatureCache
{
public:
    explicit TemperatureCache(const Hct &input);

    // The colour whose relative temperature mirrors the input's, on the hue
    // arc running from the coldest to the warmest hue that holds the input.
    [[nodiscard]] Hct complement() const;
    // `count` colours evenly spaced in temperature around the input (the
    // input in the middle), from a circle cut into `divisions` steps.
    [[nodiscard]] std::vector<Hct> analogous(int count = 5, int divisions = 12) const;

    // The temperature of a colour within the range of the input's hue circle, 0..1.
    [[nodiscard]] double relativeTemperature(const Hct &hct) const;
    [[nodiscard]] double inputRelativeTemperature() const;

    // The temperature of a colour from its L*a*b* hue and chroma; about -0.5
    // (coldest) to 3 (warmest).
    [[nodiscard]] static double rawTemperature(const Hct &color);

private:
    [[nodiscard]] double _relative(double temperature) const;

    Hct _input;
    double _inputTemperature = 0.0;
    std::vector<Hct> _hctsByHue; // 361 entries, hue 0..360
    std::vector<double> _tempsByHue; // the temperature of each
    int _coldestIndex = 0;
    int _warmestIndex = 0;
    double _coldestTemperature = 0.0;
    double _warmestTemperature = 0.0;
    bool _inputIsColdest = false;
    bool _inputIsWarmest = false;
};

} // namespace theme
