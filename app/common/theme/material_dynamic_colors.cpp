/*
 * Defines the colour roles of a scheme as constant DynamicColor objects. A role names its palette,
 * a starting tone and, where legibility matters, the background and contrast curve from which
 * getTone corrects that tone. Roles refer to each other through functions that return addresses,
 * so a background or tone pair is looked up only when a scheme is resolved. The functions keep no
 * state and read everything from the scheme passed in. Monochrome and the two seed-faithful
 * variants branch off inside the tone functions.
 */
#include "common/theme/material_dynamic_colors.h"

#include <cmath>

#include "common/theme/dislike_analyzer.h"

namespace theme {

namespace {

using S = const DynamicScheme &;
using M = MaterialDynamicColors;

// This accessor and the five after it return references into the scheme, so the result must not
// outlive the scheme it came from.
const TonalPalette &primaryPalette(S s)
{
    return s.primaryPalette;
}
const TonalPalette &secondaryPalette(S s)
{
    return s.secondaryPalette;
}
const TonalPalette &tertiaryPalette(S s)
{
    return s.tertiaryPalette;
}
const TonalPalette &neutralPalette(S s)
{
    return s.neutralPalette;
}
const TonalPalette &neutralVariantPalette(S s)
{
    return s.neutralVariantPalette;
}
const TonalPalette &errorPalette(S s)
{
    return s.errorPalette;
}

// Chosen per scheme at resolve time, which lets one role definition serve both light and dark.
const DynamicColor *highest(S s)
{
    return M::highestSurface(s);
}

// These are the two variants whose palettes keep the seed's chroma. Their containers also follow
// the seed, so fixed container tones would not suit them.
bool isFidelity(S s)
{
    return s.variant == SchemeVariant::fidelity || s.variant == SchemeVariant::content;
}

// With every accent palette at chroma 0, tone is all that separates the roles, hence the special
// tones wherever this is tested.
bool isMonochrome(S s)
{
    return s.variant == SchemeVariant::monochrome;
}

// Contrast needs of the role kinds: -1, 0, 0.5 and 1.
constexpr ContrastCurve textOnColor{4.5, 7.0, 11.0, 21.0};
// Levels between the four points are interpolated: 0.25 lies midway between 4.5 and 7 and asks for
// 5.75. Above 0.5 the demand stays at 7.
constexpr ContrastCurve accent{3.0, 4.5, 7.0, 7.0};
// Two tones always have a ratio of at least 1, so up to level 0 this demands nothing and a
// container may blend into its surface. Level 0.25 already asks for 2.
constexpr ContrastCurve container{1.0, 1.0, 3.0, 4.5};
constexpr ContrastCurve variantText{3.0, 4.5, 7.0, 11.0};

// From `tone`, steps one tone at a time (down when byDecreasingTone) while
// the palette cannot reach `chroma`, stopping where chroma stops growing or
// comes within 0.4; the tone at which the fidelity containers keep the most
// of the seed's colour.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone)
{
    // Returned unchanged when the starting tone already holds the chroma.
    double answer = tone;
    // Hct::from yields at most the chroma sRGB holds at this tone, so reading back less than was
    // asked shows that the tone is out of reach.
    Hct closestToChroma = Hct::from(hue, chroma, tone);
    if (closestToChroma.chroma() < chroma) {
        double chromaPeak = closestToChroma.chroma();
        while (closestToChroma.chroma() < chroma) {
            answer += byDecreasingTone ? -1.0 : 1.0;
            const Hct potentialSolution = Hct::from(hue, chroma, answer);
            // A fall below the peak means that further steps only lose colour. The answer has
            // already moved, so the result is the first tone past the peak: asking for 40 and
            // finding 30, 34 and 33 at tones 90, 89 and 88 returns 88.
            if (chromaPeak > potentialSolution.chroma()) {
                break;
            }
            // Chroma is measured from a colour rounded to 8 bits per channel, so an exact match
            // cannot be expected.
            if (std::abs(potentialSolution.chroma() - chroma) < 0.4) {
                break;
            }
            const double potentialDelta = std::abs(potentialSolution.chroma() - chroma);
            const double currentDelta = std::abs(closestToChroma.chroma() - chroma);
            // The closest colour only steers the loop condition; a candidate that is closer and at
            // or above the requested chroma ends the search.
            if (potentialDelta < currentDelta) {
                closestToChroma = potentialSolution;
            }
            chromaPeak = std::max(chromaPeak, potentialSolution.chroma());
        }
    }
    return answer;
}

} // namespace

// Picks the surface that is hardest to read on: light text in a dark scheme has least contrast on
// the lightest surface (24 against 6 at level 0), dark text in a light one on the darkest (87
// against 98). Contrast kept here therefore also holds on the surfaceContainer roles, whose tones
// stay on the easier side at every level.
const DynamicColor *MaterialDynamicColors::highestSurface(const DynamicScheme &scheme)
{
    return scheme.isDark ? &surfaceBright : &surfaceDim;
}

// Surfaces.

const DynamicColor M::background{
    .name = "background",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 6.0 : 98.0; },
    .isBackground = true,
};

