#include "common/theme/color_scheme.h"

#include "common/theme/color_extension.h"
#include "common/theme/material_dynamic_colors.h"

namespace theme {

ColorScheme colorSchemeFromDynamicScheme(const DynamicScheme &scheme)
{
    ColorScheme result;
    result.brightness = scheme.isDark ? Brightness::dark : Brightness::light;
#define QEL_THEME_ROLE_RESOLVE(role) result.role = MaterialDynamicColors::role.getArgb(scheme);
    QEL_THEME_COLOR_ROLES(QEL_THEME_ROLE_RESOLVE)
#undef QEL_THEME_ROLE_RESOLVE
    return result;
}

ColorScheme colorSchemeFromSeed(Argb seed, Brightness brightness, SchemeVariant variant, double contrastLevel)
{
    const DynamicScheme scheme =
        DynamicScheme::create(Hct::fromInt(seed | 0xFF000000u), variant, brightness == Brightness::dark, contrastLevel);
    return colorSchemeFromDynamicScheme(scheme);
}

ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack)
{
    if (!pureBlack) {
        return scheme;
    }
    ColorScheme result = scheme;
    result.surface = 0xFF000000u;
    result.surfaceContainer = color_extension::darken(scheme.surfaceContainer);
    return result;
}

} // namespace theme
