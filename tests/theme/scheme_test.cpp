// Colour schemes from a seed colour: the nine variants, light and dark.
#include <cmath>
#include <string>

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <gtest/gtest.h>

#include "common/theme/color_extension.h"
#include "common/theme/color_scheme.h"
#include "common/theme/dynamic_scheme.h"
#include "common/theme/hct.h"
#include "common/theme/system_color.h"
#include "theme_test_support.h"

using namespace theme;
using theme_test::channelDistance;
using theme_test::contrastRatio;
using theme_test::Hex;

namespace {

// Seeds of every kind: the presets of the colour picker, primaries, greys,
// black and white, and colours whose tone sits in the awkward band 50..59.
constexpr Argb seeds[] = {
    0xFF6750A4, 0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFFD8C0C3, 0xFF665390, 0xFFFF0000,
    0xFF00FF00, 0xFF0000FF, 0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFF4285F4, 0xFFE91E63, 0xFF1B6D24, 0xFF6B7A00,
};

constexpr Brightness brightnesses[] = {Brightness::light, Brightness::dark};

std::string label(Argb seed, SchemeVariant variant, Brightness brightness)
{
    char text[64];
    std::snprintf(text, sizeof text, "seed 0x%08X %s %s", unsigned(seed), schemeVariantName(variant).data(),
                  brightness == Brightness::dark ? "dark" : "light");
    return text;
}

double hueDistance(double a, double b)
{
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

TEST(ColorSchemeTest, referenceValuesOfPublishedSchemes)
{
    // The error roles are the same for every seed. Values as exported by the
    // Material Theme Builder for any seed (error palette hue 25, chroma 84).
    const ColorScheme light = colorSchemeFromSeed(0xFF6750A4, Brightness::light, SchemeVariant::tonalSpot);
    const ColorScheme dark = colorSchemeFromSeed(0xFF6750A4, Brightness::dark, SchemeVariant::tonalSpot);
    EXPECT_EQ(Hex{light.error}, Hex{0xFFBA1A1A});
    EXPECT_EQ(Hex{light.onError}, Hex{0xFFFFFFFF});
    EXPECT_EQ(Hex{light.errorContainer}, Hex{0xFFFFDAD6});
    EXPECT_EQ(Hex{light.onErrorContainer}, Hex{0xFF410002});
    EXPECT_EQ(Hex{dark.error}, Hex{0xFFFFB4AB});
    EXPECT_EQ(Hex{dark.onError}, Hex{0xFF690005});
    EXPECT_EQ(Hex{dark.errorContainer}, Hex{0xFF93000A});
    EXPECT_EQ(Hex{dark.onErrorContainer}, Hex{0xFFFFDAD6});

    // The Material 3 baseline seed #6750A4 in tonalSpot, light: primary
    // #65558F (the seed's hue at chroma 36, tone 40) as published with the
    // 2024 baseline; its secondary roles equal the 2021 baseline's.
    EXPECT_EQ(Hex{light.primary}, Hex{0xFF65558F});
    EXPECT_EQ(Hex{light.surfaceTint}, Hex{0xFF65558F});
    EXPECT_EQ(Hex{light.secondary}, Hex{0xFF625B71});
    EXPECT_EQ(Hex{light.secondaryContainer}, Hex{0xFFE8DEF8});
    EXPECT_EQ(Hex{light.onSurface}, Hex{0xFF1D1B20});
    EXPECT_EQ(Hex{light.surfaceContainerHighest}, Hex{0xFFE6E0E9});
    EXPECT_EQ(Hex{light.inverseSurface}, Hex{0xFF322F35});
    EXPECT_EQ(Hex{light.inverseOnSurface}, Hex{0xFFF5EFF7});
}

TEST(ColorSchemeTest, tonalSpotTakesTone40AndTone80OfThePrimaryPalette)
{
    for (Argb seed : seeds) {
        const Hct source = Hct::fromInt(seed);
        const TonalPalette primary = TonalPalette::of(source.hue(), 36.0);
        const ColorScheme light = colorSchemeFromSeed(seed, Brightness::light, SchemeVariant::tonalSpot);
        const ColorScheme dark = colorSchemeFromSeed(seed, Brightness::dark, SchemeVariant::tonalSpot);
        EXPECT_EQ(Hex{light.primary}, Hex{primary.tone(40)}) << Hex{seed};
        EXPECT_EQ(Hex{dark.primary}, Hex{primary.tone(80)}) << Hex{seed};
        EXPECT_EQ(Hex{light.primaryContainer}, Hex{primary.tone(90)}) << Hex{seed};
        EXPECT_EQ(Hex{dark.primaryContainer}, Hex{primary.tone(30)}) << Hex{seed};
        EXPECT_EQ(Hex{light.inversePrimary}, Hex{dark.primary}) << Hex{seed};
        // The tertiary palette turns the hue by 60 degrees.
        const Hct tertiary = Hct::fromInt(light.tertiary);
        EXPECT_LT(hueDistance(tertiary.hue(), source.hue() + 60.0), 3.0) << Hex{seed};
    }
}

TEST(ColorSchemeTest, textRolesContrastWithTheirBackgrounds)
{
    struct Pair
    {
        const char *name;
        Argb ColorScheme::*foreground;
        Argb ColorScheme::*background;
    };
    const Pair pairs[] = {
        {"onPrimary", &ColorScheme::onPrimary, &ColorScheme::primary},
        {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, &ColorScheme::primaryContainer},
        {"onSecondary", &ColorScheme::onSecondary, &ColorScheme::secondary},
        {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, &ColorScheme::secondaryContainer},
        {"onTertiary", &ColorScheme::onTertiary, &ColorScheme::tertiary},
        {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, &ColorScheme::tertiaryContainer},
        {"onError", &ColorScheme::onError, &ColorScheme::error},
        {"onErrorContainer", &ColorScheme::onErrorContainer, &ColorScheme::errorContainer},
        {"onSurface", &ColorScheme::onSurface, &ColorScheme::surface},
        {"onSurface on the highest container", &ColorScheme::onSurface, &ColorScheme::surfaceContainerHighest},
        {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, &ColorScheme::surfaceVariant},
        {"onBackground", &ColorScheme::onBackground, &ColorScheme::background},
        {"inverseOnSurface", &ColorScheme::inverseOnSurface, &ColorScheme::inverseSurface},
        {"onPrimaryFixed", &ColorScheme::onPrimaryFixed, &ColorScheme::primaryFixed},
        {"onPrimaryFixedVariant", &ColorScheme::onPrimaryFixedVariant, &ColorScheme::primaryFixedDim},
        {"onSecondaryFixed", &ColorScheme::onSecondaryFixed, &ColorScheme::secondaryFixed},
        {"onSecondaryFixedVariant", &ColorScheme::onSecondaryFixedVariant, &ColorScheme::secondaryFixedDim},
        {"onTertiaryFixed", &ColorScheme::onTertiaryFixed, &ColorScheme::tertiaryFixed},
        {"onTertiaryFixedVariant", &ColorScheme::onTertiaryFixedVariant, &ColorScheme::tertiaryFixedDim},
    };
    for (SchemeVariant variant : allSchemeVariants) {
        for (Brightness brightness : brightnesses) {
            for (Argb seed : seeds) {
                const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, variant);
                for (const Pair &pair : pairs) {
                    EXPECT_GE(contrastRatio(scheme.*pair.foreground, scheme.*pair.background), 4.5)
                        << label(seed, variant, brightness) << ": " << pair.name;
                }
                // Accents stand out from the surfaces they sit on.
                EXPECT_GE(contrastRatio(scheme.primary,
                                        brightness == Brightness::dark ? scheme.surfaceBright : scheme.surfaceDim),
                          3.0)
                    << label(seed, variant, brightness);
            }
        }
    }
}

TEST(ColorSchemeTest, higherContrastLevelRaisesTextContrast)
{
    for (Brightness brightness : brightnesses) {
        const ColorScheme standard = colorSchemeFromSeed(0xFF4285F4, brightness, SchemeVariant::tonalSpot, 0.0);
        const ColorScheme high = colorSchemeFromSeed(0xFF4285F4, brightness, SchemeVariant::tonalSpot, 1.0);
        const ColorScheme reduced = colorSchemeFromSeed(0xFF4285F4, brightness, SchemeVariant::tonalSpot, -1.0);
        const double standardRatio = contrastRatio(standard.onSurfaceVariant, standard.surfaceContainerHighest);
        EXPECT_GT(contrastRatio(high.onSurfaceVariant, high.surfaceContainerHighest), standardRatio);
        EXPECT_LT(contrastRatio(reduced.onSurfaceVariant, reduced.surfaceContainerHighest), standardRatio);
        // High contrast also darkens (lightens) the containers against the
        // surfaces, so their text keeps at least the standard level of 7.
        EXPECT_GE(contrastRatio(high.onPrimaryContainer, high.primaryContainer), 7.0);
        EXPECT_GT(contrastRatio(high.primaryContainer, high.surfaceContainerHighest),
                  contrastRatio(standard.primaryContainer, standard.surfaceContainerHighest));
    }
}

TEST(ColorSchemeTest, aPrefetchedSchemeServesOnlyItsOwnInputs)
{
    // Asked ahead with the seed's alpha cleared: the alpha does not count.
    constexpr Argb seed = 0xFF2E7D6A;
    prefetchColorScheme(seed & 0x00FFFFFFu, Brightness::dark, SchemeVariant::content);
    struct Case
    {
        const char *name;
        Argb seed;
        Brightness brightness;
        SchemeVariant variant;
        double contrastLevel;
    };
    const Case cases[] = {
        {"the prefetched inputs", seed, Brightness::dark, SchemeVariant::content, 0.0},
        {"another brightness", seed, Brightness::light, SchemeVariant::content, 0.0},
        {"another variant", seed, Brightness::dark, SchemeVariant::tonalSpot, 0.0},
        {"another contrast level", seed, Brightness::dark, SchemeVariant::content, 1.0},
        {"another seed", 0xFF2E7D6B, Brightness::dark, SchemeVariant::content, 0.0},
    };
    for (const Case &row : cases) {
        const ColorScheme expected = colorSchemeFromDynamicScheme(DynamicScheme::create(
            Hct::fromInt(row.seed), row.variant, row.brightness == Brightness::dark, row.contrastLevel));
        EXPECT_EQ(colorSchemeFromSeed(row.seed, row.brightness, row.variant, row.contrastLevel), expected) << row.name;
        // Asked again, the same scheme.
        EXPECT_EQ(colorSchemeFromSeed(row.seed, row.brightness, row.variant, row.contrastLevel), expected) << row.name;
    }
}

TEST(ColorSchemeTest, lightAndDarkDiffer)
{
    for (SchemeVariant variant : allSchemeVariants) {
        for (Argb seed : seeds) {
            const ColorScheme light = colorSchemeFromSeed(seed, Brightness::light, variant);
            const ColorScheme dark = colorSchemeFromSeed(seed, Brightness::dark, variant);
            EXPECT_NE(light, dark);
            EXPECT_FALSE(light.isDark());
            EXPECT_TRUE(dark.isDark());
            // Light surfaces are light, dark ones dark, and text is the other way round.
            EXPECT_GT(Hct::fromInt(light.surface).tone(), 90.0) << label(seed, variant, Brightness::light);
            EXPECT_LT(Hct::fromInt(dark.surface).tone(), 10.0) << label(seed, variant, Brightness::dark);
            EXPECT_LT(Hct::fromInt(light.onSurface).tone(), 20.0);
            EXPECT_GT(Hct::fromInt(dark.onSurface).tone(), 80.0);
            // The surface containers step up from lowest to highest in light,
            // down in dark.
            EXPECT_GT(Hct::fromInt(light.surfaceContainerLowest).tone(),
                      Hct::fromInt(light.surfaceContainerHighest).tone());
            EXPECT_LT(Hct::fromInt(dark.surfaceContainerLowest).tone(),
                      Hct::fromInt(dark.surfaceContainerHighest).tone());
        }
    }
}

TEST(ColorSchemeTest, pairedRolesKeepTheirDistanceAndAvoidMidTones)
{
    struct Pair
    {
        const char *name;
        Argb ColorScheme::*a;
        Argb ColorScheme::*b;
    };
    // Each accent and its container stay 10 tones apart; so do the fixed
    // roles and their dim forms.
    const Pair pairs[] = {
        {"primary", &ColorScheme::primary, &ColorScheme::primaryContainer},
        {"secondary", &ColorScheme::secondary, &ColorScheme::secondaryContainer},
        {"tertiary", &ColorScheme::tertiary, &ColorScheme::tertiaryContainer},
        {"error", &ColorScheme::error, &ColorScheme::errorContainer},
        {"primaryFixed", &ColorScheme::primaryFixed, &ColorScheme::primaryFixedDim},
        {"secondaryFixed", &ColorScheme::secondaryFixed, &ColorScheme::secondaryFixedDim},
        {"tertiaryFixed", &ColorScheme::tertiaryFixed, &ColorScheme::tertiaryFixedDim},
    };
    for (SchemeVariant variant : allSchemeVariants) {
        for (Brightness brightness : brightnesses) {
            for (Argb seed : seeds) {
                const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, variant);
                for (const Pair &pair : pairs) {
                    const double a = Hct::fromInt(scheme.*pair.a).tone();
                    const double b = Hct::fromInt(scheme.*pair.b).tone();
                    EXPECT_GE(std::abs(a - b), 10.0 - 0.5) << label(seed, variant, brightness) << " " << pair.name;
                    // Tones 50..59 contrast poorly with both black and white text.
                    for (double tone : {a, b}) {
                        EXPECT_FALSE(tone > 50.5 && tone < 59.5)
                            << label(seed, variant, brightness) << " " << pair.name << " tone " << tone;
                    }
                }
                // In light the accent is darker than its container, in dark lighter.
                const double primary = Hct::fromInt(scheme.primary).tone();
                const double container = Hct::fromInt(scheme.primaryContainer).tone();
                if (brightness == Brightness::dark) {
                    EXPECT_GT(primary, container) << label(seed, variant, brightness);
                } else {
                    EXPECT_LT(primary, container) << label(seed, variant, brightness);
                }
            }
        }
    }
}

