#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include "common/theme/color_scheme.h"

namespace theme {

// Colours derived from one theme's scheme, each computed once and cached
// under its name; a new theme makes a new CommonTheme.
class CommonTheme
{
public:
    CommonTheme(ColorScheme colorScheme, double textScaleFactor);
    [[nodiscard]] static CommonTheme of(const ColorScheme &colorScheme, double textScaleFactor);

    // The primary container blended 30 % toward the darkening colour (white
    // in a dark scheme, black in a light one).
    [[nodiscard]] Argb darken3PrimaryContainer() const;
    // The secondary container blended 20 % the same way.
    [[nodiscard]] Argb darken2SecondaryContainer() const;

    [[nodiscard]] const ColorScheme &colorScheme() const { return _colorScheme; }
    [[nodiscard]] double textScaleFactor() const { return _textScaleFactor; }

private:
    ColorScheme _colorScheme;
    double _textScaleFactor;
    mutable QHash<QString, Argb> _cache;
};

} // namespace theme
