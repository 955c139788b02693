// Card colours, palette geometry, the star path, recolouring, emoji runs,
// popup placement and dialog bounds.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "common/theme/color_extension.h"
#include "common/theme/color_scheme.h"
#include "widgets/geometry/card_colors.h"
#include "widgets/geometry/dialog_bounds.h"
#include "widgets/geometry/emoji_runs.h"
#include "widgets/geometry/palette_geometry.h"
#include "widgets/geometry/popup_placement.h"
#include "widgets/geometry/star_path.h"
#include "widgets/geometry/svg_recolor.h"

using namespace widgets::geometry;
using namespace Qt::StringLiterals;
using theme::color_extension::withAlpha;

namespace {

// Checks colour choice, hit testing, paths, text runs and placement against values worked out by
// hand. The card and recolour tests take their expected colours from this one light scheme, built
// from a fixed seed, so they check which role is chosen and not what the colour looks like. The
// palette tests go from a box to its geometry, from a press to a drag kind, and from a drag to a
// new colour. The remaining tests need no shared helper.
theme::ColorScheme scheme()
{
    return theme::colorSchemeFromSeed(0xFF6750A4u, theme::Brightness::light, theme::SchemeVariant::tonalSpot);
}

} // namespace

TEST(CardColorsTest, byTypeSelectionAndInteraction)
{
    const theme::ColorScheme s = scheme();
    struct Row
    {
        CardType type;
        bool selected;
        bool interacting;
        theme::Argb background;
        theme::Argb foreground;
        // Empty when the card draws no border, as for all filled cards here.
        std::optional<theme::Argb> border;
    };
    // Alpha 204 is 80% of 255 and 153 is 60%. Interaction leaves a filled card unchanged and
    // alters only the border of a plain one: a selected border fades to 204, an unselected one
    // turns from neutral to primary at 153.
    const std::vector<Row> rows{
        {CardType::filled, true, false, withAlpha(s.secondaryContainer, 204), s.onSecondaryContainer, {}},
        {CardType::filled, true, true, withAlpha(s.secondaryContainer, 204), s.onSecondaryContainer, {}},
        {CardType::filled, false, true, s.surfaceContainerHigh, s.onSurfaceVariant, {}},
        {CardType::plain, true, false, s.secondaryContainer, s.onSecondaryContainer, s.primary},
        {CardType::plain, true, true, s.secondaryContainer, s.onSecondaryContainer, withAlpha(s.primary, 204)},
        {CardType::plain, false, false, s.surfaceContainerLow, s.onSurfaceVariant, s.surfaceContainerHighest},
        {CardType::plain, false, true, s.surfaceContainerLow, s.onSurfaceVariant, withAlpha(s.primary, 153)},
    };
    for (const Row &row : rows) {
        const CardColors colors = cardColors(s, row.type, row.selected, row.interacting);
        EXPECT_EQ(colors.background, row.background);
        EXPECT_EQ(colors.foreground, row.foreground);
        EXPECT_EQ(colors.border, row.border);
    }
}

TEST(PaletteTest, anglesGrowClockwiseFromThreeOClock)
{
    EXPECT_DOUBLE_EQ(vectorToHue({10, 0}), 0);
    // Screen y grows downwards, so a positive y is a quarter turn clockwise.
    EXPECT_DOUBLE_EQ(vectorToHue({0, 10}), 90);
    EXPECT_DOUBLE_EQ(vectorToHue({-10, 0}), 180);
    EXPECT_DOUBLE_EQ(vectorToHue({0, -10}), 270);
    // The angle goes in as radians, while vectorToHue returns degrees. Half of pi points straight
    // down: 125 + 105 = 230.
    const QPointF down = hueToVector({125, 125}, std::numbers::pi / 2, 105);
    EXPECT_NEAR(down.x(), 125, 1e-9);
    EXPECT_NEAR(down.y(), 230, 1e-9);
}