TEST(ColorSchemeTest, monochromeIsGreyWhateverTheSeed)
{
    for (Argb seed : seeds) {
        for (Brightness brightness : brightnesses) {
            const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, SchemeVariant::monochrome);
            for (const ColorRole &role : colorRoles) {
                if (role.name.starts_with("error") || role.name.starts_with("onError")) {
                    continue; // errors stay red so that they are seen
                }
                EXPECT_TRUE(theme_test::isGrey(scheme.*role.member))
                    << label(seed, SchemeVariant::monochrome, brightness) << " " << role.name << " "
                    << Hex{scheme.*role.member};
            }
            // Primary is black in light and white in dark.
            EXPECT_EQ(Hex{scheme.primary}, Hex{brightness == Brightness::dark ? 0xFFFFFFFFu : 0xFF000000u});
        }
    }
    // A grey seed in the neutral variant is nearly grey as well.
    const ColorScheme neutral = colorSchemeFromSeed(0xFF808080, Brightness::light, SchemeVariant::neutral);
    EXPECT_LT(Hct::fromInt(neutral.surface).chroma(), 3.0);
    EXPECT_LT(Hct::fromInt(neutral.primary).chroma(), 13.0);
}

TEST(ColorSchemeTest, fidelityAndContentKeepTheSeed)
{
    // Seeds whose tone leaves the container free (not in 49..60, not above
    // 90): the primary container is the seed itself, in light and dark.
    constexpr Argb exactSeeds[] = {0xFF6750A4, 0xFF795548, 0xFF03A9F4, 0xFFBBC9CC, 0xFFABD397,
                                   0xFFD8C0C3, 0xFF665390, 0xFF0000FF, 0xFF00FF00, 0xFF1B6D24};
    for (SchemeVariant variant : {SchemeVariant::fidelity, SchemeVariant::content}) {
        for (Brightness brightness : brightnesses) {
            for (Argb seed : exactSeeds) {
                const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, variant);
                EXPECT_LE(channelDistance(scheme.primaryContainer, seed), 1) << label(seed, variant, brightness);
            }
            // Any seed: the container keeps as much of the seed's chroma as
            // its tone allows.
            for (Argb seed : seeds) {
                const Hct source = Hct::fromInt(seed);
                const ColorScheme scheme = colorSchemeFromSeed(seed, brightness, variant);
                const Hct container = Hct::fromInt(scheme.primaryContainer);
                const double reachable = Hct::from(source.hue(), source.chroma(), container.tone()).chroma();
                EXPECT_NEAR(container.chroma(), reachable, 1.0) << label(seed, variant, brightness);
            }
        }
    }
    // The tonal variants do not: a strong seed loses most of its chroma.
    const ColorScheme tonal = colorSchemeFromSeed(0xFF0000FF, Brightness::light, SchemeVariant::tonalSpot);
    EXPECT_LT(Hct::fromInt(tonal.primaryContainer).chroma(), 40.0);
}

