#pragma once

#include <vector>

namespace widgets::geometry {

// A sequence of tweens, each covering its weight's share of 0..1; the
// flipped form keeps the tweens in order and takes the weights in reverse,
// so a closing transition plays the opening's timeline mirrored.
class TweenSequence
{
public:
    struct Item
    {
        double begin = 0.0;
        double end = 0.0;
        double weight = 0.0;
    };

    explicit TweenSequence(std::vector<Item> items);

    [[nodiscard]] double value(double t) const;
    [[nodiscard]] TweenSequence flipped() const;

private:
    std::vector<Item> _items;
    double _total = 0.0;
};

// The open container's page opacity: hidden for the first 20 %, fading in
// over the next 20 %, shown for the rest.
[[nodiscard]] TweenSequence openContainerPageOpacity();

} // namespace widgets::geometry
