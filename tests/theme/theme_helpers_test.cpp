// Measures, colour helpers, text styles, constants and the scheme object.
#include <QtCore/QVariant>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/theme/color_extension.h"
#include "common/theme/common_theme.h"
#include "common/theme/measure.h"
#include "common/theme/text_style.h"
#include "common/theme/theme_colors.h"
#include "common/theme/theme_constants.h"
#include "theme_test_support.h"

using namespace theme;
using namespace Qt::StringLiterals;
using theme_test::Hex;

namespace {

// The alpha byte is dropped: 0x8003A9F4 and 0xFF03A9F4 give the same text. 0xFF0A0B0C checks that
// each channel keeps its leading zero.
TEST(ColorExtensionTest, hexWritesRgbInUpperCase)
{
    struct Case
    {
        Argb color;
        const char *hex;
    };
    const Case cases[] = {
        {0xFF03A9F4, "#03A9F4"}, {0x8003A9F4, "#03A9F4"}, {0xFF000000, "#000000"},
        {0xFFFFFFFF, "#FFFFFF"}, {0x00ABCDEF, "#ABCDEF"}, {0xFF0A0B0C, "#0A0B0C"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(color_extension::hex(c.color), QString::fromLatin1(c.hex)) << Hex{c.color};
    }
}

// The expected alphas of opacity15, opacity30 and opacity38 are that percentage of 255, rounded:
// 38.25 to 38, 76.5 to 77, 96.9 to 97. opacity10 is pinned to 15, so its number can't be read as a
// percentage.
TEST(ColorExtensionTest, opacityStepsReplaceTheAlpha)
{
    struct Case
    {
        const char *name;
        Argb (*apply)(Argb);
        int alpha;
    };
    const Case cases[] = {
        {"opacity0", color_extension::opacity0, 0},     {"opacity10", color_extension::opacity10, 15},
        {"opacity15", color_extension::opacity15, 38},  {"opacity30", color_extension::opacity30, 77},
        {"opacity38", color_extension::opacity38, 97},  {"opacity60", color_extension::opacity60, 153},
        {"opacity80", color_extension::opacity80, 204},
    };
    for (const Case &c : cases) {
        // One opaque and one mostly transparent start must end at the same alpha. A helper that
        // multiplied the old alpha instead of replacing it would fail on the second.
        for (Argb color : {0xFF03A9F4u, 0x2003A9F4u}) {
            const Argb result = c.apply(color);
            EXPECT_EQ(color_utils::alphaFromArgb(result), c.alpha) << c.name;
            EXPECT_EQ(result & 0x00FFFFFFu, 0x0003A9F4u) << c.name;
        }
    }
}

// Darkening takes 0.05 off the lightness and stops at 0. White falls to 0.95, and 0.95 × 255 =
// 242.25 rounds to 0xF2 in each channel.
TEST(ColorExtensionTest, darkenLowersHslLightness)
{
    struct Case
    {
        const char *name;
        Argb color;
        Argb expected;
    };
    const Case cases[] = {
        // Lightness 0.03 cannot go 0.05 lower: it stops at black.
        {"lightness 0.03", 0xFF080808, 0xFF000000},
        {"black stays black", 0xFF000000, 0xFF000000},
        {"white to lightness 0.95", 0xFFFFFFFF, 0xFFF2F2F2},
        // Red: hue 0, saturation 1, lightness 0.5 -> 0.45, red 0.9 × 255.
        {"red", 0xFFFF0000, 0xFFE60000},
        {"alpha is kept", 0x80FF0000, 0x80E60000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex{color_extension::darken(c.color)}, Hex{c.expected}) << c.name;
    }
    // Hue and saturation stay: a blue stays blue, a little darker.
    const Argb blue = 0xFF03A9F4;
    const Argb darker = color_extension::darken(blue);
    // Lightness is half the sum of the largest and smallest channel. Rounding each of them to a
    // whole step can shift it by up to 0.5 / 255, about 0.002, so the tolerance must be wider than
    // that.
    EXPECT_NEAR(color_extension::hslLightness(darker), color_extension::hslLightness(blue) - 0.05, 0.004);
    EXPECT_GT(color_utils::blueFromArgb(darker), color_utils::redFromArgb(darker));
}

// The blend is linear per channel. White by 0.3 toward black leaves 255 × 0.7 = 178.5, rounded to
// 0xB3; black by 0.2 toward white gives 51, which is 0x33. Amounts 0 and 1 must return exactly the
// two ends.
TEST(ColorExtensionTest, blendDarkenMovesTowardWhiteInDarkAndBlackInLight)
{
    struct Case
    {
        const char *name;
        Argb color;
        bool dark;
        double amount;
        Argb expected;
    };
    const Case cases[] = {
        {"white in light by 0.3", 0xFFFFFFFF, false, 0.3, 0xFFB3B3B3},
        {"black in dark by 0.2", 0xFF000000, true, 0.2, 0xFF333333},
        {"no amount", 0xFF123456, true, 0.0, 0xFF123456},
        {"whole amount in dark", 0xFF123456, true, 1.0, 0xFFFFFFFF},
        {"whole amount in light", 0xFF123456, false, 1.0, 0xFF000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex{color_extension::blendDarken(c.color, c.dark, c.amount)}, Hex{c.expected}) << c.name;
    }
}

// The expected values come from blendDarken itself, so this checks only which container and amount
// each method uses; the arithmetic is pinned by the blendDarken test. CommonTheme::of gets no dark
// flag as an argument, so running both brightnesses shows that it takes the right direction from
// the scheme.
TEST(CommonThemeTest, derivedContainersBlendTowardTheDarkeningColour)
{
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorScheme scheme = colorSchemeFromSeed(0xFF6750A4, brightness);
        const CommonTheme theme = CommonTheme::of(scheme, 1.0);
        const bool dark = brightness == Brightness::dark;
        EXPECT_EQ(Hex{theme.darken3PrimaryContainer()},
                  Hex{color_extension::blendDarken(scheme.primaryContainer, dark, 0.3)});
        EXPECT_EQ(Hex{theme.darken2SecondaryContainer()},
                  Hex{color_extension::blendDarken(scheme.secondaryContainer, dark, 0.2)});
    }
}

TEST(MeasuresTest, apGrowsHalfAsFastAsTheText)
{
    struct Case
    {
        double value, scale, expected;
    };
    const Case cases[] = {
        {10.0, 1.4, 12.0}, {10.0, 0.8, 9.0}, {10.0, 1.0, 10.0}, {16.0, 1.2, 17.6}, {0.0, 1.4, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(ap(c.value, c.scale), c.expected) << c.value << " at " << c.scale;
    }
}

// A row is 80 high with 16 between rows: three rows give 3 × 80 + 2 × 16 = 272. Both lengths grow
// as ap() does, so two rows at 1.4 give 176 × 1.2 = 211.2. Zero or negative counts must give 0,
// where the bare formula would go below it.
TEST(MeasuresTest, widgetHeightOfGridRows)
{
    struct Case
    {
        int rows;
        double scale, expected;
    };
    const Case cases[] = {
        {1, 1.0, 80.0}, {2, 1.0, 176.0}, {3, 1.0, 272.0}, {0, 1.0, 0.0}, {-2, 1.0, 0.0}, {2, 1.4, 211.2},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(getWidgetHeight(c.rows, c.scale), c.expected) << c.rows << " at " << c.scale;
    }
    EXPECT_EQ(baseInfoEdgeInsets(1.4), (EdgeInsets{19.2, 19.2, 19.2, 19.2}));
    EXPECT_EQ(listHeaderPadding(1.0), (EdgeInsets{16.0, 24.0, 8.0, 8.0}));
    EXPECT_EQ(kHeaderHeight, 28.0);
}

// An enabled scale is held within 0.8 to 1.4; when disabled the factor is 1.0, whatever scale is
// passed.
TEST(MeasuresTest, effectiveTextScaleIsLimited)
{
    struct Case
    {
        bool enabled;
        double scale, expected;
    };
    const Case cases[] = {
        {true, 1.2, 1.2}, {true, 2.0, 1.4}, {true, 0.5, 0.8}, {false, 2.0, 1.0}, {true, 1.4, 1.4},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(effectiveTextScaleFactor(c.enabled, c.scale), c.expected) << c.enabled << " " << c.scale;
    }
}

TEST(MeasuresTest, namedHeightsAreLaidOutOnceAndScale)
{
    const Measure measure = Measure::of(TextTheme::material(), 1.0);
    EXPECT_DOUBLE_EQ(measure.bodyMediumHeight(), 20.0);
    EXPECT_DOUBLE_EQ(measure.bodyMediumHeight(), 20.0);
    // The second call must reuse the first result, so the count stays at 1.
    EXPECT_EQ(measure.layoutCount(), 1);
    EXPECT_DOUBLE_EQ(measure.bodySmallHeight(), 16.0);
    EXPECT_DOUBLE_EQ(measure.labelSmallHeight(), 16.0);
    EXPECT_DOUBLE_EQ(measure.titleMediumHeight(), 24.0);
    EXPECT_DOUBLE_EQ(measure.titleSmallHeight(), 20.0);
    // One layout for bodyMedium and one for each of the four others. bodySmall and labelSmall
    // share the height 16 yet count separately, so results are kept per named style.
    EXPECT_EQ(measure.layoutCount(), 5);

    const Measure larger = Measure::of(TextTheme::material(), 1.4);
    // Text heights take the full scale, 20 × 1.4 = 28; the halved growth of ap() would give 24.
    EXPECT_DOUBLE_EQ(larger.bodyMediumHeight(), 28.0);
}

// Heights are exact because the body style sets its own line height: 20 per line, so three lines
// give 60. Widths depend on the font in use, so they are only compared with each other.
TEST(MeasuresTest, computeTextSizeCountsLinesAndWidth)
{
    const Measure measure = Measure::of(TextTheme::material(), 1.0);
    const TextStyle body = TextTheme::material().bodyMedium;
    const QSizeF one = measure.computeTextSize(u"Proxy"_s, body);
    EXPECT_DOUBLE_EQ(one.height(), 20.0);
    EXPECT_GT(one.width(), 0.0);
    EXPECT_GT(measure.computeTextSize(u"Proxy groups"_s, body).width(), one.width());
    EXPECT_DOUBLE_EQ(measure.computeTextSize(u"a\nb\nc"_s, body).height(), 60.0);
    // The last argument caps the lines counted: three lines limited to two give 40.
    EXPECT_DOUBLE_EQ(measure.computeTextSize(u"a\nb\nc"_s, body, 2).height(), 40.0);
    // A larger text scale gives larger text.
    const Measure larger = Measure::of(TextTheme::material(), 1.4);
    EXPECT_GT(larger.computeTextSize(u"Proxy"_s, body).width(), one.width());
    // A style without a line height takes the font's.
    const QSizeF plain = measure.computeTextSize(u"X"_s, TextStyle{.fontSize = 14.0});
    // The font's own line height differs between machines, so only a plausible range for size 14
    // is checked.
    EXPECT_GT(plain.height(), 10.0);
    EXPECT_LT(plain.height(), 30.0);
}

TEST(TextStyleTest, helpersChangeOneAspect)
{
    const TextStyle base{.fontSize = 14.0, .fontWeight = 400, .color = 0xFF112233u};
    EXPECT_EQ(text_style::adjustSize(base, 2.0).fontSize, 16.0);
    EXPECT_EQ(text_style::adjustSize(base, -1.5).fontSize, 12.5);
    // With no size set there is nothing to adjust, and the style must come back equal to an empty
    // one. toLight below does the same with an unset colour.
    EXPECT_EQ(text_style::adjustSize(TextStyle{}, 2.0), TextStyle{});
    // The alpha becomes 0xCC, 204 or 80% of 255; toLighter uses 0x99, 153 or 60%.
    EXPECT_EQ(text_style::toLight(base).color, 0xCC112233u);
    EXPECT_EQ(text_style::toLighter(base).color, 0x99112233u);
    EXPECT_EQ(text_style::toLight(TextStyle{}), TextStyle{});
    EXPECT_EQ(text_style::toSoftBold(base).fontWeight, 500);
    EXPECT_EQ(text_style::toBold(base).fontWeight, 700);
    EXPECT_EQ(text_style::toJetBrainsMono(base).fontFamily, u"JetBrainsMono"_s);
    // Everything else stays.
    TextStyle bold = text_style::toBold(base);
    // Putting the old weight back lets one comparison cover all the other fields.
    bold.fontWeight = base.fontWeight;
    EXPECT_EQ(bold, base);
}

TEST(ThemeColorsTest, rolesAreColourPropertiesThatSignalTheirChanges)
{
    const ColorScheme light = colorSchemeFromSeed(0xFF6750A4, Brightness::light);
    const ColorScheme dark = colorSchemeFromSeed(0xFF6750A4, Brightness::dark);
    ThemeColors colors(light);

    EXPECT_EQ(colors.property("primary").value<QColor>(), QColor::fromRgba(light.primary));
    EXPECT_EQ(colors.property("surfaceContainerHighest").value<QColor>(),
              QColor::fromRgba(light.surfaceContainerHighest));
    EXPECT_FALSE(colors.property("isDark").toBool());
    // Every role is a property.
    for (const ColorRole &role : colorRoles) {
        // property() needs a NUL-terminated name, which a string_view doesn't promise, so the name
        // is copied into a QByteArray.
        const QByteArray name(role.name.data(), qsizetype(role.name.size()));
        // A role without a property would yield an invalid QColor, which differs from any colour
        // made by fromRgba, so a missing one fails here.
        EXPECT_EQ(colors.property(name.constData()).value<QColor>(), QColor::fromRgba(light.*role.member)) << role.name;
    }

    QSignalSpy scheme(&colors, &ThemeColors::schemeChanged);
    QSignalSpy isDark(&colors, &ThemeColors::isDarkChanged);
    QSignalSpy primary(&colors, &ThemeColors::primaryChanged);
    QSignalSpy shadow(&colors, &ThemeColors::shadowChanged);

    // Setting the scheme already held must be silent. This has to run before the switch to dark,
    // while the count is still 0.
    colors.setScheme(light);
    EXPECT_EQ(scheme.count(), 0);

    // A role signals only when its own colour differs between the old and new scheme, so primary
    // fires once while shadow stays quiet.
    colors.setScheme(dark);
    EXPECT_EQ(scheme.count(), 1);
    EXPECT_EQ(isDark.count(), 1);
    EXPECT_EQ(primary.count(), 1);
    EXPECT_EQ(shadow.count(), 0); // black in both
    EXPECT_TRUE(colors.isDark());
    EXPECT_EQ(colors.primary(), QColor::fromRgba(dark.primary));
    EXPECT_EQ(colors.scheme(), dark);
}

} // namespace
