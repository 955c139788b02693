/*
 * Works out the sizes and positions of the proxies page from plain numbers, with no state between
 * calls. Text heights give the card and header heights, and `buildListLayout` stacks those into
 * items with running offsets. Its header offsets, in ascending order, are what
 * `headerSelectorState` and `groupOffset` take. All positions are measured from the top of the
 * list content.
 */
#include "proxies_layout.h"

#include <algorithm>
#include <cmath>

#include "common/extensions.h"
#include "common/theme/measure.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Space left below a header that is brought in at the lower edge of the viewport.
constexpr double visiblePadding = 24;

} // namespace

TextHeights TextHeights::of(const theme::Measure &measure)
{
    return {.bodyMedium = measure.bodyMediumHeight(),
            .bodySmall = measure.bodySmallHeight(),
            .labelSmall = measure.labelSmallHeight(),
            .titleMedium = measure.titleMediumHeight()};
}

double getItemHeight(ProxyCardType cardType, const TextHeights &heights)
{
    // With line heights of 20 (bodyMedium), 16 (bodySmall) and 14 (labelSmall) the base is 40 + 16
    // + 16 + 8 + 4 = 84, so `expand` gives 104 and `min` 64.
    const double base = 2 * heights.bodyMedium + 16 + heights.bodySmall + 8 + 4;
    switch (cardType) {
    case ProxyCardType::expand:
        return base + heights.labelSmall + 6;
    case ProxyCardType::shrink:
        return base;
    case ProxyCardType::min:
        return base - heights.bodyMedium;
    }
    // Reached only by a value that no case names.
    return base;
}

double listHeaderHeight(const TextHeights &heights)
{
    return heights.titleMedium + 20 + 4 + heights.bodyMedium + 2;
}

double getScrollToSelectedOffset(const models::ImmutableList<models::Proxy> &proxies,
                                 const std::optional<QString> &selectedName, qint64 columns, double itemHeight)
{
    qint64 index = 0;
    if (selectedName) {
        const auto found = std::find_if(proxies.begin(), proxies.end(),
                                        [&](const models::Proxy &proxy) { return proxy.name() == *selectedName; });
        if (found != proxies.end()) {
            index = found - proxies.begin();
        }
    }
    // At least one column, so 0 cannot divide.
    const qint64 row = index / std::max<qint64>(1, columns);
    // Index 7 in 3 columns is row 2; at height 80 that gives 2 × 80 + 8 = 168, one spacing above
    // the row's top at 176. The result is not limited here, so the first row gives -8.
    return static_cast<double>(row) * itemHeight + static_cast<double>(row - 1) * cardSpacing;
}

ListLayout buildListLayout(const models::ImmutableList<models::Group> &groups,
                           const models::ImmutableSet<QString> &unfoldSet, ListLayoutInput input)
{
    ListLayout layout;
    // With 0 columns the division below would fail and the row loop would never advance.
    const auto columns = static_cast<std::size_t>(std::max<qint64>(1, input.columns));
    // Sized first: thousands of rows would otherwise be copied as the list grows.
    std::size_t itemCount = 0;
    for (const models::Group &group : groups) {
        itemCount += 2;
        if (unfoldSet.contains(group.name())) {
            // Rounded up, and doubled for the gap after each row: 7 proxies in 3 columns make 3
            // rows, so 6 items. The count must match what the second loop adds.
            itemCount += 2 * ((group.all().size() + columns - 1) / columns);
        }
    }
    layout.items.reserve(itemCount);
    layout.headerOffsets.reserve(static_cast<qsizetype>(groups.size()));
    // Each item starts where the one before ended. Items enter only through here, which keeps the
    // offsets and the total in step.
    const auto add = [&layout](ListItem item) {
        item.offset = layout.totalHeight;
        layout.totalHeight += item.height;
        layout.items.push_back(item);
    };
    for (std::size_t group = 0; group < groups.size(); ++group) {
        // Taken before the header is added, as that moves the total. With a header of 50 and rows
        // of 80, an unfolded group of 4 proxies in 3 columns has items at 0, 50, 58, 138, 146 and
        // 226, and the next header starts at 234.
        layout.headerOffsets.append(layout.totalHeight);
        add({.kind = ListItem::Kind::header, .group = group, .height = input.headerHeight});
        add({.kind = ListItem::Kind::gap, .group = group, .height = cardSpacing});
        if (!unfoldSet.contains(groups[group].name())) {
            continue;
        }
        const std::size_t count = groups[group].all().size();
        for (std::size_t first = 0; first < count; first += columns) {
            add({.kind = ListItem::Kind::row,
                 .group = group,
                 .firstProxy = first,
                 .proxyCount = std::min(columns, count - first),
                 .height = input.itemHeight});
            add({.kind = ListItem::Kind::gap, .group = group, .height = cardSpacing});
        }
    }
    return layout;
}

