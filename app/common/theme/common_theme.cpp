/*
 * Derives extra container colours from a stored scheme on demand and keeps each result for later
 * calls. A getter looks up its own key in the cache and blends and stores the colour only on a
 * miss. Entries never need refreshing, as no method changes the scheme.
 */
#include "common/theme/common_theme.h"

#include <utility>

#include "common/theme/color_extension.h"

using namespace Qt::StringLiterals;

namespace theme {

CommonTheme::CommonTheme(ColorScheme colorScheme, double textScaleFactor)
    : _colorScheme(std::move(colorScheme)), _textScaleFactor(textScaleFactor)
{ }

CommonTheme CommonTheme::of(const ColorScheme &colorScheme, double textScaleFactor)
{
    return CommonTheme(colorScheme, textScaleFactor);
}

Argb CommonTheme::darken3PrimaryContainer() const
{
    const QString key = u"darken3PrimaryContainer"_s;
    // The const getters write to the mutable cache without a lock, so threads sharing one object
    // must synchronise. A key must also stay unique to its getter, or one would return the other's
    // colour.
    if (const auto found = _cache.constFind(key); found != _cache.constEnd()) {
        return *found;
    }
    const Argb color = color_extension::blendDarken(_colorScheme.primaryContainer, _colorScheme.isDark(), 0.3);
    _cache.insert(key, color);
    return color;
}

Argb CommonTheme::darken2SecondaryContainer() const
{
    const QString key = u"darken2SecondaryContainer"_s;
    if (const auto found = _cache.constFind(key); found != _cache.constEnd()) {
        return *found;
    }
    const Argb color = color_extension::blendDarken(_colorScheme.secondaryContainer, _colorScheme.isDark(), 0.2);
    _cache.insert(key, color);
    return color;
}

} // namespace theme
