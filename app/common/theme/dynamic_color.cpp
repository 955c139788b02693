/*
 * Resolves a colour role to a concrete tone for a scheme, then asks the role's palette for the
 * colour. getTone() works recursively: it resolves the background first, then adjusts the role's
 * own tone until the contrast its curve asks for is met where possible. Roles tied in a tone pair
 * are solved together, and each returns its own half of the result. Chains of backgrounds must end
 * in a role that has neither a background nor a pair, or the recursion would not stop.
 */
#include "common/theme/dynamic_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/theme/contrast.h"

namespace theme {

// Interpolates linearly between four ratios placed at levels -1, 0, 0.5 and 1, and holds the end
// values beyond them. Level 0.75 lies halfway between medium and high.
double ContrastCurve::get(double contrastLevel) const
{
    if (contrastLevel <= -1.0) {
        return low;
    }
    if (contrastLevel < 0.0) {
        return math::lerp(low, normal, contrastLevel + 1.0);
    }
    if (contrastLevel < 0.5) {
        return math::lerp(normal, medium, contrastLevel / 0.5);
    }
    if (contrastLevel < 1.0) {
        return math::lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    }
    return high;
}

bool DynamicColor::tonePrefersLightForeground(double tone)
{
    // Rounding comes first, so 59.4 still prefers a light foreground and 59.5 does not.
    return std::round(tone) < 60.0;
}

bool DynamicColor::toneAllowsLightForeground(double tone)
{
    return std::round(tone) <= 49.0;
}

double DynamicColor::enableLightForeground(double tone)
{
    // Holds for tones that round to 50 through 59: 55 becomes 49, while 60 is left alone.
    if (tonePrefersLightForeground(tone) && !toneAllowsLightForeground(tone)) {
        return 49.0;
    }
    return tone;
}

double DynamicColor::foregroundTone(double bgTone, double ratio)
{
    // These forms return 100 or 0 when the ratio is out of reach, so both candidates are usable
    // tones and their real ratios are measured next.
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // Prefer lighter unless darker is clearly better: with a difference
        // under 0.1 and neither reaching the ratio, lighter still wins.
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        // Background tone 50 at ratio 4.5 shows the exception: white reaches just 4.48 while the
        // darker candidate reaches 4.54, so the darker one is taken despite the preference.
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    const bool decreasingContrast = scheme.contrastLevel < 0.0;

    if (toneDeltaPair) {
        // Both roles of a pair run this whole calculation and differ just in the value they
        // return, so it must not depend on which of them is asking.
        const ToneDeltaPair pair = toneDeltaPair(scheme);
        const DynamicColor &roleA = *pair.roleA;
        const DynamicColor &roleB = *pair.roleB;
        const double delta = pair.delta;
        // Used without a check, so a role with a pair must also have a background, and both roles
        // of the pair need a contrast curve.
        const double bgTone = background(scheme)->getTone(scheme);

        // Nearer means closer in tone to the background: the lighter role in a light scheme, the
        // darker one in a dark scheme.
        const bool aIsNearer = pair.polarity == TonePolarity::nearer
                               || (pair.polarity == TonePolarity::lighter && !scheme.isDark)
                               || (pair.polarity == TonePolarity::darker && scheme.isDark);
        const DynamicColor &nearer = aIsNearer ? roleA : roleB;
        const DynamicColor &farther = aIsNearer ? roleB : roleA;
        // Compares addresses, so the pair has to point at the very object being asked; a copy
        // would be taken for the farther role.
        const bool amNearer = this == &nearer;
        // The direction away from the background: up in a dark scheme, down in a light one.
        // Multiplying a difference by it makes the delta tests work for both.
        const double expansionDir = scheme.isDark ? 1.0 : -1.0;

        const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
        const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);

        // Each role first takes its own tone, pushed only as far as its
        // contrast with the background needs.
        const double nInitialTone = nearer.tone(scheme);
        double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast ? nInitialTone
                                                                                 : foregroundTone(bgTone, nContrast);
        const double fInitialTone = farther.tone(scheme);
        double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast ? fInitialTone
                                                                                 : foregroundTone(bgTone, fContrast);
        // Below level 0 a tone with more contrast than asked must come down as well, so the
        // initial tones are dropped and both are recomputed from the ratio.
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }

