#pragma once

namespace theme {

// Height of the window's header strip.
inline constexpr double kHeaderHeight = 28.0;

// Bounds of the effective text scale factor.
inline constexpr double minTextScaleFactor = 0.8;
inline constexpr double maxTextScaleFactor = 1.4;

// Sizes of the dashboard grid: one row of cards and the gap between rows.
inline constexpr double widgetRowHeight = 80.0;
inline constexpr double widgetRowGap = 16.0;

// The platform's text scale factor. Qt already applies the desktop's font
// size and DPI to every font, so on top of that the factor is 1.
[[nodiscard]] double defaultTextScaleFactor();

// The user's scale when custom scaling is on, else the platform's, limited
// to 0.8 .. 1.4.
[[nodiscard]] double effectiveTextScaleFactor(bool customScaleEnabled, double customScale);

// A size that grows with the text, but half as fast:
// value × (1 + (textScaleFactor − 1) × 0.5).
[[nodiscard]] double ap(double value, double textScaleFactor);

struct EdgeInsets
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    friend bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

// ap(16) on all four sides.
[[nodiscard]] EdgeInsets baseInfoEdgeInsets(double textScaleFactor);
// ap of 16 left, 24 top, 8 right and 8 bottom.
[[nodiscard]] EdgeInsets listHeaderPadding(double textScaleFactor);

// The height of a dashboard card spanning `rows` grid rows:
// ap(rows × 80 + (rows − 1) × 16), never below 0.
[[nodiscard]] double getWidgetHeight(int rows, double textScaleFactor);

// The shared backdrop blur: sigma 5 in both directions, mirrored edges.
struct BlurFilter
{
    double sigmaX = 5.0;
    double sigmaY = 5.0;
    bool mirroredEdges = true;
};
inline constexpr BlurFilter commonFilter{};

} // namespace theme
