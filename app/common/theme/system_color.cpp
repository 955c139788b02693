/*
 * Chooses the seed colour and passes it on to scheme generation. readSystemDynamicColor gathers
 * the system's part, resolveSeedColor ranks it against the caller's and the theme's colours, and
 * the two scheme functions both go through that ranking, so a prefetch asks for the same seed as
 * the later request.
 */
#include "common/theme/system_color.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace theme {

Argb accentColorFromHighlight(const std::optional<QColor> &highlight)
{
    if (!highlight || !highlight->isValid()) {
        return fallbackAccentColor;
    }
    return highlight->rgba();
}

SystemDynamicColor readSystemDynamicColor()
{
    SystemDynamicColor result;
    std::optional<QColor> highlight;
    // The cast gives null both without an application and with a console-only one; the highlight
    // then stays empty and the fallback applies.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    }
    result.accentColor = accentColorFromHighlight(highlight);
    return result;
}

Argb resolveSeedColor(Brightness brightness, const SeedSources &sources)
{
    if (sources.color) {
        return *sources.color;
    }
    // ignoreConfig skips only this source; a colour given by the caller has already won above.
    if (!sources.ignoreConfig && sources.themePrimaryColor) {
        return *sources.themePrimaryColor;
    }
    if (sources.system.corePalette) {
        return sources.system.corePalette->primaryFor(brightness);
    }
    return sources.system.accentColor.value_or(fallbackAccentColor);
}

ColorScheme genColorScheme(Brightness brightness, const SeedSources &sources, SchemeVariant variant)
{
    return colorSchemeFromSeed(resolveSeedColor(brightness, sources), brightness, variant);
}

void prefetchGenColorScheme(Brightness brightness, const SeedSources &sources, SchemeVariant variant)
{
    prefetchColorScheme(resolveSeedColor(brightness, sources), brightness, variant);
}

} // namespace theme