        // Then the pair is spread to its delta, the farther role moving first.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = math::clampDouble(0.0, 100.0, nTone + delta * expansionDir);
            // Still short when the farther tone hit the end of the range. In a dark scheme with
            // delta 10, a nearer tone of 95 puts the farther at 100, so the nearer drops to 90.
            if ((fTone - nTone) * expansionDir < delta) {
                nTone = math::clampDouble(0.0, 100.0, fTone - delta * expansionDir);
            }
        }

        // Tones 50..59 contrast poorly with both black and white.
        if (50.0 <= nTone && nTone < 60.0) {
            // The nearer tone leaves the band in the expansion direction, and the farther follows
            // if the gap became too small. Dark, delta 10: 55 and 65 become 60 and 70.
            if (expansionDir > 0) {
                nTone = 60.0;
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49.0;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (50.0 <= fTone && fTone < 60.0) {
            // Moves both roles to the same side of the band. Light, delta 10: nearer 62 and
            // farther 52 become 49 and 39; without stayTogether just the farther one moves, to 49.
            if (pair.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60.0;
                    fTone = std::max(fTone, nTone + delta * expansionDir);
                } else {
                    nTone = 49.0;
                    fTone = std::min(fTone, nTone + delta * expansionDir);
                }
            } else {
                fTone = expansionDir > 0 ? 60.0 : 49.0;
            }
        }
        return amNearer ? nTone : fTone;
    }

    double answer = tone(scheme);
    // Without a background there is nothing to contrast with, and the contrast curve is not read;
    // a role that has a background must have a curve.
    if (!background) {
        return answer;
    }

    const double bgTone = background(scheme)->getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio) {
        answer = foregroundTone(bgTone, desiredRatio);
    }
    if (decreasingContrast) {
        answer = foregroundTone(bgTone, desiredRatio);
    }
    if (isBackground && 50.0 <= answer && answer < 60.0) {
        // Tone 49 is tried first and kept if it still meets the ratio against the background;
        // otherwise the role goes to 60.
        answer = contrast::ratioOfTones(49.0, bgTone) >= desiredRatio ? 49.0 : 60.0;
    }

    if (!secondBackground) {
        return answer;
    }

    // With two backgrounds the answer must contrast with both: take the
    // lighter or darker side of the pair as the backgrounds prefer.
    const double bgTone1 = background(scheme)->getTone(scheme);
    const double bgTone2 = secondBackground(scheme)->getTone(scheme);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (contrast::ratioOfTones(upper, answer) >= desiredRatio
        && contrast::ratioOfTones(lower, answer) >= desiredRatio) {
        return answer;
    }
    // Measured from the outer tones: what is light enough against the lighter background is also
    // light enough against the darker one, and the reverse holds for the dark option.
    const double lightOption = contrast::lighter(upper, desiredRatio);
    const double darkOption = contrast::darker(lower, desiredRatio);
    std::vector<double> availables;
    if (lightOption != -1.0) {
        availables.push_back(lightOption);
    }
    if (darkOption != -1.0) {
        availables.push_back(darkOption);
    }
    // One background that prefers light text is enough to choose the light side, even if just the
    // dark option reaches the ratio; white is then the fallback.
    const bool prefersLight = tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2);
    if (prefersLight) {
        return lightOption < 0.0 ? 100.0 : lightOption;
    }
    // With no preference for light, a sole reachable option wins whichever side it is on. If both
    // are reachable the dark one is taken, and if neither is, black.
    if (availables.size() == 1) {
        return availables.front();
    }
    return darkOption < 0.0 ? 0.0 : darkOption;
}

Hct DynamicColor::getHct(const DynamicScheme &scheme) const
{
    return palette(scheme).getHct(getTone(scheme));
}

Argb DynamicColor::getArgb(const DynamicScheme &scheme) const
{
    // Contrast is settled in getTone() before the palette is asked, so the palette just turns a
    // finished tone into a colour.
    return palette(scheme).tone(getTone(scheme));
}

} // namespace theme
