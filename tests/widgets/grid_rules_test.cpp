// The masonry packing, the editable grid's skyline re-pack and its orders.
#include <gtest/gtest.h>

#include "widgets/geometry/edge_scroll.h"
#include "widgets/geometry/grid_layout.h"

using namespace widgets::geometry;

namespace {

// Checks how grid children are placed, how a drag reorders them and how the view scrolls during
// that drag. gridOrigin picks the column and level for one child from the column heights;
// layoutGrid places all children and yields sizes and a total size, which repackOffsets uses to
// place them again in another order. moveInOrder and dropOrder produce such orders. Expected
// values are worked out by hand from round column widths.
struct OriginCase
{
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char *name;
    // The height already filled in each column, from left to right.
    std::vector<double> heights;
    int span;
    // The first column of the run, then the level at which the child's top lies.
    GridOrigin expected;
};

class GridOriginTest : public ::testing::TestWithParam<OriginCase>
{ };

TEST_P(GridOriginTest, placesAtTheLowestLevelWithAFreeRun)
{
    const OriginCase &row = GetParam();
    EXPECT_EQ(gridOrigin(row.heights, row.span), row.expected);
}

// A lower column wins only by more than two pixels: 9 against 10 stays in column 0, 7.9 moves to
// column 1. A wide child rests on the tallest column under it, so for {0, 100, 0} either pair
// gives 100 and the left one is taken.
INSTANTIATE_TEST_SUITE_P(Levels, GridOriginTest,
                         ::testing::Values(OriginCase{"withinTwoPixelsTheEarlierColumnWins", {10, 9}, 1, {0, 10}},
                                           OriginCase{"lowerByMoreThanTwoPixelsWins", {10, 7.9}, 1, {1, 7.9}},
                                           OriginCase{"noFreePairAtZeroGoesOnTop", {0, 100, 0}, 2, {0, 100}},
                                           OriginCase{"leftmostRunAtTheLevel", {100, 100, 200, 0}, 2, {0, 100}},
                                           OriginCase{"emptyGrid", {0, 0, 0}, 3, {0, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses one spacing for both axes and the same natural height for every child.
std::vector<QPointF> offsetsOf(const std::vector<GridCell> &cells, int columns, double width, double spacing = 0,
                               double natural = 50)
{
    return layoutGrid(cells, columns, spacing, spacing, width, [natural](std::size_t, double) { return natural; })
        .offsets;
}

} // namespace

TEST(GridLayoutTest, packsTheWorkedExampleDensely)
{
    // Cells are columns by rows, with a unit of 400 / 4 = 100. After three children the columns
    // stand at 100, 100, 200 and 100, so the last, two wide, goes to (0, 100).
    const std::vector<GridCell> cells{{2, 1}, {1, 2}, {1, 1}, {2, 1}};
    const GridLayout layout = layoutGrid(cells, 4, 0, 0, 400, [](std::size_t, double) { return 0.0; });
    const std::vector<QPointF> expected{{0, 0}, {200, 0}, {300, 0}, {0, 100}};
    EXPECT_EQ(layout.offsets, expected);
    EXPECT_EQ(layout.wantedSize, QSizeF(400, 200));
}

TEST(GridLayoutTest, spansAreLimitedToTheColumnCount)
{
    // The span of 3 is cut to 2, which no longer fits beside the first child and moves to the next
    // level.
    const auto offsets = offsetsOf({{1, 1}, {3, 1}}, 2, 200);
    EXPECT_EQ(offsets.at(1), QPointF(0, 100));
    const GridLayout layout =
        layoutGrid(std::vector<GridCell>{{3, 1}}, 2, 0, 0, 200, [](std::size_t, double) { return 0.0; });
    EXPECT_EQ(layout.sizes.at(0).width(), 200);
}

TEST(GridLayoutTest, oneColumnStacksWithTheGapAndNaturalHeights)
{
    const GridLayout layout = layoutGrid(std::vector<GridCell>{{}, {}, {}}, 1, 8, 8, 100,
                                         [](std::size_t index, double) { return 10.0 * double(index + 1); });
    // Heights are 10, 20 and 30 with gaps of 8: 0, 10 + 8 = 18, 18 + 20 + 8 = 46. The total, 46 +
    // 30 = 76, has no gap after the last child.
    const std::vector<QPointF> expected{{0, 0}, {0, 18}, {0, 46}};
    EXPECT_EQ(layout.offsets, expected);
    EXPECT_EQ(layout.wantedSize.height(), 76);
}

TEST(GridLayoutTest, noChildrenWantsMinusTheGap)
{
    const GridLayout layout = layoutGrid({}, 2, 16, 16, 100, [](std::size_t, double) { return 0.0; });
    // The gap after the last child is taken off even when there is none, so the wanted height can
    // be negative.
    EXPECT_EQ(layout.wantedSize.height(), -16);
}

TEST(GridLayoutTest, cellSizesIncludeTheGapsTheySpan)
{
    // 2 columns of 100 with a gap of 16: a unit is 116.
    const GridLayout layout =
        layoutGrid(std::vector<GridCell>{{2, 1}, {1, 2}}, 2, 16, 16, 216, [](std::size_t, double) { return 0.0; });
    EXPECT_EQ(layout.sizes.at(0), QSizeF(216, 100));
    EXPECT_EQ(layout.sizes.at(1), QSizeF(100, 216));
    EXPECT_EQ(layout.offsets.at(1), QPointF(0, 116));
}

TEST(SkylineTest, repackOfAnUnchangedOrderEqualsTheGrid)
{
    const std::vector<GridCell> cells{{2, 1}, {1, 2}, {1, 1}, {2, 1}, {1, 1}, {3, 2}};
    const GridLayout layout = layoutGrid(cells, 4, 16, 16, 448, [](std::size_t, double) { return 0.0; });
    const std::vector<int> order{0, 1, 2, 3, 4, 5};
    // Works from the finished sizes alone, without the cells, and must still reach the same
    // places; otherwise cards would jump before the order had changed.
    const auto positions = repackOffsets(order, layout.sizes, layout.wantedSize, 16, 16);
    EXPECT_EQ(positions, layout.offsets);
}

TEST(SkylineTest, draggingTheThirdOfFiveOntoTheFirst)
{
    const std::vector<int> provisional = moveInOrder({0, 1, 2, 3, 4}, 2, 0, 2);
    EXPECT_EQ(provisional, (std::vector<int>{2, 0, 1, 3, 4}));
    // The drop publishes the same order: 3, 1, 2, 4, 5 counted from one.
    EXPECT_EQ(dropOrder(5, 2, 0), (std::vector<int>{2, 0, 1, 3, 4}));
    // Moving on from there to the last position.
    EXPECT_EQ(moveInOrder(provisional, 0, 4, 2), (std::vector<int>{0, 1, 3, 4, 2}));
}

TEST(SkylineTest, repackFollowsTheProvisionalOrder)
{
    const std::vector<QSizeF> sizes{{100, 100}, {100, 100}, {200, 100}};
    const std::vector<int> order{2, 0, 1};
    const auto positions = repackOffsets(order, sizes, QSizeF(200, 200), 0, 0);
    // Results follow the order, not the child index: the first offset belongs to child 2, which
    // fills the top row, and the next two to children 0 and 1.
    const std::vector<QPointF> expected{{0, 0}, {0, 100}, {100, 100}};
    EXPECT_EQ(positions, expected);
}

TEST(SkylineTest, aDropWithoutATargetKeepsTheOrder)
{
    EXPECT_EQ(dropOrder(3, 1, -1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dropOrder(3, 1, 1), (std::vector<int>{0, 1, 2}));
}

TEST(EdgeScrollTest, scrollsTowardsTheEdgeTheDraggedCardReachesPast)
{
    struct Row
    {
        const char *name;
        double top;
        double bottom;
        double position;
        double expected;
    };
    // A view 400 high over content that scrolls from 0 to 1000.
    const std::vector<Row> rows{
        {"inside", 10, 390, 500, 500},
        {"touchingBothEdges", 0, 400, 500, 500},
        {"fivePastTheBottom", 300, 405, 500, 505},
        {"farPastTheBottomIsCapped", 300, 480, 500, 520},
        {"pastTheTop", -7, 100, 500, 493},
        {"farPastTheTopIsCapped", -90, 100, 500, 480},
        {"stopsAtTheEnd", 300, 480, 990, 1000},
        {"staysAtTheEnd", 300, 480, 1000, 1000},
        {"stopsAtTheStart", -90, 100, 5, 0},
        {"tallerThanTheView", -10, 410, 500, 500},
    };
    for (const Row &row : rows) {
        // The step equals the distance past the edge, at most 20, and the result stays within 0 to
        // 1000: 990 + 20 stops at 1000. A card past both edges does not scroll.
        EXPECT_DOUBLE_EQ(edgeScrollPosition(row.top, row.bottom, 400, row.position, 1000), row.expected) << row.name;
    }
    EXPECT_EQ(edgeScrollInterval.count(), 25);
}