// Measured against background itself, not the highest surface, and with a milder curve than
// onSurface. The starting tones are far above it: 90 on 6 gives about 14:1 and 10 on 98 about
// 16:1.
const DynamicColor M::onBackground{
    .name = "onBackground",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 90.0 : 10.0; },
    .background = [](S) { return &M::background; },
    .contrastCurve = ContrastCurve{3.0, 3.0, 4.5, 7.0},
};

const DynamicColor M::surface{
    .name = "surface",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 6.0 : 98.0; },
    .isBackground = true,
};

const DynamicColor M::surfaceDim{
    .name = "surfaceDim",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // The curve is used here to interpolate tones, not contrast ratios: level 0.25 lies midway
    // between 87 and 80 and gives 83.5. Levels from -1 to 0 share one tone.
    return s.isDark ? 6.0 : ContrastCurve{87.0, 87.0, 80.0, 75.0}.get(s.contrastLevel);
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceBright{
    .name = "surfaceBright",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // Only the dark side moves. As this is the dark background of the roles that use highest,
    // raising it from 24 to 34 makes their contrast harder to reach.
    return s.isDark ? ContrastCurve{24.0, 24.0, 29.0, 34.0}.get(s.contrastLevel) : 98.0;
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceContainerLowest{
    .name = "surfaceContainerLowest",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // In dark schemes this one sinks towards black as contrast rises while the other containers
    // get lighter, which widens the steps between them.
    return s.isDark ? ContrastCurve{4.0, 4.0, 2.0, 0.0}.get(s.contrastLevel) : 100.0;
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceContainerLow{
    .name = "surfaceContainerLow",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // The light tone holds at 96 up to level 0.5 and only then drifts to 95, so level 0.75 gives
    // 95.5.
    return s.isDark ? ContrastCurve{10.0, 10.0, 11.0, 12.0}.get(s.contrastLevel)
                    : ContrastCurve{96.0, 96.0, 96.0, 95.0}.get(s.contrastLevel);
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceContainer{
    .name = "surfaceContainer",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // Both sides move towards the middle with contrast: level 0.25 gives 14 in dark and 93 in
    // light.
    return s.isDark ? ContrastCurve{12.0, 12.0, 16.0, 20.0}.get(s.contrastLevel)
                    : ContrastCurve{94.0, 94.0, 92.0, 90.0}.get(s.contrastLevel);
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceContainerHigh{
    .name = "surfaceContainerHigh",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    return s.isDark ? ContrastCurve{17.0, 17.0, 21.0, 25.0}.get(s.contrastLevel)
                    : ContrastCurve{92.0, 92.0, 88.0, 85.0}.get(s.contrastLevel);
    },
    .isBackground = true,
    };

const DynamicColor M::surfaceContainerHighest{
    .name = "surfaceContainerHighest",
    .palette = neutralPalette,
    .tone =
        [](S s) {
    // Must stay below surfaceBright in dark (22 under 24, 30 under 34) and above surfaceDim in
    // light (90 over 87, 80 over 75); otherwise highestSurface would no longer be the worst case
    // for text.
    return s.isDark ? ContrastCurve{22.0, 22.0, 26.0, 30.0}.get(s.contrastLevel)
                    : ContrastCurve{90.0, 90.0, 84.0, 80.0}.get(s.contrastLevel);
    },
    .isBackground = true,
    };

const DynamicColor M::onSurface{
    .name = "onSurface",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 90.0 : 10.0; },
    .background = highest,
    .contrastCurve = textOnColor,
};

// Has no background or curve and ignores the contrast level, so its tone depends on brightness
// alone.
const DynamicColor M::surfaceVariant{
    .name = "surfaceVariant",
    .palette = neutralVariantPalette,
    .tone = [](S s) { return s.isDark ? 30.0 : 90.0; },
    .isBackground = true,
};

// Takes the softer variantText curve and is measured against the highest surface, not against
// surfaceVariant.
const DynamicColor M::onSurfaceVariant{
    .name = "onSurfaceVariant",
    .palette = neutralVariantPalette,
    .tone = [](S s) { return s.isDark ? 80.0 : 30.0; },
    .background = highest,
    .contrastCurve = variantText,
};

// Turns the scheme's brightness round: light at 90 in a dark scheme, dark at 20 in a light one.
// Roles drawn on it must name it as their background.
const DynamicColor M::inverseSurface{
    .name = "inverseSurface",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 90.0 : 20.0; },
};

const DynamicColor M::inverseOnSurface{
    .name = "inverseOnSurface",
    .palette = neutralPalette,
    .tone = [](S s) { return s.isDark ? 20.0 : 95.0; },
    .background = [](S) { return &M::inverseSurface; },
    .contrastCurve = textOnColor,
};

// Needs its own curve: 3 at the standard level, where the container curve would let a border
// vanish.
const DynamicColor M::outline{
    .name = "outline",
    .palette = neutralVariantPalette,
    .tone = [](S s) { return s.isDark ? 60.0 : 50.0; },
    .background = highest,
    .contrastCurve = ContrastCurve{1.5, 3.0, 4.5, 7.0},
};

// Uses the container curve, so it may be faint up to level 0 but must reach 4.5 at level 1.
const DynamicColor M::outlineVariant{
    .name = "outlineVariant",
    .palette = neutralVariantPalette,
    .tone = [](S s) { return s.isDark ? 30.0 : 80.0; },
    .background = highest,
    .contrastCurve = container,
};

// Tone 0 is black whatever the palette's hue, and without a background no contrast rule applies.
// The same goes for scrim.
const DynamicColor M::shadow{
    .name = "shadow",
    .palette = neutralPalette,
    .tone = [](S) { return 0.0; },
};

const DynamicColor M::scrim{
    .name = "scrim",
    .palette = neutralPalette,
    .tone = [](S) { return 0.0; },
};

// Starts from the usual primary tones but has no background, curve or pair, so it stays at 80 or
// 40 even when primary is moved.
const DynamicColor M::surfaceTint{
    .name = "surfaceTint",
    .palette = primaryPalette,
    .tone = [](S s) { return s.isDark ? 80.0 : 40.0; },
    .isBackground = true,
};

// Primary.

const DynamicColor M::primary{
    .name = "primary",
    .palette = primaryPalette,
    .tone =
        [](S s) {
    // Without colour to stand out by, the primary goes to the ends of the scale, white in dark and
    // black in light.
    if (isMonochrome(s)) {
        return s.isDark ? 100.0 : 0.0;
    }
    return s.isDark ? 80.0 : 40.0;
    },
    .isBackground = true,
    .background = highest,
    .contrastCurve = accent,
    .toneDeltaPair =
        [](S) {
    // primaryContainer returns this same pair, and the two must agree so that both roles settle on
    // matching tones. The container is the one nearer the background. The rule matters when it
    // follows the seed: a seed of tone 45 in a light scheme starts only 5 tones from primary's 40.
    return ToneDeltaPair{&M::primaryContainer, &M::primary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onPrimary{
    .name = "onPrimary",
    .palette = primaryPalette,
    .tone =
        [](S s) {
    if (isMonochrome(s)) {
        return s.isDark ? 10.0 : 90.0;
    }
    // White on tone 40 gives about 6.5:1, a little under the 7 that the curve asks at level 0, and
    // no lighter tone exists.
    return s.isDark ? 20.0 : 100.0;
    },
    .background = [](S) { return &M::primary; },
    .contrastCurve = textOnColor,
    };

const DynamicColor M::primaryContainer{
    .name = "primaryContainer",
    .palette = primaryPalette,
    .tone =
        [](S s) {
    // The container shows the seed itself, so it takes the seed's tone in light and dark alike.
    if (isFidelity(s)) {
        return s.sourceColorHct.tone();
    }
    if (isMonochrome(s)) {
        return s.isDark ? 85.0 : 25.0;
    }
    return s.isDark ? 30.0 : 90.0;
    },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::primaryContainer, &M::primary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onPrimaryContainer{
    .name = "onPrimaryContainer",
    .palette = primaryPalette,
    .tone =
        [](S s) {
    // Reads the container's starting tone through tone, not getTone. Any later shift of the
    // container is covered by the background and curve below, which work on top of this value.
    if (isFidelity(s)) {
        return DynamicColor::foregroundTone(M::primaryContainer.tone(s), 4.5);
    }
    if (isMonochrome(s)) {
        return s.isDark ? 0.0 : 100.0;
    }
    return s.isDark ? 90.0 : 10.0;
    },
    .background = [](S) { return &M::primaryContainer; },
    .contrastCurve = textOnColor,
    };

// The tones are the reverse of primary's because inverseSurface is light in dark schemes and dark
// in light ones.
const DynamicColor M::inversePrimary{
    .name = "inversePrimary",
    .palette = primaryPalette,
    .tone = [](S s) { return s.isDark ? 40.0 : 80.0; },
    .background = [](S) { return &M::inverseSurface; },
    .contrastCurve = accent,
};

// Secondary.

const DynamicColor M::secondary{
    .name = "secondary",
    .palette = secondaryPalette,
    .tone = [](S s) { return s.isDark ? 80.0 : 40.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = accent,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::secondaryContainer, &M::secondary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onSecondary{
    .name = "onSecondary",
    .palette = secondaryPalette,
    .tone =
        [](S s) {
    // secondary keeps 80 and 40 in monochrome, so only the dark text differs here, going down to
    // 10 for more contrast.
    if (isMonochrome(s)) {
        return s.isDark ? 10.0 : 100.0;
    }
    return s.isDark ? 20.0 : 100.0;
    },
    .background = [](S) { return &M::secondary; },
    .contrastCurve = textOnColor,
    };

const DynamicColor M::secondaryContainer{
    .name = "secondaryContainer",
    .palette = secondaryPalette,
    .tone =
        [](S s) {
    const double initialTone = s.isDark ? 30.0 : 90.0;
    if (isMonochrome(s)) {
        return s.isDark ? 30.0 : 85.0;
    }
    if (!isFidelity(s)) {
        return initialTone;
    }
    // Light schemes search downwards from 90 and dark ones upwards from 30, in both cases towards
    // the middle tones, where sRGB holds more chroma. A seed of chroma 48 has a secondary of 24,
    // so the search runs until a tone holds about 24 or the chroma begins to fall.
    return findDesiredChromaByTone(s.secondaryPalette.hue(), s.secondaryPalette.chroma(), initialTone, !s.isDark);
    },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::secondaryContainer, &M::secondary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onSecondaryContainer{
    .name = "onSecondaryContainer",
    .palette = secondaryPalette,
    .tone =
        [](S s) {
    // Monochrome takes this branch too, since its secondary container keeps ordinary tones of 30
    // and 85.
    if (!isFidelity(s)) {
        return s.isDark ? 90.0 : 10.0;
    }
    // Calling tone repeats the container's chroma search, which keeps the two in step without
    // shared state.
    return DynamicColor::foregroundTone(M::secondaryContainer.tone(s), 4.5);
    },
    .background = [](S) { return &M::secondaryContainer; },
    .contrastCurve = textOnColor,
    };

// Tertiary.

const DynamicColor M::tertiary{
    .name = "tertiary",
    .palette = tertiaryPalette,
    .tone =
        [](S s) {
    // Less extreme than the monochrome primary at 100 and 0, so the two greys can still be told
    // apart.
    if (isMonochrome(s)) {
        return s.isDark ? 90.0 : 25.0;
    }
    return s.isDark ? 80.0 : 40.0;
    },
    .isBackground = true,
    .background = highest,
    .contrastCurve = accent,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::tertiaryContainer, &M::tertiary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onTertiary{
    .name = "onTertiary",
    .palette = tertiaryPalette,
    .tone =
        [](S s) {
    if (isMonochrome(s)) {
        return s.isDark ? 10.0 : 90.0;
    }
    return s.isDark ? 20.0 : 100.0;
    },
    .background = [](S) { return &M::tertiary; },
    .contrastCurve = textOnColor,
    };

const DynamicColor M::tertiaryContainer{
    .name = "tertiaryContainer",
    .palette = tertiaryPalette,
    .tone =
        [](S s) {
    if (isMonochrome(s)) {
        // 60 and 49 sit just outside the awkward band 50..59, on either side of it.
        return s.isDark ? 60.0 : 49.0;
    }
    if (!isFidelity(s)) {
        return s.isDark ? 30.0 : 90.0;
    }
    // Tries the tertiary at the seed's tone and lets the dislike check adjust it. Only the tone is
    // kept, because hue and chroma come from the palette.
    const Hct proposed = s.tertiaryPalette.getHct(s.sourceColorHct.tone());
    return dislike_analyzer::fixIfDisliked(proposed).tone();
    },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::tertiaryContainer, &M::tertiary, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onTertiaryContainer{
    .name = "onTertiaryContainer",
    .palette = tertiaryPalette,
    .tone =
        [](S s) {
    // Black on the dark scheme's 60 and white on the light scheme's 49, the far end of the scale
    // in each case.
    if (isMonochrome(s)) {
        return s.isDark ? 0.0 : 100.0;
    }
    if (!isFidelity(s)) {
        return s.isDark ? 90.0 : 10.0;
    }
    return DynamicColor::foregroundTone(M::tertiaryContainer.tone(s), 4.5);
    },
    .background = [](S) { return &M::tertiaryContainer; },
    .contrastCurve = textOnColor,
    };

// Error.

const DynamicColor M::error{
    .name = "error",
    .palette = errorPalette,
    .tone = [](S s) { return s.isDark ? 80.0 : 40.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = accent,
    .toneDeltaPair =
        [](S) {
    // The error roles have no monochrome or fidelity branch, as their palette does not come from
    // the seed; they stay coloured even in a monochrome scheme.
    return ToneDeltaPair{&M::errorContainer, &M::error, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onError{
    .name = "onError",
    .palette = errorPalette,
    .tone = [](S s) { return s.isDark ? 20.0 : 100.0; },
    .background = [](S) { return &M::error; },
    .contrastCurve = textOnColor,
};

const DynamicColor M::errorContainer{
    .name = "errorContainer",
    .palette = errorPalette,
    .tone = [](S s) { return s.isDark ? 30.0 : 90.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::errorContainer, &M::error, 10.0, TonePolarity::nearer, false};
    },
    };

const DynamicColor M::onErrorContainer{
    .name = "onErrorContainer",
    .palette = errorPalette,
    .tone = [](S s) { return s.isDark ? 90.0 : 10.0; },
    .background = [](S) { return &M::errorContainer; },
    .contrastCurve = textOnColor,
};

// Fixed roles: the same tones in light and dark.

const DynamicColor M::primaryFixed{
    .name = "primaryFixed",
    .palette = primaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 40.0 : 90.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    // The polarity is lighter, not nearer, because nearness to the background would swap the two
    // between light and dark. The starting tones, 90 and 80 or 40 and 30 in monochrome, are
    // exactly the required 10 apart.
    return ToneDeltaPair{&M::primaryFixed, &M::primaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

const DynamicColor M::primaryFixedDim{
    .name = "primaryFixedDim",
    .palette = primaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 30.0 : 80.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::primaryFixed, &M::primaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

// The text may lie on either fixed tone, so both are named as backgrounds. In monochrome they are
// dark (30 and 40), which is why the text turns white.
const DynamicColor M::onPrimaryFixed{
    .name = "onPrimaryFixed",
    .palette = primaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 100.0 : 10.0; },
    .background = [](S) { return &M::primaryFixedDim; },
    .secondBackground = [](S) { return &M::primaryFixed; },
    .contrastCurve = textOnColor,
};

const DynamicColor M::onPrimaryFixedVariant{
    .name = "onPrimaryFixedVariant",
    .palette = primaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 90.0 : 30.0; },
    .background = [](S) { return &M::primaryFixedDim; },
    .secondBackground = [](S) { return &M::primaryFixed; },
    .contrastCurve = variantText,
};

// Unlike primaryFixed, this stays light in monochrome, at 80 over a dim tone of 70, so its text
// can stay dark.
const DynamicColor M::secondaryFixed{
    .name = "secondaryFixed",
    .palette = secondaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 80.0 : 90.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::secondaryFixed, &M::secondaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

const DynamicColor M::secondaryFixedDim{
    .name = "secondaryFixedDim",
    .palette = secondaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 70.0 : 80.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::secondaryFixed, &M::secondaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

// One tone suits every variant because both backgrounds start at 70 or lighter.
const DynamicColor M::onSecondaryFixed{
    .name = "onSecondaryFixed",
    .palette = secondaryPalette,
    .tone = [](S) { return 10.0; },
    .background = [](S) { return &M::secondaryFixedDim; },
    .secondBackground = [](S) { return &M::secondaryFixed; },
    .contrastCurve = textOnColor,
};

// Drops to 25 in monochrome, where the backgrounds start 10 tones darker than in the other
// variants.
const DynamicColor M::onSecondaryFixedVariant{
    .name = "onSecondaryFixedVariant",
    .palette = secondaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 25.0 : 30.0; },
    .background = [](S) { return &M::secondaryFixedDim; },
    .secondBackground = [](S) { return &M::secondaryFixed; },
    .contrastCurve = variantText,
};

// Shares the tones of primaryFixed, including the dark monochrome pair of 40 and 30, so a change
// to one set probably belongs in the other.
const DynamicColor M::tertiaryFixed{
    .name = "tertiaryFixed",
    .palette = tertiaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 40.0 : 90.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::tertiaryFixed, &M::tertiaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

const DynamicColor M::tertiaryFixedDim{
    .name = "tertiaryFixedDim",
    .palette = tertiaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 30.0 : 80.0; },
    .isBackground = true,
    .background = highest,
    .contrastCurve = container,
    .toneDeltaPair =
        [](S) {
    return ToneDeltaPair{&M::tertiaryFixed, &M::tertiaryFixedDim, 10.0, TonePolarity::lighter, true};
    },
    };

const DynamicColor M::onTertiaryFixed{
    .name = "onTertiaryFixed",
    .palette = tertiaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 100.0 : 10.0; },
    .background = [](S) { return &M::tertiaryFixedDim; },
    .secondBackground = [](S) { return &M::tertiaryFixed; },
    .contrastCurve = textOnColor,
};

// Follows the backgrounds: light at 90 over the dark monochrome pair, dark at 30 over the light
// one, with the softer curve for less prominent text.
const DynamicColor M::onTertiaryFixedVariant{
    .name = "onTertiaryFixedVariant",
    .palette = tertiaryPalette,
    .tone = [](S s) { return isMonochrome(s) ? 90.0 : 30.0; },
    .background = [](S) { return &M::tertiaryFixedDim; },
    .secondBackground = [](S) { return &M::tertiaryFixed; },
    .contrastCurve = variantText,
};

} // namespace theme
