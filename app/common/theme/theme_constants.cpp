/*
 * Computes text scale factors and the paddings and heights that follow from them.
 */
#include "common/theme/theme_constants.h"

#include <algorithm>

namespace theme {

double defaultTextScaleFactor()
{
    return 1.0;
}

double effectiveTextScaleFactor(bool customScaleEnabled, double customScale)
{
    const double scale = customScaleEnabled ? customScale : defaultTextScaleFactor();
    // The limits apply to the platform's factor as well as to a custom one.
    return std::clamp(scale, minTextScaleFactor, maxTextScaleFactor);
}

double ap(double value, double textScaleFactor)
{
    // At a factor of 1.4, 16 becomes 16 × 1.2 = 19.2.
    return value * (1.0 + (textScaleFactor - 1.0) * 0.5);
}

EdgeInsets baseInfoEdgeInsets(double textScaleFactor)
{
    const double inset = ap(16.0, textScaleFactor);
    return {inset, inset, inset, inset};
}

EdgeInsets listHeaderPadding(double textScaleFactor)
{
    return {ap(16.0, textScaleFactor), ap(24.0, textScaleFactor), ap(8.0, textScaleFactor), ap(8.0, textScaleFactor)};
}

double getWidgetHeight(int rows, double textScaleFactor)
{
    // Two rows give 176; zero rows give −16, which the next line raises to 0.
    const double height = rows * widgetRowHeight + (rows - 1) * widgetRowGap;
    return std::max(0.0, ap(height, textScaleFactor));
}

} // namespace theme
