// The segmented tab bar's layout and hit rules.
#include <gtest/gtest.h>

#include "widgets/geometry/segment_layout.h"

using namespace widgets::geometry;

// Checks the sizes of a segmented bar, the mapping from pointer to entry and the thumb's
// rectangle. Three segments of 80 with two separators of 1 make the row of 242 that the other
// tests assume.
TEST(SegmentLayoutTest, segmentsTakeTheWidestBoldLabelPlusTwenty)
{
    const SegmentRow free = layoutSegments(3, 60, 17, 0, 400);
    EXPECT_DOUBLE_EQ(free.segmentWidth, 80);
    EXPECT_EQ(free.size, QSizeF(242, 28));

    // Equal least and greatest widths fix the row at 400; the separators come off before it is
    // divided.
    const SegmentRow fixed = layoutSegments(3, 60, 17, 400, 400);
    EXPECT_DOUBLE_EQ(fixed.segmentWidth, (400.0 - 2) / 3);
    EXPECT_EQ(fixed.size.width(), 400);

    EXPECT_EQ(layoutSegments(2, 60, 40, 0, 400).size.height(), 40);
}

TEST(SegmentLayoutTest, positionsMapToSegmentsInDrawnOrder)
{
    struct Row
    {
        double x;
        int leftToRight;
        int rightToLeft;
    };
    // Segments of 80 at 0..80, 81..161, 162..242; a separator belongs to the
    // segment after it; beyond the row is the last segment.
    for (const Row row : {Row{-10, 0, 2}, Row{0, 0, 2}, Row{80, 0, 2}, Row{80.5, 1, 1}, Row{161, 1, 1},
                          Row{161.5, 2, 0}, Row{1000, 2, 0}}) {
        EXPECT_EQ(segmentEntryAt(3, 80, row.x, false), row.leftToRight) << row.x;
        EXPECT_EQ(segmentEntryAt(3, 80, row.x, true), row.rightToLeft) << row.x;
    }
    // Right to left mirrors the index: 3 - 1 - 0 = 2.
    EXPECT_EQ(drawnSegmentIndex(3, 0, true), 2);
}

TEST(SegmentLayoutTest, letsGoMoreThanFiftyPixelsOutside)
{
    const QSizeF size(242, 28);
    EXPECT_FALSE(hasDraggedTooFar(size, {120, 14}));
    EXPECT_FALSE(hasDraggedTooFar(size, {242 + 50, 14}));
    EXPECT_TRUE(hasDraggedTooFar(size, {242 + 60, 14}));
    // The distance is diagonal: 40 each way is about 56.6, over 50, while 30 each way is about
    // 42.4.
    EXPECT_TRUE(hasDraggedTooFar(size, {242 + 40, 28 + 40}));
    EXPECT_FALSE(hasDraggedTooFar(size, {-30, -30}));
}

TEST(SegmentLayoutTest, theSqueezedThumbKeepsTheOuterEdgeOfEndSegments)
{
    // The thumb reaches 1 past its segment on both sides. Squeezed, an end thumb keeps its outer
    // edge, -1 or 243, and a middle one its centre, 81 + 40 = 121.
    const QRectF left = segmentThumbRect(3, 0, 80, 28, 0.95);
    EXPECT_DOUBLE_EQ(left.left(), -1);
    const QRectF right = segmentThumbRect(3, 2, 80, 28, 0.95);
    EXPECT_DOUBLE_EQ(right.right(), 243);
    const QRectF middle = segmentThumbRect(3, 1, 80, 28, 0.95);
    EXPECT_DOUBLE_EQ(middle.center().x(), 121);
    EXPECT_DOUBLE_EQ(segmentThumbRect(3, 1, 80, 28, 1.0).width(), 82);
}
