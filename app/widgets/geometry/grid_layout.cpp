/*
 * Computes where the items of a masonry grid go and how a drag changes their order. layoutGrid
 * keeps one height per column and asks gridOrigin for each cell's place; repackOffsets does the
 * same for already measured items with a skyline of segments and skylineNextOffset. Each placed
 * item raises what the next one sees, so the result depends on the order. moveInOrder and
 * dropOrder produce lists of item indexes, the form repackOffsets takes as its order.
 */
#include "widgets/geometry/grid_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace widgets::geometry {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Tries each column's height as a level and looks for a run of columns no higher than it. The span
// must be from 1 to the number of columns, otherwise y stays infinite; layoutGrid clamps it.
// Heights {0, 50, 0} with span 2 have no room at 0 and give column 0 at 50.
GridOrigin gridOrigin(std::span<const double> columnHeights, int span)
{
    GridOrigin best{0, infinity};
    const int columns = int(columnHeights.size());
    for (int i = 0; i < columns; ++i) {
        const double level = columnHeights[std::size_t(i)];
        // A level lower by less than the tolerance doesn't win either: for {100, 99} and span 1
        // the item goes to column 0 at 100.
        if (level > best.y || std::abs(best.y - level) < levelTolerance) {
            continue;
        }
        int runStart = 0;
        int runLength = 0;
        // Stops once the remaining columns can't complete the run.
        for (int j = 0; j < columns && columns - j + runLength >= span; ++j) {
            if (columnHeights[std::size_t(j)] - level >= levelTolerance) {
                runStart = j + 1;
                runLength = 0;
                continue;
            }
            if (++runLength == span) {
                best = GridOrigin{runStart, level};
                break;
            }
        }
    }
    return best;
}

GridLayout layoutGrid(std::span<const GridCell> cells, int crossAxisCount, double mainAxisSpacing,
                      double crossAxisSpacing, double width,
                      const std::function<double(std::size_t, double)> &naturalHeight)
{
    const int columns = std::max(1, crossAxisCount);
    std::vector<double> heights(std::size_t(columns), 0.0);
    // One column plus one gap: width 320, gap 10 and 3 columns give 110, so one column is 100 wide
    // and a span of 2 is 210.
    const double unit = (width + crossAxisSpacing) / columns;
    GridLayout layout;
    layout.offsets.reserve(cells.size());
    layout.sizes.reserve(cells.size());
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const GridCell &cell = cells[index];
        const int span = std::clamp(cell.crossAxisCellCount, 1, columns);
        const double itemWidth = span * unit - crossAxisSpacing;
        // naturalHeight is called only for cells without row units, so it may be empty only when
        // every cell has them.
        const double itemHeight =
            cell.mainAxisCellCount ? *cell.mainAxisCellCount * unit - mainAxisSpacing : naturalHeight(index, itemWidth);
        const GridOrigin origin = gridOrigin(heights, span);
        layout.offsets.emplace_back(origin.column * unit, origin.y);
        layout.sizes.emplace_back(itemWidth, itemHeight);
        // All spanned columns rise to the same height, so space left under the item in a lower
        // column is not filled later.
        for (int column = origin.column; column < origin.column + span; ++column) {
            heights[std::size_t(column)] = origin.y + itemHeight + mainAxisSpacing;
        }
    }
    layout.wantedSize = QSizeF(width, *std::max_element(heights.begin(), heights.end()) - mainAxisSpacing);
    return layout;
}

// Segments must be sorted by endX, each starting where the one before ends. If no window fits, the
// result is (0, infinity).
QPointF skylineNextOffset(std::span<const SkylineSegment> skyline, double width, double containerWidth)
{
    QPointF result(0.0, infinity);
    double best = infinity;
    for (const SkylineSegment &candidate : skyline) {
        const double level = candidate.height;
        if (level > best || std::abs(best - level) < levelTolerance) {
            continue;
        }
        double windowStart = 0.0;
        double covered = 0.0;
        for (std::size_t j = 0; covered < width && j < skyline.size(); ++j) {
            // A window may overhang the right edge by less than the tolerance, which absorbs
            // rounding in the widths.
            if (windowStart + width >= containerWidth && windowStart + width - containerWidth >= levelTolerance) {
                break;
            }
            // Too high to lie under the item, so the window starts again after this segment.
            if (skyline[j].height - level >= levelTolerance) {
                windowStart = skyline[j].endX;
                covered = 0.0;
                continue;
            }
            covered = skyline[j].endX - windowStart;
            if (covered > width || std::abs(width - covered) < levelTolerance) {
                result = QPointF(windowStart, level);
                best = level;
            }
        }
    }
    return result;
}

