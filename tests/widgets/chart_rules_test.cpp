// The line chart's normalisation and curve, the donut chart's blend and arcs.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "widgets/geometry/chart_math.h"

using namespace widgets::geometry;

TEST(LineChartTest, normalisesBothAxesAndEqualValuesGiveZero)
{
    // Both x ranges span 31, so x becomes 0, 15/31 and 1 in either list. The y values are all
    // equal, and that zero range has to give 0 instead of a division by zero.
    const std::vector<QPointF> shifted{{10, 5}, {25, 5}, {41, 5}};
    const std::vector<QPointF> fromZero{{0, 1}, {15, 2}, {31, 3}};
    const auto a = normalizePoints(shifted);
    const auto b = normalizePoints(fromZero);
    ASSERT_EQ(a.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_DOUBLE_EQ(a[i].x(), b[i].x());
        EXPECT_DOUBLE_EQ(a[i].y(), 0.0);
    }
    EXPECT_DOUBLE_EQ(b[2].y(), 1.0);
    EXPECT_TRUE(normalizePoints({}).empty());
    EXPECT_EQ(normalizePoints(std::vector<QPointF>{{7, 7}}), (std::vector<QPointF>{{0, 0}}));
}

TEST(LineChartTest, blendsPointByPointAndShowsExtraPointsAtOnce)
{
    const std::vector<QPointF> previous{{0, 0}, {1, 1}};
    const std::vector<QPointF> current{{0, 1}, {0.5, 0}, {1, 1}};
    // Halfway from (1, 1) to (0.5, 0) is (0.75, 0.5). The third point has no predecessor and
    // appears at its final place.
    const auto blended = interpolatePoints(previous, current, 0.5);
    const std::vector<QPointF> expected{{0, 0.5}, {0.75, 0.5}, {1, 1}};
    EXPECT_EQ(blended, expected);
}

TEST(LineChartTest, theCurveUsesTheTopSeventyPercent)
{
    const QSizeF size(100, 100);
    const std::vector<QPointF> single{{0, 0}};
    const QPainterPath point = lineChartPath(single, size);
    EXPECT_EQ(QPointF(point.elementAt(0)), QPointF(0, 70));
    const QPainterPath fill = lineChartFillPath(single, size);
    // The fill spans the full width even for one point, and ends at 70 + 34 = 104, 4 below the
    // given size.
    EXPECT_EQ(fill.boundingRect(), QRectF(0, 70, 100, 34));

    const std::vector<QPointF> line{{0, 0}, {1, 1}};
    const QPainterPath straight = lineChartPath(line, size);
    // Two elements are one move and one line; a cubic segment would add three.
    ASSERT_EQ(straight.elementCount(), 2);
    EXPECT_EQ(QPointF(straight.elementAt(1)), QPointF(100, 0));
    EXPECT_TRUE(lineChartPath({}, size).isEmpty());
}

TEST(DonutChartTest, twoZerosAreEqualHalvesWithGapsTopAndBottom)
{
    const std::vector<double> stored{1, 1};
    const DonutGeometry geometry = donutGeometry(stored, QSizeF(100, 100), donutStrokeWidth);
    ASSERT_EQ(geometry.arcs.size(), 2u);
    EXPECT_DOUBLE_EQ(geometry.diameter, 90);
    // A chord of 10 on a circle of diameter 90 subtends 2 * asin(10 / 90); widened by 1.2 that is
    // about 0.267 radians.
    EXPECT_DOUBLE_EQ(geometry.gap, 2 * std::asin(10.0 / 90.0) * 1.2);
    EXPECT_DOUBLE_EQ(geometry.arcs[0].sweep, geometry.arcs[1].sweep);
    EXPECT_DOUBLE_EQ(geometry.arcs[0].start, geometry.gap / 2 - std::numbers::pi / 2);
    // The second arc starts half a gap past six o'clock.
    EXPECT_NEAR(geometry.arcs[1].start, std::numbers::pi / 2 + geometry.gap / 2, 1e-12);
}

TEST(DonutChartTest, nothingForNoValues)
{
    EXPECT_TRUE(donutGeometry({}, QSizeF(100, 100), 10).arcs.empty());
    const std::vector<double> zero{0, 0};
    EXPECT_TRUE(donutGeometry(zero, QSizeF(100, 100), 10).arcs.empty());
}

TEST(DonutChartTest, aThickerRingKeepsTouchingTheSmallerSide)
{
    const std::vector<double> stored{5};
    // The diameter is the smaller side less the stroke, 80 - 10 = 70, so the ring's outer edge
    // measures 80.
    EXPECT_DOUBLE_EQ(donutGeometry(stored, QSizeF(120, 80), 10).diameter, 70);
    EXPECT_DOUBLE_EQ(donutGeometry(stored, QSizeF(120, 80), 14).diameter, 66);
}

TEST(DonutChartTest, theBlendIsEvenInOrdersOfMagnitude)
{
    const std::vector<double> before{1001, 1000001};
    const std::vector<double> after{1000001, 1001};
    const auto halfway = blendDonutValues(before, after, 0.5);
    ASSERT_EQ(halfway.size(), 2u);
    // The geometric mean of 1001 and 1000001 is about 31639; a linear blend would give 500501.
    EXPECT_NEAR(halfway[0], 31640, 5);
    EXPECT_NEAR(halfway[1], 31640, 5);
    EXPECT_NEAR(blendDonutValues(before, after, 1.0)[0], 1000002, 1);
    // A change in the number of arcs shows the new ones at once.
    const std::vector<double> three{1, 2, 3};
    EXPECT_EQ(blendDonutValues(before, three, 0.5), three);
    // Small values stop at 0, because the logarithm of 0.05 is negative.
    EXPECT_DOUBLE_EQ(donutLogTransform(0.05), 0.0);
    EXPECT_DOUBLE_EQ(donutLogTransform(100), 3.0);
}