TEST(ColorSchemeTest, variantsTakeTheirPalettesFromTheSeed)
{
    const Argb seed = 0xFF4285F4; // hue ~ 268, chroma ~ 62
    const Hct source = Hct::fromInt(seed);
    auto scheme = [&](SchemeVariant variant, Brightness brightness = Brightness::light) {
        return DynamicScheme::create(source, variant, brightness == Brightness::dark);
    };
    struct Case
    {
        const char *name;
        SchemeVariant variant;
        double primaryHue, primaryChroma, tertiaryHue, neutralChroma;
    };
    const double hue = source.hue();
    const double chroma = source.chroma();
    const Case cases[] = {
        {"tonalSpot", SchemeVariant::tonalSpot, hue, 36.0, hue + 60.0, 6.0},
        {"neutral", SchemeVariant::neutral, hue, 12.0, hue + 60.0, 2.0},
        {"rainbow", SchemeVariant::rainbow, hue, 48.0, hue + 60.0, 0.0},
        {"fruitSalad", SchemeVariant::fruitSalad, hue - 50.0, 48.0, hue, 10.0},
        {"expressive", SchemeVariant::expressive, hue + 240.0, 40.0, -1.0, 8.0},
        {"vibrant", SchemeVariant::vibrant, hue, 200.0, -1.0, 10.0},
        {"fidelity", SchemeVariant::fidelity, hue, chroma, -1.0, chroma / 8.0},
        {"content", SchemeVariant::content, hue, chroma, -1.0, chroma / 8.0},
        {"monochrome", SchemeVariant::monochrome, hue, 0.0, hue, 0.0},
    };
    for (const Case &c : cases) {
        const DynamicScheme s = scheme(c.variant);
        EXPECT_LT(hueDistance(s.primaryPalette.hue(), c.primaryHue), 1e-6) << c.name;
        EXPECT_NEAR(s.primaryPalette.chroma(), c.primaryChroma, 1e-6) << c.name;
        EXPECT_NEAR(s.neutralPalette.chroma(), c.neutralChroma, 1e-6) << c.name;
        if (c.tertiaryHue >= 0.0) {
            EXPECT_LT(hueDistance(s.tertiaryPalette.hue(), c.tertiaryHue), 1e-6) << c.name;
        }
        EXPECT_EQ(s.errorPalette, TonalPalette::of(25.0, 84.0)) << c.name;
    }

    // Vibrant: the most colourful primary of all.
    const ColorScheme vibrant = colorSchemeFromSeed(seed, Brightness::light, SchemeVariant::vibrant);
    const ColorScheme tonalSpot = colorSchemeFromSeed(seed, Brightness::light, SchemeVariant::tonalSpot);
    EXPECT_GT(Hct::fromInt(vibrant.primary).chroma(), Hct::fromInt(tonalSpot.primary).chroma() + 10.0);
    // Fidelity's tertiary is the seed's complement, content's an analogous
    // colour, so the two differ.
    EXPECT_NE(scheme(SchemeVariant::fidelity).tertiaryPalette, scheme(SchemeVariant::content).tertiaryPalette);
    // Rainbow keeps grey surfaces under a coloured primary.
    const ColorScheme rainbow = colorSchemeFromSeed(seed, Brightness::dark, SchemeVariant::rainbow);
    EXPECT_TRUE(theme_test::isGrey(rainbow.surface));
    EXPECT_GT(Hct::fromInt(rainbow.primary).chroma(), 30.0);
}

