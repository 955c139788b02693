/*
 * Ranks colours from cold to warm and uses the ranking to find a complement and neighbouring
 * colours for one input. The constructor tabulates a colour and its temperature for each whole hue
 * at the input's chroma and tone, and fixes the coldest and warmest ends of the scale. The const
 * methods then only read those tables, turning raw temperatures into a share of that range.
 */
#include "common/theme/temperature_cache.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace theme {

namespace {

// Whether `angle` lies on the arc from a to b, going up through 360.
bool isBetween(double angle, double a, double b)
{
    // When a is not below b the arc passes through 360, so meeting either bound is enough: from
    // 350 to 20, the angle 10 passes by the second test. Equal bounds accept every angle.
    if (a < b) {
        return a <= angle && angle <= b;
    }
    return a <= angle || angle <= b;
}

} // namespace

TemperatureCache::TemperatureCache(const Hct &input) : _input(input)
{
    _inputTemperature = rawTemperature(input);
    _hctsByHue.reserve(361);
    _tempsByHue.reserve(361);
    // Hue 360 gets its own entry besides 0 because lookups round to the nearest degree: 359.7
    // becomes index 360.
    for (int hue = 0; hue <= 360; ++hue) {
        const Hct hct = Hct::from(hue, input.chroma(), input.tone());
        _hctsByHue.push_back(hct);
        _tempsByHue.push_back(rawTemperature(hct));
    }
    // The input joins the candidates for the coldest and warmest colour.
    // Ties go to the lowest hue, ahead of the input.
    const auto coldest = std::min_element(_tempsByHue.begin(), _tempsByHue.end());
    const auto warmest = std::max_element(_tempsByHue.begin(), _tempsByHue.end());
    _coldestIndex = int(coldest - _tempsByHue.begin());
    _warmestIndex = int(warmest - _tempsByHue.begin());
    _coldestTemperature = *coldest;
    _warmestTemperature = *warmest;
    // Strict comparison keeps the table entry on a tie. When the input wins, the index still
    // points at the table's extreme, so the flag must be checked before the index is used.
    if (_inputTemperature < _coldestTemperature) {
        _coldestTemperature = _inputTemperature;
        _inputIsColdest = true;
    }
    if (_inputTemperature > _warmestTemperature) {
        _warmestTemperature = _inputTemperature;
        _inputIsWarmest = true;
    }
}

double TemperatureCache::rawTemperature(const Hct &color)
{
    const math::Vec3 lab = color_utils::labFromArgb(color.toInt());
    const double hue = math::sanitizeDegreesDouble(math::degrees(std::atan2(lab[2], lab[1])));
    const double chroma = std::hypot(lab[1], lab[2]);
    // In Lab terms the warmest hue is 50 degrees and the coldest 230, with the effect growing with
    // chroma. At hue 140 the cosine is zero, which leaves -0.5, the same value a pure grey gets.
    return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(math::radians(math::sanitizeDegreesDouble(hue - 50.0)));
}

double TemperatureCache::_relative(double temperature) const
{
    const double range = _warmestTemperature - _coldestTemperature;
    // Without any spread in temperature, every colour sits in the middle; this also avoids
    // dividing by zero.
    if (range == 0.0) {
        return 0.5;
    }
    return (temperature - _coldestTemperature) / range;
}

double TemperatureCache::relativeTemperature(const Hct &hct) const
{
    return _relative(rawTemperature(hct));
}

double TemperatureCache::inputRelativeTemperature() const
{
    return _relative(_inputTemperature);
}

Hct TemperatureCache::complement() const
{
    const double coldestHue = _inputIsColdest ? _input.hue() : _hctsByHue[_coldestIndex].hue();
    const double warmestHue = _inputIsWarmest ? _input.hue() : _hctsByHue[_warmestIndex].hue();
    const double range = _warmestTemperature - _coldestTemperature;
    // The search runs over the arc between the extremes that does not hold the input. With coldest
    // 230, warmest 50 and input 300, the input lies on the arc from 230 up to 50, so the scan goes
    // from 50 to 230.
    const bool startHueIsColdestToWarmest = isBetween(_input.hue(), coldestHue, warmestHue);
    const double startHue = startHueIsColdestToWarmest ? warmestHue : coldestHue;
    const double endHue = startHueIsColdestToWarmest ? coldestHue : warmestHue;
    const double directionOfRotation = 1.0;
    double smallestError = 1000.0;
    Hct answer = _hctsByHue[std::size_t(std::lround(_input.hue()))];

    // The complement mirrors the input on the relative scale: an input at 0.3 looks for the colour
    // nearest 0.7.
    const double complementRelativeTemp = 1.0 - inputRelativeTemperature();
    for (double hueAddend = 0.0; hueAddend <= 360.0; hueAddend += 1.0) {
        const double hue = math::sanitizeDegreesDouble(startHue + directionOfRotation * hueAddend);
        if (!isBetween(hue, startHue, endHue)) {
            continue;
        }
        const std::size_t index = std::size_t(std::lround(hue));
        const double relativeTemp = range == 0.0 ? 0.5 : (_tempsByHue[index] - _coldestTemperature) / range;
        const double error = std::abs(complementRelativeTemp - relativeTemp);
        // On equal errors the first hue reached from the start is kept.
        if (error < smallestError) {
            smallestError = error;
            answer = _hctsByHue[index];
        }
    }
    return answer;
}

