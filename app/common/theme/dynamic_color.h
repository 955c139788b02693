#pragma once

#include <optional>
#include <string_view>

#include "common/theme/dynamic_scheme.h"

namespace theme {

// The contrast a colour needs against its background at the contrast levels
// -1, 0, 0.5 and 1, interpolated linearly in between.
struct ContrastCurve
{
    double low;
    double normal;
    double medium;
    double high;

    [[nodiscard]] double get(double contrastLevel) const;
};

enum class TonePolarity {
    darker,
    lighter,
    nearer,
    farther
};

class DynamicColor;

// Two roles that keep at least `delta` tones apart; `polarity` says which of
// them sits nearer the background (or lighter, or darker). With
// `stayTogether` both leave the awkward tone band 50..59 together.
struct ToneDeltaPair
{
    const DynamicColor *roleA;
    const DynamicColor *roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

// One colour role of a scheme: a palette and a tone rule, adjusted so that
// the role keeps its contrast against its background(s).
class DynamicColor
{
public:
    using PaletteFunction = const TonalPalette &(*)(const DynamicScheme &);
    using ToneFunction = double (*)(const DynamicScheme &);
    using ColorFunction = const DynamicColor *(*)(const DynamicScheme &);
    using PairFunction = ToneDeltaPair (*)(const DynamicScheme &);

    std::string_view name;
    PaletteFunction palette = nullptr;
    ToneFunction tone = nullptr;
    bool isBackground = false;
    ColorFunction background = nullptr;
    ColorFunction secondBackground = nullptr;
    std::optional<ContrastCurve> contrastCurve;
    PairFunction toneDeltaPair = nullptr;

    // The tone after the contrast and tone-pair rules.
    [[nodiscard]] double getTone(const DynamicScheme &scheme) const;
    [[nodiscard]] Hct getHct(const DynamicScheme &scheme) const;
    [[nodiscard]] Argb getArgb(const DynamicScheme &scheme) const;

    // The tone with at least `ratio` contrast against `bgTone`, lighter or
    // darker as the background prefers; the better of the two when neither
    // reaches it.
    [[nodiscard]] static double foregroundTone(double bgTone, double ratio);
    // Tones 50..59 are lifted to 49 so that a light foreground stays legible.
    [[nodiscard]] static double enableLightForeground(double tone);
    [[nodiscard]] static bool tonePrefersLightForeground(double tone);
    [[nodiscard]] static bool toneAllowsLightForeground(double tone);
};

} // namespace theme