TEST(ColorSchemeTest, rotatedHueTurnsByTheRangeOfTheSourceHue)
{
    constexpr double hues[] = {0, 41, 61, 101, 131, 181, 251, 301, 360};
    constexpr double rotations[] = {18, 15, 10, 12, 15, 18, 15, 12, 12};
    // The source hue is taken as its HCT hue, so build colours near it.
    for (double wanted : {20.0, 50.0, 150.0, 280.0, 350.0}) {
        const Hct source = Hct::from(wanted, 40.0, 60.0);
        int range = 0;
        while (!(hues[range] < source.hue() && source.hue() < hues[range + 1])) {
            ++range;
        }
        const double expected = std::fmod(source.hue() + rotations[range], 360.0);
        EXPECT_NEAR(rotatedHue(source, hues, rotations, 9), expected, 1e-9) << wanted;
    }
    // A single rotation applies to every hue.
    const double one[] = {90.0};
    const Hct source = Hct::from(300.0, 40.0, 60.0);
    EXPECT_NEAR(rotatedHue(source, hues, one, 1), std::fmod(source.hue() + 90.0, 360.0), 1e-9);
}

TEST(ColorSchemeTest, schemeVariantNamesAreTheStoredTexts)
{
    const char *names[] = {"tonalSpot",  "fidelity", "monochrome", "neutral",   "vibrant",
                           "expressive", "content",  "rainbow",    "fruitSalad"};
    for (std::size_t i = 0; i < allSchemeVariants.size(); ++i) {
        EXPECT_EQ(schemeVariantName(allSchemeVariants[i]), names[i]);
        EXPECT_EQ(schemeVariantFromName(names[i]), allSchemeVariants[i]);
    }
    EXPECT_EQ(schemeVariantFromName("TonalSpot"), std::nullopt);
    EXPECT_EQ(schemeVariantFromName(""), std::nullopt);
}