// Returns count colours with the input among them, picked from a circle cut into divisions steps
// of roughly equal temperature change rather than equal hue.
std::vector<Hct> TemperatureCache::analogous(int count, int divisions) const
{
    const int startHue = int(std::lround(_input.hue()));
    const Hct &startHct = _hctsByHue[std::size_t(startHue)];
    double lastTemp = _relative(_tempsByHue[std::size_t(startHue)]);
    std::vector<Hct> allColors{startHct};

    double absoluteTotalTempDelta = 0.0;
    for (int i = 0; i < 360; ++i) {
        const int hue = math::sanitizeDegreesInt(startHue + i);
        const double temp = _relative(_tempsByHue[std::size_t(hue)]);
        // Absolute changes are summed, so warming and cooling stretches both add to the total
        // instead of cancelling out.
        absoluteTotalTempDelta += std::abs(temp - lastTemp);
        lastTemp = temp;
    }

    int hueAddend = 1;
    // With a total of 6 and 12 divisions the step is 0.5, so the first colour after the start is
    // taken once the walk has gathered a change of 0.5.
    const double tempStep = absoluteTotalTempDelta / divisions;
    double totalTempDelta = 0.0;
    lastTemp = _relative(_tempsByHue[std::size_t(startHue)]);
    while (int(allColors.size()) < divisions) {
        const int hue = math::sanitizeDegreesInt(startHue + hueAddend);
        const Hct &hct = _hctsByHue[std::size_t(hue)];
        const double temp = _relative(_tempsByHue[std::size_t(hue)]);
        totalTempDelta += std::abs(temp - lastTemp);

        // If the temperature never changes, the step is 0 and the threshold is met at once, so the
        // inner loop fills the list from the first hue after the start.
        double desiredTotalTempDeltaForIndex = double(allColors.size()) * tempStep;
        bool indexSatisfied = totalTempDelta >= desiredTotalTempDeltaForIndex;
        int indexAddend = 1;
        // Several steps may be passed at once when the temperature jumps.
        while (indexSatisfied && int(allColors.size()) < divisions) {
            allColors.push_back(hct);
            desiredTotalTempDeltaForIndex = double(int(allColors.size()) + indexAddend) * tempStep;
            indexSatisfied = totalTempDelta >= desiredTotalTempDeltaForIndex;
            ++indexAddend;
        }
        lastTemp = temp;
        ++hueAddend;
        // After a full turn the last colour pads the list, so the walk ends and the list still
        // reaches the requested number of divisions.
        if (hueAddend > 360) {
            while (int(allColors.size()) < divisions) {
                allColors.push_back(hct);
            }
            break;
        }
    }

    const int size = int(allColors.size());
    // Negative indices count back from the end: with 12 entries, -1 becomes 11.
    auto wrapped = [size](int index) {
        index %= size;
        return index < 0 ? index + size : index;
    };
    // The exact input takes the middle place instead of the table colour at its rounded hue. A
    // count of 5 puts two colours on each side; a count of 4 puts one before and two after.
    std::vector<Hct> answers{_input};
    const int ccwCount = int(std::floor((count - 1) / 2.0));
    for (int i = 1; i <= ccwCount; ++i) {
        // Inserting at the front leaves the farthest colour first, so the answer runs in circle
        // order through the input. A count larger than the list wraps round and repeats colours.
        answers.insert(answers.begin(), allColors[std::size_t(wrapped(-i))]);
    }
    const int cwCount = count - ccwCount - 1;
    for (int i = 1; i <= cwCount; ++i) {
        answers.push_back(allColors[std::size_t(wrapped(i))]);
    }
    return answers;
}

} // namespace theme