std::vector<QPointF> repackOffsets(std::span<const int> order, std::span<const QSizeF> sizes, QSizeF container,
                                   double mainAxisSpacing, double crossAxisSpacing)
{
    const double containerWidth = container.width();
    const double containerHeight = container.height();
    // The skyline starts flat. With gaps of 10 in a container 320 wide, a 100 by 50 item turns it
    // into {110, 60}, {320, 0}, and a 210 by 40 item then goes to (110, 0) and makes the second
    // segment {320, 50}.
    std::vector<SkylineSegment> skyline{{containerWidth, 0.0}};
    std::vector<QPointF> positions;
    positions.reserve(order.size());
    for (const int item : order) {
        const QSizeF size = sizes[std::size_t(item)];
        const QPointF offset = skylineNextOffset(skyline, size.width(), containerWidth);
        // The gap is part of the occupied stretch, but is cut off at the container's edge.
        const double right = std::min(offset.x() + size.width() + crossAxisSpacing, containerWidth);
        const double bottom = std::min(offset.y() + size.height() + mainAxisSpacing, containerHeight);
        positions.push_back(offset);
        const auto firstAtOrAfter = [&skyline](double x) {
            return std::size_t(std::find_if(skyline.begin(), skyline.end(),
                                            [x](const SkylineSegment &segment) { return segment.endX >= x; })
                               - skyline.begin());
        };
        const std::size_t j = firstAtOrAfter(offset.x());
        std::size_t k = firstAtOrAfter(right);
        if (k == skyline.size()) {
            k = skyline.size() - 1;
        }
        // An offset is 0 or the end of a segment, so this applies only at the left edge: the
        // covered first segment shrinks to zero width.
        if (j != k && skyline[j].endX != offset.x()) {
            skyline[j].endX = offset.x();
        }
        // If the item ends inside segment k, the new segment goes before it and k keeps the part
        // to the right.
        if (skyline[k].endX == right) {
            skyline[k] = SkylineSegment{right, bottom};
        } else {
            skyline.insert(skyline.begin() + std::ptrdiff_t(k), SkylineSegment{right, bottom});
        }
        // Segments strictly between j and k are now covered. The min keeps the range empty when j
        // equals k.
        const std::size_t eraseFrom = std::min(j + 1, k);
        skyline.erase(skyline.begin() + std::ptrdiff_t(eraseFrom), skyline.begin() + std::ptrdiff_t(k));
    }
    return positions;
}

std::vector<int> moveInOrder(std::vector<int> order, int fromPosition, int toPosition, int dragIndex)
{
    if (fromPosition < 0 || toPosition < 0 || fromPosition >= int(order.size()) || toPosition >= int(order.size())) {
        return order;
    }
    const auto from = order.begin() + fromPosition;
    const auto to = order.begin() + toPosition;
    // Moving 3 to 1 in {0, 1, 2, 3} gives {0, 3, 1, 2}; moving 0 to 2 gives {1, 2, 0, 3}.
    if (fromPosition > toPosition) {
        std::rotate(to, from, from + 1);
    } else if (fromPosition < toPosition) {
        std::rotate(from, from + 1, to + 1);
    }
    // The item at fromPosition must be dragIndex, or the result loses one item and may repeat
    // another.
    order[std::size_t(toPosition)] = dragIndex;
    return order;
}

std::vector<int> dropOrder(int count, int dragIndex, int targetIndex)
{
    std::vector<int> order(std::size_t(std::max(0, count)));
    std::iota(order.begin(), order.end(), 0);
    if (targetIndex < 0 || dragIndex < 0 || targetIndex >= count || dragIndex >= count) {
        return order;
    }
    // The target is a position in the finished list: 4 items, drag 0 and target 2 give {1, 2, 0,
    // 3}.
    order.erase(order.begin() + dragIndex);
    order.insert(order.begin() + targetIndex, dragIndex);
    return order;
}

} // namespace widgets::geometry
