#pragma once

#include <optional>

#include <QtCore/QString>
#include <QtGui/QFont>

#include "common/theme/color_utils.h"

namespace theme {

// A text style; absent fields inherit from the surroundings.
struct TextStyle
{
    std::optional<double> fontSize; // logical pixels
    std::optional<int> fontWeight; // 100 .. 900
    std::optional<QString> fontFamily;
    std::optional<Argb> color;
    std::optional<double> height; // line height as a multiple of the font size
    std::optional<double> letterSpacing; // logical pixels

    // The font of this style with its size multiplied by textScaleFactor.
    [[nodiscard]] QFont toFont(double textScaleFactor = 1.0) const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// The type scale of the theme: sizes, line heights, weights and spacing.
struct TextTheme
{
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;

    // The Material 3 type scale.
    [[nodiscard]] static TextTheme material();

    friend bool operator==(const TextTheme &, const TextTheme &) = default;
};

inline constexpr int fontWeightSoftBold = 500;
inline constexpr int fontWeightBold = 700;
inline const QString jetBrainsMonoFamily = QStringLiteral("JetBrainsMono");

namespace text_style {

// The font size increased by delta; a style without a size is returned unchanged.
[[nodiscard]] TextStyle adjustSize(const TextStyle &style, double delta);
// The colour at opacity80 (toLight) or opacity60 (toLighter); no colour, no change.
[[nodiscard]] TextStyle toLight(const TextStyle &style);
[[nodiscard]] TextStyle toLighter(const TextStyle &style);
[[nodiscard]] TextStyle toSoftBold(const TextStyle &style);
[[nodiscard]] TextStyle toBold(const TextStyle &style);
[[nodiscard]] TextStyle toJetBrainsMono(const TextStyle &style);

} // namespace text_style
} // namespace theme
