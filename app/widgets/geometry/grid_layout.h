#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

namespace widgets::geometry {

// Two column heights count as one level when they differ by less than this:
// differences of up to two pixels between columns are absorbed.
inline constexpr double levelTolerance = 2.0000000001;

// Where an item of a masonry grid goes: its first column and its top edge.
struct GridOrigin
{
    int column = 0;
    double y = 0.0;

    friend bool operator==(const GridOrigin &, const GridOrigin &) = default;
};

// The lowest level (the leftmost among levels within the tolerance) that has
// `span` neighbouring columns free; the leftmost such run.
[[nodiscard]] GridOrigin gridOrigin(std::span<const double> columnHeights, int span);

// One item of a masonry grid: the columns it spans and, when given, the
// square row units it spans (else its natural height at its width).
struct GridCell
{
    int crossAxisCellCount = 1;
    std::optional<int> mainAxisCellCount;
};

struct GridLayout
{
    std::vector<QPointF> offsets;
    std::vector<QSizeF> sizes;
    // Width and height the grid wants (the height is the tallest column less
    // one gap, so −mainAxisSpacing with no items).
    QSizeF wantedSize;
};

// Lays the cells out in order into `crossAxisCount` columns of the given
// width; `naturalHeight(index, width)` measures an item without row units.
[[nodiscard]] GridLayout layoutGrid(std::span<const GridCell> cells, int crossAxisCount, double mainAxisSpacing,
                                    double crossAxisSpacing, double width,
                                    const std::function<double(std::size_t, double)> &naturalHeight);

// One stretch of the skyline the editable grid re-packs into: it ends at
// `endX` and the stack below it is `height` high.
struct SkylineSegment
{
    double endX = 0.0;
    double height = 0.0;
};

// The top-left corner for an item `width` wide: the lowest level (within the
// tolerance, the first met) with a wide enough window of segments.
[[nodiscard]] QPointF skylineNextOffset(std::span<const SkylineSegment> skyline, double width, double containerWidth);

// Places measured items in the given order into a skyline over the
// container, as the grid would; gives the top-left corner of each position.
[[nodiscard]] std::vector<QPointF> repackOffsets(std::span<const int> order, std::span<const QSizeF> sizes,
                                                 QSizeF container, double mainAxisSpacing, double crossAxisSpacing);

// The provisional order after the dragged item `dragIndex`, now at position
// `fromPosition`, is moved to position `toPosition`; the others keep their
// relative order.
[[nodiscard]] std::vector<int> moveInOrder(std::vector<int> order, int fromPosition, int toPosition, int dragIndex);

// The item order a drop publishes: `dragIndex` taken out and put back at
// `targetIndex`. With no target (−1) the order stays as it is.
[[nodiscard]] std::vector<int> dropOrder(int count, int dragIndex, int targetIndex);

} // namespace widgets::geometry
