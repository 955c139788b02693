// The dedicated views' colour and flag rules: each tone's colours in the
// light and the dark scheme (and the palette following a switch), and
// which country codes draw a flag.
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "common/theme/color_scheme.h"
#include "common/theme/theme_colors.h"
#include "views/dedicated/dedicated_flag.h"
#include "views/dedicated/dedicated_tone_colors.h"

using namespace Qt::StringLiterals;
using app::dedicated::DedicatedFlagAsset;
using app::dedicated::dedicatedToneColors;
using app::dedicated::DedicatedTonePalette;
using pannel::dedicated::DedicatedTone;

namespace {

QColor faded(QColor color, double alpha)
{
    // The colour is a copy, so the scheme's own colour stays opaque; alpha runs from 0 to 1.
    color.setAlphaF(float(alpha));
    return color;
}

// Compares both colours of each listed tone with the scheme roles they should come from. The
// expected values are read from the same ThemeColors the function gets, so a change of seed needs
// no new numbers here.
TEST(DedicatedToneColors, eachToneInTheLightAndTheDarkScheme)
{
    for (const theme::Brightness brightness : {theme::Brightness::light, theme::Brightness::dark}) {
        const theme::ThemeColors colors(theme::colorSchemeFromSeed(0xFF6750A4, brightness));
        const struct
        {
            DedicatedTone tone;
            QColor background;
            QColor foreground;
        } cases[] = {
            {DedicatedTone::normal, faded(colors.primary(), 0.12), colors.primary()},
            {DedicatedTone::progress, colors.secondaryContainer(), colors.onSecondaryContainer()},
            {DedicatedTone::warning, faded(colors.tertiaryContainer(), 0.6), colors.tertiary()},
            {DedicatedTone::danger, faded(colors.errorContainer(), 0.6), colors.error()},
        };
        for (const auto &c : cases) {
            const auto tone = dedicatedToneColors(colors, c.tone);
            // Comparing rgba() values checks red, green, blue and alpha at 8 bits each, so a finer
            // rounding difference in the faded alpha does not fail the test, as comparing whole
            // QColor objects could.
            EXPECT_EQ(tone.background.rgba(), c.background.rgba()) << int(c.tone) << " dark " << colors.isDark();
            EXPECT_EQ(tone.foreground.rgba(), c.foreground.rgba()) << int(c.tone) << " dark " << colors.isDark();
        }
    }
}

TEST(DedicatedToneColors, thePaletteFollowsTheLiveScheme)
{
    // Declared before the palette, which is handed its address, so it is destroyed after it.
    theme::ThemeColors colors(theme::colorSchemeFromSeed(0xFF6750A4, theme::Brightness::light));
    DedicatedTonePalette palette;
    palette.setColors(&colors);
    palette.setTone(int(DedicatedTone::danger));
    EXPECT_EQ(palette.foreground(), colors.error());
    // The spy starts after setColors and setTone, so signals from that setup are not counted and
    // the single one expected below belongs to the scheme switch.
    QSignalSpy changed(&palette, &DedicatedTonePalette::colorsChanged);
    colors.setScheme(theme::colorSchemeFromSeed(0xFF6750A4, theme::Brightness::dark));
    EXPECT_EQ(changed.size(), 1);
    // The expected colour is read again after the switch, so a palette still holding the light
    // scheme's error colour would not match the dark one.
    EXPECT_EQ(palette.foreground(), colors.error());
    palette.setTone(99);
    EXPECT_EQ(palette.foreground(), colors.primary()) << "an unknown tone reads as normal";
}

TEST(DedicatedFlag, codesThatDrawAFlag)
{
    const struct
    {
        const char *name;
        // A QVariant, so that text, nothing at all, a null and a number can go through the same
        // setter.
        QVariant code;
        QString source;
    } cases[] = {
        {"lower case", u"jp"_s, u"qrc:/assets/flags/jp.svg"_s},
        {"blanks around", u" us "_s, u"qrc:/assets/flags/us.svg"_s},
        {"not drawn", u"XX"_s, {}},
        {"empty", u""_s, {}},
        {"none", QVariant(), {}},
        {"null", QVariant::fromValue(nullptr), {}},
        {"not a text", 81, {}},
    };
    for (const auto &c : cases) {
        // A new object for each case, so no source is left over from the case before.
        DedicatedFlagAsset flag;
        flag.setCountryCode(c.code);
        EXPECT_EQ(flag.source().toString(), c.source) << c.name;
        EXPECT_EQ(flag.hasFlag(), !c.source.isEmpty()) << c.name;
        if (!c.source.isEmpty()) {
            // QFile does not open qrc: URLs. The URL's path is "/assets/flags/jp.svg" for "jp",
            // and the colon in front turns it into the resource path ":/assets/flags/jp.svg".
            EXPECT_TRUE(QFile::exists(u":"_s + flag.source().path())) << c.name << ": compiled in";
        }
    }
}

} // namespace
