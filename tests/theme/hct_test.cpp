// Colour science: L*, CAM16, HCT in both directions, contrast, tonal palettes.
#include "common/theme/hct.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "common/theme/cam16.h"
#include "common/theme/color_utils.h"
#include "common/theme/contrast.h"
#include "common/theme/core_palette.h"
#include "common/theme/dislike_analyzer.h"
#include "common/theme/temperature_cache.h"
#include "common/theme/tonal_palette.h"
#include "theme_test_support.h"

using namespace theme;
using theme_test::channelDistance;
using theme_test::Hex;

namespace {

TEST(LstarTest, knownLightnessValues)
{
    // L* 50 is the luminance (16 + 50)³ / 116³ of white: CIE 1976 definition.
    EXPECT_NEAR(color_utils::yFromLstar(50.0), 18.418651851244416, 1e-9);
    EXPECT_NEAR(color_utils::lstarFromY(18.418651851244416), 50.0, 1e-9);
    // Both directions of the linear segment near black.
    EXPECT_NEAR(color_utils::lstarFromY(color_utils::yFromLstar(5.0)), 5.0, 1e-9);

    struct Case
    {
        const char *name;
        Argb color;
        double lstar;
    };
    // CIELAB L* of the sRGB colours (standard published values).
    const Case cases[] = {
        {"white", 0xFFFFFFFF, 100.0},  {"black", 0xFF000000, 0.0},   {"red", 0xFFFF0000, 53.233},
        {"green", 0xFF00FF00, 87.737}, {"blue", 0xFF0000FF, 32.303}, {"mid grey #777777", 0xFF777777, 50.03},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(color_utils::lstarFromArgb(c.color), c.lstar, 0.01) << c.name;
        EXPECT_NEAR(Hct::fromInt(c.color).tone(), c.lstar, 0.01) << c.name;
    }
    // The grey of a tone has that tone.
    for (int tone = 0; tone <= 100; tone += 10) {
        EXPECT_NEAR(color_utils::lstarFromArgb(color_utils::argbFromLstar(tone)), tone, 0.3) << tone;
    }
}

TEST(Cam16Test, matchesReferenceAppearanceOfPrimaries)
{
    // Hue, chroma, J, M, s and Q of the sRGB primaries and of white under the
    // standard viewing conditions, as given by the unit tests of the
    // reference implementation of the Material colour utilities.
    struct Case
    {
        const char *name;
        Argb color;
        double hue, chroma, j, m, s, q;
    };
    const Case cases[] = {
        {"red", 0xFFFF0000, 27.408, 113.357, 46.445, 89.494, 91.889, 105.988},
        {"green", 0xFF00FF00, 142.139, 108.410, 79.331, 85.587, 78.604, 138.520},
        {"blue", 0xFF0000FF, 282.788, 87.230, 25.465, 68.867, 93.674, 78.481},
        {"white", 0xFFFFFFFF, 209.492, 2.869, 100.0, 2.265, 12.068, 155.521},
        {"black", 0xFF000000, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        const Cam16 cam = Cam16::fromInt(c.color);
        EXPECT_NEAR(cam.hue(), c.hue, 0.005) << c.name;
        EXPECT_NEAR(cam.chroma(), c.chroma, 0.005) << c.name;
        EXPECT_NEAR(cam.j(), c.j, 0.005) << c.name;
        EXPECT_NEAR(cam.m(), c.m, 0.005) << c.name;
        EXPECT_NEAR(cam.s(), c.s, 0.005) << c.name;
        EXPECT_NEAR(cam.q(), c.q, 0.005) << c.name;
        // The inverse model gives the colour back.
        EXPECT_EQ(Hex{cam.toInt()}, Hex{c.color}) << c.name;
        EXPECT_EQ(Hex{Cam16::fromJch(cam.j(), cam.chroma(), cam.hue()).toInt()}, Hex{c.color}) << c.name;
    }
}

TEST(HctTest, argbRoundTripsThroughHctOverAGrid)
{
    int worst = 0;
    Argb worstColor = 0;
    for (int red = 0; red < 256; red += 15) {
        for (int green = 0; green < 256; green += 15) {
            for (int blue = 0; blue < 256; blue += 15) {
                const Argb color = color_utils::argbFromRgb(red, green, blue);
                const Hct hct = Hct::fromInt(color);
                const Argb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toInt();
                const int distance = channelDistance(color, back);
                if (distance > worst) {
                    worst = distance;
                    worstColor = color;
                }
            }
        }
    }
    EXPECT_LE(worst, 1) << "worst colour " << Hex{worstColor};
}

TEST(HctTest, solverKeepsHueAndToneAndCapsChromaAtTheGamut)
{
    struct Case
    {
        const char *name;
        double hue, chroma, tone;
    };
    const Case cases[] = {
        {"reachable blue", 282.0, 40.0, 40.0},
        {"reachable yellow", 100.0, 40.0, 90.0},
        {"too much chroma for a dark yellow", 100.0, 120.0, 20.0},
        {"too much chroma for a light blue", 270.0, 150.0, 85.0},
        {"hue above 360 wraps", 400.0, 30.0, 50.0},
        {"negative hue wraps", -60.0, 30.0, 50.0},
    };
    for (const Case &c : cases) {
        const Hct hct = Hct::from(c.hue, c.chroma, c.tone);
        const double wantedHue = std::fmod(std::fmod(c.hue, 360.0) + 360.0, 360.0);
        const double hueError = 180.0 - std::abs(std::abs(hct.hue() - wantedHue) - 180.0);
        EXPECT_LT(hueError, 2.0) << c.name << " hue " << hct.hue();
        EXPECT_NEAR(hct.tone(), c.tone, 0.5) << c.name;
        EXPECT_LE(hct.chroma(), c.chroma + 1.0) << c.name;
        // Reachable requests keep their chroma; unreachable ones get at least
        // a good part of what the next lower request holds.
        if (c.chroma <= 40.0) {
            EXPECT_NEAR(hct.chroma(), c.chroma, 1.0) << c.name;
        } else {
            EXPECT_GT(hct.chroma(), Hct::from(c.hue, c.chroma * 0.5, c.tone).chroma() - 1.0) << c.name;
        }
    }

    // Tone 0 and 100 are black and white whatever the hue and chroma.
    EXPECT_EQ(Hex{Hct::from(123.0, 80.0, 0.0).toInt()}, Hex{0xFF000000});
    EXPECT_EQ(Hex{Hct::from(123.0, 80.0, 100.0).toInt()}, Hex{0xFFFFFFFF});
    // Chroma 0 is a grey.
    EXPECT_TRUE(theme_test::isGrey(Hct::from(250.0, 0.0, 37.0).toInt()));
}

TEST(ContrastTest, ratiosAndTonesThatReachThem)
{
    EXPECT_DOUBLE_EQ(contrast::ratioOfTones(0.0, 100.0), 21.0);
    EXPECT_DOUBLE_EQ(contrast::ratioOfTones(100.0, 0.0), 21.0);
    EXPECT_DOUBLE_EQ(contrast::ratioOfTones(42.0, 42.0), 1.0);
    // Tones outside 0..100 count as the nearest end.
    EXPECT_DOUBLE_EQ(contrast::ratioOfTones(-10.0, 120.0), 21.0);

    for (double tone : {0.0, 20.0, 40.0, 50.0, 60.0}) {
        for (double ratio : {1.5, 3.0, 4.5}) {
            const double lighter = contrast::lighter(tone, ratio);
            if (lighter >= 0.0) {
                EXPECT_GT(lighter, tone);
                EXPECT_GE(contrast::ratioOfTones(tone, lighter), ratio - 0.04) << tone << " " << ratio;
            }
        }
    }
    for (double tone : {40.0, 60.0, 80.0, 100.0}) {
        const double darker = contrast::darker(tone, 3.0);
        ASSERT_GE(darker, 0.0) << tone;
        EXPECT_LT(darker, tone);
        EXPECT_GE(contrast::ratioOfTones(tone, darker), 3.0 - 0.04);
    }
    // Impossible requests.
    EXPECT_EQ(contrast::lighter(90.0, 4.5), -1.0);
    EXPECT_EQ(contrast::darker(10.0, 4.5), -1.0);
    EXPECT_EQ(contrast::lighterUnsafe(90.0, 4.5), 100.0);
    EXPECT_EQ(contrast::darkerUnsafe(10.0, 4.5), 0.0);
}

TEST(TonalPaletteTest, everyToneHasItsTone)
{
    double worst = 0.0;
    for (double hue = 0.0; hue < 360.0; hue += 15.0) {
        for (double chroma : {0.0, 8.0, 16.0, 36.0, 48.0, 84.0, 200.0}) {
            const TonalPalette palette = TonalPalette::of(hue, chroma);
            for (int tone = 0; tone <= 100; ++tone) {
                worst = std::max(worst, std::abs(Hct::fromInt(palette.tone(tone)).tone() - tone));
            }
        }
    }
    // Within what 8-bit channels allow.
    EXPECT_LT(worst, 0.5);

    const TonalPalette palette = TonalPalette::of(270.0, 36.0);
    EXPECT_EQ(Hex{palette.tone(0)}, Hex{0xFF000000});
    EXPECT_EQ(Hex{palette.tone(100)}, Hex{0xFFFFFFFF});
    EXPECT_EQ(Hex{palette.tone(40)}, Hex{palette.getHct(40).toInt()});
    EXPECT_EQ(TonalPalette::fromHct(Hct::fromInt(0xFF6750A4)),
              TonalPalette::of(Hct::fromInt(0xFF6750A4).hue(), Hct::fromInt(0xFF6750A4).chroma()));
}

TEST(TonalPaletteTest, baselinePalettesOfSeed6750A4)
{
    // The Material 3 baseline tonal palettes (2021) of seed #6750A4, made by
    // the first-generation key palettes. They were produced by an earlier,
    // iterative solver that rounds differently, so each channel may differ
    // by up to 2 levels.
    const CorePalette core = CorePalette::of(0xFF6750A4);
    struct Case
    {
        const char *name;
        const TonalPalette &palette;
        int tone;
        Argb color;
    };
    const Case cases[] = {
        {"primary", core.a1, 10, 0xFF21005D},         {"primary", core.a1, 20, 0xFF381E72},
        {"primary", core.a1, 30, 0xFF4F378B},         {"primary", core.a1, 40, 0xFF6750A4},
        {"primary", core.a1, 80, 0xFFD0BCFF},         {"primary", core.a1, 90, 0xFFEADDFF},
        {"secondary", core.a2, 10, 0xFF1D192B},       {"secondary", core.a2, 40, 0xFF625B71},
        {"secondary", core.a2, 80, 0xFFCCC2DC},       {"secondary", core.a2, 90, 0xFFE8DEF8},
        {"tertiary", core.a3, 10, 0xFF31111D},        {"tertiary", core.a3, 40, 0xFF7D5260},
        {"tertiary", core.a3, 80, 0xFFEFB8C8},        {"tertiary", core.a3, 90, 0xFFFFD8E4},
        {"neutral", core.n1, 10, 0xFF1C1B1F},         {"neutral", core.n1, 20, 0xFF313033},
        {"neutral", core.n1, 90, 0xFFE6E1E5},         {"neutral", core.n1, 95, 0xFFF4EFF4},
        {"neutral", core.n1, 99, 0xFFFFFBFE},         {"neutral variant", core.n2, 30, 0xFF49454F},
        {"neutral variant", core.n2, 50, 0xFF79747E}, {"neutral variant", core.n2, 60, 0xFF938F99},
        {"neutral variant", core.n2, 80, 0xFFCAC4D0}, {"neutral variant", core.n2, 90, 0xFFE7E0EC},
    };
    for (const Case &c : cases) {
        EXPECT_LE(channelDistance(c.palette.tone(c.tone), c.color), 2)
            << c.name << " " << c.tone << ": " << Hex{c.palette.tone(c.tone)} << " vs " << Hex{c.color};
    }
    // Tone 40 of the seed's own hue and chroma is the seed itself.
    EXPECT_EQ(Hex{core.a1.tone(40)}, Hex{0xFF6750A4});
    EXPECT_EQ(Hex{core.primaryFor(Brightness::light)}, Hex{core.a1.tone(40)});
    EXPECT_EQ(Hex{core.primaryFor(Brightness::dark)}, Hex{core.a1.tone(80)});
}

TEST(DislikeAnalyzerTest, darkYellowGreensAreLiftedToTone70)
{
    struct Case
    {
        const char *name;
        double hue, chroma, tone;
        bool disliked;
    };
    const Case cases[] = {
        {"bile", 100.0, 40.0, 40.0, true},
        {"olive", 95.0, 30.0, 50.0, true},
        {"orange side of the range", 80.0, 40.0, 40.0, false},
        {"green side of the range", 120.0, 40.0, 40.0, false},
        {"light enough", 100.0, 40.0, 70.0, false},
        {"too little chroma", 100.0, 10.0, 40.0, false},
        {"blue", 250.0, 40.0, 40.0, false},
    };
    for (const Case &c : cases) {
        const Hct hct = Hct::from(c.hue, c.chroma, c.tone);
        EXPECT_EQ(dislike_analyzer::isDisliked(hct), c.disliked) << c.name;
        const Hct fixed = dislike_analyzer::fixIfDisliked(hct);
        if (c.disliked) {
            EXPECT_NEAR(fixed.tone(), 70.0, 0.5) << c.name;
        } else {
            EXPECT_EQ(fixed, hct) << c.name;
        }
    }
}

TEST(TemperatureCacheTest, complementAndAnalogousColours)
{
    const Hct blue = Hct::fromInt(0xFF0000FF);
    const TemperatureCache cache(blue);
    // Blue is cold; its complement is warm, mirroring its relative temperature.
    EXPECT_LT(cache.inputRelativeTemperature(), 0.2);
    const Hct complement = cache.complement();
    EXPECT_NEAR(cache.relativeTemperature(complement), 1.0 - cache.inputRelativeTemperature(), 0.05);
    EXPECT_GT(TemperatureCache::rawTemperature(complement), TemperatureCache::rawTemperature(blue));
    // Warm hues lie around orange (CAM16 hue ~ 30..90).
    EXPECT_GT(complement.hue(), 0.0);
    EXPECT_LT(complement.hue(), 120.0);

    const std::vector<Hct> analogous = cache.analogous(5, 12);
    ASSERT_EQ(analogous.size(), 5u);
    EXPECT_EQ(analogous[2], blue);
    // Neighbours sit on both sides of the input's hue, nearest first.
    auto distance = [&](const Hct &hct) { return 180.0 - std::abs(std::abs(hct.hue() - blue.hue()) - 180.0); };
    EXPECT_LT(distance(analogous[1]), distance(analogous[0]) + 1e-9);
    EXPECT_LT(distance(analogous[3]), distance(analogous[4]) + 1e-9);
    EXPECT_GT(distance(analogous[1]), 1.0);

    const std::vector<Hct> three = cache.analogous(3, 6);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1], blue);
}

} // namespace