TEST(ColorSchemeTest, pureBlackTurnsTheSurfaceBlack)
{
    const ColorScheme dark = colorSchemeFromSeed(0xFF6750A4, Brightness::dark, SchemeVariant::content);
    EXPECT_EQ(toPureBlack(dark, false), dark);

    const ColorScheme black = toPureBlack(dark, true);
    EXPECT_EQ(Hex{black.surface}, Hex{0xFF000000});
    EXPECT_EQ(Hex{black.surfaceContainer}, Hex{color_extension::darken(dark.surfaceContainer)});
    EXPECT_LT(color_extension::hslLightness(black.surfaceContainer),
              color_extension::hslLightness(dark.surfaceContainer));
    // Nothing else moves.
    for (const ColorRole &role : colorRoles) {
        if (role.name != "surface" && role.name != "surfaceContainer") {
            EXPECT_EQ(Hex{black.*role.member}, Hex{dark.*role.member}) << role.name;
        }
    }
}

TEST(SeedColorTest, seedIsChosenInOrder)
{
    const CorePalette systemPalette = CorePalette::of(0xFF00796B);
    const SystemDynamicColor withPalette{systemPalette, 0xFF112233};
    const SystemDynamicColor accentOnly{std::nullopt, 0xFF112233};
    const SystemDynamicColor nothingRead{};
    struct Case
    {
        const char *name;
        Brightness brightness;
        SeedSources sources;
        Argb expected;
    };
    const Case cases[] = {
        {"given colour first", Brightness::light, {0xFF0000FF, false, 0xFFFF0000, withPalette}, 0xFF0000FF},
        {"given colour even when config is ignored",
         Brightness::dark,
         {0xFF0000FF, true, 0xFFFF0000, withPalette},
         0xFF0000FF},
        {"theme primary colour", Brightness::light, {std::nullopt, false, 0xFFFF0000, withPalette}, 0xFFFF0000},
        {"system palette when the config is ignored, light",
         Brightness::light,
         {std::nullopt, true, 0xFFFF0000, withPalette},
         systemPalette.a1.tone(40)},
        {"system palette without theme colour, dark",
         Brightness::dark,
         {std::nullopt, false, std::nullopt, withPalette},
         systemPalette.a1.tone(80)},
        {"accent colour last", Brightness::light, {std::nullopt, false, std::nullopt, accentOnly}, 0xFF112233},
        {"fallback when nothing was read",
         Brightness::dark,
         {std::nullopt, false, std::nullopt, nothingRead},
         fallbackAccentColor},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex{resolveSeedColor(c.brightness, c.sources)}, Hex{c.expected}) << c.name;
    }
    EXPECT_EQ(genColorScheme(Brightness::dark, {0xFF0000FF, false, std::nullopt, accentOnly}, SchemeVariant::vibrant),
              colorSchemeFromSeed(0xFF0000FF, Brightness::dark, SchemeVariant::vibrant));
}

TEST(SeedColorTest, systemAccentComesFromThePaletteHighlight)
{
    EXPECT_EQ(Hex{fallbackAccentColor}, Hex{0xFFD8C0C3});
    EXPECT_EQ(Hex{accentColorFromHighlight(std::nullopt)}, Hex{fallbackAccentColor});
    EXPECT_EQ(Hex{accentColorFromHighlight(QColor())}, Hex{fallbackAccentColor});
    EXPECT_EQ(Hex{accentColorFromHighlight(QColor(0x30, 0x8C, 0xC6))}, Hex{0xFF308CC6});

    // The test program runs a GUI application, whose palette is read.
    const SystemDynamicColor system = readSystemDynamicColor();
    EXPECT_FALSE(system.corePalette.has_value());
    ASSERT_TRUE(system.accentColor.has_value());
    EXPECT_EQ(Hex{*system.accentColor},
              Hex{QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight).rgba()});
}

} // namespace
