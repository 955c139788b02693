/*
 * Maps a progress of 0..1 to a value by walking the items until their summed weights reach it,
 * then interpolating inside that item. Weights are relative, since progress is scaled by their
 * total, summed once at construction.
 */
#include "widgets/geometry/tween_sequence.h"

#include <algorithm>

namespace widgets::geometry {

TweenSequence::TweenSequence(std::vector<Item> items) : _items(std::move(items))
{
    for (const Item &item : _items) {
        _total += item.weight;
    }
}

double TweenSequence::value(double t) const
{
    if (_items.empty() || _total <= 0.0) {
        return 0.0;
    }
    const double at = std::clamp(t, 0.0, 1.0) * _total;
    double start = 0.0;
    for (const Item &item : _items) {
        const double end = start + item.weight;
        // On a shared boundary the earlier item wins. The last item also takes a position that
        // rounding leaves beyond the summed weights.
        if (at <= end || &item == &_items.back()) {
            // For the page opacity, t = 0.3 falls in the second item: (0.3 - 0.2) / 0.2 = 0.5. An
            // item without weight gives its end value.
            const double local = item.weight > 0.0 ? std::clamp((at - start) / item.weight, 0.0, 1.0) : 1.0;
            return item.begin + (item.end - item.begin) * local;
        }
        start = end;
    }
    return _items.back().end;
}

TweenSequence TweenSequence::flipped() const
{
    std::vector<Item> items = _items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Reads the untouched `_items`, because the copy's weights are being overwritten: 0.2,
        // 0.2, 0.6 become 0.6, 0.2, 0.2.
        items[i].weight = _items[_items.size() - 1 - i].weight;
    }
    return TweenSequence(std::move(items));
}

TweenSequence openContainerPageOpacity()
{
    return TweenSequence({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.2}, {1.0, 1.0, 0.6}});
}

} // namespace widgets::geometry