TEST(PaletteTest, pressesPickTheSquareTheRingOrNothing)
{
    const PaletteGeometry geometry = paletteGeometry({250, 250});
    EXPECT_DOUBLE_EQ(geometry.ringInner, 105);
    // The half diagonal is 97, which leaves a gap of 8 between the square's corners and the ring's
    // inner radius of 105. The half side is then about 68.6.
    EXPECT_NEAR(geometry.squareHalf, 97 / std::numbers::sqrt2, 1e-12);
    EXPECT_EQ(paletteDragAt(geometry, {125, 125}), PaletteDrag::shade);
    EXPECT_EQ(paletteDragAt(geometry, {125 + 115, 125}), PaletteDrag::track);
    EXPECT_EQ(paletteDragAt(geometry, {125 + 100, 125}), PaletteDrag::none); // the gap
    EXPECT_EQ(paletteDragAt(geometry, {0, 0}), PaletteDrag::none); // outside the ring
}

TEST(PaletteTest, dragsClampToTheSquareAndFollowTheAngle)
{
    const PaletteGeometry geometry = paletteGeometry({250, 250});
    const Hsv start{200, 0.5, 0.5};
    // A point beyond the square counts as its nearest corner. Saturation grows to the right and
    // value falls downwards, so bottom right is 1 and 0; the hue stays as it was.
    const Hsv corner = paletteApply(geometry, PaletteDrag::shade, {1000, 1000}, start);
    EXPECT_DOUBLE_EQ(corner.saturation, 1.0);
    EXPECT_DOUBLE_EQ(corner.value, 0.0);
    EXPECT_DOUBLE_EQ(corner.hue, 200);
    const Hsv topLeft = paletteApply(geometry, PaletteDrag::shade, {-50, -50}, start);
    EXPECT_DOUBLE_EQ(topLeft.saturation, 0.0);
    EXPECT_DOUBLE_EQ(topLeft.value, 1.0);
    // One pixel below the centre is not on the ring, but a track drag uses only the angle. Once
    // begun it goes on wherever the pointer moves.
    const Hsv nearCentre = paletteApply(geometry, PaletteDrag::track, {125, 126}, start);
    EXPECT_DOUBLE_EQ(nearCentre.hue, 90);

    const QColor translucent = paletteColor(128, Hsv{0, 1, 1});
    EXPECT_EQ(translucent.alpha(), 128);
    EXPECT_EQ(translucent.red(), 255);
    EXPECT_EQ(translucent.green(), 0);
}

TEST(StarPathTest, tipsReachTheOuterRadiusAndTheFirstPointsUp)
{
    const QRectF box(0, 0, 200, 200);
    const QPainterPath sharp = starPath(StarOutline{5, 0.5, 0, 0, 0}, box);
    EXPECT_NEAR(sharp.boundingRect().top(), 0, 1e-9);
    EXPECT_TRUE(sharp.contains(QPointF(100, 100)));
    // Close under the top edge only a narrow tip covers the middle, so this fails if the star is
    // turned.
    EXPECT_TRUE(sharp.contains(QPointF(100, 3)));
    EXPECT_FALSE(sharp.contains(QPointF(100, 199))); // a valley lies at six o'clock
    // Rounding pulls the tips in; the star stays inside the box.
    const QPainterPath round = starPath(ruleEmptyStar, box);
    EXPECT_GT(round.boundingRect().top(), 0.5);
    EXPECT_TRUE(box.contains(starPath(proxyEmptyStar, box).boundingRect()));
    // A squashed star stretches to a wide box; an unsquashed one stays round.
    const QRectF wide(0, 0, 400, 200);
    // Eight even tips with the first at twelve o'clock put one at three and one at nine, so the
    // stretched star reaches the full width of 400.
    EXPECT_NEAR(starPath(StarOutline{8, 1.0, 0, 0, 1.0}, wide).boundingRect().width(), 400, 1e-6);
    EXPECT_LE(starPath(StarOutline{8, 1.0, 0, 0, 0.0}, wide).boundingRect().width(), 200 + 1e-6);
}

