#pragma once

// The numbers of the proxies page: card and header heights from the text
// measures, the flat items of the list layout with their offsets, the pinned
// header's push, the jump that brings a header into view, the scroll offset
// of a group's selected row and the look of a delay. Pure functions over
// copied values, so every rule is tested without a view.

#include <cstddef>
#include <optional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include "enum/enum.h"
#include "models/common.h"
#include "qel_export.h"

namespace theme {
class Measure;
}

namespace app {

// The heights of one line of the text styles the cards and headers use.
struct TextHeights
{
    double bodyMedium = 0;
    double bodySmall = 0;
    double labelSmall = 0;
    double titleMedium = 0;

    [[nodiscard]] static TextHeights of(const theme::Measure &measure);
};

// The card height of a card type: 2 bodyMedium lines + 16 + bodySmall + 8 +
// 4, plus labelSmall + 6 for `expand`, less one bodyMedium line for `min`.
[[nodiscard]] QEL_EXPORT double getItemHeight(ProxyCardType cardType, const TextHeights &heights);
// The group header of the list layout: titleMedium + 20 + 4 + bodyMedium + 2.
[[nodiscard]] QEL_EXPORT double listHeaderHeight(const TextHeights &heights);

// The space between rows and columns of cards, and the list's gaps.
inline constexpr double cardSpacing = 8;
// Rows this far beyond either edge of a list are drawn too, so a short
// scroll finds them ready.
inline constexpr double drawMargin = 200;

// The offset of the row of the selected proxy: row × h + (row − 1) × 8
// (-8 for the first row), the first proxy of that name deciding the row and
// the first row standing in for a missing name.
[[nodiscard]] QEL_EXPORT double getScrollToSelectedOffset(const models::ImmutableList<models::Proxy> &proxies,
                                                          const std::optional<QString> &selectedName, qint64 columns,
                                                          double itemHeight);

// --- List layout ----------------------------------------------------------------

// One item of the list layout.
struct ListItem
{
    enum class Kind {
        header,
        gap,
        row,
    };
    Kind kind = Kind::gap;
    // The displayed group the item belongs to.
    std::size_t group = 0;
    // For a row: the first proxy of the row within the group, and how many.
    std::size_t firstProxy = 0;
    std::size_t proxyCount = 0;
    double height = 0;
    // Where the item starts within the list content.
    double offset = 0;

    friend bool operator==(const ListItem &, const ListItem &) = default;
};

// The items of the groups in order (`_buildItems`), their heights and the
// offset of every group's header (`_getItemHeightList`).
struct ListLayout
{
    std::vector<ListItem> items;
    QList<double> headerOffsets;
    double totalHeight = 0;
};

struct ListLayoutInput
{
    qint64 columns = 1;
    double itemHeight = 0;
    double headerHeight = 0;
};

// Each group gives its header and a gap; an unfolded group then its rows of
// `columns` proxies, each row followed by a gap.
[[nodiscard]] QEL_EXPORT ListLayout buildListLayout(const models::ImmutableList<models::Group> &groups,
                                                    const models::ImmutableSet<QString> &unfoldSet,
                                                    ListLayoutInput input);

// The pinned header (`_getProxiesListHeaderSelectorState`): the header
// whose section lies under the scroll offset, pushed up while the next
// header rises into its place.
struct HeaderSelectorState
{
    double offset = 0;
    std::ptrdiff_t currentIndex = -1;

    friend bool operator==(const HeaderSelectorState &, const HeaderSelectorState &) = default;
};
[[nodiscard]] QEL_EXPORT HeaderSelectorState headerSelectorState(const QList<double> &headerOffsets,
                                                                 double scrollOffset, double headerHeight);

// Where to jump to bring a header into view (`_scrollToMakeVisibleWithPadding`):
// none when it is wholly visible; its start when it lies above or is cut
// mostly below; its end less the viewport plus 24 when it lies below or is
// cut mostly above; limited to [0, maxExtent].
[[nodiscard]] QEL_EXPORT std::optional<double>
scrollToMakeVisible(double start, double headerHeight, double scrollOffset, double viewportHeight, double maxExtent);

// The header offset of a displayed group (`_getGroupOffset`): 0 while the
// list cannot scroll, the first header's offset for a name not displayed.
[[nodiscard]] QEL_EXPORT double groupOffset(const QList<double> &headerOffsets, std::ptrdiff_t groupIndex,
                                            double maxExtent);

// --- Delay look ----------------------------------------------------------------------

// What the delay box of a card shows.
struct DelayLook
{
    enum class Kind {
        untested,
        testing,
        value,
        timeout,
    };
    Kind kind = Kind::untested;
    QString text;
    QColor color;

    friend bool operator==(const DelayLook &, const DelayLook &) = default;
};
// None: the bolt; 0: a spinner; 1 to 599 green; from 600 0xFFC57F0A;
// negative: "Timeout" in red.
[[nodiscard]] QEL_EXPORT DelayLook delayLook(std::optional<qint64> delay);

} // namespace app
