/*
 * Builds complete colour schemes from a seed and lets a caller start that work early on another
 * thread. prefetchColorScheme() stores a future under its inputs, and colorSchemeFromSeed() looks
 * there first and computes directly when it finds none. Both go through makeScheme(), so the two
 * routes give the same colours. The list of futures is shared between threads and is read and
 * changed under prefetchedMutex.
 */
#include "common/theme/color_scheme.h"

#include <optional>
#include <utility>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QMutex>

#include "common/theme/color_extension.h"
#include "common/theme/material_dynamic_colors.h"

namespace theme {

namespace {

// Serves as the lookup key, so a value that affects makeScheme() has to be a member here, or one
// request could be given another's scheme.
struct SchemeInputs
{
    Argb seed = 0;
    Brightness brightness = Brightness::light;
    SchemeVariant variant = SchemeVariant::tonalSpot;
    double contrastLevel = 0;

    friend bool operator==(const SchemeInputs &, const SchemeInputs &) = default;
};

ColorScheme makeScheme(const SchemeInputs &inputs)
{
    const DynamicScheme scheme = DynamicScheme::create(Hct::fromInt(inputs.seed), inputs.variant,
                                                       inputs.brightness == Brightness::dark, inputs.contrastLevel);
    return colorSchemeFromDynamicScheme(scheme);
}

// The schemes asked for ahead of time, made or being made: a start asks
// for one, so the list stays short and is never trimmed.
QMutex prefetchedMutex;
std::vector<std::pair<SchemeInputs, QFuture<ColorScheme>>> prefetchedSchemes;

std::optional<QFuture<ColorScheme>> prefetched(const SchemeInputs &inputs)
{
    const QMutexLocker locker(&prefetchedMutex);
    for (const auto &[asked, scheme] : prefetchedSchemes) {
        if (asked == inputs) {
            // The copied future refers to the same computation, so the caller can wait on it after
            // the lock is released.
            return scheme;
        }
    }
    return std::nullopt;
}

} // namespace

ColorScheme colorSchemeFromDynamicScheme(const DynamicScheme &scheme)
{
    ColorScheme result;
    result.brightness = scheme.isDark ? Brightness::dark : Brightness::light;
// A role added to the list also needs a MaterialDynamicColors member of the same name, or this
// expansion does not compile.
#define QEL_THEME_ROLE_RESOLVE(role) result.role = MaterialDynamicColors::role.getArgb(scheme);
    QEL_THEME_COLOR_ROLES(QEL_THEME_ROLE_RESOLVE)
#undef QEL_THEME_ROLE_RESOLVE
    return result;
}

ColorScheme colorSchemeFromSeed(Argb seed, Brightness brightness, SchemeVariant variant, double contrastLevel)
{
    // Forcing alpha to 255 makes 0x00112233 and 0xFF112233 the same key; prefetchColorScheme()
    // must do likewise for its entries to be found.
    const SchemeInputs inputs{seed | 0xFF000000u, brightness, variant, contrastLevel};
    if (const std::optional<QFuture<ColorScheme>> scheme = prefetched(inputs)) {
        // Runs the work here when no worker has taken it up yet.
        return scheme->result();
    }
    return makeScheme(inputs);
}

void prefetchColorScheme(Argb seed, Brightness brightness, SchemeVariant variant, double contrastLevel)
{
    const SchemeInputs inputs{seed | 0xFF000000u, brightness, variant, contrastLevel};
    // Held over both the search and the insertion, so two threads asking for the same inputs
    // cannot both start the work.
    const QMutexLocker locker(&prefetchedMutex);
    for (const auto &entry : prefetchedSchemes) {
        if (entry.first == inputs) {
            return;
        }
    }
    prefetchedSchemes.emplace_back(inputs, QtConcurrent::run(&makeScheme, inputs));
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
