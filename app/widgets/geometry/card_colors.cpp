/*
 * Picks a card's colours from the scheme by type, selection and interaction. Filled cards ignore
 * interaction and leave `border` empty, while a plain card always gets one.
 */
#include "widgets/geometry/card_colors.h"

#include "common/theme/color_extension.h"

namespace widgets::geometry {

using namespace theme::color_extension;

CardColors cardColors(const theme::ColorScheme &scheme, CardType type, bool isSelected, bool isInteracting)
{
    CardColors colors;
    if (type == CardType::filled) {
        colors.background = isSelected ? withAlpha(scheme.secondaryContainer, 204) : scheme.surfaceContainerHigh;
    } else {
        colors.background = isSelected ? scheme.secondaryContainer : scheme.surfaceContainerLow;
        if (isInteracting) {
            // Interaction takes a selected card's border from `primary` to `primary` at alpha 204,
            // and gives an unselected one `primary` at alpha 153.
            colors.border = withAlpha(scheme.primary, isSelected ? 204 : 153);
        } else {
            colors.border = isSelected ? scheme.primary : scheme.surfaceContainerHighest;
        }
    }
    colors.foreground = isSelected ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
    return colors;
}

} // namespace widgets::geometry