HeaderSelectorState headerSelectorState(const QList<double> &headerOffsets, double scrollOffset, double headerHeight)
{
    const qsizetype index = common::DoubleListExt::findInterval(headerOffsets, scrollOffset);
    double push = 0;
    if (index >= 0 && index + 1 < headerOffsets.size()) {
        const double next = headerOffsets[index + 1];
        // The push starts while the gap between the two headers is still whole. With the next
        // header at 234 and a height of 50, it starts at 176, and a scroll offset of 200 pushes by
        // 24.
        const double start = next - headerHeight - cardSpacing;
        if (scrollOffset > start && scrollOffset < next) {
            push = scrollOffset - start;
        }
    }
    return {.offset = std::max(0.0, push), .currentIndex = index};
}

std::optional<double> scrollToMakeVisible(double start, double headerHeight, double scrollOffset, double viewportHeight,
                                          double maxExtent)
{
    const double end = start + headerHeight;
    const double viewEnd = scrollOffset + viewportHeight;
    if (start >= scrollOffset && end <= viewEnd) {
        return std::nullopt;
    }
    // A header from 900 to 950 in a viewport of 400 gives 950 - 400 + 24 = 574.
    const double alignEnd = end - viewportHeight + visiblePadding;
    double target = 0;
    if (end <= scrollOffset) {
        target = start;
    } else if (start >= viewEnd) {
        target = alignEnd;
    } else {
        // For a header cut by an edge. In a viewport of 400 at offset 0, one from 380 to 430
        // compares 430 with 20 and goes to `alignEnd`, 54. At offset 400 it compares 30 with 420
        // and goes to its start, 380.
        target = std::abs(end - scrollOffset) >= std::abs(viewEnd - start) ? alignEnd : start;
    }
    // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
    return std::clamp(target, 0.0, std::max(0.0, maxExtent));
}

double groupOffset(const QList<double> &headerOffsets, std::ptrdiff_t groupIndex, double maxExtent)
{
    if (maxExtent <= 0 || headerOffsets.isEmpty()) {
        return 0;
    }
    if (groupIndex < 0 || groupIndex >= headerOffsets.size()) {
        return headerOffsets.first();
    }
    return headerOffsets[groupIndex];
}

DelayLook delayLook(std::optional<qint64> delay)
{
    if (!delay) {
        // The default look is untested, with no text and an invalid colour.
        return {};
    }
    // Testing also leaves the text and colour unset, so a reader must go by the kind first.
    if (*delay == 0) {
        return {.kind = DelayLook::Kind::testing};
    }
    if (*delay < 0) {
        return {.kind = DelayLook::Kind::timeout, .text = u"Timeout"_s, .color = QColor::fromRgba(0xFFF44336)};
    }
    return {.kind = DelayLook::Kind::value,
            .text = QString::number(*delay) + u" ms"_s,
            .color = *delay < 600 ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFC57F0A)};
}

} // namespace app