TEST(RecolorTest, upperCasePlaceholdersBecomeLowerCaseSchemeColours)
{
    const theme::ColorScheme s = scheme();
    // Three upper case placeholders and one lower case colour, in both fill and stroke, show that
    // matching depends on case and not on the attribute.
    const QString svg = u"<path fill=\"#6750A4\"/><path fill=\"#E8DEF8\"/><path fill=\"#fdf7ff\"/>"
                        u"<path stroke=\"#C4C7C5\"/>"_s;
    const QString out = recolorSvg(svg, s);
    EXPECT_TRUE(out.contains(u"fill=\"#"_s + colorToHex(s.primary) + u"\""_s));
    EXPECT_TRUE(out.contains(u"fill=\"#"_s + colorToHex(s.secondaryContainer) + u"\""_s));
    EXPECT_TRUE(out.contains(u"#fdf7ff"_s)); // lower case is not a placeholder
    EXPECT_TRUE(out.contains(u"stroke=\"#"_s + colorToHex(s.outlineVariant) + u"\""_s));
    EXPECT_EQ(colorToHex(0xFF6750A4u), u"6750a4"_s);
    // The alpha byte 05 is dropped, which leaves six digits.
    EXPECT_EQ(colorToHex(0x05ABCDEFu), u"abcdef"_s);
}

TEST(EmojiRunsTest, splitsWholeClustersWithoutEmptyRuns)
{
    struct Row
    {
        const char *name;
        QString text;
        std::vector<TextRun> expected;
    };
    const std::vector<Row> rows{
        {"plain", u"Tokyo 01"_s, {{0, 8, false}}},
        {"flag", u"\U0001F1EF\U0001F1F5 Tokyo"_s, {{0, 4, true}, {4, 6, false}}},
        {"keycap", u"Line 1\uFE0F\u20E3"_s, {{0, 5, false}, {5, 3, true}}},
        {"joined family", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, {{0, 1, false}, {1, 8, true}}},
        {"skin tone", u"\U0001F44D\U0001F3FD!"_s, {{0, 4, true}, {4, 1, false}}},
        {"only emoji", u"\U0001F680\U0001F525"_s, {{0, 4, true}}},
        {"text-style symbol", u"\u00A9 2024"_s, {{0, 6, false}}},
        {"digit alone", u"1"_s, {{0, 1, false}}},
        {"empty", QString(), {}},
    };
    for (const Row &row : rows) {
        // Neighbouring emoji share one run, and empty text gives no run at all.
        EXPECT_EQ(emojiRuns(row.text), row.expected) << row.name;
    }
    // The flag counts as one, then a and b, although the string holds 6 units.
    EXPECT_EQ(graphemeCount(u"\U0001F1EF\U0001F1F5ab"_s), 3);
}

TEST(PopupPlacementTest, keepsSixteenFromTheRightAndBottomAndPinsAtZero)
{
    const QSizeF area(1000, 700);
    const QSizeF popup(220, 200);
    // The wanted x is 960 + 48 - 220 = 788, limited to 1000 - 220 - 16 = 764. The wanted y is 8
    // above the given point, here 0.
    EXPECT_EQ(popupPosition({960, 8}, popup, area), QPointF(764, 0));
    EXPECT_EQ(popupPosition({960, 100}, popup, area), QPointF(764, 92));
    EXPECT_EQ(popupPosition({10, 600}, popup, area), QPointF(0, 484));
    // The right limit would be 1000 - 990 - 16 = -6. Zero wins over the margin, so a popup that is
    // too large keeps its left or top edge visible.
    EXPECT_EQ(popupPosition({500, 100}, QSizeF(990, 200), area), QPointF(0, 92));
    EXPECT_EQ(popupPosition({500, 100}, QSizeF(200, 690), area), QPointF(348, 0));
}

TEST(DialogBoundsTest, fortyLessThanTheWindowAtMost300By500)
{
    // 300 - 40 = 260 is under the limit of 500, so the window decides; at 2000 the limit does.
    // Width follows the same rule with 300.
    EXPECT_EQ(dialogContentBounds({800, 300}).height(), 260);
    EXPECT_EQ(dialogContentBounds({800, 2000}).height(), 500);
    EXPECT_EQ(dialogContentBounds({200, 800}).width(), 160);
    EXPECT_EQ(dialogContentBounds({1000, 800}).width(), 300);
}
